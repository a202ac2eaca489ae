// The PC speaker of the service programs: a tone of a frequency for a time. The time is always
// kept (on the platform's clock, pumping the display); the tone sounds as a square wave when an
// audio device opens (VRK_SOUND=off keeps it silent). Every tone goes into a log for tests, and
// into the file VRK_BEEP_LOG names, one "frequency ms" line each.
#pragma once

#include <cstdint>
#include <vector>

namespace vrk::dos {

struct BeepRecord {
  int frequency = 0;
  int ms = 0;
  uint64_t atMs = 0;  // the clock's milliseconds when it started
};

void SpeakerBeep(int frequency, int ms);

std::vector<BeepRecord> BeepLog();
void ClearBeepLog();

}  // namespace vrk::dos
