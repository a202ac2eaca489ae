/*
 * Claims the first free slot by taking a non-blocking exclusive flock on its file; the open
 * descriptor holds the lock until Release closes it.
 */
#include "platform/instance_slot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/program_folder.h"

namespace vrk {

int InstanceSlot::Acquire() {
  Release();
  lastError_ = 0;
  for (int n = 1; n <= kSlots; ++n) {
    std::string path = ProgramFile("WinVrkMap" + std::to_string(n));
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
      lastError_ = errno;
      continue;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      number_ = n;
      return n;
    }
    // EWOULDBLOCK only means another copy holds this slot, so it is not recorded.
    if (errno != EWOULDBLOCK) lastError_ = errno;
    ::close(fd);
  }
  return 0;
}

void InstanceSlot::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  fd_ = -1;
  number_ = 0;
}

}  // namespace vrk
