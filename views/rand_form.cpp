/*
 * Shows the random-event values and jitter spectra of a record and turns clicks on them into
 * parameter picks. The constructor ties the parameter numbers to their controls in three maps,
 * which the event filter, ParamMouseDown and the lookups share. Show writes just the fields that
 * the record's result code carries and leaves the others at their former text. ShowJitterSpectra
 * fills the two charts separately, and ShowSinePanel adapts the frame's height to the panel.
 */
#include "views/rand_form.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <cmath>

#include "controls/help_service.h"
#include "controls/splash_progress.h"
#include "controls/string_table.h"
#include "link/results_block.h"
#include "views/chart_window.h"
#include "views/show_value.h"
#include "views/trend_window.h"
#include "views/view_data.h"

namespace vrk {

namespace {

QString U(const char* s) {
  return QString::fromUtf8(s);
}

// The small chart of a jitter spectrum: black, 4 to 300 Hz, a hidden 0-1 left axis, one lime
// stairs area without outline.
chart::ChartSeries* SetUpJitterChart(chart::Chart& c, const char* name, const char* title) {
  c.Widget()->setObjectName(name);
  c.Widget()->setFixedSize(150, 66);
  c.AllowZoom = false;
  c.SetBackColor(clBlack);
  c.SetLegendVisible(false);
  c.BottomAxis().SetMinMax(4, 300);
  c.BottomAxis().SetValueFormat("###0.###");
  // Fits the scaling in ShowJitterSpectra, which maps a spectrum's reference value to 1.
  c.LeftAxis().SetMinMax(0, 1);
  c.LeftAxis().SetVisible(false);
  chart::ChartSeries* s = c.AddSeries(chart::SeriesKind::StairsArea, U(title));
  s->SetColor(clLime);
  s->SetLinePenColor(clNone);
  return s;
}

}  // namespace

TRand_Form::TRand_Form(QWidget* parent) : MdiView(parent) {
  StepSplashProgress(10);
  HelpService::SetHelpContext(this, 77);
  setObjectName("Rand_Form");
  QFont f("Arial");
  f.setPixelSize(13);
  setFont(f);

  // The form's layout holds its minimum size: lower bounds than the rows need (a slot, the
  // operator) clip the window as the designed form does; its rows are never squeezed onto one
  // another.
  Ui::RandForm::setupUi(this);

  // A value's label is its click target, the interruption counters are their own.
  const struct {
    // The parameter number, the control that is clicked and the edit that shows the value; for 40
    // to 49 the last two are the same edit.
    int n;
    QWidget* source;
    QLineEdit* edit;
  } values[] = {
      {12, Label9, ph4},     {13, Label10, ph20},   {14, Label11, ph},      {15, Label6, am4},
      {16, Label7, am20},    {17, Label8, am},      {18, Label22, phPorog}, {19, Label16, phMax},
      {20, Label17, phCnt},  {21, Label21, phCnp},  {22, Label15, aPorog},  {23, Label18, amMax},
      {24, Label19, amCnt},  {25, Label20, amCnp},  {26, Label65, ipSec},   {27, Label66, ipRel},
      {28, Label67, ipCnt},  {29, Label68, ipCnp},  {30, Label69, pSec},    {31, Label70, pRel},
      {32, Label72, pPorog}, {33, Label73, pAmMax}, {34, Label71, pCnt},    {35, Label74, pCnp},
      {36, Label75, iSec},   {37, Label76, iRel},   {38, Label77, iPorog},  {39, Label78, iAmMin},
      {40, iCnt1, iCnt1},    {41, iCnt2, iCnt2},    {42, iCnt3, iCnt3},     {43, iCnt4, iCnt4},
      {44, iCnt5, iCnt5},    {45, iCnp1, iCnp1},    {46, iCnp2, iCnp2},     {47, iCnp3, iCnp3},
      {48, iCnp4, iCnp4},    {49, iCnp5, iCnp5},
  };
  for (const auto& v : values) {
    // Filter and map entry belong together: without the filter a press never reaches
    // ParamMouseDown, and without the entry eventFilter passes it on.
    v.source->installEventFilter(this);
    params_[v.source] = v.n;
    sources_[v.n] = v.source;
    edits_[v.n] = v.edit;
  }
  for (QLineEdit* edit : findChildren<QLineEdit*>()) RouteKeys(edit);
  QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  Jitter_Phase = new chart::Chart(GroupBox5);
  Jitter_Am = new chart::Chart(GroupBox5);
  Series2 = SetUpJitterChart(*Jitter_Phase, "Jitter_Phase", "Series2");
  Series1 = SetUpJitterChart(*Jitter_Am, "Jitter_Am", "Jitter_Ampl");
  Jitter_Phase->OnClick = [this] { Jitter_PhaseClick(); };
  Jitter_Am->OnClick = [this] { Jitter_AmClick(); };
  Jitter_Phase->OnAfterDraw = [this](chart::ChartCanvas& c) { Jitter_PhaseAfterDraw(c); };
  Jitter_Am->OnAfterDraw = [this](chart::ChartCanvas& c) { Jitter_AmAfterDraw(c); };
  jitterLayout->addWidget(Jitter_Phase->Widget(), 0, 3, 3, 1);
  jitterLayout->addWidget(Jitter_Am->Widget(), 3, 3, 3, 1);
  // All slots start disabled; FormCreate enables 0 and 7 once it knows the size.
  for (WindowPlacement& p : Placements) p.Enabled = 0;
  resize(sizeHint());
}

TRand_Form::~TRand_Form() {
  // No chart event may reach a half-destroyed window.
  for (chart::Chart* c : {Jitter_Phase, Jitter_Am}) {
    c->OnClick = nullptr;
    c->OnAfterDraw = nullptr;
  }
  // Deleted in the destructor's body, while the form's own members and base classes still exist.
  delete Jitter_Phase;
  delete Jitter_Am;
}

void TRand_Form::FormCreate() {
  QWidget* frame = Frame();
  if (!frame->isMinimized()) frame->move(0, 0);
  const WindowPlacement& last = Placements[0];
  // A minimised frame does not report its normal size, so the size stored in slot 0 is used;
  // before the first placement its width is 0 and the frame's own size has to do.
  const QSize size =
      frame->isMinimized() && last.Width > 0 ? QSize(last.Width, last.Height) : frame->size();
  for (int slot = 0; slot < static_cast<int>(kPlacementSlots); ++slot)
    Placements[slot].Enabled = slot == 0 || slot == 7;
  for (int slot : {0, 7}) SetPlacementSlot(Placements, 0, 0, slot, size.width(), size.height());
}

void TRand_Form::ParamMouseDown(QWidget* sender, Qt::MouseButton button,
                                Qt::KeyboardModifiers modifiers) {
  // Uses find, not the index operator, which would add an unknown sender as parameter 0.
  const auto it = params_.find(sender);
  if (it == params_.end()) return;
  PickParameter(sender, it->second, button == Qt::LeftButton, button == Qt::RightButton,
                modifiers & Qt::ShiftModifier);
}

// Sets the handler and the button's state together; assigning ZeroButtonClick directly would leave
// the button as it was.
void TRand_Form::SetZeroButtonClick(std::function<void()> f) {
  ZeroButtonClick = std::move(f);
  Button1->setEnabled(static_cast<bool>(ZeroButtonClick));
}

void TRand_Form::Button1Click() {
  // Calling an empty std::function would throw.
  if (ZeroButtonClick) ZeroButtonClick();
}

void TRand_Form::Jitter_PhaseClick() {
  ChooseSeriesColor(*Jitter_Phase, *Series2, LoadStr(298));
}

void TRand_Form::Jitter_AmClick() {
  ChooseSeriesColor(*Jitter_Am, *Series1, LoadStr(299));
}

void TRand_Form::Jitter_PhaseAfterDraw(chart::ChartCanvas& canvas) {
  // The mark appears only in replay, and only when the recording lacks this item.
  if (Host().ReplayMode() && !Host().ItemRecorded(kItemPhaseJitter)) DrawNoDataMark(canvas);
}

void TRand_Form::Jitter_AmAfterDraw(chart::ChartCanvas& canvas) {
  if (Host().ReplayMode() && !Host().ItemRecorded(kItemAmJitter)) DrawNoDataMark(canvas);
}

void TRand_Form::ShowSinePanel(bool show) {
  // isHidden tells the panel's own state even while the window is not yet shown, where isVisible
  // would report false for both states.
  if (show == !Panel1->isHidden()) return;
  Panel1->setHidden(!show);
  // Brings the layout up to date first, because the height below is taken from the panel's
  // position.
  layout()->activate();
  // With the panel at y 300 and a size hint of 180, the client height is 485 when shown and 305
  // when hidden; a title and borders of 30 make the frame 515 or 335 high.
  const int client = show ? Panel1->y() + Panel1->sizeHint().height() + 5 : Panel1->y() + 5;
  QWidget* frame = Frame();
  if (frame->isMinimized()) return;  // an icon keeps its size; the panel shows when restored
  // The frame's title and borders; the window itself may be clipped by a lower frame.
  const int extra = frame == this ? 0 : frame->height() - frame->contentsRect().height();
  frame->resize(frame->width(), client + extra);
}

void TRand_Form::ShowJitterSpectra(const float* phase, const float* ampl, bool drawPhase,
                                   bool drawAmpl) {
  // Plots k * log10(j / ref) + 1 so that the reference reaches the top of the 0-1 axis. For phase,
  // 45 gives 1, 4.5 gives 0.5 and 0.45 gives 0, two decades in all; for amplitude, 70 gives 1 and
  // 7 gives 0.667, about three decades. The lines are 3.125 Hz apart, so index 96 lies at 300 Hz,
  // the end of the bottom axis. Values that are zero, negative or NaN have no usable logarithm and
  // are left out.
  auto fill = [](chart::Chart& c, chart::ChartSeries& s, const float* j, bool draw, double k,
                 double ref) {
    // Done even when draw is false, so a spectrum that is not wanted leaves an empty chart and not
    // the old curve.
    if (s.Count() > 0) s.Clear();
    if (draw && j)
      for (int i = 0; i <= 96; ++i)
        if (j[i] > 0) s.Add(3.125 * i, k * std::log10(j[i] / ref) + 1);
    c.Invalidate();
  };
  fill(*Jitter_Phase, *Series2, phase, drawPhase, 0.5, 45);
  fill(*Jitter_Am, *Series1, ampl, drawAmpl, 0.333, 70);
}

QWidget* TRand_Form::SourceOf(int n) const {
  const auto it = sources_.find(n);
  return it == sources_.end() ? nullptr : it->second;
}

QLineEdit* TRand_Form::EditOf(int n) const {
  const auto it = edits_.find(n);
  return it == edits_.end() ? nullptr : it->second;
}

// Takes the press only from an enabled control in params_ and returns true, so the control itself
// does not see it; other events go on to the base class.
bool TRand_Form::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress)
    if (auto* w = qobject_cast<QWidget*>(watched); w && w->isEnabled() && params_.count(w)) {
      auto* m = static_cast<QMouseEvent*>(e);
      ParamMouseDown(w, m->button(), m->modifiers());
      return true;
    }
  return MdiView::eventFilter(watched, e);
}

// Two independent choices: the signal type and code select the tone or noise fields, then codes -4
// and -5 add the events block. Type 1 with code -4 fills the level meter, hit and interruption
// fields and then the events; type 0 with code -5 fills pAmMax and then the events; type 0 with
// code -4 fills the events alone.
void TRand_Form::Show(const TResultsBlock& r, const char* f) {
  const int T = r.SignalType, code = r.ResultCode;
  auto put = [](QLineEdit* edit, const char* format, double value) {
    ShowValue(edit, format, value);
  };
  const bool events = code == -4 || code == -5;
  // The listed codes carry no tone fields for this window; -4 and -5 do, and are let in through
  // events.
  const bool tone = T > 0 && (events || (code != 0 && code != -1 && code != -2 && code != -3 &&
                                         code != -6 && code != -7 && code != -9));
  if (tone && code > 0) {
    // The order must follow the indices of AmplJitter and PhaseJitter, which the loop uses for
    // both arrays.
    QLineEdit* const amps[] = {am4, am20, am};
    QLineEdit* const phases[] = {ph4, ph20, ph};
    for (int i = 0; i < 3; ++i) {
      put(amps[i], f, r.SineMain.AmplJitter[i]);
      put(phases[i], f, r.SineMain.PhaseJitter[i]);
    }
  } else if (tone) {
    put(phMax, f, r.LevelMeter[6]);
    put(amMax, f, r.LevelMeter[5]);
    put(iAmMin, f, r.LevelMeter[3]);
    put(pAmMax, f, r.LevelMeter[4]);
    QLineEdit* const totals[] = {iCnt1, iCnt2, iCnt3, iCnt4, iCnt5};
    QLineEdit* const increases[] = {iCnp1, iCnp2, iCnp3, iCnp4, iCnp5};
    for (int k = 0; k < 5; ++k) {
      put(totals[k], "%d", r.InterruptionTotals[k]);
      put(increases[k], "%d", r.InterruptionIncreases[k]);
    }
    put(iSec, f, r.SineEvents.InterruptionPercent);
    // Relative times are set as ready text in exponent form, not through the caller's format.
    SetControlText(iRel, ExponentForm(r.SineEvents.InterruptionRelTime));
    put(phCnt, "%d", r.PhaseHitTotal);
    put(phCnp, "%d", r.PhaseHitIncrease);
    put(amCnt, "%d", r.GainHitTotal);
    put(amCnp, "%d", r.GainHitIncrease);
    put(phPorog, f, r.SineEvents.PhaseHitThreshold);
    put(aPorog, f, r.SineEvents.GainHitThreshold);
  } else if (T == 0 && code == -5) {
    put(pAmMax, f, r.NoiseLevelMeter);
  }
  if (!events) return;
  const EventsBlock& e = r.Events;
  // A negative time leaves the text shown before; the registration time at the end is handled
  // alike.
  if (e.ElapsedTime >= 0) SetControlText(TimeRand, TimeText(e.ElapsedTime, true));
  put(ipCnt, "%d", e.Total);
  put(ipCnp, "%d", e.TotalIncrease);
  put(ipSec, f, e.Percent);
  SetControlText(ipRel, ExponentForm(e.RelTime));
  put(pCnt, "%d", e.Impulses);
  put(pCnp, "%d", e.ImpulsesIncrease);
  put(pSec, f, e.ImpulsePercent);
  SetControlText(pRel, ExponentForm(e.ImpulseRelTime));
  put(pPorog, f, e.ImpulseThreshold);
  put(iPorog, f, e.InterruptionThreshold);
  if (e.RegistrationTime >= 0) SetControlText(Rand_Timer, TimeText(e.RegistrationTime, true));
}

}  // namespace vrk
