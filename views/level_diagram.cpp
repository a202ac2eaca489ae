/*
 * Plots signal-to-noise values against the signal level, two curves for a sine and one for O.131.
 * Update receives each results block, sets the window up again when the signal type calls for it,
 * and passes the block to AddSinPoints or AddO131Point. Both add a point only if the level has
 * held since the previous frame, which LevelReference remembers, and then refresh the title from
 * the latched MaskFlags. AxisRanges holds the left axis range across these changes of setup.
 */
#include "views/level_diagram.h"

#include <cmath>

#include "controls/string_table.h"
#include "views/mask_table.h"
#include "views/view_data.h"

namespace vrk {

namespace {

constexpr AxisLimits kLeft{80, -10, 0.2}, kBottom{20, -110, 0.1};

// "Сиг/Шум(L)", "С/ШумПс(L)"
QString SnL() {
  return LoadStr(103) + "(L)";
}
QString SnPsL() {
  return LoadStr(104) + "(L)";
}

}  // namespace

TForm_DiagLev::TForm_DiagLev(QWidget* parent) : DiagramWindow(parent, 2, "дБ", LoadStr(114)) {
  setObjectName("Form_DiagLev");
  EnabledSlots = {2, 7};
  SetHelpContext(81);
  LeftLimits = kLeft;
  BottomLimits = kBottom;
  LastMode = -999;
}

void TForm_DiagLev::FormCreate(int resultLeft, int clientHeight, int controlBarHeight) {
  Place(resultLeft, clientHeight, controlBarHeight);
  RightLimits = {};
  BottomLimits = kBottom;
  SetAxis(Chart1.BottomAxis(), LoadStr(114), kBottom.Resolution, kBottom.Min, kBottom.Max);
  SetupSinMode();
  Created = 1;
}

void TForm_DiagLev::SetupLeftAxis() {
  LeftLimits = kLeft;
  // An empty slot is filled with the default range, -10 to 80; otherwise the range stored by
  // RememberLeftRange is put back. LeftLimits gets the defaults in both cases.
  if (AxisRanges.first == kEmptySlot) AxisRanges = {kLeft.Min, kLeft.Max};
  SetAxis(Chart1.LeftAxis(), "дБ", kLeft.Resolution, AxisRanges.first, AxisRanges.second);
}

void TForm_DiagLev::SetupSinMode() {
  // The present reference remains in use if no results reach the lambda.
  float level = LevelReference;
  CurrentViewData().WithResults([&](const TResultsBlock& r) { level = r.SineMain.SignalLevel; });
  SetupSin(level);
}

void TForm_DiagLev::SetupO131Mode() {
  float level = LevelReference;
  CurrentViewData().WithResults([&](const TResultsBlock& r) { level = r.O131.Signal; });
  SetupO131(level);
}

void TForm_DiagLev::SetupSin(float level) {
  const QString item = SnL() + "," + SnPsL();
  if (OnItemText) OnItemText(item);
  setWindowTitle(item + "." + LoadStr(117));
  SetupLeftAxis();
  Points[0]->SetActive(true);
  Points[1]->SetActive(true);
  Points[0]->SetTitle(SnL());
  Points[1]->SetTitle(SnPsL());
  // When Update calls this, the steady-level test later in the same frame compares the level with
  // itself, so the first frame of a new mode can already give a point.
  LevelReference = level;
  Chart1Click();
  Host().CheckBar(this);
  SetHelpContext(81);
}

void TForm_DiagLev::SetupO131(float level) {
  const QString item = SnL();
  if (OnItemText) OnItemText(item);
  setWindowTitle(item + "." + LoadStr(118));
  SetupLeftAxis();
  Points[0]->SetActive(true);
  Points[0]->SetTitle(SnL());
  // O.131 supplies a single value, so the second curve is switched off here; SetupSin switches it
  // on again.
  Points[1]->SetActive(false);
  LevelReference = level;
  Chart1Click();
  Host().CheckBar(this);
  SetHelpContext(89);
}

void TForm_DiagLev::ClearDiagram() {
  Points[0]->Clear();
  Points[1]->Clear();
  MaskFlags[0] = MaskFlags[1] = 0;
}

void TForm_DiagLev::RedrawSeries() {
  CurrentViewData().WithResults([this](const TResultsBlock& r) { Update(r); });
}

void TForm_DiagLev::Update(const TResultsBlock& r) {
  const int t = r.SignalType;
  // Frames of type -10 pass without clearing or changing LastMode, so the same signal can resume
  // its curves afterwards. Between two positive types the points go, but SetupSin is not repeated.
  if (t != LastMode && t != -10 && LastMode != -10) {
    ClearDiagram();
    MaskFlags[2] = 0;
    ClearTitle();
    if (t == -2) {
      SetupO131(r.O131.Signal);
    } else if (t > 0 && LastMode < 1) {
      LastMode = t;
      SetupSin(r.SineMain.SignalLevel);
    }
    CaptionChanged();
    LastMode = t;
  }
  if (t == -2) {
    AddO131Point(r);
  } else if (t >= 1) {
    const float f = r.SineMain.Frequency;
    // The step is measured from the previous sine frame: 1000 to 1001 keeps the points, 1000 to
    // 1002 starts over. AddSinPoints then writes the title anew.
    if (std::fabs(LastFrequency - f) > 1) {
      ClearDiagram();
      ClearTitle();
    }
    LastFrequency = f;
    AddSinPoints(r);
  }
  Chart1.Invalidate();
}

void TForm_DiagLev::AddSinPoints(const TResultsBlock& r) {
  RecheckMask(kMaskSnL, 0, Points[0], MaskFlags);
  RecheckMask(kMaskSnPsL, 1, Points[1], MaskFlags);
  const CharBuildValues v = CurrentCharBuild();
  const float level = r.SineMain.SignalLevel;
  // With a limit of 0.01, a move from -20.00 to -20.05 gives no point, and the next frame at
  // -20.05 does. The reference is replaced at the end whether or not a point was added.
  if (level != -999 && std::fabs(LevelReference - level) <= v.DelLevAch) {
    const float x = static_cast<float>(level - v.SinAch);
    const struct {
      float value;
      int kind;
    } values[2] = {{r.SineMain.SignalNoise, kMaskSnL}, {r.SineMain.SignalNoisePs, kMaskSnPsL}};
    for (int i = 0; i < 2; ++i) {
      // Each curve is skipped on its own, so one missing value does not hold back the other.
      if (values[i].value == -999) continue;
      if (!MaskFlags[i] && MaskViolated(values[i].kind, values[i].value, x)) MaskFlags[i] = 1;
      Points[i]->Add(x, values[i].value);
    }
  }
  ShowMaskState(r.SignalType);
  LevelReference = level;
}

void TForm_DiagLev::AddO131Point(const TResultsBlock& r) {
  // The O.131 curve uses series 0 but has its verdict in flag 2, apart from flag 0 of the sine
  // curve that shares the series.
  RecheckMask(kMaskSnL131, 2, Points[0], MaskFlags);
  const CharBuildValues v = CurrentCharBuild();
  const float level = r.O131.Signal, value = r.O131.SignalNoise;
  if (level != -999 && std::fabs(LevelReference - level) <= v.DelLevAch && value != -999) {
    const float x = static_cast<float>(level - v.O131Ach);
    if (!MaskFlags[2] && MaskViolated(kMaskSnL131, value, x)) MaskFlags[2] = 1;
    Points[0]->Add(x, value);
  }
  ShowMaskState(r.SignalType);
  LevelReference = level;
}

void TForm_DiagLev::ShowMaskState() {
  ShowMaskState(Host().SignalType());
}

void TForm_DiagLev::ShowMaskState(int t) {
  const auto active = [](int kind) {
    const TMASK* m = MaskOf(kind);
    return m && m->Active;
  };
  // Besides choosing the text, this sets TitleVisible for an active kind. It runs for all three
  // kinds whatever the signal, so the check further down has to withdraw that when only another
  // signal's mask is active. The text for a kept mask follows the violated one: 128 and 129, or
  // 130 and 131.
  const auto line = [&](int kind, bool violated, int resViolated) {
    if (!active(kind)) return QString();
    TitleVisible = true;
    return LoadStr(violated ? resViolated : resViolated + 1);
  };
  const QString sn = line(kMaskSnL, MaskFlags[0], 128);
  if (t > 0) SetTitleLine(0, sn);
  const QString ps = line(kMaskSnPsL, MaskFlags[1], 130);
  if (t > 0) SetTitleLine(1, ps);
  const QString o131 = line(kMaskSnL131, MaskFlags[2], 128);
  if (t == -2) SetTitleLine(0, o131);
  // For example, a sine with only the O.131 mask active has TitleVisible raised above and lowered
  // again here.
  if ((t > 0 && !active(kMaskSnL) && !active(kMaskSnPsL)) || (t == -2 && !active(kMaskSnL131)))
    TitleVisible = false;
  SetTitleVisible(TitleVisible);
}

void TForm_DiagLev::Chart1AfterDraw(chart::ChartCanvas& canvas) {
  const int t = Host().SignalType();
  if (t == -2) {
    DrawKind(canvas, kMaskSnL131, 5);
  } else if (t > 0) {
    DrawKind(canvas, kMaskSnL, 5);
    DrawKind(canvas, kMaskSnPsL, 4);
  }
}

void TForm_DiagLev::RememberLeftRange() {
  AxisRanges = {Chart1.LeftAxis().Minimum(), Chart1.LeftAxis().Maximum()};
}

void TForm_DiagLev::ResetLeftRangeSlot() {
  AxisRanges = {kLeft.Min, kLeft.Max};
}

}  // namespace vrk
