// screen/data_path.cpp: the two places of the program's data files.
#include "screen/data_path.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "base/file_io.h"

// Both are set by the build from the installation's layout; these stand in when it does not.
#ifndef MCALC_INSTALL_DATA_DIR
#define MCALC_INSTALL_DATA_DIR "/usr/local/share/mcalc"
#endif
#ifndef MCALC_DATA_DIR_FROM_BIN
#define MCALC_DATA_DIR_FROM_BIN "../share/mcalc"
#endif

namespace screen {
namespace {

// The directory of the running binary, read from the kernel (not from argv[0] or the
// environment, which the caller controls); empty when it cannot be read.
std::string binaryDirectory() {
  std::array<char, 4096> buf{};
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
  std::string path(buf.data(), static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || path[0] != '/') return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string findDataDirectory() {
  const std::string bin = binaryDirectory();
  if (bin.empty()) return MCALC_INSTALL_DATA_DIR;
  // The kernel's path has no symbolic links left, so "bin/.." may be folded lexically.
  std::string dir = (std::filesystem::path(bin) / MCALC_DATA_DIR_FROM_BIN).lexically_normal();
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

const std::string& dataDirectory() {
  static const std::string dir = findDataDirectory();
  return dir;
}

std::FILE* openDataFile(const std::string& name, const std::string& dataDir, std::string& opened,
                        int* error) {
  opened = name;
  int here = 0, there = ENOENT;
  std::FILE* f = base::openRegularFile(name, &here);
  if (!f && !dataDir.empty()) {
    const std::string path = dataDir + "/" + name;
    f = base::openRegularFile(path, &there);
    if (f) opened = path;
  }
  if (error != nullptr) *error = f ? 0 : (base::isMissingFile(here) ? there : here);
  return f;
}

std::FILE* openDataFile(const std::string& name, std::string& opened, int* error) {
  return openDataFile(name, dataDirectory(), opened, error);
}

}  // namespace screen
