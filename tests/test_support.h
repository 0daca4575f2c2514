// tests/test_support.h: a scratch working directory for tests that read or write the data files
// of the current directory, optionally filled with the files of the built working directory, and
// the check that no test touches the directory its program was started in.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// A test writes only into a ScratchDir of its own. The directory the test program starts in (a
// build directory under CTest, the checkout when run by hand) must be left as it was found: this
// environment lists it before the first test and after the last one and fails the run when an
// entry appeared, went, or changed (size, inode or modification time, which a write below a
// subdirectory changes too).
class StartDirectoryGuard : public ::testing::Environment {
 public:
  void SetUp() override {
    start_ = std::filesystem::current_path();
    before_ = listing(start_);
  }
  void TearDown() override {
    const std::map<std::string, std::string> after = listing(start_);
    std::string changed;
    for (const auto& [name, stamp] : after) {
      auto it = before_.find(name);
      if (it == before_.end())
        changed += " +" + name;
      else if (it->second != stamp)
        changed += " ~" + name;
    }
    for (const auto& [name, stamp] : before_)
      if (after.count(name) == 0) changed += " -" + name;
    if (!changed.empty())
      ADD_FAILURE() << "the tests changed the directory they were started in, " << start_ << ":"
                    << changed;
  }

 private:
  static std::map<std::string, std::string> listing(const std::filesystem::path& dir) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      struct stat st {};
      if (::lstat(e.path().c_str(), &st) != 0) continue;
      entries[e.path().filename().string()] =
          std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
          std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
          std::to_string(st.st_mtim.tv_nsec);
    }
    return entries;
  }

  std::filesystem::path start_;
  std::map<std::string, std::string> before_;
};

// Registered before main() runs, once per test program that includes this header.
inline ::testing::Environment* const startDirectoryGuard =
    ::testing::AddGlobalTestEnvironment(new StartDirectoryGuard);

class ScratchDir {
 public:
  // copyRunDir: start with every file of build/run (pictures, orders, data files).
  explicit ScratchDir(bool copyRunDir = false) {
    namespace fs = std::filesystem;
    old_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "mcalc-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data());
    if (copyRunDir)
      for (const auto& e : fs::directory_iterator(MCALC_RUN_DIR))
        fs::copy_file(e.path(), path_ / e.path().filename());
    fs::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  static void writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<std::uint8_t> readBytes(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
  }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

// A locale that writes numbers with a decimal comma, for the tests that show the program's
// numbers never follow the user's locale: de_DE.UTF-8, built with localedef under `dir` (the
// system may have none installed) and found through LOCPATH, named in LC_ALL and selected while
// the object lives. ok() tells whether it could be had. The destructor puts back the C locale
// and the environment.
class DecimalCommaLocale {
 public:
  explicit DecimalCommaLocale(const std::filesystem::path& dir) {
    const std::filesystem::path locales = dir / "locale";
    std::error_code ec;
    std::filesystem::create_directories(locales, ec);
    // localedef may warn and still build the locale: what counts is whether it loads.
    const std::string build =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (ec || std::system(build.c_str()) == -1) return;
    setenv("LOCPATH", locales.c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ok_ = std::setlocale(LC_ALL, "") != nullptr &&
          std::string(std::localeconv()->decimal_point) == ",";
  }
  ~DecimalCommaLocale() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
  }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Compares text with tests/golden/<relPath> exactly, reporting the first line that differs.
// MCALC_UPDATE_GOLDEN=1 in the environment writes the file instead.
inline void expectGolden(const std::string& relPath, const std::string& actual) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(MCALC_SOURCE_DIR) / "tests/golden" / relPath;
  if (std::getenv("MCALC_UPDATE_GOLDEN") != nullptr) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "missing golden file " << path;
    return;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (buffer.str() == actual) return;
  std::istringstream e(buffer.str()), a(actual);
  std::string el, al;
  for (int line = 1;; ++line) {
    const bool he = static_cast<bool>(std::getline(e, el));
    const bool ha = static_cast<bool>(std::getline(a, al));
    if (!he && !ha) break;
    if (!he || !ha || el != al) {
      ADD_FAILURE() << relPath << " line " << line << ": expected [" << (he ? el : "<end>")
                    << "] got [" << (ha ? al : "<end>") << "]";
      return;
    }
  }
  ADD_FAILURE() << relPath << ": line ends differ";
}

}  // namespace testing_support
