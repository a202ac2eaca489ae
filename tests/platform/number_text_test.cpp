/*
 * Checks the conversion of doubles to text and back through tables of values and expected strings.
 * FloatToStr picks its own form, FormatFloat follows a pattern, and TryStrToFloat accepts a text
 * only when the whole of it is one finite number.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vrk {
namespace {

TEST(NumberTextTest, FloatToStrGeneralFormat) {
  struct Case {
    double value;
    const char* text;
  };
  // At most 15 significant digits are kept, so 0.1 + 0.2 gives 0.3. Sixteen integer digits no
  // longer fit the plain form: 1234567890123456 becomes 1.23456789012346E15. On the small side
  // 0.00001 is still plain and 0.000001 turns into 1E-6. Negative zero loses its sign.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-1.5, "-1.5"},
      {100, "100"},
      {-999, "-999"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {static_cast<double>(3.7f), "3.70000004768372"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e15, "1E15"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {1.5e-7, "1.5E-7"},
      {-2.5e20, "-2.5E20"},
      {9.9999999999999999e14, "1E15"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST(NumberTextTest, FormatFloatPatterns) {
  struct Case {
    const char* pattern;
    double value;
    const char* text;
  };
  // 2.675 is stored in binary as slightly less, yet gives 2.68 because its decimal digits are what
  // is rounded. Semicolons part the positive, negative and zero sections. The zero section also
  // takes what rounds to zero: -0.01 under "0.0;;'zero'" gives zero, while -1 meets an empty
  // negative section and uses the first one with a minus sign.
  const Case cases[] = {
      // fixed decimals, rounding half away from zero on the decimal digits
      {"0.00", 3.14159, "3.14"},
      {"0.00", 2.675, "2.68"},
      {"0.0", 0.25, "0.3"},
      {"0.0", 0.15, "0.2"},
      {"0.00", -0.005, "-0.01"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0.00", 1e20, "100000000000000000000.00"},
      // optional digits, as the chart axes use them
      {"###0.#", 5, "5"},
      {"###0.#", 5.25, "5.3"},
      {"###0.#", 0, "0"},
      {"###0.#", 12345.67, "12345.7"},
      {"###0.###", 0.0005, "0.001"},
      {"###0.###", 0.0004, "0"},
      {"###0.###", -0.0004, "0"},
      {"###0.", 123.6, "124"},
      {"####0.##", -45.5, "-45.5"},
      {"###0.######", 0.0000012, "0.000001"},
      {"#.##", 0.5, ".5"},
      {"0000", 42, "0042"},
      {"00", 7, "07"},
      // thousands
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0", 999, "999"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      // scientific
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E+00", 0.00012345, "1.23E-04"},
      {"0.00E+00", 9.999, "1.00E+01"},
      {"0.0E-0", 12345, "1.2E4"},
      {"0.0e-0", 0.012, "1.2e-2"},
      {"0.###E+0", 0, "0E+0"},
      // sections and literals
      {"0.0;(0.0)", -5, "(5.0)"},
      {"0.0;(0.0);'zero'", 0, "zero"},
      {"0.0;;'zero'", -0.01, "zero"},
      {"0.0;;'zero'", -1, "-1.0"},
      {"'U=' 0.0 \"dB\"", 3, "U= 3.0 dB"},
      {"", 0.1, "0.1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
}

TEST(NumberTextTest, StrToFloatAcceptsOnlyWholeNumbers) {
  // The 7 is a marker: a refused text must leave the variable as it was.
  double v = 7;
  // The comma is no decimal separator, 1e999 overflows a double, and nan and inf are refused
  // although FloatToStr writes such values.
  for (const char* bad : {"", " ", "1,5", "12abc", "nan", "inf", "1e999", "--1"}) {
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    EXPECT_EQ(v, 7);
  }
  EXPECT_TRUE(TryStrToFloat("-1e-3", v));
  EXPECT_EQ(v, -0.001);
  EXPECT_TRUE(TryStrToFloat("+30", v));
  EXPECT_EQ(v, 30);
}

}  // namespace
}  // namespace vrk
