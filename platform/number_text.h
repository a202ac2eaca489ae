// Numbers as text in the manner of the Delphi run-time library, with '.' as the decimal point
// whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace vrk {

// General format with 15 significant digits: the shortest text, fixed notation while the
// value is at least 0.00001 and has at most 15 integer digits, else "1.5E-7" style; trailing
// zeros and a bare decimal point dropped. "NAN", "INF", "-INF" for the special values.
std::string FloatToStr(double value);

// Format patterns: '0' digit or zero, '#' digit or nothing, '.' decimal point, ',' thousands
// separators (','), "E+0" / "E-0" / "e+00" ... scientific notation, text in '...' or "..."
// copied, other characters copied, and up to three sections "positive;negative;zero". The
// value is rounded half away from zero on its 15 significant digits; a value that rounds to
// zero takes the zero section (or the positive one) without a sign. An empty pattern is
// FloatToStr.
std::string FormatFloat(std::string_view pattern, double value);

// Parses a whole decimal number with '.' as the point (surrounding blanks allowed). False,
// and value untouched, when the text is not a number.
bool TryStrToFloat(std::string_view text, double& value);

}  // namespace vrk
