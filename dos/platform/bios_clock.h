// The DOS machine's three kinds of time, all from the platform's replaceable clock: BIOS ticks
// (18.2 per second) for deadlines, calendar seconds for text waits, millisecond pauses.
#pragma once

#include <cstdint>

namespace vrk::dos {

inline constexpr double kTicksPerSecond = 18.2;

// Ticks since the clock's start.
uint32_t BiosTicks();
// Whole seconds of the calendar clock (since 1970, local time).
int64_t CalendarSeconds();
// A pause of ms milliseconds.
void PauseMs(uint32_t ms);

}  // namespace vrk::dos
