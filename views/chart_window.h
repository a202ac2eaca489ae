#pragma once
// The frame every chart view shares: its chart with the first data series and the two cursor
// lines, the cursors, placements, default axis limits, and the standard handlers for
// activation, keys, zoom, scroll, undo-zoom, clicks, the no-data mark and move/size.
#include <QString>
#include <memory>

#include "chart/chart.h"
#include "views/axis_helpers.h"
#include "views/chart_window_host.h"
#include "views/cursor_on_graph.h"
#include "views/mdi_view.h"

namespace vrk {

class ChartWindow;

enum class PrintScale { Proportional, FitToPage, None };

// Record items whose absence in a replayed file the no-data mark shows.
enum RecordItem {
  kItemEchogram = 9,
  kItemSpectrum = 13,
  kItemAmJitter = 14,
  kItemPhaseJitter = 15
};

// Resource string 149.
inline const char* const kNoDataText = "Нет данных!";
// The no-data mark in red at the centre of the plotting area.
void DrawNoDataMark(chart::ChartCanvas& canvas);

class ChartWindow : public MdiView {
 public:
  explicit ChartWindow(QWidget* parent = nullptr, int splashStep = 6,
                       chart::SeriesKind firstSeries = chart::SeriesKind::Line);
  ~ChartWindow() override;

  chart::Chart Chart1;
  chart::ChartSeries* Series1;
  chart::ChartSeries* Series2;  // cursor line 1
  chart::ChartSeries* Series3;  // cursor line 2
  std::unique_ptr<TCursorOnGraph> Cursors;
  AxisLimits LeftLimits, RightLimits, BottomLimits;
  int32_t LastMode = -999;
  PrintScale PrintScaleMode = PrintScale::Proportional;
  // The record item whose absence in replay shows "Нет данных!"; -1: never.
  int NoDataItem = -1;

  // Redraws the series from the current results; the common preamble runs first.
  virtual void UpdateGraph();

  void FormActivate() override;
  virtual void FormDestroy();
  void FormKeyDown(int key, int shift) override;
  virtual void Chart1Zoom();
  virtual void Chart1Scroll();
  virtual void Chart1UndoZoom();
  virtual void Chart1Click();
  virtual void Chart1DblClick();
  virtual void Chart1AfterDraw(chart::ChartCanvas& canvas);

 protected:
  // The window-specific part of zoom and scroll: remember the new left range in the slot of
  // the current mode or unit.
  virtual void RememberLeftRange() {}
  // Undo-zoom also resets the current mode's slot to the default.
  virtual void ResetLeftRangeSlot() {}
  // Steps 3 and 4 of UpdateGraph: mode change and refill.
  virtual void RedrawSeries() {}
  // The window's help context number (each window sets its own).
  void SetHelpContext(int context);
};

}  // namespace vrk
