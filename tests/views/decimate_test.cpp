/*
 * Checks how many samples share a pixel column and how each such step is reduced to drawn points.
 */
#include "views/decimate.h"

#include <gtest/gtest.h>

namespace vrk {
namespace {

// Span times density over width, rounded down but at least 1: 320 * 51.2 / 700 = 23.4 gives 23.
// Zero width gives 0.
TEST(Decimation, StepPerPixelColumn) {
  struct Case {
    double span, perUnit;
    int width, step;
  };
  const Case cases[] = {
      {6400, 0.32, 700, 2},  // 2048 bins over 700 px
      {6400, 0.32, 4000, 1}, {320, 51.2, 700, 23}, {100, 1, 0, 0}, {-5, 1, 100, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecimationStep(c.span, c.perUnit, c.width), c.step) << c.span << " " << c.width;
}

TEST(Decimation, PeaksAndMinMaxPairsInsideTheVisibleRange) {
  const double v[] = {1, 5, 2, -3, 4, 0, 9};
  auto at = [&](int i) { return v[i]; };
  auto x = [](int i) { return i * 10.0; };
  // Steps are {1, 5, 2}, {-3, 4, 0} and {9}. A peak takes the x of its step's start, so 4 is at
  // 30, not 40.
  const auto peaks = PeakDecimate(at, 0, 6, 3, x, 0, 100);
  ASSERT_EQ(peaks.size(), 3u);
  EXPECT_EQ(peaks[0].y, 5);
  EXPECT_EQ(peaks[1].x, 30);
  EXPECT_EQ(peaks[1].y, 4);
  EXPECT_EQ(peaks[2].y, 9);                                    // a short last step
  const auto pairs = MinMaxDecimate(at, 0, 6, 3, x, 25, 100);  // step at x 0 is outside
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0].y, -3);
  EXPECT_EQ(pairs[1].y, 4);
  EXPECT_EQ(pairs[0].x, pairs[1].x);
}

}  // namespace
}  // namespace vrk
