// Local date and time of a replayed pair's frames. A pair of this program shows the replaying
// machine's zone; a DOS-version pair its program's fixed zone, five hours west of UTC with
// daylight saving from the first Sunday of April to the last Sunday of October. The process
// environment is never changed.
#pragma once

#include <cstdint>
#include <string>

#include "results/core/result_codec.h"

namespace vrk {

struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

enum class ZoneKind { Local, DosEastern };

class ZoneRule {
 public:
  explicit ZoneRule(ZoneKind kind = ZoneKind::Local) : kind_(kind) {}
  ZoneKind Kind() const { return kind_; }
  LocalTime ToLocal(int64_t utcSeconds) const;

 private:
  ZoneKind kind_;
};

// Civil date of a day count since 1970-01-01 and back.
LocalTime CivilFromUtc(int64_t seconds);
int64_t DaysFromCivil(int year, int month, int day);

// "hh:mm:ss" and "dd.mm.yyyy".
std::string ClockTimeText(const LocalTime& t);
std::string ClockDateText(const LocalTime& t);

// The clock of a replayed frame: the start time with its milliseconds plus the frame's
// seconds, rounded to whole seconds (in double: a float loses whole seconds at this size).
int64_t ReplayClockSeconds(const ResultStartTime& start, int32_t timeSec);

}  // namespace vrk
