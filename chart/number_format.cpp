#include "chart/number_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vrk::chart {

namespace {

bool IsPictureChar(char c) {
  return c == '0' || c == '#' || c == '.' || c == ',';
}

}  // namespace

std::string FormatAxisNumber(const std::string& pattern, double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  std::string section = pattern.substr(0, pattern.find(';'));
  if (section.empty()) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
  }
  // Literal prefix and suffix around the digit picture.
  std::string prefix, suffix, picture;
  int stage = 0;  // 0 prefix, 1 picture, 2 suffix
  for (size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (c == '"' || c == '\'') {
      size_t end = section.find(c, i + 1);
      if (end == std::string::npos) end = section.size();
      std::string lit = section.substr(i + 1, end - i - 1);
      (stage == 0 ? prefix : suffix) += lit;
      if (stage == 1) stage = 2;
      i = end;
      continue;
    }
    if (IsPictureChar(c) && stage < 2) {
      stage = 1;
      picture += c;
    } else {
      if (stage == 1) stage = 2;
      (stage == 0 ? prefix : suffix) += c;
    }
  }
  const size_t dot = picture.find('.');
  const std::string intPart = picture.substr(0, dot);
  const std::string fracPart = dot == std::string::npos ? "" : picture.substr(dot + 1);
  int minInt = 0;
  for (char c : intPart)
    if (c == '0') ++minInt;
  int required = 0, maxFrac = 0;
  for (char c : fracPart) {
    if (c == '0') required = ++maxFrac;
    if (c == '#') ++maxFrac;
  }
  char buf[400];
  // Halves round away from zero, as the picture format does (printf would round to even).
  const double scale = std::pow(10.0, maxFrac);
  double magnitude = std::fabs(value);
  if (magnitude * scale < 1e15) magnitude = std::round(magnitude * scale) / scale;
  std::snprintf(buf, sizeof buf, "%.*f", maxFrac, magnitude);
  std::string digits = buf;
  std::string ip = digits.substr(0, digits.find('.'));
  std::string fp = maxFrac > 0 ? digits.substr(digits.find('.') + 1) : "";
  while (static_cast<int>(fp.size()) > required && !fp.empty() && fp.back() == '0') fp.pop_back();
  if (ip == "0" && minInt == 0) ip.clear();
  if (static_cast<int>(ip.size()) < minInt) {
    std::string padded(minInt - ip.size(), '0');
    padded.append(ip);
    ip.swap(padded);
  }
  std::string number = ip;
  if (!fp.empty()) {
    number.push_back('.');
    number.append(fp);
  }
  if (number.empty()) number.push_back('0');
  bool zero = true;
  for (char c : number)
    if (c >= '1' && c <= '9') zero = false;
  std::string out = prefix;
  if (value < 0 && !zero) out.push_back('-');
  out.append(number);
  out.append(suffix);
  return out;
}

std::string FormatDateTimeDays(const std::string& pattern, double days) {
  if (!std::isfinite(days)) return "";
  // Civil date from the day number (1899-12-30 = day 0) by the proleptic Gregorian calendar.
  double whole = std::floor(days);
  double frac = std::fabs(days - whole);
  if (days < 0) {  // negative day numbers count the time of day from the same midnight
    whole = std::ceil(days);
    frac = std::fabs(days - whole);
  }
  long long ms = std::llround(frac * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += days < 0 ? -1 : 1;
  }
  // days since 1970-01-01
  long long z = static_cast<long long>(whole) - 25569 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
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
