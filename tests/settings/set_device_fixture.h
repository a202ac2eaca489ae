#pragma once

#include <QString>
#include <memory>

#include "mainwin/main_form.h"
#include "mainwin/settings_setup.h"
#include "mainwin_test_util.h"
#include "platform/clock.h"
#include "settings/set_device_form.h"

namespace vrk {

inline QString U(const char* s) {
  return QString::fromUtf8(s);
}

// A main window on a program folder of its own with the settings dialog made as start-up
// makes it, on the replaceable clock.
class SetDeviceFixture : public MainFormFixture {
 public:
  SetDeviceFixture() : scoped(clock) {
    form = MakeForm();
    dialog = static_cast<TForm_SetDevice*>(CreateSetDeviceForm(form.get()));
  }
  ~SetDeviceFixture() { form.reset(); }

  ManualClock clock{1000};
  ScopedClock scoped;
  std::unique_ptr<TMainForm> form;
  TForm_SetDevice* dialog = nullptr;
};

}  // namespace vrk
