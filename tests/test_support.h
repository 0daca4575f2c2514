// tests/test_support.h: a scratch working directory for tests that read or write the data files
// of the current directory, optionally filled with the files of the built working directory.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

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

}  // namespace testing_support
