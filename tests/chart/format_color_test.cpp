/*
 * Compares three conversions with exact expected results: numbers to axis text, day counts to date
 * and time text, and colour values to QColor and back. Each test is a list of inputs with the
 * result written beside it, and the tests share no state.
 */
#include <gtest/gtest.h>

#include "chart/color.h"
#include "chart/number_format.h"

namespace vrk::chart {
namespace {

TEST(AxisNumberFormat, PicturesAsTheViewsUseThem) {
  struct Case {
    const char* pattern;
    double value;
    const char* text;
  };
  // 2.25 lies exactly halfway in binary and must give 2.3, so a tie moves away from zero; rounding
  // to even would give 2.2. A value that rounds to zero loses its sign: -0.0004 with three
  // decimals is "0", not "-0".
  const Case cases[] = {
      {"###0.#", 12.34, "12.3"},
      {"###0.#", 5, "5"},
      {"###0.#", -140, "-140"},
      {"###0.", 5.6, "6"},
      {"###0.###", 0.0125, "0.013"},
      {"###0.###", -0.0004, "0"},
      {"###0.####", 0.0002, "0.0002"},
      {"0.00", 1.5, "1.50"},
      {"#.#", 0.5, ".5"},
      {"00", 7, "07"},
      {"###0.# 'dB'", 2.25, "2.3 dB"},
      {"###0.#", 0.04, "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatAxisNumber(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
}

TEST(AxisNumberFormat, DaysAsDateAndTime) {
  EXPECT_EQ(FormatDateTimeDays("hh:nn:ss", 25569.5), "12:00:00");
  // The slash in the pattern comes out as a dot.
  EXPECT_EQ(FormatDateTimeDays("dd/mm/yyyy", 45000), "15.03.2023");
  EXPECT_EQ(FormatDateTimeDays("dd.mm.yy hh:mm", 45000.75), "15.03.23 18:00");  // m after h
  EXPECT_EQ(FormatDateTimeDays("h:nn:ss.zzz", 0.5 + 1.5 / 86400), "12:00:01.500");
  EXPECT_EQ(FormatDateTimeDays("dd.mm.yyyy", 0), "30.12.1899");
  // Day 0 is 30.12.1899, so day 2 is 1 January 1900 and day 60 is 28 February.
  EXPECT_EQ(FormatDateTimeDays("dd.mm.yyyy", 60), "28.02.1900");
  // 23:59:59.9996 rounds to the next midnight and the next day.
  EXPECT_EQ(FormatDateTimeDays("dd hh:nn", 45000 + 0.99999999999), "16 00:00");
}

TEST(TColorMapping, PlainAndSystemColours) {
  struct Case {
    TColor tcolor;
    QColor color;
  };
  const Case cases[] = {
      {clRed, QColor(255, 0, 0)},         {clLime, QColor(0, 255, 0)},
      {clNavy, QColor(0, 0, 128)},        {0x00804020, QColor(0x20, 0x40, 0x80)},
      {clBtnFace, QColor(192, 192, 192)}, {clWindow, QColor(255, 255, 255)},
      {clWindowText, QColor(0, 0, 0)},    {clInfoBk, QColor(255, 255, 225)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorFromTColor(c.tcolor), c.color) << std::hex << c.tcolor;
    // A system colour turns into an ordinary RGB value that no longer tells its index, so only
    // plain colours are checked in both directions.
    if (!(c.tcolor & kSystemColorFlag)) {
      EXPECT_EQ(TColorFromColor(c.color), c.tcolor);
    }
  }
  EXPECT_EQ(ColorFromTColor(clNone).alpha(), 0);
}

}  // namespace
}  // namespace vrk::chart
