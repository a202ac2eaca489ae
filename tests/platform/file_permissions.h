// File permissions that bind the test's own thread even when it runs as root: the thread's
// overrides of file permissions leave its effective capabilities for one scope.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace vrk::test {

class ScopedFilePermissions {
 public:
  ScopedFilePermissions() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;  // capabilities are per thread: this one only
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct dropped[2];
    std::memcpy(dropped, saved_, sizeof dropped);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      dropped[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
    active_ = syscall(SYS_capset, &header_, dropped) == 0;
  }
  ~ScopedFilePermissions() {
    if (active_) syscall(SYS_capset, &header_, saved_);
  }
  ScopedFilePermissions(const ScopedFilePermissions&) = delete;
  ScopedFilePermissions& operator=(const ScopedFilePermissions&) = delete;

  // Whether the permissions now bind this thread.
  bool Active() const { return active_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

}  // namespace vrk::test
