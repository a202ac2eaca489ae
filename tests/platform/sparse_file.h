// A file of a given length that holds only its first bytes, the rest a hole made by ftruncate
// (no disk space, no time to write), and the bytes this process has read so far: a loader
// that refuses such a file by its size reads next to nothing of it.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace vrk::test {

inline constexpr off_t kHugeFileSize = off_t{1} << 30;

inline bool MakeSparseFile(const std::string& path, const std::string& start,
                           off_t size = kHugeFileSize) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, start.data(), start.size()) == static_cast<ssize_t>(start.size()) &&
                  ::ftruncate(fd, size) == 0;
  return ::close(fd) == 0 && ok;
}

// The bytes every read call of this process has returned (its threads' too).
inline long long BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// Far below the huge file's size, far above what a loader reads of its own.
inline constexpr long long kReadNothingMuch = 16ll << 20;

}  // namespace vrk::test
