/*
 * Opens a pseudo-terminal master plus a descriptor on its own slave, and passes the master's
 * traffic to the deadline helpers. Both descriptors last from Open to Close; a failed Open runs
 * Close too, so no half-open pair remains. Read, ReadExact and Write end in Finish, which records
 * the error. SlaveSettings can ask the kept slave descriptor because line settings belong to the
 * terminal, not to one descriptor.
 */
#include "platform/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/fd_io.h"

namespace vrk {

PtyPair::~PtyPair() {
  Close();
}

bool PtyPair::Open(const std::string& linkPath) {
  Close();
  // errno arrives as an argument, so it is saved before the system calls in Close can change it.
  auto fail = [&](int err) {
    lastError_ = err;
    Close();
    return false;
  };
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) return fail(errno);
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail(errno);
  char name[PATH_MAX];
  if (ptsname_r(master_, name, sizeof name) != 0) return fail(errno);
  device_ = name;
  slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slaveKeeper_ < 0) return fail(errno);
  // Raw from the start: the default line discipline would echo and translate bytes before
  // the port that opens the slave sets its own mode.
  termios t{};
  if (tcgetattr(slaveKeeper_, &t) != 0) return fail(errno);
  cfmakeraw(&t);
  if (tcsetattr(slaveKeeper_, TCSANOW, &t) != 0) return fail(errno);
  if (!linkPath.empty()) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling symlink is found and replaced too.
    if (::lstat(linkPath.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) return fail(EEXIST);
      if (::unlink(linkPath.c_str()) != 0) return fail(errno);
    }
    if (::symlink(device_.c_str(), linkPath.c_str()) != 0) return fail(errno);
    // Set only once the link is ours, so Close after a failed Open leaves other files at that path
    // alone.
    linkPath_ = linkPath;
  }
  lastError_ = 0;
  return true;
}

void PtyPair::Close() {
  if (!linkPath_.empty()) {
    // Remove the symlink only while it still names our device.
    char target[PATH_MAX];
    // readlink adds no terminating zero; one byte is kept back for it.
    ssize_t n = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
    if (n >= 0) {
      target[n] = 0;
      if (device_ == target) ::unlink(linkPath_.c_str());
    }
    linkPath_.clear();
  }
  if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
  if (master_ >= 0) ::close(master_);
  slaveKeeper_ = master_ = -1;
  device_.clear();
}

int PtyPair::Read(void* buf, size_t n, uint32_t timeoutMs) {
  return Finish(ReadWithDeadline(master_, buf, n, timeoutMs, false));
}

int PtyPair::ReadExact(void* buf, size_t n, uint32_t timeoutMs) {
  return Finish(ReadWithDeadline(master_, buf, n, timeoutMs, true));
}

int PtyPair::Write(const void* buf, size_t n, uint32_t timeoutMs) {
  return Finish(WriteWithDeadline(master_, buf, n, timeoutMs));
}

bool PtyPair::SlaveSettings(PortSettings& out) const {
  termios t{};
  if (slaveKeeper_ < 0 || tcgetattr(slaveKeeper_, &t) != 0) return false;
  out = PortSettings{};
  // A speed missing from the baud table comes out as 0.
  out.baud = BaudFromConstant(cfgetospeed(&t));
  static const int kBits[] = {5, 6, 7, 8};
  out.dataBits = kBits[(t.c_cflag & CSIZE) == CS5   ? 0
                       : (t.c_cflag & CSIZE) == CS6 ? 1
                       : (t.c_cflag & CSIZE) == CS7 ? 2
                                                    : 3];
  out.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  if (t.c_cflag & PARENB) {
    bool odd = t.c_cflag & PARODD;
    // With CMSPAR set, PARODD picks mark instead of odd, and its absence space instead of even.
    out.parity = (t.c_cflag & CMSPAR) ? (odd ? Parity::Mark : Parity::Space)
                                      : (odd ? Parity::Odd : Parity::Even);
  }
  out.rtsCts = (t.c_cflag & CRTSCTS) != 0;
  return true;
}

int PtyPair::Finish(const FdIoResult& r) {
  // A success keeps the previous error; only a successful Open resets it to 0.
  if (r.error) lastError_ = r.error;
  return r.count;
}

}  // namespace vrk
