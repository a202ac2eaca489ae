#pragma once

namespace vrk {

class TMainForm;
class TResultFiles;

// Joins the result files (recording, saving, replay and the command line) to the main window,
// which owns what it returns.
TResultFiles* InstallResultFiles(TMainForm* main);

}  // namespace vrk
