/*
 * Moves bytes through a descriptor under one overall time limit. Both public functions wrap their
 * system call in a lambda that takes the offset done so far and hand it to Transfer, which waits
 * through the process clock when the descriptor is not ready. Running out of time is no error: the
 * count so far comes back with error 0.
 */
#include "platform/fd_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

namespace vrk {

namespace {

// One loop for both directions: try the call, wait for readiness while time is left.
template <typename Call>
FdIoResult Transfer(int fd, size_t n, uint32_t timeoutMs, short events, bool untilFull, Call call) {
  Clock& clock = GetClock();
  const uint32_t start = clock.TickCount();
  FdIoResult res;
  size_t done = 0;
  auto failed = [&](int err, bool hup) {
    res.error = err;
    res.hungUp = res.hungUp || hup;
    res.count = done ? static_cast<int>(done) : -1;
    return res;
  };
  while (done < n) {
    ssize_t r = call(done);
    if (r > 0) {
      done += static_cast<size_t>(r);
      if (!untilFull) break;
      continue;
    }
    if (r == 0) return failed(EIO, true);  // end of file on a tty: hung up
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return failed(errno, errno == EIO);
    // Unsigned subtraction survives the counter's wrap: a start of 0xFFFFFFF0 and a tick of 0x10
    // give 32.
    uint32_t spent = clock.TickCount() - start;
    if (spent >= timeoutMs) break;
    short revents = 0;
    int w = clock.WaitFd(fd, events, timeoutMs - spent, &revents);
    if (w < 0) return failed(errno, false);
    if (w == 0) break;
    // A hang-up flag alongside readiness does not end the loop, so bytes still queued get read
    // first.
    if ((revents & (POLLHUP | POLLERR)) && !(revents & events)) return failed(EIO, true);
  }
  res.count = static_cast<int>(done);
  return res;
}

}  // namespace

FdIoResult ReadWithDeadline(int fd, void* buf, size_t n, uint32_t timeoutMs, bool untilFull) {
  auto* out = static_cast<unsigned char*>(buf);
  return Transfer(fd, n, timeoutMs, POLLIN, untilFull,
                  [&](size_t done) { return ::read(fd, out + done, n - done); });
}

FdIoResult WriteWithDeadline(int fd, const void* buf, size_t n, uint32_t timeoutMs) {
  const auto* in = static_cast<const unsigned char*>(buf);
  return Transfer(fd, n, timeoutMs, POLLOUT, true,
                  [&](size_t done) { return ::write(fd, in + done, n - done); });
}

}  // namespace vrk
