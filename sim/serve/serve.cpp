#include "sim/serve/serve.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace vrk::sim {

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void InstallStopSignals() {
  // Held back in every thread (the ones started later inherit the mask) and taken by the serve
  // loop itself: no handler, so no thread can swallow the signal while the loop sleeps.
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ServeUntilStopped(bool withParent, uint32_t periodMs, const std::function<void()>& tick) {
  const pid_t parent = getppid();
  const sigset_t set = StopSignals();
  const timespec period{static_cast<time_t>(periodMs / 1000),
                        static_cast<long>(periodMs % 1000) * 1000000L};
  for (;;) {
    const int sig = sigtimedwait(&set, nullptr, &period);
    if (sig > 0) break;
    if (sig < 0 && errno != EAGAIN && errno != EINTR) break;
    if (withParent && getppid() != parent) break;
    tick();
  }
}

}  // namespace vrk::sim
