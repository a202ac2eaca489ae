#pragma once

namespace vrk {

class TMainForm;

// Joins the result files (recording, saving, replay and the command line) to the main window.
void InstallResultFiles(TMainForm* main);

}  // namespace vrk
