#include "dos/platform/bios_clock.h"

#include <algorithm>

#include "dos/platform/event_pump.h"
#include "platform/clock.h"

namespace vrk::dos {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

uint32_t BiosTicks() {
  return GetClock().BiosTicks();
}

int64_t CalendarSeconds() {
  const CalendarTime t = GetClock().Now();
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
             86400 +
         t.hour * 3600 + t.minute * 60 + t.second;
}

void PauseMs(uint32_t ms) {
  // In slices, so that the display keeps answering and keys arrive during a long pause.
  Clock& clock = GetClock();
  const uint64_t end = clock.Milliseconds() + ms;
  for (;;) {
    PumpEvents();
    const uint64_t now = clock.Milliseconds();
    if (now >= end) break;
    clock.Sleep(static_cast<uint32_t>(std::min<uint64_t>(end - now, 10)));
  }
}

}  // namespace vrk::dos
