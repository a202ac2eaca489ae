/*
 * Collects three values of a sine against its frequency, one set per results frame. A redraw
 * passes the current results block to Update, which clears the diagram when a sine follows another
 * signal type and lets AddSinPoints test and add the values. Points, MaskFlags, the title lines
 * and kKinds share one index from 0 to 2, so their order has to change together.
 */
#include "views/frequency_diagram.h"

#include "controls/string_table.h"
#include "views/mask_table.h"
#include "views/view_data.h"

namespace vrk {

namespace {

constexpr AxisLimits kLeft{100, -50, 0.1}, kBottom{3500, 100, 1};
constexpr int kKinds[3] = {kMaskAf, kMaskSnF, kMaskSnPsF};

}  // namespace

TForm_FreqDiag::TForm_FreqDiag(QWidget* parent)
    : DiagramWindow(parent, 3, LoadStr(107), LoadStr(106)) {
  setObjectName("Form_FreqDiag");
  EnabledSlots = {7};
  SetHelpContext(82);
  LeftLimits = kLeft;
  BottomLimits = kBottom;
  LastMode = 0;
  setWindowTitle(LoadStr(105));
}

void TForm_FreqDiag::FormCreate(int resultLeft, int clientHeight, int controlBarHeight) {
  Place(resultLeft, clientHeight, controlBarHeight);
  LeftLimits = kLeft;
  RightLimits = {};
  BottomLimits = kBottom;
  const QString titles[3] = {"A(f)", LoadStr(103) + "(f)", LoadStr(104) + "(f)"};
  for (int i = 0; i < 3; ++i) {
    Points[i]->SetActive(true);
    Points[i]->SetTitle(titles[i]);
  }
  SetAxis(Chart1.BottomAxis(), LoadStr(106), kBottom.Resolution, kBottom.Min, kBottom.Max);
  SetAxis(Chart1.LeftAxis(), LoadStr(107), kLeft.Resolution, kLeft.Min, kLeft.Max);
  setWindowTitle(LoadStr(105));
  Chart1Click();
  Host().CheckBar(this);
  Created = 1;
}

void TForm_FreqDiag::ClearDiagram() {
  for (chart::ChartSeries* s : Points) s->Clear();
  MaskFlags[0] = MaskFlags[1] = MaskFlags[2] = 0;
}

void TForm_FreqDiag::RedrawSeries() {
  CurrentViewData().WithResults([this](const TResultsBlock& r) { Update(r); });
}

void TForm_FreqDiag::Update(const TResultsBlock& r) {
  const int t = r.SignalType;
  // A sine after anything else starts a new characteristic; a change of its frequency does not.
  if (t > 0 && LastMode <= 0) {
    ClearDiagram();
    CaptionChanged();
  }
  // LastMode follows every frame here, type -10 included, so a sine that returns after such a
  // frame starts with an empty diagram.
  LastMode = t;
  if (t > 0) AddSinPoints(r);
  Chart1.Invalidate();
}

void TForm_FreqDiag::AddSinPoints(const TResultsBlock& r) {
  for (int i = 0; i < 3; ++i) RecheckMask(kKinds[i], i, Points[i], MaskFlags);
  const float f = r.SineMain.Frequency;
  if (f != -999) {
    const float level = r.SineMain.SignalLevel;
    // With a reference of 4 and a level of -6 the value is 10. A missing level gives -999, which
    // drops the point of this curve alone.
    const float a = level != -999 ? static_cast<float>(CurrentCharBuild().SinAch - level) : -999.0f;
    const float values[3] = {a, r.SineMain.SignalNoise, r.SineMain.SignalNoisePs};
    for (int i = 0; i < 3; ++i) {
      if (values[i] == -999) continue;
      // A set flag is not tested again: one violating point keeps the verdict until the diagram is
      // cleared or RecheckMask finds a changed mask.
      if (!MaskFlags[i] && MaskViolated(kKinds[i], values[i], f)) MaskFlags[i] = 1;
      Points[i]->Add(f, values[i]);
    }
  }
  ShowMaskState();
}

void TForm_FreqDiag::ShowMaskState() {
  bool any = false;
  // An inactive mask still gets its line, an empty one, because lines are appended in order and a
  // skipped one would shift those after it. For i = 1 the text is 134 when violated and 135 when
  // not.
  for (int i = 0; i < 3; ++i) {
    const TMASK* m = MaskOf(kKinds[i]);
    const bool active = m && m->Active;
    any = any || active;
    // "Шаблон A(f) нарушен" / "Нарушения шаблона A(f) нет" and so on for S/N(f), S/Nps(f)
    SetTitleLine(i, active ? LoadStr(132 + 2 * i + (MaskFlags[i] ? 0 : 1)) : QString());
  }
  SetTitleVisible(any);
}

void TForm_FreqDiag::Chart1AfterDraw(chart::ChartCanvas& canvas) {
  if (Host().SignalType() <= 0) return;
  DrawKind(canvas, kMaskAf, 5);
  DrawKind(canvas, kMaskSnF, 5);
  DrawKind(canvas, kMaskSnPsF, 4);
}

}  // namespace vrk
