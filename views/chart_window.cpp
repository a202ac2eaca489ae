/*
 * Builds the common chart window and routes the chart's events to virtual handlers that the
 * particular windows can override. A zoom or scroll passes through Chart1Zoom, which corrects the
 * axes against the window's limits, repaints and then calls UpdateGraph. UpdateGraph refreshes the
 * cursors of the active window and calls RedrawSeries while a session runs. The cursors hold
 * pointers to the chart and its series, so they are created after these and released before them.
 */
#include "views/chart_window.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include "chart/canvas.h"
#include "controls/help_service.h"
#include "controls/splash_progress.h"
#include "views/chart_helpers.h"
#include "views/keys.h"

namespace vrk {

void DrawNoDataMark(chart::ChartCanvas& canvas) {
  const QRect plot = canvas.Owner().PlotRect();
  canvas.SetBrush(clRed);
  // The 45 pixel shift is fixed and doesn't follow the font or the length of the text.
  canvas.TextOut(plot.center().x() - 45, plot.center().y(), QString::fromUtf8(kNoDataText));
}

ChartWindow::ChartWindow(QWidget* parent, int splashStep, chart::SeriesKind firstSeries)
    : MdiView(parent), Chart1(this) {
  StepSplashProgress(splashStep);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Chart1.Widget());
  Chart1.Widget()->setFocusPolicy(Qt::ClickFocus);
  setFocusPolicy(Qt::StrongFocus);
  Series1 = Chart1.AddSeries(firstSeries, "Series1");
  Series2 = Chart1.AddSeries(chart::SeriesKind::Line, "Series2");
  Series3 = Chart1.AddSeries(chart::SeriesKind::Line, "Series3");
  // The two cursor lines start hidden, unlike the data series.
  Series2->SetActive(false);
  Series3->SetActive(false);
  Cursors =
      std::make_unique<TCursorOnGraph>(&Chart1, &Chart1.BottomAxis(), Series1, Series2, Series3);
  Cursors->SetCursorAxes(&Chart1.LeftAxis(), &Chart1.LeftAxis());
  // The handlers are called through this, so overrides in derived windows are reached. The
  // captured pointer is also why the destructor has to clear these callbacks.
  Chart1.OnZoom = [this] { Chart1Zoom(); };
  Chart1.OnScroll = [this] { Chart1Scroll(); };
  Chart1.OnUndoZoom = [this] { Chart1UndoZoom(); };
  Chart1.OnClick = [this] { Chart1Click(); };
  Chart1.OnDblClick = [this] { Chart1DblClick(); };
  Chart1.OnAfterDraw = [this](chart::ChartCanvas& c) { Chart1AfterDraw(c); };
}

ChartWindow::~ChartWindow() {
  // No chart event may reach a half-destroyed window.
  Chart1.OnZoom = Chart1.OnScroll = Chart1.OnUndoZoom = Chart1.OnClick = Chart1.OnDblClick =
      nullptr;
  Chart1.OnAfterDraw = nullptr;
  // Inside a destructor this call reaches ChartWindow's own version, not an override, because the
  // derived part is already gone.
  FormDestroy();
}

void ChartWindow::SetHelpContext(int context) {
  HelpService::SetHelpContext(this, context);
}

void ChartWindow::UpdateGraph() {
  // This refresh comes before the session check, so the cursors follow a zoom even when no session
  // is running.
  if (Host().ActiveChild() == Frame() && Cursors) Cursors->Refresh();
  if (Host().StartButtonEnabled()) return;
  RedrawSeries();
}

void ChartWindow::FormActivate() {
  MdiView::FormActivate();
  if (Cursors) Cursors->Refresh();
}

void ChartWindow::FormDestroy() {
  Cursors.reset();
}

void ChartWindow::FormKeyDown(int key, int shift) {
  // FormDestroy may have released the cursors, and the copy and print keys must still work then.
  // The limits go in as maximum before minimum, the reverse of FitChartAxes.
  if (Cursors)
    Cursors->KeyDown(key, shift, BottomLimits.Max, BottomLimits.Min, LeftLimits.Max, LeftLimits.Min,
                     RightLimits.Max, RightLimits.Min);
  ChartWindowKeys(key, shift, this);
}

void ChartWindow::Chart1Zoom() {
  // The hook runs before the corrections below, so it sees the left axis before it is fitted and
  // limited.
  RememberLeftRange();
  FitChartAxes(Chart1, BottomLimits.Min, BottomLimits.Max, RightLimits.Min, RightLimits.Max,
               LeftLimits.Min, LeftLimits.Max);
  // This must stay ahead of Repaint, which would replace the drawn range that LimitZoom needs to
  // tell a scroll from a zoom.
  LimitZoom(Chart1, BottomLimits.Resolution, RightLimits.Resolution, LeftLimits.Resolution);
  Chart1.Repaint();
  UpdateGraph();
}

void ChartWindow::Chart1Scroll() {
  Chart1Zoom();
}

void ChartWindow::Chart1UndoZoom() {
  // The increment is reset together with the range, and FitAxis later takes its minimum width from
  // that increment.
  SetAxisRange(Chart1.LeftAxis(), LeftLimits.Resolution, LeftLimits.Min, LeftLimits.Max);
  SetAxisRange(Chart1.BottomAxis(), BottomLimits.Resolution, BottomLimits.Min, BottomLimits.Max);
  ResetLeftRangeSlot();
  Chart1.Repaint();
  UpdateGraph();
}

void ChartWindow::Chart1Click() {
  ActivateChartWindow(this);
}

void ChartWindow::Chart1DblClick() {
  SwitchChartToolbars(&Chart1);
}

void ChartWindow::Chart1AfterDraw(chart::ChartCanvas& canvas) {
  // The mark is drawn again on each repaint, over the finished chart, as long as the replayed file
  // lacks the item.
  if (NoDataItem >= 0 && Host().ReplayMode() && !Host().ItemRecorded(NoDataItem))
    DrawNoDataMark(canvas);
}

}  // namespace vrk
