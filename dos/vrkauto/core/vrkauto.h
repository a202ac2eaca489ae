// Vrkauto: installs, shows, edits and tries the analyser's autoprograms and writes its passport.
// The program runs in process (tests start it like the program's main does).
#pragma once

#include "dos/platform/fossil.h"

namespace vrk::dos {

// The whole program; returns its exit code. The port is COM n through the platform's port map
// unless another opener is given (tests: a line with faults).
int VrkautoMain(int argc, char** argv, SerialFossil::Opener opener = {});

}  // namespace vrk::dos
