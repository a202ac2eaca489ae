// Virtual time whose sleeps also let a little real time pass: the link's purge after the reset
// discards what the simulator has not read yet, which on a real line the 200 ms wait covers.
#pragma once

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace vrk::test {

class PacedClock : public ManualClock {
 public:
  using ManualClock::ManualClock;
  void Sleep(uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms < 20 ? ms : 20));
    ManualClock::Sleep(ms);
  }
};

}  // namespace vrk::test
