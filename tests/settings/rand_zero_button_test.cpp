// The random events window's "Сброс счета" runs the settings dialog's counter reset.
#include <gtest/gtest.h>

#include <QPushButton>

#include "link/device_settings.h"
#include "mainwin/views_setup.h"
#include "set_device_fixture.h"
#include "views/rand_form.h"

namespace vrk {
namespace {

TEST(RandZeroButton, RunsTheDialogsCounterResetOnceTheDialogExists) {
  MainFormFixture fixture;
  std::unique_ptr<TMainForm> form = fixture.MakeForm();
  CreateRandWindow(form.get());
  CreateScaleLabelWindow(form.get());             // start-up connects the button at its last window
  EXPECT_FALSE(Rand_Form->Button1->isEnabled());  // no dialog: nothing to run

  CreateSetDeviceForm(form.get());
  ConnectZeroButton(form.get());
  ASSERT_TRUE(Rand_Form->Button1->isEnabled());
  form->Link().UiSettings.CommandFlags = 0;
  form->Link().SettingsChanged = 0;
  Rand_Form->Button1->click();
  EXPECT_EQ(form->Link().UiSettings.CommandFlags & kCmdResetEvents, kCmdResetEvents);
  EXPECT_EQ(form->Link().SettingsChanged, 1);
}

}  // namespace
}  // namespace vrk
