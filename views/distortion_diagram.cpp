/*
 * Plots three percentage values per results frame against the signal level, for a sine or an O.42
 * signal. Each redraw takes the current results block into Update, which starts afresh when the
 * signal type changes, picks the level, values and reference for that type and hands them to
 * AddPoints. LevelReference carries one frame's level to the next, so a point is added only while
 * the level holds still. MaskFlags[0] latches the verdict on the third curve, and ShowMaskState
 * turns it into the title.
 */
#include "views/distortion_diagram.h"

#include <cmath>

#include "controls/string_table.h"
#include "views/mask_table.h"
#include "views/view_data.h"

namespace vrk {

namespace {

constexpr AxisLimits kLeft{10, 0, 0.01}, kBottom{20, -110, 0.1};

}  // namespace

TForm_KgDiag::TForm_KgDiag(QWidget* parent) : DiagramWindow(parent, 3, "%", LoadStr(114)) {
  setObjectName("Form_KgDiag");
  EnabledSlots = {3, 7};
  SetHelpContext(81);
  LeftLimits = kLeft;
  BottomLimits = kBottom;
  LastMode = -999;
}

void TForm_KgDiag::FormCreate(int resultLeft, int clientHeight, int controlBarHeight) {
  Place(resultLeft, clientHeight, controlBarHeight);
  LeftLimits = kLeft;
  RightLimits = {};
  BottomLimits = kBottom;
  const char* titles[3] = {"K2(L)", "K3(L)", "K+(L)"};
  for (int i = 0; i < 3; ++i) {
    Points[i]->SetActive(true);
    Points[i]->SetTitle(titles[i]);
  }
  SetAxis(Chart1.BottomAxis(), LoadStr(114), kBottom.Resolution, kBottom.Min, kBottom.Max);
  SetAxis(Chart1.LeftAxis(), "%", kLeft.Resolution, kLeft.Min, kLeft.Max);
  SetupSinMode();
  Created = 1;
}

void TForm_KgDiag::Setup(int captionRes, int help, float level) {
  setWindowTitle(LoadStr(captionRes));
  LevelReference = level;
  Chart1Click();
  Host().CheckBar(this);
  SetHelpContext(help);
}

void TForm_KgDiag::SetupSinMode() {
  float level = LevelReference;
  CurrentViewData().WithResults([&](const TResultsBlock& r) { level = r.SineMain.SignalLevel; });
  Setup(115, 81, level);
}

void TForm_KgDiag::SetupO42Mode() {
  float level = LevelReference;
  CurrentViewData().WithResults([&](const TResultsBlock& r) { level = r.O42.Signal; });
  Setup(116, 86, level);
}

void TForm_KgDiag::ClearDiagram() {
  for (chart::ChartSeries* s : Points) s->Clear();
  MaskFlags[0] = 0;
}

void TForm_KgDiag::RedrawSeries() {
  CurrentViewData().WithResults([this](const TResultsBlock& r) { Update(r); });
}

void TForm_KgDiag::Update(const TResultsBlock& r) {
  const int t = r.SignalType;
  // Type -10 neither clears the curves nor enters LastMode, so a sine interrupted by such frames
  // goes on with its old points. A change from one positive type to another clears them but skips
  // Setup.
  if (t != LastMode && t != -10 && LastMode != -10) {
    ClearDiagram();
    ClearTitle();
    if (t == -3) {
      Setup(116, 86, r.O42.Signal);
    } else if (t > 0 && LastMode < 1) {
      LastMode = t;
      Setup(115, 81, r.SineMain.SignalLevel);
    }
    CaptionChanged();
    LastMode = t;
  }
  const CharBuildValues v = CurrentCharBuild();
  if (t == -3) {
    AddPoints(r.O42.Signal, r.O42.ProductsPercent, v.O42Ach);
  } else if (t >= 1) {
    const float f = r.SineMain.Frequency;
    if (std::fabs(LastFrequency - f) > 1) ClearDiagram();
    LastFrequency = f;
    AddPoints(r.SineMain.SignalLevel, r.SineMain.KPercent, v.SinAch);
  }
  Chart1.Invalidate();
}

void TForm_KgDiag::AddPoints(float level, const float* percent, double ref) {
  RecheckMask(kMaskDistortion, 0, Points[2], MaskFlags);
  // The level is compared with the previous frame's: at a limit of 0.01, -10.00 followed by -10.02
  // adds nothing, and a second -10.02 adds a point. LevelReference takes over even a level of
  // -999, so at that limit the first valid level after a gap is not plotted either.
  if (level != -999 && std::fabs(LevelReference - level) <= CurrentCharBuild().DelLevAch) {
    // A level of -6 with a reference of 4 lands at x = -10.
    const float x = static_cast<float>(level - ref);
    for (int i = 0; i < 3; ++i) {
      if (percent[i] == -999) continue;
      if (i == 2 && !MaskFlags[0] && MaskViolated(kMaskDistortion, percent[i], x)) MaskFlags[0] = 1;
      Points[i]->Add(x, percent[i]);
    }
  }
  ShowMaskState();
  LevelReference = level;
}

void TForm_KgDiag::ShowMaskState() {
  const TMASK* m = MaskOf(kMaskDistortion);
  if (m && m->Active) {
    SetTitleLine(0, LoadStr(MaskFlags[0] ? 346 : 347));
    SetTitleVisible(true);
  } else {
    SetTitleVisible(false);
  }
}

void TForm_KgDiag::Chart1AfterDraw(chart::ChartCanvas& canvas) {
  const int t = Host().SignalType();
  if (t == -3 || t > 0) DrawKind(canvas, kMaskDistortion, 5);
}

}  // namespace vrk
