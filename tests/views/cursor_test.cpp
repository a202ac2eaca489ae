/*
 * Exercises the pair of measuring cursors on a chart: placing and removing them with Return,
 * moving them with the arrows, following a data series, and packing their state into 32 bytes. The
 * CursorChart fixture wires a real chart to a plain toolbar state that is registered globally for
 * the fixture's lifetime. A test sets the fake mouse position, sends keys, then reads the cursor
 * records and the toolbar's readouts. The record tests need no chart.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "views/cursor_on_graph.h"
#include "views/keys.h"

namespace vrk {
namespace {

using chart::Chart;
using chart::ChartSeries;
using chart::SeriesKind;

// A spectrum-like chart 800x400 with Series1 (data), the two cursor lines and the cursors,
// reporting to a plain toolbar.
struct CursorChart {
  Chart chart;
  ChartSeries* data;
  ChartSeries* line1;
  ChartSeries* line2;
  CursorBarState bar;
  TCursorOnGraph cursors;
  QPoint mouse{-5, -5};  // outside the plot

  CursorChart()
      : data(Init(chart)),
        line1(chart.AddSeries(SeriesKind::Line)),
        line2(chart.AddSeries(SeriesKind::Line)),
        cursors(&chart, &chart.BottomAxis(), data, line1, line2) {
    SetCursorBar(&bar);
    // Reads the member at the time of the call, so a test moves the mouse by assigning to it. The
    // lambda holds this, so the fixture must not be copied or moved.
    cursors.MousePos = [this] { return mouse; };
    chart.Widget()->show();  // a chart is drawn only where it can be seen
    chart.Repaint();
  }
  ~CursorChart() { SetCursorBar(nullptr); }
  // Static because it runs in the initialiser list: it sizes and scales the chart before adding
  // the first series.
  static ChartSeries* Init(Chart& c) {
    c.Widget()->resize(800, 400);
    c.LeftAxis().SetMinMax(-140, 20);
    c.BottomAxis().SetMinMax(0, 6400);
    return c.AddSeries(SeriesKind::Line);
  }
  // The limits go in as maximum before minimum, first for x (6400, 0), then for y (20, -140).
  void Key(int key, int shift = 0) { cursors.KeyDown(key, shift, 6400, 0, 20, -140, 0, 0); }
  QString Read(CursorBar::Field f) const { return bar.readouts[f]; }
};

TEST(Cursors, EnterPlacesOneThenTwoThenRemovesBoth) {
  CursorChart c;
  const QRect plot = c.chart.PlotRect();
  c.Key(VK_RETURN);  // mouse outside: left edge, bottom edge
  EXPECT_EQ(c.cursors.Records[0].Placed, 1);
  EXPECT_EQ(c.cursors.Records[0].XPixel, plot.left());
  EXPECT_EQ(c.cursors.Records[0].YPixel, plot.bottom());
  EXPECT_NEAR(c.cursors.Records[0].XValue, 0, 1e-9);
  EXPECT_NEAR(c.cursors.Records[0].YValue, -140, 1e-9);
  // Readouts are compared as text: two decimals for x, three for y, and the leading blank counts.
  EXPECT_EQ(c.Read(CursorBar::Curs1x), " 0.00");
  EXPECT_EQ(c.Read(CursorBar::Curs1y), "-140.000");
  EXPECT_TRUE(c.line1->Active());
  EXPECT_EQ(c.line1->Count(), 5);  // vertical, break, horizontal

  // Converts axis values to pixels, since the cursor is placed from the mouse position. The values
  // read back are therefore only as exact as a pixel, which spans at least 8 units in x; hence the
  // tolerance of 10 below.
  c.mouse = QPoint(c.chart.BottomAxis().PixelOfValue(3200), c.chart.LeftAxis().PixelOfValue(-60));
  c.Key(VK_RETURN);
  EXPECT_EQ(c.cursors.Records[1].Placed, 1);
  EXPECT_TRUE(c.bar.curs[1]);  // the second cursor's button went down
  EXPECT_NEAR(c.cursors.Records[1].XValue, 3200, 10);
  // Cursor 1 stands at x 0, so the difference equals the reading of cursor 2. In y it is -60 -
  // (-140) = 80.
  EXPECT_EQ(c.Read(CursorBar::CursDelx), c.Read(CursorBar::Curs2x));
  EXPECT_NEAR(c.Read(CursorBar::CursDely).toDouble(), 80, 1);

  c.Key(VK_RETURN);
  EXPECT_EQ(c.cursors.Records[0].Placed, 0);
  EXPECT_EQ(c.cursors.Records[1].Placed, 0);
  for (const QString& r : c.bar.readouts) EXPECT_TRUE(r.isEmpty());
  EXPECT_FALSE(c.line1->Active());
  EXPECT_FALSE(c.line2->Active());
}

TEST(Cursors, DeltasAreCursorTwoMinusCursorOne) {
  CursorChart c;
  c.mouse = c.chart.PlotRect().center();
  c.Key(VK_RETURN);
  // Left of and below the first cursor, so both differences must come out negative.
  c.mouse = c.chart.PlotRect().bottomLeft() + QPoint(10, -10);
  c.Key(VK_RETURN);
  EXPECT_TRUE(c.Read(CursorBar::CursDelx).startsWith("-"));
  EXPECT_TRUE(c.Read(CursorBar::CursDely).startsWith("-"));
}

TEST(Cursors, ArrowStepsByShiftState) {
  struct Case {
    int shift, pixels;
  };
  // Shift gives its 30 pixels and Alt its 10 even when Ctrl, worth 5 alone, is held too.
  const Case cases[] = {{0, 1},
                        {ssCtrl, 5},
                        {ssAlt, 10},
                        {ssShift, 30},
                        {ssShift | ssCtrl, 30},
                        {ssAlt | ssCtrl, 10}};
  for (const Case& k : cases) {
    // A new chart for each case keeps the cursor near the centre, where even a 30 pixel step does
    // not meet a limit.
    CursorChart c;
    c.mouse = c.chart.PlotRect().center();
    c.Key(VK_RETURN);
    // A copy, because the keys below change the record in place.
    const CursorRecord before = c.cursors.Records[0];
    c.Key(VK_RIGHT, k.shift);
    EXPECT_EQ(c.cursors.Records[0].XPixel - before.XPixel, k.pixels) << k.shift;
    c.Key(VK_UP, k.shift);
    // Pixel rows grow downwards, so moving up lowers YPixel while the value rises.
    EXPECT_EQ(before.YPixel - c.cursors.Records[0].YPixel, k.pixels) << k.shift;
    EXPECT_GT(c.cursors.Records[0].YValue, before.YValue);
  }
}

TEST(Cursors, MovesStopAtTheWindowLimits) {
  CursorChart c;
  // Only 10 pixels from two edges, so a Shift step of 30 overshoots both. The value must then be
  // the limit itself, not one converted back from a pixel, which is why it is compared exactly.
  c.mouse = c.chart.PlotRect().topLeft() + QPoint(10, 10);
  c.Key(VK_RETURN);
  c.Key(VK_LEFT, ssShift);
  EXPECT_EQ(c.cursors.Records[0].XValue, 0);
  EXPECT_EQ(c.cursors.Records[0].XPixel, c.chart.BottomAxis().PixelOfValue(0));
  c.Key(VK_UP, ssShift);
  EXPECT_EQ(c.cursors.Records[0].YValue, 20);
  EXPECT_EQ(c.cursors.Records[0].YPixel, c.chart.LeftAxis().PixelOfValue(20));
}

TEST(Cursors, ArrowsDoNothingWhileNotPlaced) {
  CursorChart c;
  c.Key(VK_RIGHT, ssShift);
  c.Key(VK_DOWN);
  // The record keeps its initial zero and the line has no points, so an unplaced cursor is neither
  // moved nor drawn.
  EXPECT_EQ(c.cursors.Records[0].XPixel, 0);
  EXPECT_EQ(c.cursors.Records[0].Placed, 0);
  EXPECT_EQ(c.line1->Count(), 0);
  for (const QString& r : c.bar.readouts) EXPECT_TRUE(r.isEmpty());
}

TEST(Cursors, FollowModeTakesTheValueAtOrLeftOfTheCursor) {
  CursorChart c;
  // Points at 0, 600, 1200 and so on with values -100, -99, -98. For x 1500 the point at 1200 is
  // taken, without interpolating towards -97 at 1800; the cursor's own x stays at the mouse.
  for (int i = 0; i <= 10; ++i) c.data->Add(i * 600, -100 + i);
  c.bar.follow[0] = true;
  c.mouse = QPoint(c.chart.BottomAxis().PixelOfValue(1500), c.chart.PlotRect().center().y());
  c.Key(VK_RETURN);
  EXPECT_EQ(c.cursors.Records[0].YValue, -98);  // the point at 1200
  EXPECT_NEAR(c.cursors.Records[0].XValue, 1500, 10);

  CursorChart d;  // a diagram: the latest point of the series
  d.cursors.Role = CursorChartRole::Diagram;
  // Keeps the points in the order added, so the latest is (100, -70) although it lies left of
  // (300, -50). The mouse is outside the plot and plays no part in the result.
  d.data->SetXOrderNone(true);
  d.data->Add(300, -50);
  d.data->Add(100, -70);
  d.bar.follow[0] = true;
  d.Key(VK_RETURN);
  EXPECT_EQ(d.cursors.Records[0].XValue, 100);
  EXPECT_EQ(d.cursors.Records[0].YValue, -70);
}

TEST(Cursors, PageKeysChangeTheFollowedSeries) {
  CursorChart c;
  // These become indices 3 and 4, after the data series and the two cursor lines.
  ChartSeries* s4 = c.chart.AddSeries(SeriesKind::Line);
  ChartSeries* s5 = c.chart.AddSeries(SeriesKind::Line);
  s5->SetActive(false);
  c.bar.follow[0] = true;
  c.mouse = c.chart.PlotRect().center();
  c.Key(VK_RETURN);
  c.Key(VK_NEXT);  // skips the cursor lines
  EXPECT_EQ(c.cursors.FollowSeries[0], s4);
  EXPECT_EQ(c.cursors.SeriesIndex[0], 3);
  c.Key(VK_NEXT);  // skips the inactive one, wraps
  EXPECT_EQ(c.cursors.FollowSeries[0], c.data);
  // Going back from index 0 wraps to the end, passes the inactive index 4 and stops at 3.
  c.Key(VK_PRIOR);
  EXPECT_EQ(c.cursors.FollowSeries[0], s4);

  CursorChart lone;  // only inactive others: nothing changes
  // With no active series to move to, the search has to end and leave both the series and its
  // index as they were.
  lone.chart.AddSeries(SeriesKind::Line)->SetActive(false);
  lone.data->SetActive(false);
  lone.bar.follow[0] = true;
  lone.Key(VK_RETURN);
  lone.Key(VK_NEXT);
  EXPECT_EQ(lone.cursors.FollowSeries[0], lone.data);
  EXPECT_EQ(lone.cursors.SeriesIndex[0], 0);
}

TEST(CursorRecord, ThirtyTwoBytesFieldByField) {
  CursorRecord r{-3, 400, 1234.5, -60.25, 1};
  uint8_t b[32];
  // A non-zero fill, so that the zeros expected in bytes 25 to 31 prove they are written rather
  // than left over.
  std::memset(b, 0xAA, sizeof b);
  WriteCursorRecord(r, b);
  // Integers are stored low byte first: -3 is FD FF FF FF, and 400 is 0x190, giving 90 01.
  EXPECT_EQ(b[0], 0xFD);
  EXPECT_EQ(b[3], 0xFF);
  EXPECT_EQ(b[4], 0x90);
  EXPECT_EQ(b[5], 0x01);
  double x;
  std::memcpy(&x, b + 8, 8);  // little-endian host
  EXPECT_EQ(x, 1234.5);
  EXPECT_EQ(b[24], 1);
  for (int i = 25; i < 32; ++i) EXPECT_EQ(b[i], 0) << i;
  const CursorRecord back = ReadCursorRecord(b);
  EXPECT_EQ(back.XPixel, -3);
  EXPECT_EQ(back.YPixel, 400);
  EXPECT_EQ(back.XValue, 1234.5);
  EXPECT_EQ(back.YValue, -60.25);
  EXPECT_EQ(back.Placed, 1);
}

TEST(CursorRecord, DamagedRecordsReadAsNotPlaced) {
  // Each record has a single defect: a value that is not finite or is far too large, a pixel out
  // of range such as 1 << 20, or a Placed other than 0 and 1.
  const CursorRecord bad[] = {
      {0, 0, std::nan(""), 0, 1}, {0, 0, 0, INFINITY, 1}, {0, 0, 1e300, 0, 1},
      {1 << 20, 0, 0, 0, 1},      {0, 0, 0, 0, 7},        {INT32_MIN, 0, 0, 0, 1},
      {0, INT32_MIN, 0, 0, 1},  // no magnitude to take
  };
  for (const CursorRecord& r : bad) {
    uint8_t b[32];
    WriteCursorRecord(r, b);
    const CursorRecord back = ReadCursorRecord(b);
    EXPECT_EQ(back.Placed, 0);
    // The values are reset as well, so nothing of a damaged record reaches the caller.
    EXPECT_EQ(back.XValue, -999);
  }
}

}  // namespace
}  // namespace vrk
