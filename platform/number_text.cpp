/*
 * Converts between floating-point numbers and text without using the locale. Output starts in
 * ToDecimal, which reduces the value to at most 15 decimal digits and an exponent; all rounding
 * and layout then work on that digit string. FloatToStr prints it directly. FormatFloat splits the
 * pattern at ';', chooses a section by the value's sign, has Analyse count its placeholders, Lay
 * round and arrange the digits to suit, and Render walk the section again to merge digits with
 * literal text. TryStrToFloat goes the other way and stands alone.
 */
#include "platform/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vrk {

namespace {

constexpr int kPrecision = 15;

// value = 0.d1 d2 d3 ... x 10^exponent; no leading or trailing zero digits; empty for zero.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool negative = false;
};

Decimal ToDecimal(double v) {
  Decimal d;
  d.negative = std::signbit(v);
  if (v == 0) return d;
  // to_chars, unlike printf, never looks at the locale. buf is "d.dddddddddddddde[+-]xx".
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific,
                           kPrecision - 1);
  *res.ptr = 0;
  // 123.45 arrives as 1.23450000000000e+02 and becomes digits 12345 with exponent 3: one more than
  // printed, since the point moves in front of the first digit.
  d.digits += buf[0];
  const char* p = buf + 2;
  while (*p != 'e') d.digits += *p++;
  d.exponent = std::atoi(p + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero; keep may be 0 or negative.
void RoundTo(Decimal& d, int keep) {
  // The cast matters: keep may be negative, and compared as unsigned it would look huge and skip
  // the rounding.
  if (static_cast<int>(d.digits.size()) <= keep) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      // A carry through all nines adds a digit: 9.96 kept to two digits goes 99, 00, 100 with
      // exponent 2, that is 10.
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

// The digit at decimal position pos (0 = first digit before the point, 1 = next to the left,
// -1 = first after the point).
char DigitAt(const Decimal& d, int pos) {
  // For 123.45, exponent 3, pos 0 gives index 2 ('3') and pos -1 index 3 ('4'). Positions outside
  // the stored digits read as '0', which pads both ends.
  int index = d.exponent - 1 - pos;
  return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[index] : '0';
}

std::string SpecialValue(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// One section of a pattern, parsed.
struct Section {
  std::string_view text;
  int intPlaces = 0;   // '0' and '#' before the point
  int minInt = 0;      // placeholders from the first '0' before the point
  int fracPlaces = 0;  // '0' and '#' after the point
  int minFrac = 0;     // placeholders after the point up to the last '0'
  bool thousands = false;
  bool scientific = false;
};

// Length of the exponent marker at i ("E+", "e-"), 0 when there is none.
size_t ExponentMarker(std::string_view s, size_t i) {
  return (i + 1 < s.size() && (s[i] == 'E' || s[i] == 'e') && (s[i + 1] == '+' || s[i + 1] == '-'))
             ? 2
             : 0;
}

size_t SkipQuoted(std::string_view s, size_t i) {
  size_t close = s.find(s[i], i + 1);
  return close == std::string_view::npos ? s.size() : close + 1;
}

Section Analyse(std::string_view text) {
  Section s;
  s.text = text;
  bool afterPoint = false;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      i = SkipQuoted(text, i);
      continue;
    }
    if (size_t m = ExponentMarker(text, i)) {
      s.scientific = true;
      // The zeros after the marker set the exponent's width; skipping them keeps them out of the
      // fraction count.
      i += m;
      while (i < text.size() && text[i] == '0') ++i;
      continue;
    }
    if (c == '0' || c == '#') {
      if (afterPoint) {
        ++s.fracPlaces;
        if (c == '0') s.minFrac = s.fracPlaces;
      } else {
        ++s.intPlaces;
        if (c == '0' && s.minInt == 0) s.minInt = -s.intPlaces;  // marks where zeros begin
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      s.thousands = true;
    }
    ++i;
  }
  // In #,##0 the first '0' is placeholder 4 of 4, stored as -4: 4 - 4 + 1 gives one compulsory
  // digit.
  if (s.minInt < 0) s.minInt = s.intPlaces + s.minInt + 1;
  return s;
}

std::vector<std::string_view> SplitSections(std::string_view pattern) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '\'' || pattern[i] == '"') {
      i = SkipQuoted(pattern, i);
    } else if (pattern[i] == ';') {
      out.push_back(pattern.substr(start, i - start));
      start = ++i;
    } else {
      ++i;
    }
  }
  out.push_back(pattern.substr(start));
  return out;
}

// The rounded value's digits as the section lays them out.
struct Layout {
  std::string integer;   // at least minInt digits, with separators
  std::string fraction;  // trailing zeros beyond minFrac dropped
  int exponent = 0;
  bool zero = true;
};

Layout Lay(const Section& s, double value) {
  Decimal d = ToDecimal(value);
  Layout out;
  int exponent10 = 0;
  if (s.scientific) {
    int intDigits = s.intPlaces > 0 ? s.intPlaces : 1;
    RoundTo(d, intDigits + s.fracPlaces);
    if (!d.digits.empty()) {
      // 0.00E+00 on 12345 keeps 123 with exponent 5; the shown exponent is 5 - 1 = 4, and setting
      // d.exponent to 1 puts the point after the 1: 1.23E+04.
      exponent10 = d.exponent - intDigits;
      d.exponent = intDigits;
    }
    out.exponent = exponent10;
  } else {
    RoundTo(d, d.exponent + s.fracPlaces);
  }
  out.zero = d.digits.empty();
  // A value below 1 has no integer digits unless minInt asks for some, so #.## shows 0.5 as .5.
  int intLen = d.exponent > 0 ? d.exponent : 0;
  if (s.scientific) intLen = s.intPlaces > 0 ? s.intPlaces : 1;
  if (intLen < s.minInt) intLen = s.minInt;
  for (int pos = intLen - 1; pos >= 0; --pos) {
    out.integer += DigitAt(d, pos);
    if (s.thousands && !s.scientific && pos > 0 && pos % 3 == 0) out.integer += ',';
  }
  for (int k = 1; k <= s.fracPlaces; ++k) out.fraction += DigitAt(d, -k);
  while (static_cast<int>(out.fraction.size()) > s.minFrac && out.fraction.back() == '0')
    out.fraction.pop_back();
  return out;
}

std::string Render(const Section& s, const Layout& lay) {
  std::string out;
  const std::string_view t = s.text;
  int intSeen = 0;
  int fracSeen = 0;
  bool afterPoint = false;
  // Integer digits beyond the placeholders go with the first one; separators stay with
  // their digits.
  std::vector<std::string> intChunks;
  for (char c : lay.integer) {
    if (c == ',' && !intChunks.empty())
      intChunks.back() += c;
    else
      intChunks.emplace_back(1, c);
  }
  // With #,##0, 1234567 has 7 chunks for 4 placeholders, so 3 go out ahead of the first one's own;
  // 12 gives -2, and the first two placeholders print nothing.
  const int offset = static_cast<int>(intChunks.size()) - s.intPlaces;
  for (size_t i = 0; i < t.size();) {
    char c = t[i];
    if (c == '\'' || c == '"') {
      size_t end = SkipQuoted(t, i);
      size_t inner = end - i - 1;
      // The closing quote is left out of inner if there is one; the length test keeps a lone quote
      // at the end from being taken for its own close.
      if (end <= t.size() && t[end - 1] == c && end - i >= 2) --inner;
      out.append(t.substr(i + 1, inner));
      i = end;
      continue;
    }
    if (size_t m = ExponentMarker(t, i)) {
      // E+ writes a sign either way, E- only a minus: exponent 4 gives E+04 for E+00 and E4 for
      // E-0.
      int e = lay.exponent;
      if (e < 0)
        out += std::string(1, c) + '-';
      else
        out += t[i + 1] == '+' ? std::string(1, c) + '+' : std::string(1, c);
      i += m;
      int minDigits = 0;
      while (i < t.size() && t[i] == '0') ++minDigits, ++i;
      std::string digits = std::to_string(e < 0 ? -e : e);
      if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, minDigits - digits.size(), '0');
      out += digits;
      continue;
    }
    if ((c == '0' || c == '#') && !afterPoint) {
      if (intSeen == 0)
        for (int k = 0; k < offset; ++k) out += intChunks[k];
      int index = offset + intSeen;
      if (index >= 0 && index < static_cast<int>(intChunks.size())) out += intChunks[index];
      ++intSeen;
    } else if ((c == '0' || c == '#') && afterPoint) {
      if (fracSeen < static_cast<int>(lay.fraction.size())) out += lay.fraction[fracSeen];
      ++fracSeen;
    } else if (c == '.') {
      if (!afterPoint && !lay.fraction.empty()) out += '.';
      afterPoint = true;
    } else if (c != ',') {
      out += c;
    }
    ++i;
  }
  return out;
}

}  // namespace

std::string FloatToStr(double value) {
  if (!std::isfinite(value)) return SpecialValue(value);
  Decimal d = ToDecimal(value);
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  // 123456789012345 is still written out, 1E15 is not; on the small side 0.00001 has exponent -4
  // and stays plain, while 0.000001 becomes 1E-6.
  if (d.exponent > kPrecision || d.exponent < -4) {
    out += d.digits[0];
    // Appended piece by piece: "literal" + string trips GCC 12's -Wrestrict at -O3.
    if (n > 1) out.append(".").append(d.digits, 1);
    out.append("E").append(std::to_string(d.exponent - 1));
    return out;
  }
  if (d.exponent <= 0) {
    out.append("0.").append(-d.exponent, '0').append(d.digits);
  } else if (n <= d.exponent) {
    out.append(d.digits).append(d.exponent - n, '0');
  } else {
    out.append(d.digits, 0, d.exponent).append(".").append(d.digits, d.exponent);
  }
  return out;
}

std::string FormatFloat(std::string_view pattern, double value) {
  if (pattern.empty()) return FloatToStr(value);
  if (!std::isfinite(value)) return SpecialValue(value);
  std::vector<std::string_view> sections = SplitSections(pattern);
  // An empty section counts as absent, and the first one is used in its place.
  auto has = [&](size_t i) { return sections.size() > i && !sections[i].empty(); };
  size_t chosen = 0;
  if (value < 0 && has(1)) chosen = 1;
  if (value == 0 && has(2)) chosen = 2;
  Section s = Analyse(sections[chosen]);
  Layout lay = Lay(s, value);
  // -0.004 under 0.00 ends up here; the digits are laid out again because the section now chosen
  // may have other placeholders.
  if (lay.zero && value != 0) {
    // Rounded to nothing: shown as zero, without a sign.
    chosen = has(2) ? 2 : 0;
    s = Analyse(sections[chosen]);
    lay = Lay(s, 0.0);
  }
  // When the second section is chosen, its own text has to mark the sign; the minus is added only
  // where the first section shows a negative value.
  std::string text = value < 0 && chosen == 0 && !lay.zero ? "-" : "";
  text += Render(s, lay);
  return text;
}

bool TryStrToFloat(std::string_view text, double& value) {
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_last_not_of(" \t");
  if (b == std::string_view::npos) return false;
  text = text.substr(b, e - b + 1);
  // from_chars accepts no leading '+'.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Trailing characters fail the whole text, and so do "inf" and "nan", which from_chars reads;
  // value is then left untouched.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace vrk
