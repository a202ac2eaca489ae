#pragma once
// The clocks of the fuzz targets: no input waits for real time it does not need.
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/clock.h"

namespace vrk::test {

// Virtual time for single-threaded targets: every wait for something that is not there runs
// out at once, and a sleep only moves the time on. It yields to nobody (there is no other
// thread), since on a loaded machine a yield costs the target its time slice.
class FuzzClock : public ManualClock {
 public:
  explicit FuzzClock(uint64_t startMs = 0) : ManualClock(startMs, 0) {}
  void Sleep(uint32_t ms) override { Advance(ms); }
};

// For targets whose threads wake each other: every wait is a real one (it ends as soon as what
// it waits for comes), but a sleep only moves the time on, so idle steps and start-up pauses
// cost nothing.
class ThreadedFuzzClock : public Clock {
 public:
  uint64_t Milliseconds() override { return real_.Milliseconds() + offset_.load(); }
  void Sleep(uint32_t ms) override {
    offset_ += ms;
    std::this_thread::yield();
  }
  CalendarTime Now() override { return real_.Now(); }
  int WaitFd(int fd, short events, uint32_t ms, short* revents = nullptr) override {
    return real_.WaitFd(fd, events, ms, revents);
  }
  bool WaitCondition(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                     const std::function<bool()>& pred) override {
    return real_.WaitCondition(cv, lock, ms, pred);
  }

 private:
  SystemClock real_;
  std::atomic<uint64_t> offset_{0};
};

}  // namespace vrk::test
