// How the dialog's controls reach the analyser: which pending bits they set and whether they go
// at once, 2 s after the last edit, or only with a later command.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <functional>

#include "controls/nvqxc_spin_edit.h"
#include "link/link_shared.h"
#include "set_device_fixture.h"

namespace vrk {
namespace {

// The tests tell the three apart by two values: AtOnce raises SettingsChanged to 1, Deferred
// leaves it at 0 but sets SendPending, and Stored leaves both unset.
enum class Send { AtOnce, Deferred, Stored };

class SetDeviceSendTest : public ::testing::Test, public SetDeviceFixture {
 protected:
  void SetUp() override {
    // A Qt button ignores click() while it is disabled, so the rows that press generator buttons
    // depend on this call. Reset follows it, so each test starts with nothing pending.
    dialog->EnableGeneratorButtons(true, true);
    Reset();
  }
  // As after a hand-over that took everything pending.
  void Reset() {
    LinkShared& link = form->Link();
    // Edits add their bits to those already pending, as the burst test shows, so without this
    // clearing a table row would also see the bits of the rows before it.
    link.UiSettings.CommandFlags = link.UiSettings.RemoteFlags = link.UiSettings.MeterFlags = 0;
    link.SettingsChanged = 0;
    dialog->SendPending = false;
    dialog->RangeChanged = false;
  }
  DeviceSettings& Ui() { return form->Link().UiSettings; }
  int Changed() { return form->Link().SettingsChanged.load(); }
};

// The rows share one dialog, so control values carry over from row to row while the pending state
// is cleared before each. A new row must therefore set a value that differs from what the earlier
// rows left.
TEST_F(SetDeviceSendTest, EachControlSetsItsBitsAndSendsByItsRule) {
  struct Case {
    const char* what;
    std::uint32_t mode;  // OwnGenMode before the action
    std::function<void()> act;
    std::uint16_t command, meter;
    Send send;
  };
  TForm_SetDevice* d = dialog;
  const Case cases[] = {
      {"SIN", 0, [d] { d->SIN->click(); }, 0x0012, 0, Send::AtOnce},
      {"MTTS", 0, [d] { d->MTTS->click(); }, 0x0022, 0, Send::AtOnce},
      {"O131", 0, [d] { d->O131->click(); }, 0x0042, 0, Send::AtOnce},
      {"O42", 0, [d] { d->O42->click(); }, 0x0082, 0, Send::AtOnce},
      {"Imped", 0, [d] { d->Imped->click(); }, 0x0102, 0, Send::AtOnce},
      {"ECHO_Button", 0, [d] { d->ECHO_Button->click(); }, 0x0202, 0, Send::AtOnce},
      {"O81_Button", 0, [d] { d->O81_Button->click(); }, 0x0402, 0, Send::AtOnce},
      {"Block_Gen_Button", 1, [d] { d->Block_Gen_Button->click(); }, 0x2000, 0, Send::AtOnce},
      {"SIN_LEV_Edit in mode 1", 1, [d] { d->SIN_LEV_Edit->SetValue(-20); }, 0x0012, 0,
       Send::Deferred},
      {"SIN_LEV_Edit in mode 2", 2, [d] { d->SIN_LEV_Edit->SetValue(-21); }, 0, 0, Send::Stored},
      {"O42_Edit after a block", 0, [d] { d->O42_Edit->SetValue(-5); }, 0, 0, Send::Stored},
      {"ECHO_T_Edit in mode 6", 6, [d] { d->ECHO_T_Edit->SetValue(60); }, 0x0202, 0,
       Send::Deferred},
      {"SINLEVCheckBox in mode 1", 1, [d] { d->SINLEVCheckBox->setChecked(true); }, 0x0802, 0,
       Send::AtOnce},
      {"Zero_Button", 0, [d] { d->Zero_Button->click(); }, 0x0008, 0, Send::AtOnce},
      {"Restart_Button", 0, [d] { d->Restart_Button->click(); }, 0x0004, 0, Send::AtOnce},
      {"Fi_tm", 0, [d] { d->Fi_tm->SetValue(100); }, 0x1000, 0x08, Send::Deferred},
      {"Am_Porog", 0, [d] { d->Am_Porog->SetValue(5); }, 0x1000, 0x04, Send::Deferred},
      {"Minsignoise", 0, [d] { d->Minsignoise->SetValue(10); }, 0x1000, 0x02, Send::Deferred},
      {"StateGVP", 0, [d] { d->StateGVP->SetValue(1000); }, 0x1000, 0x40, Send::Deferred},
      {"StateAPC", 0, [d] { d->StateAPC->SetValue(800); }, 0x1000, 0x80, Send::Deferred},
      {"Maxsig", 0, [d] { d->Maxsig->SetValue(0); }, 0x1000, 0x01, Send::Deferred},
      {"Rand_T", 0, [d] { d->Rand_T->setValue(1200); }, 0x1000, 0x10, Send::Deferred},
      {"Aver_T", 0, [d] { d->Aver_T->SetValue(30); }, 0x1000, 0x20, Send::Deferred},
      {"Freq_Spectr", 0, [this] { form->Freq_Spectr->SetValue(50); }, 0x8000, 0, Send::Deferred},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // The mode decides whether a level edit is sent: SIN_LEV_Edit gives 0x0012 and a deferred send
    // in mode 1, but is only stored in mode 2.
    dialog->OwnGenMode = c.mode;
    c.act();
    // Exact equality makes a stray extra bit fail as well. SIN, for example, expects its own
    // 0x0010 together with 0x0002, which gives 0x0012, while the meter rows share 0x1000 and tell
    // their values apart in MeterFlags.
    EXPECT_EQ(Ui().CommandFlags, c.command);
    EXPECT_EQ(Ui().MeterFlags, c.meter);
    EXPECT_EQ(Changed(), c.send == Send::AtOnce ? 1 : 0);
    if (c.send == Send::Deferred) {
      EXPECT_TRUE(dialog->SendPending);
    }
    if (c.send == Send::Stored) {
      EXPECT_FALSE(dialog->SendPending);
    }
  }
  // The -21 comes from the mode 2 row, which overwrote the -20 of the mode 1 row.
  EXPECT_EQ(Ui().SIN_LEV, -21.0f);  // stored although nothing was sent
  EXPECT_EQ(Ui().O42, -5.0f);
  EXPECT_EQ(Ui().Freq_Spectr, 50.0f);
}

TEST_F(SetDeviceSendTest, ABurstOfEditsIsReleasedOnceTwoSecondsAfterTheLast) {
  dialog->P_Porog->SetValue(-20);
  clock.Advance(500);
  dialog->Fi_tm->SetValue(60);
  clock.Advance(500);
  form->Freq_Spectr->SetValue(75);  // the main window's edit moves the same time on
  // This is 2999 ms after the first edit and 2499 ms after the second, but 1999 ms after the
  // third. A timer that did not restart with each edit would already have released the burst.
  clock.Advance(1999);
  EXPECT_FALSE(dialog->CheckDeferredSend());
  EXPECT_EQ(Changed(), 0);
  clock.Advance(2);
  EXPECT_TRUE(dialog->CheckDeferredSend());
  EXPECT_EQ(Changed(), 1);
  // The three edits leave as one command word, because their bits were collected while the release
  // was waiting.
  EXPECT_EQ(Ui().CommandFlags, kCmdMeter | kCmdBandWidth);
  EXPECT_EQ(Ui().MeterFlags, kMeterThresholds | kMeterDeadTimes);
  EXPECT_EQ(Ui().Freq_Spectr, 75.0f);
  EXPECT_FALSE(dialog->CheckDeferredSend());  // released once
}

TEST_F(SetDeviceSendTest, AnEditBeforeAButtonLeavesWithItAndIsReleasedAgainLater) {
  dialog->I_Porog->SetValue(-30);
  clock.Advance(300);
  dialog->Zero_Button->click();
  EXPECT_EQ(Changed(), 1);
  EXPECT_EQ(Ui().CommandFlags, kCmdMeter | kCmdResetEvents);
  Reset();                     // the button's hand-over took it all
  dialog->SendPending = true;  // the edit's release is still due
  // With the 300 ms before the click this makes 2001 ms since the edit. The click must not restart
  // the time, or only 1701 ms would count and nothing would be released.
  clock.Advance(1701);
  EXPECT_TRUE(dialog->CheckDeferredSend());
  EXPECT_EQ(Changed(), 1);
}

TEST_F(SetDeviceSendTest, TheTimeSinceTheEditCountsAcrossTheTickCounterWrapping) {
  // The edit falls 1500 ms before the wrap, so 1999 ms later the counter reads 499, less than the
  // tick stored for the edit. Only an unsigned 32-bit difference still yields 1999 here and 2001
  // after the next step.
  clock.Advance(0x100000000ull - 1000 - 1500);  // 1.5 s before the 32-bit tick wraps
  dialog->P_tm->SetValue(50);
  clock.Advance(1999);
  EXPECT_FALSE(dialog->CheckDeferredSend());
  clock.Advance(2);
  EXPECT_TRUE(dialog->CheckDeferredSend());
}

TEST_F(SetDeviceSendTest, TheMainWindowsLineTypeAndCommutatorMoveTheEditTimeOnly) {
  clock.Advance(5000);
  form->TypeLine->setCurrentIndex(2);
  // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
  // it by hand.
  emit form->TypeLine->activated(2);
  EXPECT_EQ(dialog->LastEditTick(), clock.Milliseconds());
  // A new edit time alone schedules no release, but it would postpone one that is already waiting.
  EXPECT_FALSE(dialog->SendPending);
  EXPECT_EQ(Changed(), 1);  // the line type itself goes at once
}

}  // namespace
}  // namespace vrk
