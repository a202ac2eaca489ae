#pragma once
// Axis label texts in the Delphi picture style the views give ("###0.#", "hh:nn:ss").
// Kept behind these two functions so the chart layer can follow the platform's number text.
#include <string>

namespace vrk::chart {

// Picture '0' = required digit, '#' = optional digit, '.' = decimal point (always '.'), ','
// = grouping (ignored), other characters and "quoted" or 'quoted' runs are literals. Only the
// first ';' section is used. An empty pattern gives the shortest round-trip text.
std::string FormatAxisNumber(const std::string& pattern, double value);

// days = days since 1899-12-30 (fraction = time of day). Tokens d dd m mm yy yyyy h hh n nn
// s ss z zzz; m right after an hour token means minutes; '/' is '.', ':' is ':'.
std::string FormatDateTimeDays(const std::string& pattern, double days);

}  // namespace vrk::chart
