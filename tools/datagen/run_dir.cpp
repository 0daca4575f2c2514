// datagen/run_dir.cpp: the whole working directory, compiled and checked in memory, then
// written file by file.
#include "datagen/run_dir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "datagen/cell_orders.h"
#include "datagen/contracts.h"
#include "datagen/picture.h"
#include "datagen/samples.h"

namespace datagen {
namespace fs = std::filesystem;
namespace {

// Fills one in-memory set of named byte strings from a data folder, then writes that set to disk
// as a separate step. Building goes through the defaults, the pictures, the cell orders and the
// sample matrices in turn, and a fault in one source is recorded in the shared diagnostics while
// the other sources are still compiled. The caller is expected to write only after a build that
// returned true, because a failed build leaves the set partly filled.
constexpr int kScreens = 6;
constexpr int kHelpPages = 13;

bool readFile(const fs::path& path, std::string& text, Diagnostics& diag) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    diag.error(path.string(), "cannot be read");
    return false;
  }
  std::ostringstream s;
  // Inserting an empty file puts `s` in a failed state, but `s.str()` is still the empty string,
  // so an empty source counts as read and is left to the compiler to judge.
  s << in.rdbuf();
  text = s.str();
  return true;
}

std::vector<std::uint8_t> bytesOf(const Image& image) {
  return {image.begin(), image.end()};
}
std::vector<std::uint8_t> bytesOf(const std::string& s) {
  return {s.begin(), s.end()};
}

// The .txt files of a folder, sorted by name, so every build lists them in the same order.
std::vector<fs::path> sourcesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".txt") out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Changes ASCII letters only, whatever the locale; other bytes pass through and are left for
// isSampleName to reject.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Compiles the pictures named prefix + first..last; any other picture source is an error, so
// the folder and the program's list of pictures cannot drift apart.
void buildPictures(const fs::path& dir, const std::string& prefix, int first, int last,
                   bool withMono, FileSet& files, Diagnostics& diag) {
  std::set<std::string> wanted;
  // Both ends are included: SCREEN with 0 and 5 gives six names. The stems must match exactly, so
  // SCREEN05.txt is reported as a stranger.
  for (int n = first; n <= last; ++n) wanted.insert(prefix + std::to_string(n));
  for (const fs::path& source : sourcesIn(dir))
    if (!wanted.count(source.stem().string()))
      diag.error(source.string(), "is no picture of the program (" + prefix +
                                      std::to_string(first) + ".." + prefix + std::to_string(last) +
                                      ")");
  for (const std::string& name : wanted) {
    fs::path source = dir / (name + ".txt");
    std::string text;
    if (!fs::exists(source)) {
      diag.error(source.string(), "is missing");
      continue;
    }
    Picture picture;
    // Reading comes first, so a file that cannot be read is not compiled; `continue` lets the
    // remaining pictures be checked in the same run.
    if (!readFile(source, text, diag) || !compilePicture(source.string(), text, picture, diag))
      continue;
    if (!checkPictureContract(name, picture, diag)) continue;
    // The colour image takes the bare name and the monochrome one adds .SCR, as in INFO1 and
    // INFO1.SCR.
    files[name] = bytesOf(picture.colour);
    if (withMono) files[name + ".SCR"] = bytesOf(picture.mono);
  }
}

void buildOrders(FileSet& files, Diagnostics& diag) {
  const std::pair<const char*, CellOrder> orders[] = {
      {"ESFARELA", scatterOrder()}, {"EXPLODE", explodeOrder()}, {"IMPLODE", implodeOrder()}};
  for (const auto& [name, order] : orders)
    if (checkCellOrder(name, order, diag)) files[name] = cellOrderBytes(order);
}

void buildSamples(const fs::path& dir, FileSet& files, Diagnostics& diag) {
  std::vector<Sample> samples;
  for (const fs::path& source : sourcesIn(dir)) {
    std::string text;
    Sample sample;
    std::string name = upper(source.stem().string());
    if (!readFile(source, text, diag) || !compileSample(source.string(), name, text, sample, diag))
      continue;
    // Stems are upper-cased, so on a file system that tells case apart a.txt and A.txt both lead
    // to A.MAT. The first in path order is kept and the later one reported.
    if (files.count(name + ".MAT")) {
      diag.error(source.string(), "another source also gives " + name + ".MAT");
      continue;
    }
    // The vector must have exactly kMatrixFileBytes elements, since the fixed-extent span built
    // from it requires that size.
    std::vector<std::uint8_t> bytes(kMatrixFileBytes);
    base::matrixToBytes(sample.matrix, std::span<std::uint8_t, kMatrixFileBytes>(bytes));
    files[name + ".MAT"] = std::move(bytes);
    samples.push_back(std::move(sample));
  }
  // Path order is not name order: with '/' paths A-B.txt sorts before A.txt because '-' is below
  // '.', yet the name A comes before A-B. Sorting again by name gives both listings the same
  // order.
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.name < b.name; });
  files["INDICE"] = bytesOf(indiceText(samples));
  files["MAT"] = bytesOf(catalogText(samples));
}

}  // namespace

bool buildRunFiles(const fs::path& dataDir, FileSet& files, Diagnostics& diag) {
  // Success means no errors were added since this point, so errors already in `diag` do not make
  // the build fail.
  std::size_t errorsBefore = diag.errors.size();
  files.clear();
  std::string defaults;
  fs::path defaultsFile = dataDir / "defaults.txt";
  if (readFile(defaultsFile, defaults, diag))
    compileDefaults(defaultsFile.string(), defaults, files, diag);
  buildPictures(dataDir / "screens", "SCREEN", 0, kScreens - 1, false, files, diag);
  buildPictures(dataDir / "help", "INFO", 1, kHelpPages, true, files, diag);
  buildOrders(files, diag);
  buildSamples(dataDir / "matrices", files, diag);
  return diag.errors.size() == errorsBefore;
}

// Goes on to the next file after a failed write, so one run names each file that failed. Files in
// `runDir` with names outside the set are left alone. The result reflects the whole of `diag`, not
// just the errors added here.
bool writeRunFiles(const fs::path& runDir, const FileSet& files, Diagnostics& diag) {
  std::error_code ec;
  fs::create_directories(runDir, ec);
  if (ec) {
    diag.error(runDir.string(), "cannot be created: " + ec.message());
    return false;
  }
  for (const auto& [name, bytes] : files) {
    fs::path path = runDir / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may reach the disk only on close, so the stream is tested afterwards. A
    // failed open also leaves the stream failed, and the same test catches it.
    out.close();
    if (!out) diag.error(path.string(), "cannot be written");
  }
  return diag.ok();
}

}  // namespace datagen
