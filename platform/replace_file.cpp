/*
 * Writes the data to a ".part" file, syncs it and renames it over the target, so whoever opens the
 * path gets the old or the new contents whole. Error paths save errno before cleaning up, since
 * close and unlink may change it.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vrk {

int WriteFileReplacing(const std::string& path, const void* data, size_t size, unsigned mode) {
  const std::string temp = path + ".part";
  ::unlink(temp.c_str());  // a leftover of an earlier failed write, or a planted link
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        static_cast<mode_t>(mode));
  if (fd < 0) return errno;
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return err;
    }
    // write may take fewer bytes than asked, so the loop resumes after them.
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return err;
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return err;
  }
  return 0;
}

}  // namespace vrk
