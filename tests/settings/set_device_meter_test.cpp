// The meter page: the automatic input range, the range limits and the time texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>

#include "controls/mask_edit.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "set_device_fixture.h"

namespace vrk {
namespace {

// Works the meter page's controls and the main window's frame hook directly, with no session
// started, and reads the outcome from the settings record that the dialog and the window share
// through the link. The tests compare that record with the pending flags and the texts shown.
// Flags add up from one change to the next, so a check of exact flags depends on everything done
// since the last ClearPending.
class SetDeviceMeterTest : public ::testing::Test, public SetDeviceFixture {
 protected:
  DeviceSettings& Ui() { return form->Link().UiSettings; }
  // Drops only the marks of unsent changes; the range values and the check box keep their state.
  void ClearPending() {
    Ui().CommandFlags = Ui().MeterFlags = 0;
    form->Link().SettingsChanged = 0;
    dialog->SendPending = false;
    dialog->RangeChanged = false;
  }
};

// The top needed is level plus allowance plus margin: noise at -45 gives -45 + 12 + 6 = -27, so 0
// steps down to -20. Noise at -40 needs -22, which would fit under -20, yet the range holds, so
// stepping down takes more than a bare fit. The top stays within -20 to 20, and a step places the
// bottom 80 below it.
TEST_F(SetDeviceMeterTest, AutomaticRangeStepsTwentyDecibelsAFrameWithinItsLimits) {
  struct Case {
    const char* what;
    float top, bottom;
    int signalType;
    float level;  // of the frame
    float topAfter, bottomAfter;
  };
  // Margin 6 dB; the crest allowance is 12 dB for noise and 3 dB for a sine.
  const Case cases[] = {
      {"noise -40 needs -22: holds", 0, -80, 0, -40, 0, -80},
      {"noise -45 needs -27: down", 0, -80, 0, -45, -20, -100},
      {"sine needing -15 from -20: up", -20, -100, 1000, -24, 0, -80},
      {"sine needing 5 from 0: up", 0, -80, 1000, -4, 20, -60},
      {"at the top already", 20, -60, 1000, 21, 20, -60},
      {"a manual 7 with a weak signal", 7, -73, 0, -60, -13, -93},
      {"and once more, limited", -13, -93, 0, -60, -20, -100},
      {"the link's -19.5 holds at -20", -19.5f, -99.5f, 0, -60, -20, -99.5f},
  };
  dialog->Meter_CheckBox->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearPending();
    Ui().Maxsig = c.top, Ui().Minsig = c.bottom;
    TResultsBlock& r = form->Link().ResultsBlock;
    r.SignalType = c.signalType;
    // Both levels are filled because the signal type decides which one counts: 0 takes the noise,
    // 1000 the sine.
    r.SineMain.SignalLevel = c.level;
    r.NoiseMain.Noise = c.level;
    form->Hooks.AutoRangeBySignal();
    EXPECT_EQ(Ui().Maxsig, c.topAfter);
    EXPECT_EQ(Ui().Minsig, c.bottomAfter);
    // A fractional top is rounded down without counting as a step: -19.5 becomes -20, the bottom
    // stays at -99.5 and nothing is flagged for sending.
    const bool moved = c.topAfter != std::floor(c.top);
    EXPECT_EQ(form->Link().SettingsChanged.load(), moved ? 1 : 0);
    EXPECT_EQ(Ui().MeterFlags, moved ? kMeterInputRange : 0);
    EXPECT_EQ(dialog->TakeRangeChanged(), moved);
    // Taking the mark also clears it, so a second call finds none.
    EXPECT_FALSE(dialog->TakeRangeChanged());
    EXPECT_EQ(form->Panel2->Caption(), QString::number(c.topAfter));
    EXPECT_EQ(dialog->Maxsig_Edit->text(), QString::number(c.topAfter));
  }
  // Switched off, the automatic range does nothing.
  dialog->Meter_CheckBox->setChecked(false);
  ClearPending();
  Ui().Maxsig = 0;
  // With the box checked, this level would need only -72 and would step the range down.
  form->Link().ResultsBlock.NoiseMain.Noise = -90;
  form->Hooks.AutoRangeBySignal();
  EXPECT_EQ(Ui().Maxsig, 0.0f);
}

TEST_F(SetDeviceMeterTest, AnEchoFrameSwitchesTheAutomaticRangeOff) {
  dialog->Maxsig->SetValue(0);
  dialog->Meter_CheckBox->setChecked(true);
  EXPECT_FALSE(dialog->Maxsig->isEnabled());
  EXPECT_TRUE(dialog->Meter_SetSignal->isEnabled());
  ClearPending();
  form->Link().ResultsBlock.SignalType = -6;
  form->Hooks.AutoRangeBySignal();
  EXPECT_FALSE(dialog->Meter_CheckBox->isChecked());
  EXPECT_TRUE(dialog->Maxsig->isEnabled());
  EXPECT_FALSE(dialog->Maxsig_Edit->isEnabled());
  EXPECT_EQ(Ui().MeterFlags, kMeterInputRange);
  EXPECT_EQ(Ui().Maxsig, 0.0f);
  // Switching off goes out as a delayed edit, whereas an automatic step raises SettingsChanged at
  // once.
  EXPECT_TRUE(dialog->SendPending);
  EXPECT_EQ(form->Link().SettingsChanged.load(), 0);
}

TEST_F(SetDeviceMeterTest, TheRecordKeepsTheMinimumWithinEightyDecibelsBelowTheTop) {
  dialog->Maxsig->SetValue(0);
  dialog->Minsig->SetValue(-100);
  EXPECT_EQ(Ui().Minsig, -80.0f);
  EXPECT_EQ(form->Panel3->Caption(), "-100");  // the edit's value, before the adjustment
  dialog->Maxsig->SetValue(20);
  dialog->Minsig->SetValue(-55);
  dialog->Maxsig->SetValue(-20);
  EXPECT_EQ(Ui().Maxsig, -20.0f);
  // A top of -20 allows -100 to -20, so -55 stays untouched.
  EXPECT_EQ(Ui().Minsig, -55.0f);  // within the range already
  dialog->Minsig->SetValue(0);     // above the top
  EXPECT_EQ(Ui().Minsig, -20.0f);
  EXPECT_TRUE(dialog->RangeChanged);
}

TEST_F(SetDeviceMeterTest, TimeTextsAreReadByPositionAndLimited) {
  struct Case {
    TMaskEdit* edit;
    const char* typed;
    int seconds;
    const char* shown;
  };
  const Case cases[] = {
      {dialog->Rand_T_Edit, "999:99:99", 2073600, "576:00:00"},
      {dialog->Rand_T_Edit, "000:75:00", 3540, "000:59:00"},
      {dialog->Rand_T_Edit, "001:02:03", 3723, "001:02:03"},
      {dialog->Aver_T_Edit, "01:30:00", 600, "00:10:00"},
      {dialog->Aver_T_Edit, "00:75:00", 600, "00:10:00"},
      {dialog->Aver_T_Edit, "00:01:15", 75, "00:01:15"},
  };
  // Minutes are capped at 59 before the total is limited: 00:75:00 reads as 3540 s, then drops to
  // the averaging limit of 600.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    c.edit->setText(QString::fromUtf8(c.typed));
    const int value = c.edit == dialog->Rand_T_Edit ? Ui().Rand_T : Ui().Aver_T;
    EXPECT_EQ(value, c.seconds);
    EXPECT_EQ(c.edit->Text(), c.shown);
  }
  // These values come from the last row for each edit, so the order of the table matters.
  EXPECT_EQ(dialog->Rand_T->value(), 3723);
  EXPECT_EQ(dialog->Aver_T->GetValue(), 75);
  EXPECT_EQ(Ui().MeterFlags, kMeterRegistrationTime | kMeterAverageTime);
}

}  // namespace
}  // namespace vrk
