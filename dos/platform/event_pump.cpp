/*
 * Holds one replaceable callback for the process and runs it on each pump, if one is set.
 */
#include "dos/platform/event_pump.h"

namespace vrk::dos {
namespace {
std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}
}  // namespace

void SetEventPump(std::function<void()> pump) {
  Pump() = std::move(pump);
}

void PumpEvents() {
  if (Pump()) Pump()();
}

}  // namespace vrk::dos
