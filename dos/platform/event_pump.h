// The one place where the service programs' waits and key polls hand control to the display,
// so that its window stays alive and its keys arrive while a program waits.
#pragma once

#include <functional>

namespace vrk::dos {

void SetEventPump(std::function<void()> pump);
void PumpEvents();

}  // namespace vrk::dos
