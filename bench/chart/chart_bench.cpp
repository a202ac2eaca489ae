// Time to draw what the views hand the chart: a 2048-bin stairs-area spectrum, and 28 trend
// series of 100 000 points each, both into an 800x400 chart drawn synchronously.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <cmath>

#include "chart/chart.h"

namespace {

using vrk::chart::Chart;
using vrk::chart::SeriesKind;

void SpectrumRepaint(benchmark::State& state) {
  Chart chart;
  chart.Widget()->resize(800, 400);
  chart.LeftAxis().SetMinMax(-140, 20);
  chart.LeftAxis().SetIncrement(0.2);
  chart.BottomAxis().SetMinMax(0, 6400);
  chart.BottomAxis().SetIncrement(20);
  auto* s = chart.AddSeries(SeriesKind::StairsArea);
  s->SetColor(vrk::clLime);
  std::vector<double> xs(2048), ys(2048);
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2048; ++i) {
      xs[i] = i * 3.125;
      ys[i] = -110 + 10 * std::sin(i * 0.05 + frame) + (i == 326 ? 100 : 0);
    }
    s->Assign(xs, ys);  // a new frame each time, as the spectrum window refills
    chart.Repaint();
    ++frame;
  }
}
BENCHMARK(SpectrumRepaint)->Unit(benchmark::kMillisecond);

void TrendsRepaint(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  Chart chart;
  chart.Widget()->resize(800, 400);
  chart.LeftAxis().SetMinMax(-140, 80);
  chart.LeftAxis().SetIncrement(0.2);
  chart.BottomAxis().SetDateTime(true);
  const double t0 = 45000, step = 1.0 / 86400;
  chart.BottomAxis().SetMinMax(t0, t0 + points * step);
  for (int k = 0; k < 28; ++k) {
    auto* s = chart.AddSeries(SeriesKind::Line);
    s->SetColor(static_cast<vrk::TColor>(0x101010 * (k % 15) + 0x40));
    std::vector<double> xs(points), ys(points);
    for (int i = 0; i < points; ++i) {
      xs[i] = t0 + i * step;
      ys[i] = -60 + k * 4 + 3 * std::sin(i * 0.001 * (k + 1));
    }
    s->Assign(std::move(xs), std::move(ys));
  }
  chart.Repaint();  // the first draw copies all points into the library
  int frame = 0;
  for (auto _ : state) {
    // One new point per series and frame, as during a session.
    for (int k = 0; k < chart.SeriesCount(); ++k)
      chart.Series(k)->Add(t0 + (points + frame) * step, -60 + k * 4);
    chart.Repaint();
    ++frame;
  }
}
BENCHMARK(TrendsRepaint)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
