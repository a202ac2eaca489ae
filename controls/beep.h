#pragma once

#include <functional>

namespace vrk {

// The desktop's default beep (MessageBeep with 0). Tests replace the sound with a counter.
void MessageBeep();

// Replaces what MessageBeep does; an empty function restores the desktop beep.
void SetMessageBeepHandler(std::function<void()> handler);

}  // namespace vrk
