/*
 * Draws the frame's spectrum or echogram in one chart and keeps a separate left range and cursor
 * pair for each. RedrawSeries hands the current block to Draw, which on a change of mode stores
 * the old cursors, lets SetMode exchange limits, titles and ranges, and then thins the array to
 * the plot width. Slot 0 belongs to the spectrum and slot 1 to the echogram.
 */
#include "views/spectrum_form.h"

#include <algorithm>
#include <cmath>

#include "controls/help_service.h"
#include "controls/string_table.h"
#include "views/decimate.h"
#include "views/view_data.h"

namespace vrk {

double BarPointsPerUnit = 0.32;

namespace {

// Each triple is maximum, minimum, resolution. The bottom spans agree with the point densities
// used in Draw: 6400 * 0.32 = 2048 points and 2560 * 1.6 = 4096.
constexpr AxisLimits kSpectrumLeft{20, -140, 0.2}, kSpectrumBottom{6400, 0, 20};
constexpr AxisLimits kEchoLeft{0, -80, 0.1}, kEchoBottom{2560, 0, 0.625};

bool BothSine(int a, int b) {
  return a > 0 && b > 0;
}

}  // namespace

TForm_Bar::TForm_Bar(QWidget* parent) : ChartWindow(parent, 6, chart::SeriesKind::StairsArea) {
  setObjectName("Form_Bar");
  SetHelpContext(72);
  LeftLimits = kSpectrumLeft;
  RightLimits = {};
  BottomLimits = kSpectrumBottom;
  AxisRanges.fill({kEmptySlot, kEmptySlot});
  for (auto& cursor : CursorSlots) cursor.fill({kEmptySlot, kEmptySlot});
  LastMode = 0;
  setWindowTitle(LoadStr(265));
  Chart1.SetBackColor(clBlack);
  Chart1.SetLegendVisible(false);
  Series1->SetColor(clLime);
  Series1->SetLinePenColor(clLime);
  Series2->SetColor(clRed);
  Series3->SetColor(clRed);
  SetAxis(Chart1.LeftAxis(), LoadStr(112), LeftLimits.Resolution, LeftLimits.Min, LeftLimits.Max);
  SetAxis(Chart1.BottomAxis(), LoadStr(106), BottomLimits.Resolution, BottomLimits.Min,
          BottomLimits.Max);
  Chart1.BottomAxis().SetValueFormat("###0.");
  Chart1.LeftAxis().SetValueFormat("####0.##");
}

void TForm_Bar::FormCreate(const QRect& result, QSize client) {
  QWidget* frame = Frame();
  const int top = result.height();
  const QRect g(result.left(), top, result.width(), (client.height() - top) / 2);
  PlaceWindow(*frame, g);
  for (int slot = 0; slot < static_cast<int>(kPlacementSlots); ++slot)
    Placements[slot].Enabled = slot != 6;
  for (int slot : {0, 1, 7})
    SetPlacementSlot(Placements, g.top(), g.left(), slot, g.width(), g.height());
  // The height of one half of 95 % of the client area; slot 4 gets both halves. A client 1000 high
  // gives 475, and 950 for slot 4.
  const int a = static_cast<int>(client.height() * 0.95 * 0.5);
  const int w = client.width() - result.width();
  for (int slot : {2, 3}) SetPlacementSlot(Placements, 0, 0, slot, w, a);
  SetPlacementSlot(Placements, 0, g.left(), 5, g.width(), a);
  SetPlacementSlot(Placements, 0, 0, 4, w, 2 * a);
}

void TForm_Bar::SetMode() {
  int t = LastMode;
  // Without a current block the lambda does not run, so the window is set up again for LastMode.
  CurrentViewData().WithResults([&](const TResultsBlock& r) { t = r.SignalType; });
  SetMode(t);
}

void TForm_Bar::SetMode(int signalType) {
  const bool echo = signalType == -6;
  const int slot = SlotOf(signalType);
  setWindowTitle(LoadStr(echo ? 264 : 265));
  LeftLimits = echo ? kEchoLeft : kSpectrumLeft;
  BottomLimits = echo ? kEchoBottom : kSpectrumBottom;
  Chart1.BottomAxis().SetValueFormat(echo ? "###0.###" : "###0.");
  // Only an empty slot takes the default limits, so a range zoomed earlier in this mode survives
  // the switch. The bottom axis has no slot and returns to its full span.
  if (AxisRanges[slot].first == kEmptySlot) AxisRanges[slot] = {LeftLimits.Min, LeftLimits.Max};
  SetAxis(Chart1.LeftAxis(), LoadStr(echo ? 306 : 112), LeftLimits.Resolution,
          AxisRanges[slot].first, AxisRanges[slot].second);
  SetAxis(Chart1.BottomAxis(), LoadStr(echo ? 305 : 106), BottomLimits.Resolution, BottomLimits.Min,
          BottomLimits.Max);
  SetHelpContext(echo ? 95 : 72);
  // The cursors come back after the axes are set, because StoreCursorSlot is given the bottom axis
  // and this slot's left range.
  StoreCursors(slot, 1);
  if (OnCaptionChanged) OnCaptionChanged(windowTitle());
  Host().CheckBar(this);
}

void TForm_Bar::StoreCursors(int slot, int restore) {
  if (slot < 0 || slot > 1) return;
  StoreCursorSlot(Cursors->Records, Chart1.BottomAxis(), CursorSlots[0][slot], CursorSlots[1][slot],
                  AxisRanges[slot], restore);
}

void TForm_Bar::RedrawSeries() {
  CurrentViewData().WithResults([this](const TResultsBlock& r) { Draw(r); });
}

void TForm_Bar::Draw(const TResultsBlock& r) {
  const int t = r.SignalType;
  // The old cursors must be stored before SetMode, which loads the new slot into the same records.
  // Going from -6 to 0 saves slot 1 and then restores slot 0. A change between two positive types
  // is no mode change, and LastMode keeps the earlier one.
  if (t != LastMode && !BothSine(t, LastMode)) {
    // Only the two modes that own a slot save their cursors when left.
    if (LastMode == -6)
      StoreCursors(1, 0);
    else if (LastMode >= 0)
      StoreCursors(0, 0);
    LastMode = t;
    SetMode(t);
    DecimationStep = 1;
  }
  if (Series1->Count() > 0) Series1->Clear();
  // Drawn again whatever follows: an emptied chart must not keep the last picture, and one whose
  // item a replayed pair did not record shows the no-data mark.
  Chart1.Invalidate();
  if (t == -9) return;
  const bool replay = Host().ReplayMode();
  const bool echo = t == -6;
  if (replay && !Host().ItemRecorded(echo ? kItemEchogram : kItemSpectrum)) return;
  chart::ChartAxis& bottom = Chart1.BottomAxis();
  const double lo = bottom.Minimum(), hi = bottom.Maximum();
  BarPointsPerUnit = echo ? 1.6 : 0.32;
  // While the plot has no width (not drawn yet, minimised) the previous step stays.
  if (const int step = vrk::DecimationStep(hi - lo, BarPointsPerUnit, Chart1.PlotRect().width()))
    DecimationStep = step;
  const float* s = r.Spectrum;
  const auto value = [s](int i) { return static_cast<double>(s[i]); };
  std::vector<PlotPoint> points;
  if (echo) {
    points = PeakDecimate(
        value, 0, 4094, DecimationStep, [](int c) { return c * 0.625; }, lo, hi);
  } else {
    // Element 0 is added by itself at x = 0, since the formula for the others would put it at
    // -1.5625. Element 1 lands at 1.5625 and element 2047 at 6395.3125.
    points.push_back({0, value(0)});
    const auto rest = PeakDecimate(
        value, 1, 2047, DecimationStep, [](int e) { return e * 3.125 - 1.5625; }, lo, hi);
    points.insert(points.end(), rest.begin(), rest.end());
  }
  std::vector<double> xs(points.size()), ys(points.size());
  for (size_t i = 0; i < points.size(); ++i) xs[i] = points[i].x, ys[i] = points[i].y;
  Series1->SetLinePenColor(Series1->Color());  // no outline of its own: the area's colour
  Series1->Assign(std::move(xs), std::move(ys));
}

void TForm_Bar::RememberLeftRange() {
  // The slot follows LastMode, the mode the axes were last set up for by Draw, not the type of a
  // frame still to be drawn.
  AxisRanges[SlotOf(LastMode)] = {Chart1.LeftAxis().Minimum(), Chart1.LeftAxis().Maximum()};
}

void TForm_Bar::ResetLeftRangeSlot() {
  AxisRanges[SlotOf(LastMode)] = {LeftLimits.Min, LeftLimits.Max};
}

void TForm_Bar::Chart1AfterDraw(chart::ChartCanvas& canvas) {
  if (!Host().ReplayMode()) return;
  if (!Host().ItemRecorded(LastMode == -6 ? kItemEchogram : kItemSpectrum)) DrawNoDataMark(canvas);
}

void TForm_Bar::WriteAxisRanges(uint8_t* out) const {
  WriteRangeSlots(out, AxisRanges.data(), AxisRanges.size());
}

void TForm_Bar::ReadAxisRanges(const uint8_t* in) {
  ReadRangeSlots(in, AxisRanges.data(), AxisRanges.size());
}

void TForm_Bar::WriteCursorSlots(uint8_t* out) const {
  WriteCursorSlotPairs(out, CursorSlots[0].data(), CursorSlots[1].data(), CursorSlots[0].size());
}

void TForm_Bar::ReadCursorSlots(const uint8_t* in) {
  ReadCursorSlotPairs(in, CursorSlots[0].data(), CursorSlots[1].data(), CursorSlots[0].size());
}

}  // namespace vrk
