// The working directory of a fuzz run and the check of what the run made of it (directory.h).
#include "e2e/program_fuzz/directory.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "base/catalog_format.h"
#include "base/matrix.h"
#include "base/matrix_file.h"
#include "e2e/program_fuzz/generators.h"

namespace program_fuzz {
namespace fs = std::filesystem;
namespace {

// Builds the directory one fuzz run works in and afterwards judges what the run left there. The
// driver draws a plan, has the files laid out, takes a snapshot, runs the program, then has that
// snapshot compared with a fresh one. Preparation starts from the copied run directory, adds
// generated matrices and files to be refused, and ends with the catalog, which is built by reading
// the matrix files back. Random decisions come from the Choices passed in, so the order of the
// draws is part of what makes a run repeatable.
const char* const kSampleNames[] = {"CPAIR6",  "DEFECT3", "EIGEN3",  "HILBERT6",
                                    "JBLOCK4", "JORDAN5", "REPEAT6", "ROT60",
                                    "ROTATE2", "SIM12",   "SINGULAR"};

void writeFile(const fs::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, which callers have to allow for. Opening
// a FIFO here would block, so takeSnapshot looks at the type first.
std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string recordBytes(const Matrix& m) {
  base::MatrixBytes b{};
  base::matrixToBytes(m, b);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// The grid counts from 0 and the matrix from 1, hence the shift by one. The grid must be square,
// as its size gives both rows and columns.
Matrix fromGrid(const Grid& g) {
  Matrix m;
  m.rows = m.cols = static_cast<std::uint8_t>(g.size());
  for (std::size_t i = 0; i < g.size(); ++i)
    for (std::size_t j = 0; j < g.size(); ++j)
      m.cell(static_cast<int>(i + 1), static_cast<int>(j + 1)) = g[i][j];
  return m;
}

// Cells outside rows x cols hold anything: the loader must not look at them.
void fillOutside(Matrix& m, Choices& c) {
  for (int i = 1; i <= kMaxOrder; ++i)
    for (int j = 1; j <= kMaxCols; ++j)
      if (i > m.rows || j > m.cols)
        m.cell(i, j) = c.percent(50) ? std::numeric_limits<Real>::quiet_NaN()
                                     : std::numeric_limits<Real>::infinity();
}

// An x87 encoding at (i, j) of the record: unnormal (no integer bit, exponent not zero) or
// pseudo-denormal (integer bit, exponent zero), written over the bytes.
void patchCell(std::string& record, int i, int j, bool unnormal) {
  // The record is two bytes of dimensions, then rows of kMaxCols cells of 10 bytes each, whatever
  // the matrix's order. Cell (1, 1) is at byte 2, (1, 2) at byte 12 and (2, 1) at 2 + 10 *
  // kMaxCols.
  const std::size_t at = 2 + static_cast<std::size_t>(((i - 1) * kMaxCols + (j - 1)) * 10);
  std::memset(&record[at], 0, 10);
  if (unnormal) {
    record[at + 7] = 0x40;                     // fraction, integer bit clear
    record[at + 8] = static_cast<char>(0xff);  // exponent 0x3fff
    record[at + 9] = 0x3f;
  } else {
    record[at + 7] = static_cast<char>(0x80);  // integer bit, exponent 0
  }
}

// The length test comes first because the subtraction is unsigned: "MAT" against ".MAT" would
// otherwise wrap around from 3 - 4.
bool endsWith(std::string_view s, std::string_view t) {
  return s.size() >= t.size() && s.substr(s.size() - t.size()) == t;
}

// Demands the exact length, so a cut record and one with bytes after it both fail, although the
// generated inputs include longer files. The decoded matrix must then pass the program's own
// check.
bool validRecord(const std::string& bytes) {
  if (bytes.size() != static_cast<std::size_t>(kMatrixFileBytes)) return false;
  base::MatrixBytes b{};
  std::memcpy(b.data(), bytes.data(), b.size());
  Matrix m;
  base::matrixFromBytes(b, m);
  return base::isWorkingMatrix(m);
}

// A report written whole: it opens and closes with its rule.
bool validReport(const std::string& name, const std::string& text) {
  const std::string rule = "\r\n" + std::string(name == "POLYNOM.CAR" ? 43 : 65, '-') + "\r\n";
  // Twice the rule's length keeps one rule from counting as both the opening and the closing one:
  // with 43 dashes the rule is 47 bytes, so the text needs at least 94.
  return text.size() >= 2 * rule.size() && text.compare(0, rule.size(), rule) == 0 &&
         endsWith(text, rule);
}

}  // namespace

Snapshot takeSnapshot(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::directory_iterator(dir)) {
    // lstat describes a link itself, not its target. With stat, LINKZ.MAT would appear as the
    // device behind it, and DANGLE.MAT would fail and be left out of the snapshot.
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    Snapshot::Entry entry;
    if (S_ISLNK(st.st_mode)) {
      entry.type = 'l';
      entry.content = fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      // Only regular files are read; a FIFO would block the reader, so the other types are told
      // apart by type and mode.
      entry.type = 'f';
      entry.content = readFile(e.path());
    } else if (S_ISFIFO(st.st_mode)) {
      entry.type = 'p';
    } else if (S_ISDIR(st.st_mode)) {
      entry.type = 'd';
    } else {
      entry.type = '?';
    }
    entry.mode = st.st_mode & 07777;
    s.entries[e.path().filename().string()] = std::move(entry);
  }
  return s;
}

void checkDirectory(const Snapshot& before, const Snapshot& after,
                    std::vector<std::string>& problems, std::vector<std::string>& newFiles) {
  for (const auto& [name, was] : before.entries) {
    auto it = after.entries.find(name);
    if (it == after.entries.end()) {
      problems.push_back("file lost: " + name);
      continue;
    }
    const Snapshot::Entry& now = it->second;
    // Unchanged entries pass whatever they hold, so the deliberately bad files are no problem as
    // long as the run leaves them alone.
    if (now.type == was.type && now.content == was.content && now.mode == was.mode) continue;
    const bool matrixFile = endsWith(name, ".MAT");
    // A link may turn into a regular file, as when a save replaces the name and not the target. A
    // FIFO or directory may not, and a changed file of another name, such as ZOR.DTA, is a problem
    // too.
    const bool replacedWhole =
        now.type == 'f' && (was.type == 'f' || was.type == 'l') &&
        ((matrixFile && validRecord(now.content)) ||
         ((name == "POLYNOM.CAR" || name == "EIGENVAL.UES") && validReport(name, now.content)));
    if (was.type == 'f' && (was.mode & 0222) == 0)
      problems.push_back("read-only file changed: " + name);
    else if (!replacedWhole)
      problems.push_back("file changed and not a whole record: " + name + " (type " +
                         std::string(1, was.type) + " -> " + std::string(1, now.type) + ", " +
                         std::to_string(now.content.size()) + " bytes)");
  }
  for (const auto& [name, now] : after.entries) {
    if (before.entries.count(name) != 0) continue;
    // Listed before it is judged, so newFiles also holds the names reported as problems.
    newFiles.push_back(name);
    const bool ok =
        now.type == 'f' &&
        ((endsWith(name, ".MAT") && validRecord(now.content)) ||
         ((name == "POLYNOM.CAR" || name == "EIGENVAL.UES") && validReport(name, now.content)));
    if (!ok)
      problems.push_back("unexpected file left: " + name + " (" +
                         std::to_string(now.content.size()) + " bytes)");
  }
}

DirectoryPlan choosePlan(Choices& c) {
  DirectoryPlan p;
  p.monochrome = c.percent(12);
  p.oddConfig = c.percent(10);
  p.noTolerances = c.percent(5);
  // The index drawn is the catalog case itself. The weights add up to 100: a draw of 92 leaves 7
  // after the 85 and 2 after the next 5, which is below the third weight, so case 2.
  p.catalog = static_cast<int>(c.weighted({85, 5, 5, 5}));
  p.specialReports = c.percent(5);
  // The limit is drawn only when the 5 percent hits; a drawn 0 means no limit, as in the default
  // plan.
  if (c.percent(5)) p.fileSizeLimit = c.between(0, 5000);
  return p;
}

std::vector<MatrixName> prepareDirectory(const fs::path& runDir, const fs::path& workDir,
                                         const DirectoryPlan& plan, Choices& c) {
  std::vector<MatrixName> names;
  for (const auto& e : fs::directory_iterator(runDir))
    if (e.is_regular_file()) fs::copy_file(e.path(), workDir / e.path().filename());
  // A sample is offered to the user only if it loads, with the order found in the file.
  for (const char* s : kSampleNames) {
    Matrix m;
    if (base::readMatrixFile((workDir / (std::string(s) + ".MAT")).string(), m) ==
        base::MatrixFileStatus::ok)
      names.push_back({s, m.rows});
  }
  std::string zor = readFile(workDir / "ZOR.DTA");
  // Bytes 0 to 3 are patched below; a missing or shorter file is left as it is.
  if (zor.size() >= 4) {
    if (plan.monochrome) zor[1] = 0;
    if (plan.oddConfig) {
      zor[0] = static_cast<char>(c.between(0, 12));
      zor[2] = static_cast<char>(c.between(20, 255));
      zor[3] = static_cast<char>(c.between(1, 255));
    }
    writeFile(workDir / "ZOR.DTA", zor);
  }
  if (plan.noTolerances)
    for (const char* f : {"MATRICES.ERR", "LINALG.ERR", "EQUATION.ERR"}) fs::remove(workDir / f);

  // Matrix files the loader accepts: every order, every kind, odd cells outside, longer files.
  const int accepted = c.between(4, 9);
  for (int k = 1; k <= accepted; ++k) {
    const int n = c.percent(30) ? c.between(2, 5) : c.between(2, 20);
    Matrix m = fromGrid(makeMatrix(chooseKind(c), n, c));
    // Must come before recordBytes, which turns the matrix with its odd outside cells into the
    // file's bytes.
    if (c.percent(30)) fillOutside(m, c);
    std::string record = recordBytes(m);
    if (c.percent(15)) {
      // Drawn in its own statement because the order in which a call's arguments are evaluated is
      // unspecified; row before column keeps a replay the same.
      const int i = c.between(1, n);
      patchCell(record, i, c.between(1, n), false);
    }
    // The tail lies beyond the record, so the name still goes on the list with order n.
    if (c.percent(10)) record += std::string(static_cast<std::size_t>(c.between(1, 300)), 'x');
    const std::string name = "G" + std::to_string(k);
    writeFile(workDir / (name + ".MAT"), record);
    names.push_back({name, n});
  }
  // Files it must refuse, and special files in place of matrix files.
  {
    Matrix m = base::identity(3);
    std::string rec = recordBytes(m);
    writeFile(workDir / "SHORT.MAT", rec.substr(0, rec.size() - 1));
    writeFile(workDir / "EMPTY.MAT", "");
    Matrix wide = base::identity(3);
    wide.cols = 4;
    writeFile(workDir / "NONSQ.MAT", recordBytes(wide));
    Matrix big = base::identity(20);
    // Only the stored dimensions say 21; the cells are still those of the identity of order 20.
    big.rows = big.cols = 21;
    writeFile(workDir / "ORDER21.MAT", recordBytes(big));
    Matrix one = base::identity(2);
    one.rows = one.cols = 1;
    writeFile(workDir / "ORDER1.MAT", recordBytes(one));
    Matrix nan = base::identity(4);
    nan.cell(2, 3) = std::numeric_limits<Real>::quiet_NaN();
    writeFile(workDir / "NANCELL.MAT", recordBytes(nan));
    Matrix inf = base::identity(4);
    inf.cell(4, 4) = -std::numeric_limits<Real>::infinity();
    writeFile(workDir / "INFCELL.MAT", recordBytes(inf));
    std::string un = recordBytes(base::identity(3));
    patchCell(un, 2, 2, true);
    writeFile(workDir / "UNNORM.MAT", un);
    ::mkfifo((workDir / "FIFO.MAT").c_str(), 0644);
    fs::create_directory(workDir / "DIRM.MAT");
    fs::create_symlink("/dev/zero", workDir / "LINKZ.MAT");
    fs::create_symlink("NOWHERE.MAT", workDir / "DANGLE.MAT");
    // The relative target resolves inside the working directory, to the copied sample, so this
    // link is listed with order 2 like a real file.
    fs::create_symlink("ROTATE2.MAT", workDir / "LINKR.MAT");
    writeFile(workDir / "RO.MAT", recordBytes(base::identity(2)));
    ::chmod((workDir / "RO.MAT").c_str(), 0444);
    // Order 0 marks names the user may type but the loader must refuse.
    for (const char* s : {"SHORT", "EMPTY", "NONSQ", "ORDER21", "ORDER1", "NANCELL", "INFCELL",
                          "UNNORM", "FIFO", "DIRM", "LINKZ", "DANGLE"})
      names.push_back({s, 0});
    names.push_back({"LINKR", 2});
    names.push_back({"RO", 2});
  }
  if (plan.specialReports) {
    ::mkfifo((workDir / "POLYNOM.CAR").c_str(), 0644);
    fs::create_directory(workDir / "EIGENVAL.UES");
  }

  // The catalog the picker reads.
  std::string mat;
  for (const MatrixName& n : names) {
    Matrix m;
    // Files that do not load get a line with 0 x 0, so the picker's list names them as well.
    const bool ok = base::readMatrixFile((workDir / (n.name + ".MAT")).string(), m) ==
                    base::MatrixFileStatus::ok;
    mat += base::catalogLine(n.name, ok ? m.rows : 0, ok ? m.cols : 0);
  }
  switch (plan.catalog) {
    case 1:
      fs::remove(workDir / "MAT");
      break;
    case 2: {
      std::string junk;
      for (int i = c.between(0, 600); i > 0; --i) junk += static_cast<char>(c.below(256));
      writeFile(workDir / "MAT", junk);
      break;
    }
    case 3:
      // These 130 names, L0 to L129, follow the real lines and have no files made for them, so the
      // list is long and partly points at nothing.
      for (int i = 0; i < 130; ++i) mat += base::catalogLine("L" + std::to_string(i), 3, 3);
      writeFile(workDir / "MAT", mat);
      break;
    default:
      writeFile(workDir / "MAT", mat);
  }
  return names;
}

}  // namespace program_fuzz
