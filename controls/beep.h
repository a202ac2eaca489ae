#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace vrk {

// The desktop's default beep (MessageBeep with 0). Tests replace the sound with a counter.
void MessageBeep();

// Replaces what MessageBeep does; an empty function restores the desktop beep.
void SetMessageBeepHandler(std::function<void()> handler);

// A tone of frequency Hz for ms milliseconds through the sound device, or the bell where none
// opens. Returns at once: the tones play one after another on a thread of their own.
void Beep(int frequency, int ms);
// Replaces the tone (tests record frequency and duration); empty restores the default.
void SetToneHandler(std::function<void(int frequency, int ms)> handler);

// The last tones asked for, in order, at most kToneLogSize of them (tests read it).
struct ToneRecord {
  int frequency;
  int ms;
  bool operator==(const ToneRecord&) const = default;
};
inline constexpr size_t kToneLogSize = 64;
std::vector<ToneRecord> ToneLog();
void ClearToneLog();

}  // namespace vrk
