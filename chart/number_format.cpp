/*
 * Renders axis values as text. Plain numbers go straight to FormatFloat; day counts are split into
 * a whole day and milliseconds, turned into calendar fields by integer arithmetic, and written out
 * in a single pass over the pattern, one run of equal letters at a time.
 */
#include "chart/number_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/number_text.h"

namespace vrk::chart {

std::string FormatAxisNumber(const std::string& pattern, double value) {
  return FormatFloat(pattern, value);
}

std::string FormatDateTimeDays(const std::string& pattern, double days) {
  if (!std::isfinite(days)) return "";
  // Civil date from the day number (1899-12-30 = day 0) by the proleptic Gregorian calendar.
  double whole = std::floor(days);
  double frac = std::fabs(days - whole);
  // -1.25 is day -1 at 06:00: ceil gives -1 and a fraction of 0.25, where floor would give day -2
  // and 0.75.
  if (days < 0) {  // negative day numbers count the time of day from the same midnight
    whole = std::ceil(days);
    frac = std::fabs(days - whole);
  }
  long long ms = std::llround(frac * 86400000.0);
  // Rounding can reach a full day, which would print as hour 24; it is carried into the adjoining
  // day, away from zero for negative numbers.
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += days < 0 ? -1 : 1;
  }
  // days since 1970-01-01
  long long z = static_cast<long long>(whole) - 25569 + 719468;
  // An era is 400 years, 146097 days; subtracting 146096 makes the division round down for
  // negative z. Years start on 1 March here, so the leap day comes last.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts from March, so 10 and 11 are January and February of the next calendar year. Day
  // 25569 gives y = 1969, mp = 10, d = 1, hence 1970-01-01.
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  const long long hh = ms / 3600000, nn = ms / 60000 % 60, ss = ms / 1000 % 60, zz = ms % 1000;

  std::string out;
  bool lastWasHour = false;
  char buf[32];
  for (size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    while (i + run < pattern.size() &&
           std::tolower(static_cast<unsigned char>(pattern[i + run])) == lc)
      ++run;
    auto put = [&](long long v, int width) {
      std::snprintf(buf, sizeof buf, "%0*lld", width, v);
      out += buf;
    };
    if (c == '"' || c == '\'') {
      size_t end = pattern.find(c, i + 1);
      // An unclosed quote takes the rest of the pattern literally.
      if (end == std::string::npos) end = pattern.size();
      out += pattern.substr(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    switch (lc) {
      case 'd':
        put(d, run >= 2 ? 2 : 1);
        lastWasHour = false;
        break;
      case 'y':
        put(run >= 3 ? y : y % 100, run >= 3 ? 4 : 2);
        lastWasHour = false;
        break;
      case 'm':
        // Separators and literals leave lastWasHour set, so "hh:mm" prints minutes, while the mm
        // in "hh:nn mm" prints the month.
        put(lastWasHour ? nn : m, run >= 2 ? 2 : 1);
        lastWasHour = false;
        break;
      case 'h':
        put(hh, run >= 2 ? 2 : 1);
        lastWasHour = true;
        break;
      case 'n':
        put(nn, run >= 2 ? 2 : 1);
        lastWasHour = false;
        break;
      case 's':
        put(ss, run >= 2 ? 2 : 1);
        lastWasHour = false;
        break;
      case 'z':
        // 5 ms prints as 005 for zzz but as 5 for z or zz.
        put(zz, run >= 3 ? 3 : 1);
        lastWasHour = false;
        break;
      case '/':
        out.append(run, '.');
        break;
      case ':':
        out.append(run, ':');
        break;
      default:
        out.append(pattern, i, run);
        break;
    }
    i += run;
  }
  return out;
}

}  // namespace vrk::chart
