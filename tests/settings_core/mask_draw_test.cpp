/*
 * Checks the limit test, the clipping, the limit polygons and the per-kind settings of masks on
 * values built in memory, so no test here reads a file. The limit test compares one value with
 * both curves at a given x. Polygons are built in stages: point y values are scaled, the segments
 * are clipped to the plot rectangle, and the outline is closed to the top or bottom edge. The
 * clipping and polygon tests agree on one rule: a segment wholly above the plot is pressed onto
 * its top edge, not dropped.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "settings/core/mask.h"

namespace vrk {
namespace {

// Points go to the front of the mask's fixed arrays and the counts say how many are valid. Nothing
// checks the lengths here, so a list must fit its array; an empty one means that side has no
// limit.
TMASK Active(std::initializer_list<MaskPoint> upper, std::initializer_list<MaskPoint> lower) {
  TMASK m;
  m.Active = true;
  std::copy(upper.begin(), upper.end(), m.Upper.begin());
  m.UpperCount = static_cast<int32_t>(upper.size());
  std::copy(lower.begin(), lower.end(), m.Lower.begin());
  m.LowerCount = static_cast<int32_t>(lower.size());
  return m;
}

TEST(MaskViolatedTest, Table) {
  // At x 50 the upper limit is 10 + (20 - 10) * 50 / 100 = 15 and the lower is 1. Touching a limit
  // already counts as a violation, so 15 and 1 fail while 14.9 and 5 pass.
  const TMASK slope = Active({{0, 10}, {100, 20}}, {{0, 0}, {100, 2}});
  // Two points share x 50, with y 10 and 30. The segment arriving there ends at 10, so 10 is the
  // limit at the step, not 30.
  const TMASK vertical = Active({{0, 40}, {50, 10}, {50, 30}, {100, 30}}, {});
  // A flat segment tested first, then the sloped one sharing its end.
  const TMASK flatThenSlope = Active({{0, 20}, {50, 20}, {100, 10}}, {});
  // Differs from the sloped mask only in the flag, so a value of 1000 passes for no other reason.
  TMASK inactive = slope;
  inactive.Active = false;
  struct Case {
    const char* what;
    const TMASK* mask;
    float value, x;
    bool violated;
  } cases[] = {
      {"not measured is never tested", &slope, -999.0f, 50, false},
      {"below the marker is not tested", &slope, -1500.0f, 50, false},
      {"just above the marker is tested", &slope, -998.9f, 50, true},
      {"NaN", &slope, NAN, 50, false},
      {"on the interpolated upper limit", &slope, 15, 50, true},
      {"just under the upper limit", &slope, 14.9f, 50, false},
      {"on the lower limit", &slope, 1, 50, true},
      {"between the limits", &slope, 5, 50, false},
      {"at the first point", &slope, 10, 0, true},
      {"outside every segment", &slope, 1000, 150, false},
      {"outside, below", &slope, -500, -1, false},
      {"inactive", &inactive, 1000, 50, false},
      {"vertical step: the lower of its ends", &vertical, 10, 50, true},
      {"vertical step: under it", &vertical, 9.9f, 50, false},
      {"flat segment", &flatThenSlope, 20, 25, true},
      {"flat then slope at the shared x", &flatThenSlope, 20, 50, true},
      {"slope after the flat one", &flatThenSlope, 15, 75, true},
      {"under the slope", &flatThenSlope, 14.9f, 75, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskViolated(*c.mask, c.value, c.x), c.violated) << c.what;
}

TEST(MaskViolatedTest, SlopedSegmentDecidesTheUpperTestAlone) {
  // The first segment holding x is sloped and not violated: later segments are not looked at,
  // though the second would be.
  const TMASK m = Active({{0, 0}, {100, 100}, {100, 0}, {200, 0}}, {});
  // At x 100 the first segment gives 100, and 50 is below it. The vertical one after it reaches
  // down to 0 and would have reported a violation.
  EXPECT_FALSE(MaskViolated(m, 50.0f, 100));
  EXPECT_TRUE(MaskViolated(m, 100.0f, 100));
}

TEST(MaskClip, OutcodesAndSegments) {
  // The bits are 1 left, 2 right, 4 below and 8 above, and they add up at a corner. A point
  // exactly on an edge counts as inside, hence 0 for (10, 0).
  EXPECT_EQ(ClipOutcode(-1, 5, 0, 10, 0, 10), 1);
  EXPECT_EQ(ClipOutcode(11, 11, 0, 10, 0, 10), 2 | 8);
  EXPECT_EQ(ClipOutcode(5, -1, 0, 10, 0, 10), 4);
  EXPECT_EQ(ClipOutcode(10, 0, 0, 10, 0, 10), 0);

  double x0 = -10, y0 = 0, x1 = 10, y1 = 20;  // crosses the left side at y 10
  // The ends are changed in place. False means part of the segment lies in the rectangle; true
  // means it lay outside and was flattened.
  EXPECT_FALSE(ClipSegment(x0, y0, x1, y1, 0, 10, 0, 20));
  EXPECT_DOUBLE_EQ(x0, 0);
  EXPECT_DOUBLE_EQ(y0, 10);
  EXPECT_DOUBLE_EQ(x1, 10);
  EXPECT_DOUBLE_EQ(y1, 20);

  x0 = 2, y0 = 50, x1 = 8, y1 = 60;  // wholly above: flattened onto the top
  EXPECT_TRUE(ClipSegment(x0, y0, x1, y1, 0, 10, 0, 20));
  EXPECT_EQ(y0, 20);
  EXPECT_EQ(y1, 20);
  EXPECT_EQ(x0, 2);

  // Degenerate input ends too.
  x0 = NAN, y0 = 0, x1 = INFINITY, y1 = -INFINITY;
  ClipSegment(x0, y0, x1, y1, 0, 10, 0, 20);
  // The width 1e308 - (-1e308) overflows a double to infinity, so computed crossings need not be
  // finite. Only the return of the call matters here, not the resulting ends.
  x0 = -1e308, y0 = 1e308, x1 = 1e308, y1 = -1e308;
  ClipSegment(x0, y0, x1, y1, 0, 10, 0, 20);
  SUCCEED();
}

TEST(MaskPolygonTest, Vertices) {
  const MaskPoint two[] = {{20, 5}, {80, 15}};
  // One point makes no segment, so there is nothing to outline.
  EXPECT_TRUE(MaskPolygon(two, 1, true, 1, 0, 100, 0, 20).empty());
  auto q = MaskPolygon(two, 2, true, 1, 0, 100, 0, 20);
  ASSERT_EQ(q.size(), 6u);
  // Vertices 0 and 5 lie on the closing edge. The middle pair is the clipped segment, and its ends
  // are repeated as vertices 1 and 4, where the vertical sides meet it.
  const double expect[6][2] = {{20, 20}, {20, 5}, {20, 5}, {80, 15}, {80, 15}, {80, 20}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(q[i].x, expect[i][0]) << i;
    EXPECT_DOUBLE_EQ(q[i].y, expect[i][1]) << i;
  }
  // Lower limit: closed to the bottom edge.
  q = MaskPolygon(two, 2, false, 1, 0, 100, 0, 20);
  EXPECT_DOUBLE_EQ(q[0].y, 0);
  EXPECT_DOUBLE_EQ(q[5].y, 0);

  // Wholly above the plot: an upper limit has zero height, a lower one covers the plot.
  const MaskPoint high[] = {{10, 50}, {90, 60}};
  for (const MaskVertex& v : MaskPolygon(high, 2, true, 1, 0, 100, 0, 20)) EXPECT_EQ(v.y, 20);
  q = MaskPolygon(high, 2, false, 1, 0, 100, 0, 20);
  EXPECT_EQ(q[0].y, 0);
  EXPECT_EQ(q[1].y, 20);
  EXPECT_EQ(q[4].y, 20);
  EXPECT_EQ(q[5].y, 0);

  // Starting left of the plot: begins at its left edge.
  const MaskPoint left[] = {{-50, 10}, {50, 10}};
  q = MaskPolygon(left, 2, true, 1, 0, 100, 0, 20);
  EXPECT_EQ(q[0].x, 0);
  EXPECT_EQ(q[1].x, 0);
  EXPECT_EQ(q[2].x, 0);
  EXPECT_EQ(q[1].y, 10);

  // Unit scaling multiplies the y before clipping.
  const MaskPoint ms[] = {{0, 0.005f}, {100, 0.010f}};
  q = MaskPolygon(ms, 2, true, 1000, 0, 100, 0, 20);
  // 0.005 * 1000 gives 5, inside the 0 to 20 range. The tolerance covers the rounding of the float
  // inputs.
  EXPECT_NEAR(q[2].y, 5, 1e-4);
  EXPECT_NEAR(q[3].y, 10, 1e-4);
}

TEST(MaskPolygonTest, UnitScale) {
  // The first argument switches scaling off altogether. With it on, the second picks which factor
  // applies: -1 takes the first factor, -9 the second, and -7 divides, giving 1 / 1000.
  EXPECT_EQ(MaskUnitScale(false, -1, 1000, 1000, 1000), 1);
  EXPECT_EQ(MaskUnitScale(true, -1, 1000, 1, 1), 1000);
  EXPECT_EQ(MaskUnitScale(true, -1, 1, 1000, 1000), 1);
  EXPECT_EQ(MaskUnitScale(true, -9, 1, 1000, 1), 1000);
  EXPECT_EQ(MaskUnitScale(true, -7, 1000, 1000, 1000), 0.001);
  EXPECT_EQ(MaskUnitScale(true, -7, 1, 1, 1), 1);
}

TEST(MaskTableTest, DefaultsAndRefreshTargets) {
  MaskTable t;
  // One entry is made dirty first, so the checks below show that initialising clears old state as
  // well as setting colours.
  t[3].Active = true;
  t[3].UpperCount = 5;
  InitMaskTable(t);
  // Colours keep red in the low byte and blue in the high one, so 255 is red and 0xFFFF00 is aqua.
  const int32_t aqua = 0xFFFF00, red = 255;
  const int32_t colours[10] = {aqua, red, red, aqua, red, red, red, red, aqua, red};
  for (int k = 0; k < kMaskTableSize; ++k) {
    EXPECT_EQ(t[k].Color, colours[k]) << k;
    EXPECT_FALSE(t[k].Active);
    EXPECT_EQ(t[k].UpperCount + t[k].LowerCount, 0);
  }
  EXPECT_EQ(MaskPattern(0), "*.mFD");
  EXPECT_EQ(MaskPattern(0, true), "*.vma");
  EXPECT_EQ(MaskPattern(1, true), "*.vmd");
  EXPECT_EQ(MaskPattern(4), "*.m1R");
  EXPECT_EQ(MaskPattern(8), "*.mFZ");

  // The result is a set of flags, so one change can ask for several refreshes, as kind 5 with -3
  // does, or for none.
  EXPECT_EQ(MaskRefreshTargets(0, 40), kRefreshFreqDiagram);
  EXPECT_EQ(MaskRefreshTargets(0, -1), kRefreshFreqTable);
  EXPECT_EQ(MaskRefreshTargets(0, -100), 0u);
  EXPECT_EQ(MaskRefreshTargets(1, 40), kRefreshFreqTable);
  EXPECT_EQ(MaskRefreshTargets(3, -2), kRefreshLevelDiagram);
  EXPECT_EQ(MaskRefreshTargets(4, -1), 0u);
  EXPECT_EQ(MaskRefreshTargets(5, -3), kRefreshDistortionRetest | kRefreshDistortionRepaint);
  EXPECT_EQ(MaskRefreshTargets(5, -1), kRefreshDistortionRepaint);
  EXPECT_EQ(MaskRefreshTargets(7, 0), 0u);
}

}  // namespace
}  // namespace vrk
