/*
 * Draws the current sample block as a min/max envelope fitted to the chart's pixel width.
 * UpdateGraph fetches the signal type and then the time/value pairs from the shared view data and
 * passes both to Draw, which thins them into Series1. FormCreate needs the final bounds of the
 * main parameters window, because the placement slots are computed from them. In replay nothing is
 * drawn here and the after-draw handler puts a mark on the chart instead.
 */
#include "views/oscillogram_form.h"

#include <algorithm>
#include <cmath>

#include "controls/string_table.h"
#include "views/view_data.h"

namespace vrk {

namespace {
constexpr double kSamplesPerMs = 51.2;
}  // namespace

TForm_Spectr_Signal::TForm_Spectr_Signal(QWidget* parent) : ChartWindow(parent, 6) {
  setObjectName("Form_Spectr_Signal");
  SetHelpContext(72);
  LeftLimits = {10, -10, 2e-06};
  RightLimits = {};
  BottomLimits = {320, 0, 0.1};
  setWindowTitle(LoadStr(304));
  Chart1.SetBackColor(clBlack);
  Chart1.SetLegendVisible(false);
  Series1->SetColor(clLime);
  Series2->SetColor(clRed);
  Series3->SetColor(clRed);
  SetAxis(Chart1.LeftAxis(), LoadStr(303), LeftLimits.Resolution, LeftLimits.Min, LeftLimits.Max);
  Chart1.LeftAxis().SetValueFormat("###0.######");
  Chart1.LeftAxis().SetTitleUpright(true);
  SetAxis(Chart1.BottomAxis(), LoadStr(305), BottomLimits.Resolution, BottomLimits.Min,
          BottomLimits.Max);
  Chart1.BottomAxis().SetValueFormat("###0.#");
}

void TForm_Spectr_Signal::FormCreate(const QRect& result, QSize client) {
  QWidget* frame = Frame();
  const int top = result.height();
  const QRect g(result.left(), top, result.width(), (client.height() - top) / 2);
  PlaceWindow(*frame, g);
  for (int slot = 0; slot < static_cast<int>(kPlacementSlots); ++slot)
    Placements[slot].Enabled = slot != 4 && slot != 6;
  // The window takes half of the height left below the results: with a client 800 high and results
  // 200 high, it starts at 200 and is 300 high.
  SetPlacementSlot(Placements, g.top(), g.left(), 0, g.width(), g.height());
  const int a = static_cast<int>(client.height() * 0.95 * 0.5);
  SetPlacementSlot(Placements, a, g.left(), 5, g.width(), a);
  for (int slot : {2, 3})
    SetPlacementSlot(Placements, a, 0, slot, client.width() - result.width(), a);
  for (int slot : {7, 1})
    SetPlacementSlot(Placements, g.top(), g.left(), slot, g.width(), g.height());
}

void TForm_Spectr_Signal::UpdateGraph() {
  // Stays -999 when no results are delivered; Draw then treats the block as an ordinary signal,
  // since only -9 empties the chart.
  int type = -999;
  CurrentViewData().WithResults([&](const TResultsBlock& r) { type = r.SignalType; });
  CurrentViewData().WithOscillogram([&](const float* pairs, int count) {
    // Comes before the return below, so the cursors are refreshed even when the curve is left as
    // it is.
    if (Host().ActiveChild() == Frame() && Cursors) Cursors->Refresh();
    if (Host().StartButtonEnabled() || Host().ReplayMode()) return;
    Draw(type, pairs, count);
  });
}

void TForm_Spectr_Signal::Draw(int signalType, const float* pairs, int count) {
  Series1->Clear();
  if (signalType == -9) {
    Chart1.Invalidate();  // shown empty, not with the picture before
    return;
  }
  chart::ChartAxis& bottom = Chart1.BottomAxis();
  const double lo = bottom.Minimum(), hi = bottom.Maximum();
  const int w = Chart1.PlotRect().width();
  const double span = std::trunc((hi - lo) * kSamplesPerMs);
  long long step = 1;
  // Samples per pixel column: 320 ms give a span of 16384, and 500 pixels give step 32, so 512
  // strokes. The cap keeps the conversion to an integer in range; a zero, negative or non-finite
  // span ends as step 1.
  if (w > 0 && std::isfinite(span)) step = static_cast<long long>(std::min(span, 1e9)) / w;
  if (step <= 0) step = 1;
  DecimationStep = static_cast<int32_t>(step);
  std::vector<double> xs, ys;
  xs.reserve(2 * (count / step + 1));
  ys.reserve(xs.capacity());
  for (long long k = 0; k < count; k += step) {
    const double t = pairs[2 * k];
    // The first sample's time decides for its whole group; written as a negation so that a NaN
    // time is skipped too.
    if (!(t >= lo && t <= hi)) continue;
    float mn = pairs[2 * k + 1], mx = mn;
    const long long end = std::min<long long>(k + step, count);
    for (long long i = k + 1; i < end; ++i) {
      mn = std::min(mn, pairs[2 * i + 1]);
      mx = std::max(mx, pairs[2 * i + 1]);
    }
    // Two points at the same time, minimum then maximum, make the vertical stroke that keeps short
    // peaks visible.
    xs.push_back(t);
    ys.push_back(mn);
    xs.push_back(t);
    ys.push_back(mx);
  }
  Series1->Assign(std::move(xs), std::move(ys));
  Chart1.Invalidate();
}

void TForm_Spectr_Signal::Chart1AfterDraw(chart::ChartCanvas& canvas) {
  if (Host().ReplayMode()) DrawNoDataMark(canvas);
}

}  // namespace vrk
