// Vrkauto: installs, shows, edits and tries the analyser's autoprograms and writes its passport.
// The program runs in process (tests start it like the program's main does).
#pragma once

namespace vrk::dos {

// The whole program; returns its exit code.
int VrkautoMain(int argc, char** argv);

}  // namespace vrk::dos
