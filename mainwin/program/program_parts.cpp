/*
 * Registers the form creators and start-up steps that join the separate program parts to the main
 * window.
 */
#include "mainwin/program/program_parts.h"

#include <mutex>

#include "mainwin/winmain.h"
#include "results/config_files.h"
#include "results/protocol.h"
#include "results/results_install.h"
#include "settings/mask_wiring.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"

namespace vrk {

void JoinProgramParts() {
  static std::once_flag joined;
  // Repeated calls register nothing twice.
  std::call_once(joined, [] {
    RegisterAutoForm("TForm_SetDevice", CreateSetDeviceForm);
    RegisterAutoForm("TForm_Settings", CreateSettingsForm);
    AddStartUpStep(InstallResultFiles);
    AddStartUpStep(InstallProtocol);
    // InstallConfigFiles connects LoadConfig only if InstallResultFiles has already set
    // ResultFiles.
    AddStartUpStep(InstallConfigFiles);
    RegisterAutoForm("TForm_MaskEdit", CreateMaskEditor);
  });
}

}  // namespace vrk
