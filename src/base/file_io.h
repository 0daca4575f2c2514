// base/file_io.h: the two safe ways the programs touch files. Reading opens without blocking
// and accepts only regular files, so a FIFO, a device or a directory in place of a data file
// behaves like a missing file instead of hanging. Writing replaces a file through a temporary
// file in the same directory, so a failed write never destroys the previous contents.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace base {

// Opens `path` for binary reading when it is a regular file; nullptr otherwise (missing,
// unreadable, FIFO, device, directory), and then `*error`, when given, says why: the errno of
// the failed step or kNotRegularFile. The caller closes the stream.
std::FILE* openRegularFile(const std::string& path, int* error = nullptr);

// The error of a file that exists but is a FIFO, a device, a socket or a directory.
constexpr int kNotRegularFile = -1;
// Whether the error means that nothing of that name exists.
bool isMissingFile(int error);
// The cause of an error, in a few lower-case words: "no read permission", "too many open
// files", "not a regular file" ...
std::string openErrorText(int error);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`. False when any step fails, and at once when `path` exists and is not a regular file
// (FIFO, device, directory), has no write bit, or is a file this user may not write (another
// user's); `path` is then exactly as it was and no temporary file is left behind, nor when a
// signal ends the process during the write.
bool replaceFile(const std::string& path, std::string_view bytes);

}  // namespace base
