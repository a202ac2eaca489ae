// Buttons of other windows that run the settings dialog's commands: the random events window's
// "Сброс счета" and the main window's meter restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QToolButton>

#include "link/device_settings.h"
#include "mainwin/settings_setup.h"
#include "mainwin/views_setup.h"
#include "set_device_fixture.h"
#include "views/rand_form.h"

namespace vrk {
namespace {

TEST(RandZeroButton, RunsTheDialogsCounterResetOnceTheDialogExists) {
  MainFormFixture fixture;
  std::unique_ptr<TMainForm> form = fixture.MakeForm();
  CreateRandWindow(form.get());
  CreateScaleLabelWindow(form.get());  // start-up connects the button at its last window
  EXPECT_FALSE(form->Forms.Rand_Form->Button1->isEnabled());  // no dialog: nothing to run

  CreateSetDeviceForm(form.get());
  ConnectZeroButton(form.get());
  ASSERT_TRUE(form->Forms.Rand_Form->Button1->isEnabled());
  form->Link().UiSettings.CommandFlags = 0;
  form->Link().SettingsChanged = 0;
  form->Forms.Rand_Form->Button1->click();
  EXPECT_EQ(form->Link().UiSettings.CommandFlags & kCmdResetEvents, kCmdResetEvents);
  EXPECT_EQ(form->Link().SettingsChanged, 1);
}

// The main window's "Рестарт измерителя" (button and menu item) runs the dialog's meter restart.
TEST(RestartMeterCommand, RunsTheDialogsMeterRestart) {
  MainFormFixture fixture;
  std::unique_ptr<TMainForm> form = fixture.MakeForm();
  CreateSetDeviceForm(form.get());
  ASSERT_TRUE(form->RestartMeter_ToolButton->isEnabled());
  EXPECT_TRUE(form->RestartMeter_Item->isEnabled());
  for (int i = 0; i < 2; ++i) {
    form->Link().UiSettings.CommandFlags = 0;
    form->Link().SettingsChanged = 0;
    if (i == 0)
      form->RestartMeter_ToolButton->click();
    else
      form->RestartMeter_Item->trigger();
    EXPECT_EQ(form->Link().UiSettings.CommandFlags, kCmdRestartMeter) << i;
    EXPECT_EQ(form->Link().SettingsChanged, 1) << i;
  }
}

}  // namespace
}  // namespace vrk
