#pragma once
// Axis label texts in the Delphi picture style the views give ("###0.#", "hh:nn:ss").
#include <string>

namespace vrk::chart {

// The platform's FormatFloat: '0' digit or zero, '#' digit or nothing, '.' the point.
std::string FormatAxisNumber(const std::string& pattern, double value);

// days = days since 1899-12-30 (fraction = time of day). Tokens d dd m mm yy yyyy h hh n nn
// s ss z zzz; m right after an hour token means minutes; '/' is '.', ':' is ':'.
std::string FormatDateTimeDays(const std::string& pattern, double days);

}  // namespace vrk::chart
