#include "views/axis_helpers.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>

#include "views/chart_helpers.h"
#include "views/chart_window.h"

namespace vrk {
namespace {

using chart::Chart;

TEST(SetAxisRange, NeverInvertsTheAxis) {
  struct Case {
    double fromMin, fromMax, toMin, toMax;
  };
  const Case cases[] = {{0, 10, 20, 30},   {0, 10, -30, -20},  {20, 30, 0, 10},
                        {-30, -20, 0, 10}, {20, 30, -30, -20}, {-30, -20, 20, 30}};
  for (const Case& c : cases) {
    Chart chart;
    chart.LeftAxis().SetMinMax(c.fromMin, c.fromMax);
    // The axis refuses any step that would put its minimum above its maximum, so a wrong
    // order would leave a bound behind.
    SetAxisRange(chart.LeftAxis(), 0.5, c.toMin, c.toMax);
    EXPECT_EQ(chart.LeftAxis().Minimum(), c.toMin) << c.fromMin << ".." << c.toMin;
    EXPECT_EQ(chart.LeftAxis().Maximum(), c.toMax) << c.fromMin << ".." << c.toMin;
    EXPECT_EQ(chart.LeftAxis().Increment(), 0.5);
  }
  Chart chart;
  SetAxis(chart.BottomAxis(), "Гц", 20, 0, 6400);
  EXPECT_EQ(chart.BottomAxis().Title(), "Гц");
}

// A chart on the screen drawn with the left axis at 10..20 (resolution 1: a span of at least 5).
struct Drawn {
  Chart chart;
  Drawn() {
    chart.Widget()->resize(600, 300);
    chart.Widget()->show();
    chart.LeftAxis().SetMinMax(10, 20);
    chart.BottomAxis().SetMinMax(0, 100);
    chart.RightAxis().SetMinMax(0, 1);
    chart.Repaint();
  }
};

TEST(LimitZoom, KeepsFiveResolutions) {
  struct Case {
    double newMin, newMax, resolution, wantMin, wantMax;
  };
  const Case cases[] = {
      {12, 14, 1, 10, 20},  // zoomed into 2: back to the range shown before
      {21, 23, 1, 18, 23},  // scrolled wholly above: the maximum stays
      {5, 7, 1, 2, 7},      // wholly below
      {9, 11, 1, 6, 11},    // both bounds below the old ones counts as below
      {12, 17, 1, 12, 17},  // five resolutions: untouched
      {12, 14, 0, 12, 14},  // resolution 0: never changed
  };
  for (const Case& c : cases) {
    Drawn d;
    d.chart.LeftAxis().SetMinMax(c.newMin, c.newMax);
    LimitZoom(d.chart, 0, 0, c.resolution);
    EXPECT_NEAR(d.chart.LeftAxis().Minimum(), c.wantMin, 1e-9) << c.newMin << ".." << c.newMax;
    EXPECT_NEAR(d.chart.LeftAxis().Maximum(), c.wantMax, 1e-9) << c.newMin << ".." << c.newMax;
  }
}

TEST(FitChartAxes, PullsBackInsideTheDataAndFiveIncrements) {
  Drawn d;
  Chart& c = d.chart;
  c.BottomAxis().SetIncrement(10);
  c.BottomAxis().SetMinMax(-50, 300);  // zoomed out beyond the data 0..100
  c.LeftAxis().SetIncrement(1);
  c.LeftAxis().SetMinMax(78, 79);  // within 5 increments of the data's top, 80
  c.RightAxis().SetMinMax(-7, 7);
  FitChartAxes(c, 0, 100, 0, 0, 0, 80);
  EXPECT_EQ(c.BottomAxis().Minimum(), 0);
  EXPECT_EQ(c.BottomAxis().Maximum(), 100);
  EXPECT_EQ(c.LeftAxis().Minimum(), 75);
  EXPECT_EQ(c.LeftAxis().Maximum(), 79);
  EXPECT_EQ(c.RightAxis().Minimum(), -7);  // no right range given: left alone
}

TEST(StepZoomRect, StepsOfATenthCutToWholePixels) {
  const QRect plot(QPoint(40, 10), QSize(703, 205));  // dx 70, dy 20
  struct Case {
    int code;
    QRect want;
  };
  const Case cases[] = {
      {1, QRect(QPoint(40, 30), QPoint(742, 194))},  {2, QRect(QPoint(110, 10), QPoint(672, 214))},
      {7, QRect(QPoint(40, -10), QPoint(742, 194))}, {8, QRect(QPoint(40, 30), QPoint(742, 234))},
      {9, QRect(QPoint(-30, 10), QPoint(672, 214))}, {10, QRect(QPoint(110, 10), QPoint(812, 214))},
  };
  for (const Case& c : cases) EXPECT_EQ(StepZoomRectFor(plot, c.code), c.want) << c.code;
  EXPECT_EQ(StepZoomRectFor(plot, 2, 4), QRect(QPoint(114, 10), QPoint(668, 214)));
}

TEST(StepZoomRect, ShiftDownMovesTheRangeByTwentyOf205Pixels) {
  Chart chart;
  chart.Widget()->resize(600, 300);
  chart.LeftAxis().SetMinMax(0, 205);
  chart.Repaint();
  chart.SetPlotRect(QRect(50, 20, 500, 205));  // as if drawn with a plot 205 px high
  StepZoomRect(chart, 8);
  EXPECT_NEAR(chart.LeftAxis().Minimum(), -20, 1e-9);
  EXPECT_NEAR(chart.LeftAxis().Maximum(), 185, 1e-9);
}

TEST(StoredValues, RangesAndPlotRectanglesFromFiles) {
  const double nan = std::nan(""), inf = INFINITY;
  EXPECT_TRUE(AcceptRange(-140, 20));
  for (auto [lo, hi] : {std::pair{20.0, -140.0}, {5.0, 5.0}, {nan, 1.0}, {0.0, inf}, {-1e300, 0.0}})
    EXPECT_FALSE(AcceptRange(lo, hi)) << lo << " " << hi;
  EXPECT_TRUE(AcceptPlotRect(QRect(40, 10, 700, 300)));
  EXPECT_FALSE(AcceptPlotRect(QRect(40, 10, 0, 300)));
  EXPECT_FALSE(AcceptPlotRect(QRect(QPoint(40, 10), QPoint(1 << 20, 300))));
}

TEST(PrintLayout, ScalingsOnThePage) {
  const PrintPage page{4800, 6600, 600, 600};
  // 800 px at 96 dpi would be 5000 printer pixels: limited to 0.8 of the page width.
  EXPECT_EQ(PrintImageRect(800, 400, 96, page, 100, PrintScale::Proportional),
            QRect(480, 500, 3840, 1920));
  EXPECT_EQ(PrintImageRect(400, 300, 96, page, 100, PrintScale::Proportional),
            QRect(480, 500, 2500, 1875));
  // Too tall for what is left below the header: the height is the rest of the page.
  EXPECT_EQ(PrintImageRect(300, 1200, 96, page, 100, PrintScale::Proportional),
            QRect(480, 500, 1525, 6100));
  EXPECT_EQ(PrintImageRect(800, 400, 96, page, 100, PrintScale::FitToPage),
            QRect(480, 500, 4800, 2400));
  EXPECT_EQ(PrintImageRect(400, 800, 96, page, 100, PrintScale::FitToPage),
            QRect(480, 500, 3300, 6600));
  EXPECT_EQ(PrintImageRect(800, 400, 96, page, 100, PrintScale::None), QRect(480, 500, 800, 400));
  EXPECT_EQ(MulDiv(10, 3, 4), 8);  // 7.5 rounds up
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);
}

}  // namespace
}  // namespace vrk
