// The copies between the dialog's controls and the shared settings, the sweep owners and the
// dialog's configuration block.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cstdio>
#include <memory>
#include <vector>

#include "controls/mask_edit.h"
#include "controls/nvqxc_spin_edit.h"
#include "session/session_state.h"
#include "set_device_fixture.h"
#include "settings/set_device_controls.h"

namespace vrk {
namespace {

// Joins the gtest base with the shared fixture, whose form and dialog are used directly here. The
// tests play both ends of the copy: they write the link's settings as if the device had echoed
// them, then call SettingsToDialog, or they work a control and read what its handler stored.
class SetDeviceBindingTest : public ::testing::Test, public SetDeviceFixture {
 protected:
  // Returns a reference to the link's own settings, not a copy, so a write through it is what
  // SettingsToDialog reads next, and a control's handler shows up in it at once.
  DeviceSettings& Ui() { return form->Link().UiSettings; }
  // Zeroes the three flag words, the immediate-send counter and the deferred-send mark together.
  // Later checks compare these with exact values, so anything left from the set-up steps would be
  // counted as the result of the action under test.
  void ClearPending() {
    Ui().CommandFlags = Ui().RemoteFlags = Ui().MeterFlags = 0;
    form->Link().SettingsChanged = 0;
    dialog->SendPending = false;
  }
  // Counts every change and click handler the dialog's and the main window's controls run.
  int CountHandlers(const std::function<void()>& act) {
    int n = 0;
    std::vector<QMetaObject::Connection> c;
    // Both trees are searched because the settings copy also reaches controls of the main window,
    // such as TypeLine. An edit found under both roots would count twice, which does no harm while
    // callers compare the total only with 0.
    for (QObject* root : {static_cast<QObject*>(dialog), static_cast<QObject*>(form.get())}) {
      for (auto* e : root->findChildren<TNvQXCSpinEdit*>())
        c.push_back(QObject::connect(e, &TNvQXCSpinEdit::Change, [&n] { ++n; }));
      for (auto* e : root->findChildren<TMaskEdit*>())
        c.push_back(QObject::connect(e, &TMaskEdit::Change, [&n] { ++n; }));
    }
    // The toggled signal is used rather than clicked because Qt emits it for setChecked() from
    // code too, and only when the state really changes.
    for (auto* b : dialog->findChildren<QAbstractButton*>())
      c.push_back(QObject::connect(b, &QAbstractButton::toggled, [&n] { ++n; }));
    c.push_back(QObject::connect(dialog->Rand_T, &QScrollBar::valueChanged, [&n] { ++n; }));
    act();
    // The lambdas hold a reference to the local n, so they must be disconnected before the return;
    // a later change of a control would otherwise write to a variable that no longer exists.
    for (auto& k : c) QObject::disconnect(k);
    return n;
  }
};

TEST_F(SetDeviceBindingTest, DefaultsGoIntoTheSettingsAndAnUnchangedEchoRunsNoHandler) {
  form->Link().ResultsBlock.LineType = 0;
  Ui().LineType = 0;
  dialog->DialogToSettings();
  // Copying the dialog into the settings only stores values: it queues no command and leaves the
  // change counter at 0.
  EXPECT_EQ(Ui().CommandFlags, 0);
  EXPECT_EQ(form->Link().SettingsChanged.load(), 0);
  const DeviceSettings& s = Ui();
  EXPECT_EQ(s.SIN_LEV, -10.0f);
  EXPECT_EQ(s.SIN_FREQ, 1020.0f);
  EXPECT_EQ(s.Impedans, -15.0f);
  EXPECT_EQ(s.O81_LEV, -13.0f);
  EXPECT_EQ(s.Maxsig, 20.0f);
  EXPECT_EQ(s.Minsig, -55.0f);
  EXPECT_EQ(s.P_Porog, -14.0f);
  EXPECT_EQ(s.I_Porog, -24.0f);
  EXPECT_EQ(s.Fi_Porog, 15.0f);
  EXPECT_EQ(s.StateGVP, 1900.0f);
  EXPECT_EQ(s.StateAPC, 1020.0f);
  EXPECT_EQ(s.Rand_T, 900);
  EXPECT_EQ(s.Aver_T, 0);
  // Rand_T is kept in seconds and shown as hours, minutes and seconds: 900 / 60 = 15 minutes gives
  // "000:15:00". This edit has three hour digits, while the Aver_T edit has two.
  EXPECT_EQ(dialog->Rand_T_Edit->Text(), "000:15:00");
  EXPECT_EQ(dialog->Aver_T_Edit->Text(), "00:00:00");

  // Every value within 0.01 of what is shown: nothing changes and nothing is queued.
  Ui().SIN_FREQ = 1020.004f;
  // The echoed frequency is 0.004 away from the 1020 on show, under the 0.01 limit. Rewriting the
  // edit for such a difference would run its handler and send the device's own value back to it.
  const int handlers = CountHandlers([&] { dialog->SettingsToDialog(); });
  EXPECT_EQ(handlers, 0);
  EXPECT_FALSE(dialog->SendPending);
  EXPECT_EQ(Ui().CommandFlags | Ui().MeterFlags, 0);
}

TEST_F(SetDeviceBindingTest, AChangedEchoRunsTheEditsHandlerAndIsCutToTheEditsLength) {
  form->Link().ResultsBlock.LineType = 0;
  Ui().LineType = 0;
  dialog->DialogToSettings();
  // The sine has to be the current generator mode, because a frequency edit made in another mode
  // is stored without being queued.
  dialog->OwnGenMode = kGenSine;
  // 1020.3125 is 0.3125 away from the shown 1020, so the edit is rewritten. Its text holds seven
  // characters, which leaves "1020.31", and the handler then stores that shortened number over the
  // echoed one.
  Ui().SIN_FREQ = 1020.3125f;
  dialog->SettingsToDialog();
  EXPECT_EQ(dialog->SIN_FREQ_Edit->text(), "1020.31");
  EXPECT_EQ(Ui().SIN_FREQ, 1020.31f);  // stored back by the handler ...
  EXPECT_TRUE(dialog->SendPending);    // ... and queued, as the sine is the mode
  // The next echo of that value changes nothing.
  ClearPending();
  // The settings now hold the shortened 1020.31, the same as the edit shows, so the exchange
  // settles after one round instead of echo and send repeating for ever.
  EXPECT_EQ(CountHandlers([&] { dialog->SettingsToDialog(); }), 0);
}

TEST_F(SetDeviceBindingTest, TheReportedLineTypeIsShownByTheCombosOrder) {
  // The type reported in the results block, the type held in the settings, and the combo row
  // expected afterwards; -1 means the row must not move.
  struct Case {
    int reported, settings, item;
  };
  // Type numbers are not row numbers: a reported 9 selects row 3. The row stays when the reported
  // type equals the settings' one (4 and 4) or has no row in the combo (11, and -1, which the cast
  // to eight bits turns into 255).
  const Case cases[] = {{9, 0, 3}, {3, 0, 4}, {8, 0, 7}, {4, 4, -1}, {11, 0, -1}, {-1, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    // Row 10 is the result of none of the successful cases, so both a move and a missing move can
    // be seen.
    form->TypeLine->setCurrentIndex(10);
    form->Link().ResultsBlock.LineType = static_cast<std::uint8_t>(c.reported);
    Ui().LineType = static_cast<std::uint16_t>(c.settings);
    dialog->SettingsToDialog();
    EXPECT_EQ(form->TypeLine->currentIndex(), c.item < 0 ? 10 : c.item);
  }
}

TEST_F(SetDeviceBindingTest, TheSweepOwnerOfTheEchoTicksOrUnticksTheBoxes) {
  dialog->DialogToSettings();
  // Giving both sides the same line type keeps the line type part of the copy still, so only the
  // sweep owner acts on the dialog.
  form->Link().ResultsBlock.LineType = static_cast<std::uint8_t>(Ui().LineType);
  auto boxes = [&] {
    return std::vector<bool>{dialog->SINLEVCheckBox->isChecked(),
                             dialog->SINFREQCheckBox->isChecked(),
                             dialog->O131CheckBox->isChecked(), dialog->O42CheckBox->isChecked()};
  };
  using B = std::vector<bool>;
  struct Case {
    // In sinBits 2 stands for the level sweep and 1 for the frequency sweep, so 3 ticks both sine
    // boxes and 2 ticks the level box alone.
    std::uint8_t owner, sinBits;
    bool replay;
    B expected;
    int ownerAfter;
    const char* levelCaption;
  };
  // The rows build on each other, as the boxes are not reset between them. Owners 1 to 3 tick the
  // boxes of the sine, O.131 and O.42; 4 to 6 untick the same ones in that order. After owners 2
  // and 3 both later boxes are ticked, then 5 clears only O.131 and 6 clears O.42. Keep the order
  // when adding a row.
  const Case cases[] = {
      {1, 3, false, B{true, true, false, false}, 1, "Автомат уровня:SIN"},
      {4, 0, false, B{false, false, false, false}, 0, "Автомат уровня"},
      {2, 0, false, B{false, false, true, false}, 2, "Автомат уровня:O.131"},
      {3, 0, false, B{false, false, true, true}, 3, "Автомат уровня:О.42"},
      {0, 0, false, B{false, false, true, true}, 0, nullptr},  // left alone outside replay
      {5, 0, false, B{false, false, false, true}, 0, nullptr},
      {6, 0, false, B{false, false, false, false}, 0, "Автомат уровня"},
      {1, 2, false, B{true, false, false, false}, 1, "Автомат уровня:SIN"},
      {0, 0, true, B{false, false, false, false}, 0, "Автомат уровня"},  // the replay unticks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.owner));
    form->SessionState.ReplayMode = c.replay;
    Ui().SweepOwner = c.owner;
    Ui().SinSweepBits = c.sinBits;
    dialog->SettingsToDialog();
    EXPECT_EQ(boxes(), c.expected);
    EXPECT_EQ(dialog->SweepOwner, c.ownerAfter);
    // The untick codes are used up by the copy: an echoed 4 leaves 0 in the dialog and in the
    // settings alike, so it does not act again.
    EXPECT_EQ(Ui().SweepOwner, c.ownerAfter);
    if (c.levelCaption) {
      EXPECT_EQ(dialog->AutoLevelGroupBox->title(), U(c.levelCaption));
    }
  }
  form->SessionState.ReplayMode = 0;
}

// Each sine sweep box has its own bit, edit and group; the sine sweeps while either is ticked.
TEST_F(SetDeviceBindingTest, EachSineSweepBoxOwnsItsBitEditAndGroup) {
  // QAbstractButton::click() does nothing on a disabled button, so the generator buttons are
  // enabled before SIN is pressed.
  dialog->EnableGeneratorButtons(true, true);
  dialog->SIN->click();
  Ui().SinSweepBits = 0;
  struct Box {
    QCheckBox* box;
    TNvQXCSpinEdit* edit;
    QGroupBox* group;
    std::uint8_t bit;
    const char* caption;
  };
  const Box boxes[] = {
      {dialog->SINLEVCheckBox, dialog->SIN_LEV_Edit, dialog->AutoLevelGroupBox, 2,
       "Автомат уровня"},
      {dialog->SINFREQCheckBox, dialog->SIN_FREQ_Edit, dialog->AutoFreqGroupBox, 1,
       "Автомат частоты"},
  };
  // Each box is ticked and unticked alone first, which shows that it touches only its own bit. Its
  // fixed-value edit is disabled while the sweep drives that value and comes back afterwards.
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.caption);
    b.box->setChecked(true);
    EXPECT_EQ(Ui().SinSweepBits, b.bit);
    EXPECT_FALSE(b.edit->isEnabled());
    EXPECT_EQ(b.group->title(), QString::fromUtf8(b.caption) + ":SIN");
    EXPECT_EQ(dialog->SweepOwner, 1);
    EXPECT_EQ(Ui().SweepOwner, 1);
    b.box->setChecked(false);
    EXPECT_EQ(Ui().SinSweepBits, 0);
    EXPECT_TRUE(b.edit->isEnabled());
    EXPECT_EQ(b.group->title(), QString::fromUtf8(b.caption));
    EXPECT_EQ(dialog->SweepOwner, 0);
    EXPECT_EQ(Ui().SweepOwner, 0);
  }
  for (const Box& b : boxes) b.box->setChecked(true);
  EXPECT_EQ(Ui().SinSweepBits, 3);
  ClearPending();
  // Both bits give 3; taking away the level's 2 leaves 1. As one sine sweep remains, the owner
  // stays 1 and the sweep command goes out again rather than the plain sine.
  boxes[0].box->setChecked(false);  // the frequency sweep goes on
  EXPECT_EQ(Ui().SinSweepBits, 1);
  EXPECT_EQ(dialog->SweepOwner, 1);
  EXPECT_EQ(Ui().SweepOwner, 1);
  EXPECT_EQ(Ui().CommandFlags, kCmdOwnGenerator | kCmdSweep);
}

TEST_F(SetDeviceBindingTest, ANewSweepOwnerTakesTheLevelGroupWithItsOwnLimitsAndValues) {
  dialog->EnableGeneratorButtons(true, true);
  DeviceSettings& s = Ui();
  s.SIN_AUTO_L1 = 5, s.SIN_AUTO_L2 = 8;
  // The O.131 values are put in the settings before its box is ticked, since the level group loads
  // them when the owner changes.
  s.O131_AUTO_L1 = -50, s.O131_AUTO_L2 = -20, s.O131_AUTO_DL = 3, s.O131_AUTO_DT2 = 12;
  dialog->SIN->click();
  dialog->SINLEVCheckBox->setChecked(true);
  EXPECT_EQ(dialog->SweepOwner, 1);
  EXPECT_FALSE(dialog->SIN_LEV_Edit->isEnabled());
  EXPECT_EQ(dialog->AUTO_L1_Edit->GetMaxValue(), 10);
  EXPECT_EQ(dialog->AUTO_L1_Edit->GetMinValue(), -60);
  EXPECT_EQ(dialog->AUTO_L2_Edit->GetValue(), 8);
  EXPECT_EQ(form->Link().SettingsChanged.load(), 1);  // ticked in mode 1: at once
  EXPECT_EQ(s.CommandFlags & (kCmdOwnGenerator | kCmdSweep), kCmdOwnGenerator | kCmdSweep);
  EXPECT_EQ(s.SweepOwner, 1);

  // The shared level edits change owner here. Limits have to change along with the values: the
  // sine's end level of 8 fits its range up to 10 but not the O.131 range, which ends at 0.
  dialog->O131CheckBox->setChecked(true);
  EXPECT_EQ(dialog->SweepOwner, 2);
  EXPECT_EQ(dialog->AUTO_L1_Edit->GetMaxValue(), 0);
  EXPECT_EQ(dialog->AUTO_L1_Edit->GetMinValue(), -70);
  EXPECT_EQ(dialog->AUTO_L1_Edit->GetValue(), -50);
  EXPECT_EQ(dialog->AUTO_DT2_Edit->GetValue(), 12);
  // An edit made while O.131 owns the group goes to the O.131 field alone, so the sine's 8 is
  // still there when its sweep is used again.
  dialog->AUTO_L2_Edit->SetValue(-10);
  EXPECT_EQ(s.O131_AUTO_L2, -10.0f);
  EXPECT_EQ(s.SIN_AUTO_L2, 8.0f);  // the sine's sweep keeps its own
}

TEST_F(SetDeviceBindingTest, OwnGeneratorEdgeCases) {
  // The steps below run on one dialog and rely on the state left by the step before. They tell two
  // ways of sending apart: SettingsChanged rises when a command goes out at once, while
  // SendPending marks one that is deferred.
  dialog->EnableGeneratorButtons(true, true);
  DeviceSettings& s = Ui();
  // SIN with the frequency sweep ticked: the group reloads and the sweep goes out deferred.
  s.AUTO_F1 = 500;
  dialog->SINFREQCheckBox->setChecked(true);
  ClearPending();
  dialog->Auto_F1_Edit->SetValue(700);  // not the mode yet: stored only
  EXPECT_FALSE(dialog->SendPending);
  // Changes the setting behind the edit, which still shows 700. Finding 450 in the edit after the
  // click proves that the group was reloaded from the settings.
  s.AUTO_F1 = 450;
  dialog->SIN->click();
  EXPECT_EQ(dialog->Auto_F1_Edit->GetValue(), 450);
  EXPECT_EQ(s.CommandFlags, kCmdOwnGenerator | kCmdSweep);
  EXPECT_EQ(s.SweepOwner, 1);
  EXPECT_EQ(form->Link().SettingsChanged.load(), 0);
  EXPECT_TRUE(dialog->SendPending);
  // Unticking the last sine sweep box: owner 0, the plain sine queued.
  ClearPending();
  dialog->SINFREQCheckBox->setChecked(false);
  EXPECT_EQ(dialog->SweepOwner, 0);
  EXPECT_EQ(s.SweepOwner, 0);
  EXPECT_EQ(s.CommandFlags, kCmdOwnGenerator | kCmdSine);
  EXPECT_EQ(form->Link().SettingsChanged.load(), 0);
  EXPECT_TRUE(dialog->SendPending);
  // Unticking the O.131 sweep in mode 3 sends the plain O.131 signal at once.
  dialog->O131->click();
  dialog->O131CheckBox->setChecked(true);
  ClearPending();
  // Unlike the sine case above, which is deferred, this untick raises SettingsChanged at once.
  dialog->O131CheckBox->setChecked(false);
  EXPECT_EQ(s.CommandFlags, kCmdOwnGenerator | kCmdO131);
  EXPECT_EQ(form->Link().SettingsChanged.load(), 1);
  // With no sweep owned a level edit is stored for all three sweeps, and the laws do nothing.
  ClearPending();
  dialog->AUTO_L1_Edit->SetValue(-35);
  EXPECT_EQ(s.SIN_AUTO_L1, -35.0f);
  EXPECT_EQ(s.O131_AUTO_L1, -35.0f);
  EXPECT_EQ(s.O42_AUTO_L1, -35.0f);
  // The law is remembered rather than compared with a fixed number, because the point is only that
  // the button leaves it alone while no sweep is owned.
  const std::uint8_t law = s.SinLevelLaw;
  dialog->LevelLAW2->setChecked(true);
  EXPECT_EQ(s.SinLevelLaw, law);
  // A start level above the end level: the falling pictures.
  dialog->AUTO_L2_Edit->SetValue(-40);
  // isHidden() is asked instead of isVisible(), which would be false for every picture while the
  // dialog itself is not shown. Here the level runs from -35 down to -40.
  EXPECT_FALSE(dialog->Image2->isHidden());
  EXPECT_FALSE(dialog->Image3->isHidden());
  EXPECT_TRUE(dialog->Image1->isHidden());
  dialog->AUTO_L2_Edit->SetValue(-35);  // equal counts as falling
  EXPECT_TRUE(dialog->Image4->isHidden());
  dialog->AUTO_L2_Edit->SetValue(0);
  EXPECT_FALSE(dialog->Image1->isHidden());
  EXPECT_FALSE(dialog->Image4->isHidden());
  // Echo with the automatic range on: it goes off and the manual range is queued.
  dialog->Meter_CheckBox->setChecked(true);
  // Pending marks are cleared after the box is ticked, so the meter command checked below can only
  // come from the echo button.
  ClearPending();
  dialog->ECHO_Button->click();
  EXPECT_FALSE(dialog->Meter_CheckBox->isChecked());
  EXPECT_EQ(s.CommandFlags, kCmdOwnGenerator | kCmdEcho | kCmdMeter);
  EXPECT_EQ(s.MeterFlags, kMeterInputRange);
  EXPECT_TRUE(dialog->SendPending);
}

// Each generator mode and remote reply the main window shows lights its own control of the
// dialog, and no other.
TEST_F(SetDeviceBindingTest, EveryShownGeneratorStateLightsItsOwnControl) {
  const QColor green(Qt::green);
  // The highlight may sit in the background or in the text colour, depending on the kind of
  // control, so either one counts as lit.
  auto lit = [&](const QWidget* w) { return ControlColor(w) == green || FontColor(w) == green; };
  auto record = std::make_unique<TResultsBlock>();
  // A separate settings object is passed to ShowFrame, so the sweep owner of each row does not
  // touch the link's settings.
  DeviceSettings ui{};
  struct Case {
    int code, sweepOwner;
    QWidget* control;
  };
  TForm_SetDevice& d = *dialog;
  // Code 7 is a running sweep and names no signal by itself; the sweep owner picks the panel, 1
  // for the sine, 2 for O.131 and 3 for O.42. For the other codes the owner is 0.
  const Case own[] = {{0, 0, d.Sin_Panel},        {1, 0, d.O131_Panel},     {2, 0, d.MTTS_Panel},
                      {3, 0, d.O42_Panel},        {4, 0, d.Impedans_Panel}, {5, 0, d.ECHO_Panel},
                      {6, 0, d.Block_Gen_Button}, {8, 0, d.O81_Panel},      {7, 1, d.Sin_Panel},
                      {7, 2, d.O131_Panel},       {7, 3, d.O42_Panel}};
  // Lists each control once, since three panels appear twice in the table above. All of them are
  // checked after each frame, so a panel that kept its colour from the previous row fails the
  // test.
  const QWidget* ownControls[] = {d.Sin_Panel,      d.O131_Panel, d.MTTS_Panel,       d.O42_Panel,
                                  d.Impedans_Panel, d.ECHO_Panel, d.Block_Gen_Button, d.O81_Panel};
  for (const Case& c : own) {
    record->GeneratorType = static_cast<std::int16_t>(c.code);
    ui.SweepOwner = static_cast<std::uint8_t>(c.sweepOwner);
    // Raised again for each row, so that no row depends on the flag outliving the ShowFrame call
    // before it.
    form->SessionState.OwnGenChanged = 1;
    form->ShowFrame(*record, ui, false, 0, 0);
    for (const QWidget* w : ownControls)
      EXPECT_EQ(lit(w), w == c.control)
          << c.code << "/" << c.sweepOwner << " " << w->objectName().toStdString();
  }
  const Case remote[] = {{0, 0, d.FREE_LINE_Button},   {10, 0, d.BAND_0DB_Button},
                         {20, 0, d.BAND_17DB_Button},  {30, 0, d.AUTO_REMOTE_Panel},
                         {40, 0, d.SIN_REMOTE_Panel},  {50, 0, d.O131_REMOTE_Panel},
                         {60, 0, d.MTTS_REMOTE_Panel}, {70, 0, d.O42_REMOTE_Panel},
                         {80, 0, d.ECHO_REMOTE_Panel}, {90, 0, d.BLOCK_REMOTE_Button}};
  // Here each control belongs to exactly one reply, so the table itself serves as the list of
  // controls to check.
  for (const Case& c : remote) {
    record->RemoteReply = static_cast<std::int16_t>(c.code);
    form->SessionState.RemoteEvent = 1;
    form->ShowFrame(*record, ui, false, 0, 0);
    for (const Case& other : remote)
      EXPECT_EQ(lit(other.control), other.control == c.control)
          << c.code << " " << other.control->objectName().toStdString();
    EXPECT_EQ(dialog->LastRemotePanel, c.control) << c.code;
  }
}

TEST_F(SetDeviceBindingTest, TheHighlightPaintsOneControlAndTheLineTypeEnablesTheButtons) {
  // The highlight is called directly first and then through the main window's hooks; both must
  // share the memory of the last painted control, as each new one takes the colour off the one
  // before.
  dialog->HighlightGeneratorPanel(dialog->Sin_Panel, Qt::yellow);
  EXPECT_EQ(ControlColor(dialog->Sin_Panel), QColor(Qt::yellow));
  form->Hooks.HighlightGenerator(GeneratorPanel::O42, Qt::green);
  EXPECT_EQ(ControlColor(dialog->O42_Panel), QColor(Qt::green));
  EXPECT_NE(ControlColor(dialog->Sin_Panel), QColor(Qt::yellow));
  form->Hooks.HighlightGenerator(GeneratorPanel::Block, Qt::black);
  // The block control is a button, so its highlight is the text colour and not the background.
  EXPECT_EQ(dialog->Block_Gen_Button->palette().color(QPalette::ButtonText), QColor(Qt::black));
  EXPECT_NE(ControlColor(dialog->O42_Panel), QColor(Qt::green));

  // first covers the SIN and O42 buttons, second the Imped and ECHO_Button ones, and blocked tells
  // whether the generator-off command is queued.
  struct Case {
    int lineType, generator;
    bool first, second, blocked;
  };
  // Disabling a group does not always stop the generator. Line type 1 with generator 0 queues the
  // off command, but type 5 with generator 4 does not, as the second group stays enabled. Type 10
  // disables both groups and still queues nothing.
  const Case cases[] = {{1, 0, false, true, true},  {4, 7, false, true, true},
                        {5, 4, false, true, false}, {10, 0, false, false, false},
                        {0, 0, true, true, false},  {3, 1, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineType);
    // Without this the off command of one row would still be set when the next row expects none.
    ClearPending();
    form->Hooks.LineTypeApplied(c.lineType, c.generator, 0);
    EXPECT_EQ(dialog->SIN->isEnabled(), c.first);
    EXPECT_EQ(dialog->O42->isEnabled(), c.first);
    EXPECT_EQ(dialog->Imped->isEnabled(), c.second);
    EXPECT_EQ(dialog->ECHO_Button->isEnabled(), c.second);
    EXPECT_EQ((Ui().CommandFlags & kCmdGeneratorOff) != 0, c.blocked);
    EXPECT_TRUE(dialog->Block_Gen_Button->isEnabled());
  }
}

TEST_F(SetDeviceBindingTest, TheDiagramBlockIsNineteenBytesItemByItem) {
  // tmpfile() opens the stream in binary update mode, so the bytes come back without newline
  // translation, and the file is deleted when it is closed.
  std::FILE* f = std::tmpfile();
  ASSERT_TRUE(f);
  ASSERT_TRUE(dialog->WriteCharBuildSettings(f));
  // The buffer is larger than the block and is then cut to the count read, so a block that grew by
  // a byte would fail the comparison too.
  std::vector<unsigned char> bytes(32);
  std::rewind(f);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  const std::vector<unsigned char> defaults = {0x01, 0x01, 0x01, 0x00, 0x00, 0x80, 0x40,
                                               0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x80,
                                               0x40, 0x0A, 0xD7, 0x23, 0x3C};
  EXPECT_EQ(bytes, defaults);

  // A round trip of changed values.
  dialog->O131_ACHCheckBox->setChecked(false);
  dialog->O42_ACH->SetValue(-12.5);
  dialog->DELLEV_ACH->SetValue(1.5);
  // Going back to the start overwrites the first block instead of appending a second one.
  std::rewind(f);
  ASSERT_TRUE(dialog->WriteCharBuildSettings(f));
  // The controls are moved away from the saved values, so the checks below pass only if the read
  // really sets them.
  dialog->O131_ACHCheckBox->setChecked(true);
  dialog->O42_ACH->SetValue(4);
  dialog->DELLEV_ACH->SetValue(0.01);
  // Besides finding the start, the rewind is required by C between writing to a stream and reading
  // from it.
  std::rewind(f);
  EXPECT_EQ(dialog->ReadCharBuildSettings(f), 1);
  EXPECT_FALSE(dialog->O131_ACHCheckBox->isChecked());
  EXPECT_EQ(dialog->O42_ACH->GetValue(), -12.5);
  EXPECT_EQ(dialog->DELLEV_ACH->GetValue(), 1.5);
  std::fclose(f);

  // Cut after the third byte, the second one a stored 2: 0, with the boxes already set.
  f = std::tmpfile();
  // The bytes belong to the SIN, O131 and O42 boxes in that order. Each box is first set to the
  // opposite of what its byte should give, so every one must change.
  const unsigned char cut[] = {0x00, 0x02, 0x01};
  std::fwrite(cut, 1, 3, f);
  std::rewind(f);
  dialog->SIN_ACHCheckBox->setChecked(true);
  dialog->O131_ACHCheckBox->setChecked(true);
  dialog->O42_ACHCheckBox->setChecked(false);
  // A short block returns 0, but the items read before the end are kept and not rolled back, so a
  // caller must not take 0 to mean that the dialog is unchanged.
  EXPECT_EQ(dialog->ReadCharBuildSettings(f), 0);
  EXPECT_FALSE(dialog->SIN_ACHCheckBox->isChecked());
  EXPECT_FALSE(dialog->O131_ACHCheckBox->isChecked());  // 2 is not ticked
  EXPECT_TRUE(dialog->O42_ACHCheckBox->isChecked());
  std::fclose(f);
}

}  // namespace
}  // namespace vrk
