/*
 * Sets up a black chart with one to three point series, places its frame and keeps its title
 * lines. Two services stand beside the window: a replaceable source of the current
 * CharBuildValues, and a mask check that runs once per request and leaves its verdict in a
 * caller's flag byte.
 */
#include "views/diagram_window.h"

#include "controls/string_table.h"
#include "views/mask_table.h"

namespace vrk {

namespace {

std::function<CharBuildValues()>& Source() {
  static std::function<CharBuildValues()> source;
  return source;
}

constexpr TColor kSeriesColors[3] = {clRed, clLime, clAqua};

}  // namespace

void SetCharBuildSource(std::function<CharBuildValues()> source) {
  Source() = std::move(source);
}

CharBuildValues CurrentCharBuild() {
  // Without a source the caller gets default values.
  return Source() ? Source()() : CharBuildValues{};
}

void RecheckMask(int kind, int flagIndex, const chart::ChartSeries* series, uint8_t* flags) {
  MaskTable* table = Masks();
  if (!table || kind < 0 || kind >= kMaskKinds) return;
  TMASK& mask = (*table)[kind];
  if (!mask.Recheck) return;
  // The request is used up here, so later calls leave the flag byte alone until Recheck is set
  // again.
  mask.Recheck = false;
  // Cleared before the next test, so an inactive mask or a missing series counts as not violated.
  flags[flagIndex] = 0;
  if (!mask.Active || !series) return;
  for (int i = 0; i < series->Count(); ++i) {
    if (MaskViolated(mask, static_cast<float>(series->Y(i)), static_cast<float>(series->X(i)))) {
      flags[flagIndex] = 1;
      return;
    }
  }
}

DiagramWindow::DiagramWindow(QWidget* parent, int pointSeries, const QString& leftTitle,
                             const QString& bottomTitle)
    : ChartWindow(parent, 6, chart::SeriesKind::Points) {
  Chart1.SetBackColor(clBlack);
  Chart1.SetLegendVisible(false);
  RightLimits = {};
  Points[0] = Series1;
  // The base class has already made the first series, so the added names begin at Series2. The
  // colour table limits pointSeries to 3.
  for (int i = 1; i < pointSeries; ++i)
    Points[i] = Chart1.AddSeries(chart::SeriesKind::Points, QString("Series%1").arg(i + 1));
  for (int i = 0; i < pointSeries; ++i) {
    Points[i]->SetColor(kSeriesColors[i]);
    Points[i]->SetPointer(chart::PointerStyle::Rectangle);
    Points[i]->SetXOrderNone(true);  // the points stay in the order they were measured
  }
  Cursors->Role = CursorChartRole::Diagram;
  SetAxis(Chart1.LeftAxis(), leftTitle, 0.1, 0, 1);
  SetAxis(Chart1.BottomAxis(), bottomTitle, 0.1, 0, 1);
}

void DiagramWindow::Place(int resultLeft, int clientHeight, int controlBarHeight) {
  const int top = 0;
  // A client height of 1000 and a control bar of 50 give 950 - 50 = 900.
  const int height = static_cast<int>(clientHeight * 0.95 - controlBarHeight - top);
  QWidget* frame = Frame();
  PlaceWindow(*frame, QRect(0, top, resultLeft, height));
  for (auto& p : this->Placements) p.Enabled = false;
  for (int slot : EnabledSlots) {
    // SetPlacementSlot ignores disabled slots, so this must come first.
    Placements[slot].Enabled = true;
    SetPlacementSlot(Placements, top, 0, slot, resultLeft, height);
  }
}

void DiagramWindow::Chart1Click() {
  if (Created) ChartWindow::Chart1Click();
}

void DiagramWindow::SetTitleLine(int i, const QString& text) {
  // A line past the end is appended whatever its number, so lines have to be set in order from 0.
  if (TitleLines.size() <= i)
    TitleLines.append(text);
  else
    TitleLines[i] = text;
  // Hidden titles still store the new text; it shows once they are made visible.
  SetTitleVisible(TitleVisible);
}

void DiagramWindow::SetTitleVisible(bool visible) {
  TitleVisible = visible;
  Chart1.SetTitle(visible ? TitleLines : QStringList());
}

void DiagramWindow::ClearTitle() {
  TitleLines.clear();
  SetTitleVisible(false);
}

void DiagramWindow::DrawKind(chart::ChartCanvas& canvas, int kind, int style) {
  DrawMaskKind(canvas, kind, chart::AxisId::Left, static_cast<chart::BrushStyle>(style), false);
}

void DiagramWindow::CaptionChanged() {
  if (OnCaptionChanged) OnCaptionChanged(windowTitle());
}

}  // namespace vrk
