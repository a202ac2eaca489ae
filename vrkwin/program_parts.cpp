/*
 * Registers the forms and start-up steps that the main window's start-up picks up.
 */
#include "vrkwin/program_parts.h"

#include <mutex>

#include "mainwin/results_setup.h"
#include "mainwin/settings_setup.h"
#include "mainwin/winmain.h"

namespace vrk {

void JoinProgramParts() {
  static std::once_flag joined;
  // A repeated call would otherwise register the same forms and steps twice.
  std::call_once(joined, [] {
    RegisterAutoForm("TForm_SetDevice", CreateSetDeviceForm);
    RegisterAutoForm("TForm_Settings", CreateSettingsForm);
    AddStartUpStep(InstallResultFiles);
    AddStartUpStep(InstallProtocol);
    AddStartUpStep(InstallConfigFiles);
    RegisterAutoForm("TForm_MaskEdit", CreateMaskEditor);
  });
}

}  // namespace vrk
