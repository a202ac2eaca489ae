/*
 * Renders a chart to an image and judges the mask drawing by its pixels: hatch direction, the side
 * that is filled, unit scaling, and when a kind is drawn. MaskChart fixes the size and axis
 * ranges. Each test puts its drawing in OnAfterDraw, renders, and counts coloured pixels in
 * rectangles placed by the axes' own conversion from value to pixel.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "chart/canvas.h"
#include "chart/chart.h"
#include "settings/masks.h"

namespace vrk {
namespace {

using chart::AxisId;
using chart::BrushStyle;

// Counts how the coloured pixels inside r continue diagonally: down-right for "\" hatching,
// down-left for "/".
struct Diagonals {
  int downRight = 0, downLeft = 0, coloured = 0;
};
Diagonals Count(const QImage& img, QRect r, QColor c) {
  Diagonals d;
  // The first column and the last row and column are left out, so the neighbours at x - 1, x + 1
  // and y + 1 stay inside r.
  for (int y = r.top(); y < r.bottom(); ++y)
    for (int x = r.left() + 1; x < r.right(); ++x) {
      if (QColor(img.pixel(x, y)) != c) continue;
      ++d.coloured;
      if (QColor(img.pixel(x + 1, y + 1)) == c) ++d.downRight;
      if (QColor(img.pixel(x - 1, y + 1)) == c) ++d.downLeft;
    }
  return d;
}

struct MaskChart {
  chart::Chart chart;
  MaskChart() {
    chart.Widget()->resize(600, 400);
    chart.SetBackColor(clWhite);
    chart.BottomAxis().SetMinMax(0, 100);
    chart.LeftAxis().SetMinMax(0, 100);
    chart.RightAxis().SetMinMax(0, 10);
    chart.Repaint();
  }
};

TEST(DrawMaskRender, HatchDirectionsAndEdges) {
  MaskChart m;
  // On its own axis 60 lies at 60% of the height and 3 of 10 at 30%, which leaves an empty band
  // between the two fills.
  const MaskPoint upper[] = {{0, 60}, {100, 60}};
  const MaskPoint lower[] = {{-50, 3}, {100, 3}};  // on the right axis, 0..10
  m.chart.OnAfterDraw = [&](chart::ChartCanvas& c) {
    DrawMask(c, upper, 2, 1, 0, BrushStyle::BDiagonal, AxisId::Left, clRed);
    DrawMask(c, lower, 2, 0, 0, BrushStyle::FDiagonal, AxisId::Right, clBlue);
  };
  const QImage img = m.chart.RenderImage();
  const QRect plot = m.chart.PlotRect();
  const int y60 = m.chart.LeftAxis().PixelOfValue(60);
  const int y3 = m.chart.RightAxis().PixelOfValue(3);
  // The insets of 5 pixels keep the plot's frame and the limit lines themselves out of the counts.
  const QRect above(plot.left() + 5, plot.top() + 5, plot.width() - 10, y60 - plot.top() - 10);
  const QRect below(plot.left() + 5, y3 + 5, plot.width() - 10, plot.bottom() - y3 - 10);
  const Diagonals red = Count(img, above, QColor(255, 0, 0));
  const Diagonals blue = Count(img, below, QColor(0, 0, 255));
  // Style 5 runs up to the right ("/"), style 4 down to the right ("\").
  EXPECT_GT(red.coloured, 100);
  // A solid fill would continue both ways: it would pass this bound and fail the next one.
  EXPECT_GT(red.downLeft, red.coloured * 8 / 10);
  EXPECT_LT(red.downRight, red.coloured / 10);
  EXPECT_GT(blue.coloured, 100);
  EXPECT_GT(blue.downRight, blue.coloured * 8 / 10);
  EXPECT_LT(blue.downLeft, blue.coloured / 10);
  // Nothing between the two limits.
  const QRect between(plot.left() + 5, y60 + 5, plot.width() - 10, y3 - y60 - 10);
  EXPECT_EQ(Count(img, between, QColor(255, 0, 0)).coloured, 0);
  EXPECT_EQ(Count(img, between, QColor(0, 0, 255)).coloured, 0);
}

TEST(DrawMaskRender, UnitScalingAndInactiveKinds) {
  MaskChart m;
  // 0.05 ms shown in microseconds is 50 on the axis; unscaled it hugs the bottom.
  const MaskPoint gd[] = {{0, 0.05f}, {100, 0.05f}};
  m.chart.OnAfterDraw = [&](chart::ChartCanvas& c) {
    DrawMask(c, gd, 2, 0, 1, BrushStyle::BDiagonal, AxisId::Left, clRed, -1,
             MaskUnitFactors{1000, 1, 1});
  };
  QImage img = m.chart.RenderImage();
  const QRect plot = m.chart.PlotRect();
  const int y50 = m.chart.LeftAxis().PixelOfValue(50);
  EXPECT_GT(Count(img, QRect(plot.left() + 5, y50 + 5, plot.width() - 10, 40), Qt::red).coloured,
            20);
  m.chart.OnAfterDraw = [&](chart::ChartCanvas& c) {
    DrawMask(c, gd, 2, 0, 1, BrushStyle::BDiagonal, AxisId::Left, clRed, -1,
             MaskUnitFactors{1, 1, 1});
  };
  img = m.chart.RenderImage();
  // Unscaled, 0.05 on an axis of 0 to 100 is at most a fifth of a pixel above the bottom of a 400
  // pixel chart, so the fill cannot reach this strip.
  EXPECT_EQ(Count(img, QRect(plot.left() + 5, y50 + 5, plot.width() - 10, 40), Qt::red).coloured,
            0);

  // A kind draws only while a table exists and the kind is active.
  MaskTable table;
  InitMaskTable(table);
  table[2].Upper[0] = {0, 50};
  table[2].Upper[1] = {100, 50};
  table[2].UpperCount = 2;
  SetMasks(&table);
  m.chart.OnAfterDraw = [&](chart::ChartCanvas& c) {
    DrawMaskKind(c, 2, AxisId::Left, BrushStyle::BDiagonal, false);
  };
  const QRect top(plot.left() + 5, plot.top() + 5, plot.width() - 10, 40);
  EXPECT_EQ(Count(m.chart.RenderImage(), top, Qt::red).coloured, 0);
  // The handler looks the table up at each render, so the change shows without setting anything
  // again.
  table[2].Active = true;
  EXPECT_GT(Count(m.chart.RenderImage(), top, Qt::red).coloured, 20);
  // Also needed before the test returns, because SetMasks was given the address of a local table.
  SetMasks(nullptr);
  EXPECT_EQ(Count(m.chart.RenderImage(), top, Qt::red).coloured, 0);
}

}  // namespace
}  // namespace vrk
