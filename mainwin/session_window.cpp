// The main window's side of the session: what the settings dialogs, the result files, the
// protocol and the configuration files ask of its commands, panels, combos and toolbars.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "controls/string_table.h"
#include "mainwin/main_form.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/window_arrangement.h"
#include "views/mdi_view.h"

namespace vrk {

bool TMainForm::StartEnabled() const {
  return Start_Button->isEnabled();
}

// The toolbar button and the menu item show the same state, so they change together. In Qt,
// setChecked emits toggled but neither clicked nor triggered.
void TMainForm::ShowRecording(bool on) {
  Save_Button->setChecked(on);
  N14->setChecked(on);
}

void TMainForm::RaiseSaveButton() {
  Save_Button->setChecked(false);
}

void TMainForm::RaiseOpenButton() {
  Open_Button->setChecked(false);
}

void TMainForm::ShowReplayCommands() {
  Start_Button->setToolTip(LoadStr(281));
  N2->setText(LoadStr(281));
  N13->setEnabled(true);
}

void TMainForm::ReplayRefused() {
  N13->setEnabled(true);
  Open_Button->setChecked(false);
}

// Open and N13 are left checked, so the user sees that a replay is loaded, and Open, Save and N14
// are disabled so that those states cannot be changed by hand. Start is left untouched.
void TMainForm::LockCommandsForReplay() {
  Save_Button->setEnabled(false);
  N13->setChecked(true);
  N14->setChecked(false);
  N14->setEnabled(false);
  Open_Button->setChecked(true);
  Open_Button->setEnabled(false);
  Stop_Button->setEnabled(false);
  Pause_Button->setEnabled(false);
  N3->setEnabled(false);
  N12->setEnabled(false);
}

void TMainForm::ShowClockText(const QString& time, const QString& date) {
  Time_Panel->SetCaption(time);
  Date_Panel->SetCaption(date);
}

void TMainForm::ShowInputRangeMax(const QString& text) {
  Panel2->SetCaption(text);
}

void TMainForm::ShowInputRangeMin(const QString& text) {
  Panel3->SetCaption(text);
}

// Does nothing until a hook is set; CreateSetDeviceForm fills it with one that colours the
// dialog's panel.
void TMainForm::HighlightGenerator(GeneratorPanel control, QColor colour) {
  if (Hooks.HighlightGenerator) Hooks.HighlightGenerator(control, colour);
}

int TMainForm::TypeLineIndex() const {
  return TypeLine->currentIndex();
}

int TMainForm::TypeLineCount() const {
  return TypeLine->count();
}

void TMainForm::SetTypeLineIndex(int item) {
  TypeLine->setCurrentIndex(item);
}

// Takes a line type code, which TypeLineItemOf turns into a list position; SetTypeLineIndex takes
// the position itself.
void TMainForm::ShowLineType(int code) {
  TypeLine->setCurrentIndex(TypeLineItemOf(code));
}

QStringList TMainForm::ChannelNames() const {
  QStringList names;
  for (int i = 0; i < Commutator->count(); ++i) names << Commutator->itemText(i);
  return names;
}

// Answers 0 while the combo does not exist. The other channel methods use the combo directly and
// need it built.
int TMainForm::ChannelCount() const {
  return Commutator ? Commutator->count() : 0;
}

int TMainForm::ChannelIndex() const {
  return Commutator->currentIndex();
}

QString TMainForm::ChannelText() const {
  return Commutator->currentText();
}

// Adding the first name to the emptied combo makes it current, so a caller that wants another
// channel must set its index afterwards.
void TMainForm::SetChannelNames(const QStringList& names) {
  Commutator->clear();
  for (const QString& name : names) Commutator->addItem(name);
}

void TMainForm::SetChannelIndex(int index) {
  Commutator->setCurrentIndex(index);
}

// The replayed channel occupies item 1. With two or more items that entry is renamed, so repeated
// replays do not lengthen the list; with a single item the appended name lands at index 1.
void TMainForm::ShowReplayedChannel(const QString& name) {
  if (Commutator->count() > 1)
    Commutator->setItemText(1, name);
  else
    Commutator->addItem(name);
  Commutator->setCurrentIndex(1);
}

// An index outside the flag array reads as off, and SetToolbarFlag ignores it.
bool TMainForm::ToolbarFlag(int flag) const {
  return flag >= 0 && flag < kToolbarCount && ToolbarFlags[flag];
}

void TMainForm::SetToolbarFlag(int flag, bool on) {
  if (flag >= 0 && flag < kToolbarCount) ToolbarFlags[flag] = on;
}

// The flags are the source for both the bars and their menu items. N45 is read only after the
// items have been updated.
void TMainForm::ShowToolbarsByFlags() {
  for (int i = 0; i < kToolbarCount; ++i) DockToolbar(i)->setVisible(ToolbarFlags[i]);
  for (int i = 0; i < kToolbarCount; ++i) ToolbarItem(i)->setChecked(ToolbarFlags[i]);
  EnableCursorBar(N45->isChecked());
}

// The order fixes the unit codes: a button's code is its index plus one, so dB_Button is 1 and
// mGn_Button is 11. Reordering the list would change what UnitButtonDown and SetUnitButtonDown
// mean.
std::array<QToolButton*, 11> TMainForm::UnitButtons() const {
  return {dB_Button,  dBm_Button, Hz_Button, Procent_Button, Cht_Button, Gr_Button,
          Otn_Button, ms_Button,  Om_Button, Farad_Button,   mGn_Button};
}

int TMainForm::UnitButtonDown() const {
  int code = 0;
  for (int i = 0; i < 11; ++i)
    if (UnitButtons()[i]->isChecked()) code = i + 1;
  return code;
}

// Code 3 checks Hz_Button, at index 2. A code outside 1 to 11, such as the 0 that UnitButtonDown
// gives for none, releases them all.
void TMainForm::SetUnitButtonDown(int code) {
  if (code >= 1 && code <= 11) {
    UnitButtons()[code - 1]->setChecked(true);
    return;
  }
  // None down: the buttons are exclusive only while one is.
  QButtonGroup* group = UnitButtons()[0]->group();
  // Qt will not uncheck the checked button of an exclusive group, so exclusivity is lifted for the
  // loop and then restored.
  if (group) group->setExclusive(false);
  for (QToolButton* b : UnitButtons()) b->setChecked(false);
  if (group) group->setExclusive(true);
}

void TMainForm::CheckDownUnitButtons() {
  for (QToolButton* b : UnitButtons())
    if (b->isChecked()) CheckBar(b);
}

QAbstractButton* TMainForm::CursorSeriesButton(int cursor) {
  return cursor == 0 ? CursSer1 : CursSer2;
}

double TMainForm::TrendSpan() const {
  return Interval_Sel_Par->GetValue();
}

// The span is in minutes: ApplyTrendTimeSpan shows 1.5 as 90 seconds, " 00:01:30", and lowers a
// value above the edit's maximum to that maximum.
void TMainForm::SetTrendSpan(double minutes) {
  Interval_Sel_Par->SetValue(minutes);
}

void TMainForm::SetTrendSpanLimit(double minutes) {
  Interval_Sel_Par->SetMaxValue(minutes);
}

TNvQXCSpinEdit* TMainForm::SpectrumFrequency() {
  return Freq_Spectr;
}

// The call has no effect without a trend window or with n out of range. ComboBox1Change passes -1
// as the action for a graph picked from the removal list.
void TMainForm::SelectTrend(int n, int action) {
  vrk::SelectTrendParam(session_, n, action);
}

void TMainForm::ArrangeWindowsForSignal(int signalType) {
  vrk::ArrangeWindowsForSignal(MainArrangement(this), signalType);
}

// An empty result means that no visibility source is installed yet, which differs from a mask of
// 0.
std::optional<std::uint16_t> TMainForm::WindowVisibility(int kindIndex) const {
  MainArrangementHost& host = MainArrangement(const_cast<TMainForm*>(this));
  if (!host.Visibility) return std::nullopt;
  return host.WindowVisibility(kindIndex);
}

// A view that is not built, or is not an MdiView, makes the cast null and is passed over.
void TMainForm::ShowViewByMask(ViewWindow view, bool allowed, std::uint16_t kindMask) {
  if (auto* v = dynamic_cast<MdiView*>(GetViewWindow(view)))
    ShowWindowByMask(v->Frame(), allowed, kindMask, VisibilityBitOf(view));
}

// The stage is set to 1 before the call, so the refresh starts there whatever stage an earlier one
// had reached.
void TMainForm::RefreshChartsNow() {
  SessionState.RefreshStage = 1;
  RunStagedRefresh(MainArrangement(this), Link().ResultsBlock.SignalType, SessionState.RefreshStage,
                   LastRefreshType);
}

}  // namespace vrk
