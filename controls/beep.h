#pragma once

#include <functional>

namespace vrk {

// The desktop's default beep (MessageBeep with 0). Tests replace the sound with a counter.
void MessageBeep();

// Replaces what MessageBeep does; an empty function restores the desktop beep.
void SetMessageBeepHandler(std::function<void()> handler);

// A tone of frequency Hz for ms milliseconds. The desktop cannot set the pitch: it beeps and
// keeps the duration, so that a sequence of tones takes the time it always took.
void Beep(int frequency, int ms);
// Replaces the tone (tests record frequency and duration); empty restores the default.
void SetToneHandler(std::function<void(int frequency, int ms)> handler);

}  // namespace vrk
