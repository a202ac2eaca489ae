#pragma once
// A session as the views see it: a host that says whether a session runs and what a replayed
// file recorded, and the record and oscillogram of the frame being shown.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <memory>
#include <set>
#include <vector>

#include "link/results_block.h"
#include "views/chart_window.h"
#include "views/view_data.h"

namespace vrk {

struct SessionHost : ChartWindowHost, ViewData {
  bool running = true;
  bool replay = false;
  std::set<int> unrecorded;
  QWidget* active = nullptr;
  int checkBars = 0;
  std::unique_ptr<TResultsBlock> record = std::make_unique<TResultsBlock>();
  std::vector<float> osc;  // empty: none handed over yet
  QString date, time;      // the main window's date and time panels

  SessionHost() {
    SetChartWindowHost(this);
    SetViewData(this);
  }
  ~SessionHost() override {
    SetChartWindowHost(nullptr);
    SetViewData(nullptr);
  }
  void CheckBar(QWidget*) override { ++checkBars; }
  bool StartButtonEnabled() const override { return !running; }
  bool ReplayMode() const override { return replay; }
  bool ItemRecorded(int item) const override { return !unrecorded.count(item); }
  int SignalType() const override { return record->SignalType; }
  QWidget* ActiveChild() const override { return active; }
  QString DatePanelText() const override { return date; }
  QString TimePanelText() const override { return time; }
  bool WithResults(const std::function<void(const TResultsBlock&)>& f) override {
    f(*record);
    return true;
  }
  bool WithOscillogram(const std::function<void(const float*, int)>& f) override {
    if (osc.empty()) return false;
    f(osc.data(), static_cast<int>(osc.size() / 2));
    return true;
  }
};

// Red pixels of the no-data text around the plot's centre.
inline int RedNearCentre(chart::Chart& c) {
  c.Repaint();
  const QImage image = c.RenderImage();
  const QPoint m = c.PlotRect().center();
  int n = 0;
  for (int y = m.y() - 2; y < m.y() + 20; ++y)
    for (int x = m.x() - 50; x < m.x() + 60; ++x)
      if (image.valid(x, y) && QColor(image.pixel(x, y)) == QColor(255, 0, 0)) ++n;
  return n;
}

// Pixels of the colour inside the plot as the chart's window shows it, once the window has
// taken its pending paints.
inline int ShownInPlot(chart::Chart& c, const QColor& colour) {
  QApplication::processEvents();
  const QImage shown = c.Widget()->grab().toImage();
  const QRect plot = c.PlotRect().adjusted(1, 1, -1, -1);
  int n = 0;
  for (int y = plot.top(); y <= plot.bottom(); ++y)
    for (int x = plot.left(); x <= plot.right(); ++x) n += shown.pixelColor(x, y) == colour;
  return n;
}

}  // namespace vrk
