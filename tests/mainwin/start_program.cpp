// The whole program as its start-up builds it, for the tests of this area (the other areas that
// share the fixture do not link the result files).
#include <QApplication>
#include <string_view>

#include "mainwin/winmain.h"
#include "mainwin_test_util.h"
#include "results/config_files.h"
#include "results/protocol.h"
#include "results/results_install.h"
#include "settings/mask_wiring.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"

namespace vrk {

std::unique_ptr<TMainForm> MainFormFixture::StartProgram(InstanceSlot& slot) {
  // The windows the program's entry adds to the table, and its start-up steps.
  std::vector<AutoForm> forms = DefaultAutoForms();
  for (AutoForm& form : forms) {
    const std::string_view name = form.name;
    if (name == "TForm_SetDevice") form.create = CreateSetDeviceForm;
    if (name == "TForm_Settings") form.create = CreateSettingsForm;
    if (name == "TForm_MaskEdit") form.create = CreateMaskEditor;
  }
  std::unique_ptr<TMainForm> main(StartUp(slot, ProgramDir(), "", forms));
  if (!main) return main;
  InstallResultFiles(main.get());
  InstallProtocol(main.get());
  InstallConfigFiles(main.get());
  main->UpdateCommandAvailability();
  return main;
}

}  // namespace vrk
