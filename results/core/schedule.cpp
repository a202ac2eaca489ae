/*
 * Turns schedule texts into day numbers and tests whether a moment lies within a window. Both
 * window texts and the given moment must be on the same scale, days with the time as a fraction,
 * so they compare as plain doubles. Parsing is strict about ranges and trailing text.
 */
#include "results/core/schedule.h"

#include <cctype>

#include "results/core/zone_rule.h"

namespace vrk {

double OleDate(int year, int month, int day, int hour, int minute, int second, int ms) {
  // 25569 is the number of days from 1899-12-30 to 1970-01-01, so noon on 1970-01-01 gives
  // 25569.5.
  const double days = static_cast<double>(DaysFromCivil(year, month, day) + 25569);
  return days + (hour * 3600.0 + minute * 60.0 + second + ms / 1000.0) / 86400.0;
}

namespace {

// Reads 1 to maxDigits digits after optional blanks.
bool Number(const std::string& s, size_t& i, int maxDigits, int& value) {
  while (i < s.size() && s[i] == ' ') ++i;
  int n = 0;
  value = 0;
  while (i < s.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s[i]))) {
    value = value * 10 + (s[i] - '0');
    ++i;
    ++n;
  }
  return n > 0;
}

bool Separator(const std::string& s, size_t& i, char c) {
  if (i >= s.size() || s[i] != c) return false;
  ++i;
  return true;
}

}  // namespace

std::optional<double> ParseScheduleText(const std::string& input) {
  std::string s = input;
  // The character after a ten-character date becomes a blank, which Number skips.
  if (s.size() > 10) s[10] = ' ';
  size_t i = 0;
  int day, month, year, hour, minute, second;
  if (!(Number(s, i, 2, day) && Separator(s, i, '.') && Number(s, i, 2, month) &&
        Separator(s, i, '.') && Number(s, i, 4, year) && Number(s, i, 2, hour) &&
        Separator(s, i, ':') && Number(s, i, 2, minute) && Separator(s, i, ':') &&
        Number(s, i, 2, second)))
    return std::nullopt;
  while (i < s.size() && s[i] == ' ') ++i;
  // Anything but blanks after the seconds makes the text invalid.
  if (i != s.size()) return std::nullopt;
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is checked first because it indexes kDays.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
      (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  return OleDate(year, month, day, hour, minute, second);
}

void InRecordingWindow(bool checked, const std::string& start, const std::string& end, int& enabled,
                       int& inside, double now) {
  if (!checked) return;
  // An enabled window is counted even if its texts turn out to be invalid.
  ++enabled;
  const auto from = ParseScheduleText(start);
  const auto to = ParseScheduleText(end);
  if (from && to && *from <= now && now <= *to) ++inside;
}

}  // namespace vrk
