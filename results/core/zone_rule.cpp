/*
 * Converts between calendar dates and day or second counts, and gives local time by one of two
 * zone rules. The fixed zone is computed here with integer arithmetic from the Sundays on which
 * its clock changes; the other asks the C library.
 */
#include "results/core/zone_rule.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace vrk {

// Years are counted from March, so a leap day falls at the end. For 1970-01-01, y is 1969, the era
// 4 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
int64_t DaysFromCivil(int year, int month, int day) {
  const int64_t y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero; subtracting 399 makes it round down for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

LocalTime CivilFromUtc(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // For -1 second, the rest becomes 86399 and the day -1, giving 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  LocalTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

namespace {

// Day number of the first Sunday of a month, or of its last when last is set.
int64_t SundayOf(int year, int month, bool last) {
  if (last) {
    const int64_t end =
        DaysFromCivil(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1) - 1;
    // Sunday is 0; the second % 7 keeps days before 1970 in range.
    const int64_t weekday = ((end + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
    return end - weekday;
  }
  const int64_t first = DaysFromCivil(year, month, 1);
  const int64_t weekday = ((first + 4) % 7 + 7) % 7;
  // The outer % 7 keeps a month that starts on a Sunday at its first day.
  return first + (7 - weekday) % 7;
}

}  // namespace

LocalTime ZoneRule::ToLocal(int64_t utc) const {
  if (kind_ == ZoneKind::Local) {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm tm{};
    // If the library cannot convert the time, UTC is shown.
    if (!localtime_r(&t, &tm)) return CivilFromUtc(utc);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  // Standard time is UTC - 5 h; summer time starts at 02:00 standard and ends at 02:00 summer
  // time, both local.
  const int year = CivilFromUtc(utc - 5 * 3600).year;
  // 02:00 standard time is 07:00 UTC; the end below, 02:00 summer time, is 06:00 UTC.
  const int64_t start = SundayOf(year, 4, false) * 86400 + 2 * 3600 + 5 * 3600;
  const int64_t end = SundayOf(year, 10, true) * 86400 + 2 * 3600 + 4 * 3600;
  const bool summer = utc >= start && utc < end;
  return CivilFromUtc(utc - (summer ? 4 : 5) * 3600);
}

std::string ClockTimeText(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

std::string ClockDateText(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", t.day, t.month, t.year);
  return text;
}

int64_t ReplayClockSeconds(const ResultStartTime& start, int32_t timeSec) {
  const double t = static_cast<double>(start.time) + start.millitm / 1000.0 + timeSec;
  // Halves round up: a start of 100 s and 500 ms plus 3 s is 103.5, giving 104.
  return static_cast<int64_t>(std::floor(t + 0.5));
}

}  // namespace vrk
