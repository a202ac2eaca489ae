/*
 * Reads a whole file into memory under a byte limit and words the refusal of one that is too big.
 * A regular file is judged by its fstat length first; the same read loop then serves every kind of
 * file and stops one byte past the limit. The bytes are handed back only with a result of 0.
 */
#include "platform/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error.h"

namespace vrk {

int ReadSmallFile(const std::string& path, size_t limit, std::string& bytes, long long* size) {
  bytes.clear();
  if (size) *size = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  const bool regular = S_ISREG(st.st_mode);
  if (regular) {
    if (size) *size = static_cast<long long>(st.st_size);
    if (static_cast<unsigned long long>(st.st_size) > limit) {
      ::close(fd);
      return EFBIG;
    }
    bytes.reserve(static_cast<size_t>(st.st_size));
  }
  char buf[65536];
  int err = 0;
  for (;;) {
    // One byte past the limit is asked for, so a file of exactly the limit ends in a read of 0
    // while a longer one shows itself: with limit 10 and 10 bytes held, want is 1.
    const size_t want =
        limit + 1 - bytes.size() < sizeof buf ? limit + 1 - bytes.size() : sizeof buf;
    const ssize_t n = ::read(fd, buf, want);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (!regular && errno == EAGAIN) break;  // a pipe without data: what came is all
      err = errno;
      break;
    }
    bytes.append(buf, static_cast<size_t>(n));
    if (bytes.size() > limit) {
      err = EFBIG;  // grown since, or a device without an end
      break;
    }
  }
  ::close(fd);
  if (size && (err == 0 || err == EFBIG) && static_cast<long long>(bytes.size()) > *size)
    *size = static_cast<long long>(bytes.size());
  if (err != 0) bytes.clear();
  return err;
}

namespace {

std::string SizeText(unsigned long long n) {
  // Sizes round up, so a file just over a limit never reads as equal to it by rounding down: 1025
  // bytes give 2 КБ.
  if (n >= 1024ull * 1024) return std::to_string((n + 1024 * 1024 - 1) / (1024 * 1024)) + " МБ";
  if (n >= 1024) return std::to_string((n + 1023) / 1024) + " КБ";
  return std::to_string(n) + " байт";
}

}  // namespace

std::string TooLargeFileText(long long size, size_t limit) {
  return SystemErrorText(EFBIG) + " (" + SizeText(static_cast<unsigned long long>(size)) +
         " при допустимых " + SizeText(limit) + ")";
}

}  // namespace vrk
