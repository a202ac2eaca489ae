#include "chart/chart.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>

#include "chart/canvas.h"

namespace vrk::chart {
namespace {

// An 800x400 chart drawn once, so conversions have a scale "as last drawn".
struct DrawnChart {
  Chart chart;
  DrawnChart() {
    chart.Widget()->resize(800, 400);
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

TEST(ChartSeries, PlottedCopyFollowsTrimmingAppendingAndInsertion) {
  Chart chart;
  chart.Widget()->resize(400, 200);
  ChartSeries* s = chart.AddSeries(SeriesKind::Line);
  auto* graph = qobject_cast<QCPGraph*>(chart.Plot()->plottable(0));
  ASSERT_NE(graph, nullptr);
  auto plotted = [&] {
    chart.Repaint();
    std::vector<double> keys;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
      keys.push_back(it->key);
    return keys;
  };
  for (int i = 0; i < 10; ++i) s->Add(i, i);
  EXPECT_EQ(plotted(), s->Xs());
  s->Delete(0, 3);  // trimmed at the front
  s->Add(10, 0);
  EXPECT_EQ(plotted(), s->Xs());
  s->Add(4.5, 0);  // inserted inside
  EXPECT_EQ(plotted(), s->Xs());
  s->SetPoint(s->Count() - 1, 10.5, 7);  // the last point moved on
  EXPECT_EQ(plotted(), s->Xs());
  EXPECT_EQ(graph->data()->at(graph->dataCount() - 1)->value, 7);
  s->Add(11, 0);
  s->Add(11, 1);
  s->Delete(0, 8);  // cut between equal keys
  EXPECT_EQ(plotted(), s->Xs());
  s->Clear();
  EXPECT_TRUE(plotted().empty());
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
