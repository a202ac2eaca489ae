// The remote generator page: its commands, colours and the analyser's replies.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QSpinBox>

#include "controls/nvqxc_spin_edit.h"
#include "session/session_state.h"
#include "set_device_fixture.h"
#include "settings/set_device_controls.h"

namespace vrk {
namespace {

class SetDeviceRemoteTest : public ::testing::Test, public SetDeviceFixture {
 protected:
  void SetUp() override {
    dialog->EnableGeneratorButtons(true, true);
    dialog->EnableRemoteButtons(true);
    ClearPending();
  }
  DeviceSettings& Ui() { return form->Link().UiSettings; }
  void ClearPending() {
    Ui().CommandFlags = Ui().RemoteFlags = Ui().MeterFlags = 0;
    form->Link().SettingsChanged = 0;
    dialog->SendPending = false;
  }
  // The colour a remote control shows: a button by its font, a panel by its face.
  static QColor Shown(QWidget* w) {
    return qobject_cast<QPushButton*>(w) ? FontColor(w) : ControlColor(w);
  }
};

TEST_F(SetDeviceRemoteTest, EachButtonBlocksTheOwnGeneratorSendsItsBitAndLightsItsControl) {
  struct Case {
    QPushButton* button;
    std::uint16_t bit;
    QWidget* lit;
  };
  TForm_SetDevice* d = dialog;
  const Case cases[] = {{d->BAND_0DB_Button, 0x0001, d->BAND_0DB_Button},
                        {d->BAND_17DB_Button, 0x0002, d->BAND_17DB_Button},
                        {d->FREE_LINE_Button, 0x0004, d->FREE_LINE_Button},
                        {d->BLOCK_REMOTE_Button, 0x0008, d->BLOCK_REMOTE_Button},
                        {d->SIN_REMOTE_Button, 0x0010, d->SIN_REMOTE_Panel},
                        {d->MTTS_REMOTE_Button, 0x0020, d->MTTS_REMOTE_Panel},
                        {d->O131_REMOTE_Button, 0x0040, d->O131_REMOTE_Panel},
                        {d->O42_REMOTE_Button, 0x0080, d->O42_REMOTE_Panel},
                        {d->AUTO_REMOTE_Button, 0x0100, d->AUTO_REMOTE_Panel},
                        {d->ECHO_REMOTE_Button, 0x0200, d->ECHO_REMOTE_Panel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->objectName().toStdString());
    ClearPending();
    dialog->SIN->click();  // the own sine is the mode
    ClearPending();
    c.button->click();
    EXPECT_EQ(Ui().RemoteFlags, c.bit);
    EXPECT_EQ(Ui().CommandFlags, kCmdGeneratorOff);
    EXPECT_EQ(form->Link().SettingsChanged.load(), 1);
    EXPECT_EQ(dialog->OwnGenMode, kGenBlocked);
    EXPECT_EQ(Shown(c.lit), QColor(Qt::yellow));
    EXPECT_EQ(dialog->LastRemotePanel, c.lit);
    // The own generator's edits only store now.
    ClearPending();
    dialog->SIN_LEV_Edit->SetValue(dialog->SIN_LEV_Edit->GetValue() == -5 ? -6 : -5);
    EXPECT_EQ(Ui().CommandFlags, 0);
    EXPECT_FALSE(dialog->SendPending);
  }
}

TEST_F(SetDeviceRemoteTest, EditsOnlyStoreAndMarkTheirOrderedPanel) {
  dialog->SIN_REMOTE_Button->click();
  ClearPending();
  dialog->SIN_REMOTE_FREQ_Edit->SetValue(2000);
  EXPECT_EQ(Ui().SIN_REMOTE_FREQ, 2000.0f);
  EXPECT_EQ(ControlColor(dialog->SIN_REMOTE_Panel), QColor(Qt::cyan));
  EXPECT_EQ(Ui().RemoteFlags | Ui().CommandFlags, 0);
  EXPECT_EQ(form->Link().SettingsChanged.load(), 0);
  EXPECT_FALSE(dialog->SendPending);
  // Another panel's edit changes no colour.
  dialog->O42_REMOTE_Edit->SetValue(-30);
  EXPECT_EQ(Ui().O42_REMOTE, -30.0f);
  EXPECT_EQ(ControlColor(dialog->SIN_REMOTE_Panel), QColor(Qt::cyan));
  EXPECT_NE(ControlColor(dialog->O42_REMOTE_Panel), QColor(Qt::cyan));
  // Two buttons before the next cycle: both bits go, the second is lit.
  dialog->SIN_REMOTE_Button->click();
  dialog->O131_REMOTE_Button->click();
  EXPECT_EQ(Ui().RemoteFlags, kRemoteSine | kRemoteO131);
  EXPECT_EQ(ControlColor(dialog->O131_REMOTE_Panel), QColor(Qt::yellow));
  EXPECT_NE(ControlColor(dialog->SIN_REMOTE_Panel), QColor(Qt::yellow));
  // The autoprogram number goes as a float.
  dialog->AUTO_REMOTE_Edit->setValue(15);
  dialog->AUTO_REMOTE_Button->click();
  EXPECT_EQ(Ui().AUTO_REMOTE, 15.0f);
  // The remote echo switches the automatic range off, as the own echo does.
  dialog->Meter_CheckBox->setChecked(true);
  dialog->ECHO_REMOTE_Button->click();
  EXPECT_FALSE(dialog->Meter_CheckBox->isChecked());
  EXPECT_EQ(Ui().MeterFlags, kMeterInputRange);
}

TEST_F(SetDeviceRemoteTest, RepliesLightTheirControlAndTheLineTypeTenBlocksFirst) {
  TForm_SetDevice* d = dialog;
  struct Reply {
    int reply;
    QWidget* lit;
  };
  const Reply replies[] = {{0, d->FREE_LINE_Button},   {10, d->BAND_0DB_Button},
                           {20, d->BAND_17DB_Button},  {30, d->AUTO_REMOTE_Panel},
                           {40, d->SIN_REMOTE_Panel},  {50, d->O131_REMOTE_Panel},
                           {60, d->MTTS_REMOTE_Panel}, {70, d->O42_REMOTE_Panel},
                           {80, d->ECHO_REMOTE_Panel}, {90, d->BLOCK_REMOTE_Button}};
  TResultsBlock& r = form->Link().ResultsBlock;
  DeviceSettings ui{};
  for (const Reply& c : replies) {
    SCOPED_TRACE(c.reply);
    r.RemoteReply = static_cast<std::int16_t>(c.reply);
    form->SessionState.RemoteEvent = 1;
    form->ShowFrame(r, ui, false, 0, 0);
    EXPECT_EQ(Shown(c.lit), QColor(Qt::green));
  }
  // Not executed, or only sent: the ordered command stays yellow.
  dialog->SIN_REMOTE_Button->click();
  for (int reply : {99, -1}) {
    r.RemoteReply = static_cast<std::int16_t>(reply);
    form->SessionState.RemoteEvent = 1;
    form->ShowFrame(r, ui, false, 0, 0);
    EXPECT_EQ(ControlColor(dialog->SIN_REMOTE_Panel), QColor(Qt::yellow)) << reply;
  }

  // The analyser off the line after an executed sine: the generator is blocked, then the
  // buttons go off.
  ClearPending();
  form->Hooks.LineTypeApplied(10, 6, 40);
  EXPECT_EQ(Ui().RemoteFlags, kRemoteBlock);
  EXPECT_FALSE(dialog->SIN_REMOTE_Button->isEnabled());
  EXPECT_FALSE(dialog->BAND_0DB_Button->isEnabled());
  EXPECT_TRUE(dialog->BLOCK_REMOTE_Button->isEnabled());
  EXPECT_TRUE(dialog->FREE_LINE_Button->isEnabled());
  ClearPending();
  form->Hooks.LineTypeApplied(10, 6, 90);  // blocked already: nothing more to send
  EXPECT_EQ(Ui().RemoteFlags, 0);
  form->Hooks.LineTypeApplied(0, 6, 90);
  EXPECT_TRUE(dialog->SIN_REMOTE_Button->isEnabled());
}

}  // namespace
}  // namespace vrk
