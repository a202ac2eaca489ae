#include "chart/chart.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "chart/canvas.h"

namespace vrk::chart {
namespace {

// An 800x400 chart on the screen, drawn once, so conversions have a scale "as last drawn".
struct DrawnChart {
  Chart chart;
  DrawnChart() {
    chart.Widget()->resize(800, 400);
    chart.Widget()->show();
    chart.SetBackColor(clBlack);
    chart.LeftAxis().SetMinMax(-140, 20);
    chart.BottomAxis().SetMinMax(0, 6400);
    chart.Repaint();
  }
};

QColor At(const QImage& image, int x, int y) {
  return QColor(image.pixel(x, y));
}

TEST(ChartAxis, RefusesABoundThatWouldInvertIt) {
  Chart chart;
  chart.LeftAxis().SetMinMax(0, 10);
  EXPECT_FALSE(chart.LeftAxis().SetMinimum(11));
  EXPECT_FALSE(chart.LeftAxis().SetMaximum(-1));
  EXPECT_FALSE(chart.LeftAxis().SetMinimum(std::nan("")));
  EXPECT_EQ(chart.LeftAxis().Minimum(), 0);
  EXPECT_EQ(chart.LeftAxis().Maximum(), 10);
  EXPECT_TRUE(chart.LeftAxis().SetMinimum(10));
}

TEST(ChartAxis, ConvertsWithTheScaleAsLastDrawn) {
  DrawnChart d;
  ChartAxis& x = d.chart.BottomAxis();
  const QRect plot = d.chart.PlotRect();
  EXPECT_EQ(x.PixelOfValue(0), plot.left());
  EXPECT_NEAR(x.PixelOfValue(3200), plot.left() + plot.width() / 2, 1);
  EXPECT_EQ(d.chart.LeftAxis().PixelOfValue(-140), plot.bottom());
  EXPECT_NEAR(x.ValueAtPixel(x.PixelOfValue(1234.0)), 1234.0, 6400.0 / plot.width());
  const int mid = x.PixelOfValue(3200);
  x.SetMinMax(1000, 2000);  // not drawn yet
  EXPECT_EQ(x.PixelOfValue(3200), mid);
  d.chart.Repaint();
  EXPECT_EQ(x.PixelOfValue(1000), plot.left());
}

TEST(ChartSeries, AscendingSeriesSortOthersKeepInsertionOrder) {
  Chart chart;
  ChartSeries* sorted = chart.AddSeries(SeriesKind::Line);
  ChartSeries* loose = chart.AddSeries(SeriesKind::Line);
  loose->SetXOrderNone(true);
  for (double x : {5.0, 3.0, 4.0, 3.0}) {
    sorted->Add(x, x * 10);
    loose->Add(x, x * 10);
  }
  EXPECT_EQ(sorted->Xs(), (std::vector<double>{3, 3, 4, 5}));
  EXPECT_EQ(loose->Xs(), (std::vector<double>{5, 3, 4, 3}));
  EXPECT_EQ(chart.IndexOf(loose), 1);
  sorted->AddNull(4.5);
  EXPECT_TRUE(sorted->IsNull(3));
  sorted->Delete(0, 2);
  EXPECT_EQ(sorted->Count(), 3);
}

TEST(ChartSeries, BoundsFromEitherEndAreTheSortedBounds) {
  const std::vector<double> xs = {1, 2, 2, 2, 3, 5, 5, 8, 9, 9, 9, 9, 9, 12, 13, 20, 21, 21};
  const Values v(xs);
  for (double x : {0.0, 1.0, 2.0, 2.5, 5.0, 9.0, 10.0, 21.0, 30.0}) {
    const size_t lower = std::lower_bound(xs.begin(), xs.end(), x) - xs.begin();
    const size_t upper = std::upper_bound(xs.begin(), xs.end(), x) - xs.begin();
    EXPECT_EQ(BoundFromBack(v, x), lower) << x;
    EXPECT_EQ(BoundFromBack(v, x, true), upper) << x;
    for (size_t from = 0; from <= xs.size(); ++from) {
      EXPECT_EQ(BoundFromFront(v, from, x), std::max(lower, from)) << x << " " << from;
      EXPECT_EQ(BoundFromFront(v, from, x, true), std::max(upper, from)) << x << " " << from;
    }
  }
  EXPECT_EQ(BoundFromBack(Values(), 1), 0u);
  EXPECT_EQ(BoundFromFront(Values(), 0, 1), 0u);
}

// Pixels that differ between two images of the same size.
int Differing(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// A line chart of the given points over x 0..xMax, drawn into an image of its own.
QImage LineRender(Values xs, Values ys, double xMax, bool decimate, QSize size = {400, 200},
                  int width = 1, bool direct = true) {
  Chart chart;
  chart.Widget()->resize(size);
  chart.SetBackColor(clBlack);
  chart.DecimateToPixels = decimate;
  chart.DirectWideLines = direct;
  chart.LeftAxis().SetMinMax(-2, 12);
  chart.BottomAxis().SetMinMax(0, xMax);
  ChartSeries* s = chart.AddSeries(SeriesKind::Line);
  s->SetColor(clLime);
  s->SetLineWidth(width);
  for (size_t i = 0; i < xs.size(); ++i)
    if (std::isnan(ys[i]))
      s->AddNull(xs[i]);
    else
      s->Add(xs[i], ys[i]);
  return chart.RenderImage(size);
}

TEST(ChartSeries, DrawingAndPointsFollowTrimmingAppendingAndInsertion) {
  Chart chart;
  chart.Widget()->resize(400, 200);
  chart.SetBackColor(clBlack);
  chart.LeftAxis().SetMinMax(-2, 12);
  chart.BottomAxis().SetMinMax(0, 3000);
  ChartSeries* s = chart.AddSeries(SeriesKind::Line);
  s->SetColor(clLime);
  std::vector<double> xs, ys;  // what the series must hold
  auto check = [&](const char* step) {
    ASSERT_EQ(s->Xs(), xs) << step;
    ASSERT_EQ(s->Count(), static_cast<int>(ys.size())) << step;
    for (int i = 0; i < s->Count(); ++i) ASSERT_EQ(s->Y(i), ys[i]) << step << " " << i;
    EXPECT_EQ(Differing(chart.RenderImage(), LineRender(s->Xs(), s->Ys(), 3000, true)), 0) << step;
  };
  for (int i = 0; i < 2500; ++i) {
    s->Add(i, i % 10);
    xs.push_back(i), ys.push_back(i % 10);
  }
  check("added");
  for (int k = 0; k < 3; ++k) {  // trimmed at the front past the point where storage compacts
    s->Delete(0, 700);
    xs.erase(xs.begin(), xs.begin() + 700), ys.erase(ys.begin(), ys.begin() + 700);
    s->Add(2500 + k, 3);
    xs.push_back(2500 + k), ys.push_back(3);
    check("trimmed");
  }
  for (double x : {3500.0, 4000.0}) {  // beyond the right edge: the drawn lines stay
    s->Add(x, 1);
    xs.push_back(x), ys.push_back(1);
    check("beyond the edge");
  }
  s->Add(2000.5, 7);  // inserted inside
  auto at = std::upper_bound(xs.begin(), xs.end(), 2000.5) - xs.begin();
  xs.insert(xs.begin() + at, 2000.5), ys.insert(ys.begin() + at, 7);
  check("inserted");
  s->SetPoint(s->Count() - 3, 2600, 9);  // the last visible point moved on
  xs[xs.size() - 3] = 2600, ys[ys.size() - 3] = 9;
  check("moved");
  s->Delete(5, 10);
  xs.erase(xs.begin() + 5, xs.begin() + 15), ys.erase(ys.begin() + 5, ys.begin() + 15);
  check("deleted inside");
  s->Delete(0, s->Count());
  xs.clear(), ys.clear();
  check("emptied");
  EXPECT_EQ(s->Add(1, 1), 0);
}

// Far more points than pixel columns, with breaks, runs merged to their two ends and a value
// far below the axis: drawn per column, the picture is the one every point gives.
TEST(ChartRendering, DecimatedLineLooksLikeEveryPointDrawn) {
  std::vector<double> xs, ys;
  for (int i = 0; i < 200000; ++i) {
    double y = 5 + 3 * std::sin(i * 0.0007) + 2 * std::sin(i * 0.37) * std::cos(i * 0.011);
    if (i % 40000 == 20000) y = std::nan("");  // a break
    if (i > 120000 && i < 130000) y = 4;       // a flat run (its inside merged away below)
    if (i % 50000 == 30000) y = -999;          // not measured
    xs.push_back(i);
    ys.push_back(y);
  }
  std::vector<double> kx, ky;
  for (size_t i = 0; i < xs.size(); ++i) {
    const bool inside =
        i > 0 && i + 1 < xs.size() && ys[i] == 4 && ys[i - 1] == 4 && ys[i + 1] == 4;
    if (!inside) kx.push_back(xs[i]), ky.push_back(ys[i]);
  }
  // Pens of odd and even width light different columns about a point.
  for (auto [size, width] : {std::pair{QSize(400, 200), 1}, std::pair{QSize(173, 311), 1},
                             std::pair{QSize(400, 200), 2}, std::pair{QSize(400, 200), 3}}) {
    const QImage every = LineRender(Values(kx), Values(ky), kx.back(), false, size, width);
    const QImage columns = LineRender(Values(kx), Values(ky), kx.back(), true, size, width);
    int lit = 0;
    for (int y = 0; y < every.height(); ++y)
      for (int x = 0; x < every.width(); ++x) lit += QColor(every.pixel(x, y)) == QColor(0, 255, 0);
    ASSERT_GT(lit, size.width() * 3);  // the curve is there
    // A few pixels where a line between two columns is rounded the other way.
    EXPECT_LE(Differing(every, columns), lit / 100) << size.width() << " " << width;
  }
}

// A pen two or three pixels wide drawn straight into the picture looks as the painter strokes
// it: sparse points (each segment its own, joined), a few to a column and many to a column,
// with a break and a flat run among them.
TEST(ChartRendering, DirectWideLinesLookAsThePainterStrokesThem) {
  for (int n : {50, 600, 1800, 20000, 200000}) {
    std::vector<double> xs, ys;
    for (int i = 0; i < n; ++i) {
      double y = 5 + 3 * std::sin(i * 140.0 / n) + 2 * std::sin(i * 0.37) * std::cos(i * 0.011);
      if (i == n / 3) y = std::nan("");            // a break
      if (i > n / 2 && i < n / 2 + n / 20) y = 4;  // a flat run
      xs.push_back(i);
      ys.push_back(y);
    }
    for (int width : {2, 3}) {
      const QImage painter =
          LineRender(Values(xs), Values(ys), n, true, QSize(800, 400), width, false);
      const QImage direct = LineRender(Values(xs), Values(ys), n, true, QSize(800, 400), width);
      int lit = 0;
      for (int y = 0; y < painter.height(); ++y)
        for (int x = 0; x < painter.width(); ++x)
          lit += QColor(painter.pixel(x, y)) == QColor(0, 255, 0);
      ASSERT_GT(lit, 800 * 3) << n;
      // A pixel here and there where an edge falls on a pixel's centre or a join is cut.
      EXPECT_LE(Differing(painter, direct), lit / 50) << n << " points, width " << width;
    }
  }
}

TEST(ChartRendering, StairsAreaFillsToTheBottomOfThePlot) {
  DrawnChart d;
  ChartSeries* s = d.chart.AddSeries(SeriesKind::StairsArea);
  s->SetColor(clLime);
  s->SetLinePenColor(clLime);
  // A -120 dBm floor with one bin at -20 dBm.
  for (int bin = 0; bin < 2048; ++bin)
    s->Add(bin * 3.125, bin >= 1000 && bin < 1004 ? -20.0 : -120.0);
  d.chart.Repaint();
  const QImage image = d.chart.RenderImage();
  const ChartAxis& x = d.chart.BottomAxis();
  const ChartAxis& y = d.chart.LeftAxis();
  const QRect plot = d.chart.PlotRect();
  const int toneX = x.PixelOfValue(1002 * 3.125);
  const int floorX = x.PixelOfValue(500 * 3.125);
  const QColor lime(0, 255, 0), black(0, 0, 0);
  EXPECT_EQ(At(image, toneX, y.PixelOfValue(-20) + 3), lime);
  EXPECT_EQ(At(image, toneX, y.PixelOfValue(-20) - 4), black);
  EXPECT_EQ(At(image, floorX, y.PixelOfValue(-120) + 3), lime);
  EXPECT_EQ(At(image, floorX, plot.bottom() - 1), lime);  // filled below the zero line's -140
  EXPECT_EQ(At(image, floorX, y.PixelOfValue(-120) - 4), black);
}

TEST(ChartRendering, BarsStandOnTheBottomOfThePlot) {
  DrawnChart d;
  ChartSeries* bars = d.chart.AddSeries(SeriesKind::Bars);
  bars->SetColor(clYellow);
  bars->SetBarWidth(10);
  bars->Add(3200, -60);
  d.chart.Repaint();
  const QImage image = d.chart.RenderImage();
  const int x = d.chart.BottomAxis().PixelOfValue(3200);
  const ChartAxis& y = d.chart.LeftAxis();
  EXPECT_EQ(At(image, x, y.PixelOfValue(-100)), QColor(255, 255, 0));
  EXPECT_EQ(At(image, x, d.chart.PlotRect().bottom() - 2), QColor(255, 255, 0));
  EXPECT_EQ(At(image, x, y.PixelOfValue(-50)), QColor(0, 0, 0));
  EXPECT_EQ(At(image, x + 12, y.PixelOfValue(-100)), QColor(0, 0, 0));
}

TEST(ChartRendering, HatchedPolygonInTheAfterDrawEvent) {
  DrawnChart d;
  d.chart.SetBackColor(clWhite);
  d.chart.OnAfterDraw = [](ChartCanvas& c) {
    c.SetPen(clBlue);
    c.SetBrush(clBlue, BrushStyle::BDiagonal);
    c.Polygon({{200, 100}, {400, 100}, {400, 250}, {200, 250}});
  };
  const QImage image = d.chart.RenderImage();
  auto blueIn = [&](QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (At(image, x, y) == QColor(0, 0, 255)) ++n;
    return n;
  };
  const int inside = blueIn(QRect(210, 110, 180, 130));
  EXPECT_GT(inside, 180 * 130 / 20);  // hatch lines, not a solid fill
  EXPECT_LT(inside, 180 * 130 / 2);
  EXPECT_EQ(blueIn(QRect(420, 110, 100, 130)), 0);
  EXPECT_EQ(blueIn(QRect(210, 270, 180, 40)), 0);
}

TEST(ChartZoom, EventsSeeTheNewRangeAndTheOldScale) {
  DrawnChart d;
  Chart& c = d.chart;
  const QRect plot = c.PlotRect();
  double seenMin = 0, drawnMin = 0;
  int zooms = 0, undos = 0;
  c.OnZoom = [&] {
    ++zooms;
    seenMin = c.BottomAxis().Minimum();
    drawnMin = c.BottomAxis().DrawnMinimum();
  };
  c.OnUndoZoom = [&] { ++undos; };
  // The right half of the plot.
  const int half = plot.left() + plot.width() / 2;
  const double halfValue = c.BottomAxis().ValueAtPixel(half);
  c.ZoomRect(QRect(QPoint(half, plot.top()), plot.bottomRight()));
  EXPECT_EQ(zooms, 1);
  EXPECT_NEAR(seenMin, halfValue, 1e-9);
  EXPECT_EQ(drawnMin, 0);
  EXPECT_NEAR(c.BottomAxis().Maximum(), 6400, 1e-9);
  EXPECT_NEAR(c.LeftAxis().Minimum(), -140, 1e-9);
  EXPECT_NEAR(c.LeftAxis().Maximum(), 20, 1e-9);
  c.Repaint();
  c.ZoomPercent(200);  // half the span about the centre
  const double quarter = (6400 - halfValue) / 4;
  EXPECT_NEAR(c.BottomAxis().Minimum(), halfValue + quarter, 1e-9);
  EXPECT_NEAR(c.BottomAxis().Maximum(), 6400 - quarter, 1e-9);
  c.UndoZoom();
  EXPECT_EQ(undos, 1);
  EXPECT_EQ(c.BottomAxis().Minimum(), 0);
  EXPECT_EQ(c.BottomAxis().Maximum(), 6400);
  EXPECT_FALSE(c.Zoomed());
}

void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void Drag(QWidget* w, Qt::MouseButton button, QPoint from, QPoint to) {
  Mouse(w, QEvent::MouseButtonPress, button, from);
  Mouse(w, QEvent::MouseMove, button, (from + to) / 2);
  Mouse(w, QEvent::MouseMove, button, to);
  Mouse(w, QEvent::MouseButtonRelease, button, to);
}

TEST(ChartZoom, MouseRules) {
  DrawnChart d;
  Chart& c = d.chart;
  int zooms = 0, undos = 0, scrolls = 0, clicks = 0;
  c.OnZoom = [&] { ++zooms; };
  c.OnUndoZoom = [&] { ++undos; };
  c.OnScroll = [&] { ++scrolls; };
  c.OnClick = [&] { ++clicks; };
  QWidget* w = c.Widget();
  const QPoint mid = c.PlotRect().center();
  Drag(w, Qt::LeftButton, mid, mid + QPoint(100, 80));
  EXPECT_EQ(zooms, 1);
  c.Repaint();
  Drag(w, Qt::LeftButton, mid, mid - QPoint(100, 80));
  EXPECT_EQ(undos, 1);
  const double before = c.BottomAxis().Minimum();
  Drag(w, Qt::RightButton, mid, mid + QPoint(40, 0));
  EXPECT_GE(scrolls, 1);
  EXPECT_LT(c.BottomAxis().Minimum(), before);  // dragged right: earlier values come in
  Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, mid);
  Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, mid);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(zooms, 1);
}

}  // namespace
}  // namespace vrk::chart
