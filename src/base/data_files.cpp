// base/data_files.cpp: the start-up reading of ZOR.DTA and the .ERR files, record by record
// into the fields a module names; a missing file keeps the defaults, a short one stops the
// program before any value is stored.
#include "base/data_files.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "platform/platform.h"

namespace base {
namespace {

// Reads `count` records of `size` bytes; false when the file does not open. Only a regular
// file opens: a FIFO, device or directory of that name counts as missing. A short file is
// reported before anything is stored, so no module runs with half-read values.
bool readRecords(const char* fileName, std::size_t count, std::size_t size,
                 std::vector<std::uint8_t>& bytes) {
  std::FILE* f = openRegularFile(fileName);
  if (!f) return false;
  bytes.assign(count * size, 0);
  std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (got < bytes.size()) {
    std::string what = std::string(fileName) + ": holds " + std::to_string(got / size) +
                       " record(s), " + std::to_string(count) + " are read (file too short)";
    platform::runtimeError(platform::kDiskReadError, what);
  }
  return true;
}

}  // namespace

bool readRealRecords(const char* fileName, std::initializer_list<Real*> dest) {
  std::vector<std::uint8_t> bytes;
  if (!readRecords(fileName, dest.size(), kRealBytes, bytes)) return false;
  std::size_t pos = 0;
  for (Real* d : dest) {
    if (d)
      *d = realFromBytes(std::span<const std::uint8_t, kRealBytes>(bytes.data() + pos, kRealBytes));
    pos += kRealBytes;
  }
  return true;
}

bool readByteRecords(const char* fileName, std::initializer_list<std::uint8_t*> dest) {
  std::vector<std::uint8_t> bytes;
  if (!readRecords(fileName, dest.size(), 1, bytes)) return false;
  std::size_t pos = 0;
  for (std::uint8_t* d : dest) {
    if (d) *d = bytes[pos];
    ++pos;
  }
  return true;
}

void checkColourFlag(std::uint8_t value) {
  if (value > 1)
    platform::runtimeError(
        platform::kRangeError,
        "ZOR.DTA: byte 2 (colour flag) is " + std::to_string(value) + ", only 0 or 1 are valid");
}

}  // namespace base
