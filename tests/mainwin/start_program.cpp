// The whole program as its start-up builds it, for the tests of this area (the other areas that
// share the fixture do not link the result files).
#include <QApplication>
#include <string_view>

#include "mainwin/results_setup.h"
#include "mainwin/settings_setup.h"
#include "mainwin/winmain.h"
#include "mainwin_test_util.h"

namespace vrk {

std::vector<AutoForm> ProgramAutoForms() {
  std::vector<AutoForm> forms = DefaultAutoForms();
  for (AutoForm& form : forms) {
    const std::string_view name = form.name;
    if (name == "TForm_SetDevice") form.create = CreateSetDeviceForm;
    if (name == "TForm_Settings") form.create = CreateSettingsForm;
    if (name == "TForm_MaskEdit") form.create = CreateMaskEditor;
  }
  return forms;
}

void RunProgramStartUpSteps(TMainForm* main) {
  InstallResultFiles(main);
  InstallProtocol(main);
  InstallConfigFiles(main);
}

std::unique_ptr<TMainForm> MainFormFixture::StartProgram(InstanceSlot& slot) {
  std::unique_ptr<TMainForm> main(
      StartUp(slot, NewSession(), ProgramDir(), {}, ProgramAutoForms()));
  if (main) RunProgramStartUpSteps(main.get());
  return main;
}

}  // namespace vrk
