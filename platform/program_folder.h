// The program folder: where the Windows program kept its files beside the executable (DATA,
// CFG, MASKS, PICTURE, REPORT, "Vrkwin.ini", "debug.txt", ...). On Linux it is
// $VRKWIN_HOME, else $XDG_DATA_HOME/vrkwin, else ~/.local/share/vrkwin.
#pragma once

#include <string>

namespace vrk {

// The folder, without a trailing slash; created (with its parents) when missing.
std::string ProgramFolder();
// A path inside the program folder.
std::string ProgramFile(const std::string& name);

}  // namespace vrk
