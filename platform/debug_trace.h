// "debug.txt" in the program folder: the failure log of the serial port set-up. The first entry
// of a run empties the file, later entries append; lines end in CR LF. An entry is dropped when
// the file cannot be opened (a symlink is never followed).
#pragma once

#include <string>

namespace vrk {

void DebugTrace(const std::string& text);

// Makes the next entry the first of a run again (tests).
void ResetDebugTraceRun();

}  // namespace vrk
