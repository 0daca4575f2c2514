// base/file_io.cpp: non-blocking regular-file opening and replace-by-rename.
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pending_file.h"

namespace base {

std::FILE* openRegularFile(const std::string& path, int* error) {
  int ignored = 0;
  int& why = error != nullptr ? *error : ignored;
  why = 0;
  // O_NONBLOCK keeps open() from waiting for the writer of a FIFO or for a device.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = errno;
    return nullptr;
  }
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    why = known ? kNotRegularFile : errno;
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    why = errno;
    ::close(fd);
  }
  return f;
}

bool isMissingFile(int error) {
  return error == ENOENT || error == ENOTDIR;
}

std::string openErrorText(int error) {
  switch (error) {
    case kNotRegularFile:
      return "not a regular file";
    case EACCES:
    case EPERM:
      return "no read permission";
    case EMFILE:
    case ENFILE:
      return "too many open files";
    case ENOMEM:
      return "out of memory";
    case ENOENT:
    case ENOTDIR:
      return "not found";
    default: {
      // The system's text, in English whatever the locale.
      const char* text = ::strerrordesc_np(error);
      std::string cause = text != nullptr ? text : "error " + std::to_string(error);
      if (!cause.empty() && cause[0] >= 'A' && cause[0] <= 'Z') cause[0] += 'a' - 'A';
      return cause;
    }
  }
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// rename() asks only for the directory's write permission: it would replace a file this user may
// not write (another user's, or one made read-only) and put a regular file in place of a FIFO,
// a device or a socket of that name (a report piped elsewhere through a FIFO would lose its
// reader). So an existing file is replaced only when it is a regular file that this user may
// write, as the kernel decides (owner, groups, ACLs, root). A file without any write bit stays
// read-only even for root, who would otherwise write anything.
bool mayReplace(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

bool replaceFile(const std::string& path, std::string_view bytes) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !mayReplace(path, st)) return false;
  // The temporary file lives in the target's directory so that rename() stays on one file
  // system and is atomic.
  // A signal that ends the program meanwhile removes it (platform/pending_file.h).
  std::string name = path + ".XXXXXX";
  const int fd = platform::createPendingFile(name);
  if (fd < 0) return false;
  // Keep the permissions of an existing file; a new one gets the usual 0666 & ~umask.
  if (exists) {
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(name.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(name.c_str());
  platform::releasePendingFile();
  return ok;
}

}  // namespace base
