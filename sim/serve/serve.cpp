#include "sim/serve/serve.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vrk::sim {

namespace {

std::atomic<bool> gStop{false};

void OnSignal(int) {
  gStop = true;
}

}  // namespace

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

void ServeUntilStopped(bool withParent, uint32_t periodMs, const std::function<void()>& tick) {
  const pid_t parent = getppid();
  while (!gStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
    if (withParent && getppid() != parent) break;
    tick();
  }
}

}  // namespace vrk::sim
