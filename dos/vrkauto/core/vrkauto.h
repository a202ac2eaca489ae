// Vrkauto: installs, shows, edits and tries the analyser's autoprograms and writes its passport.
// The program runs in process (tests start it like the program's main does).
#pragma once

#include "dos/platform/fossil.h"

namespace vrk::dos {

// The port and speed of the command line "Vrkauto COM Speed" (argv[0] included): COM 1 to 4
// (port 0 to 3) and a speed of 9600 to 115200 bit/s with its index in the link's table;
// without arguments COM 2 at 115200 bit/s. False for a call the program answers with its usage
// text.
struct VrkautoArguments {
  int port = 1;
  long speed = 115200;
  int speedIndex = 7;
};
bool ParseVrkautoArguments(int argc, const char* const* argv, VrkautoArguments& args);

// The whole program; returns its exit code. The port is COM n through the platform's port map
// unless another opener is given (tests: a line with faults).
int VrkautoMain(int argc, char** argv, SerialFossil::Opener opener = {});

}  // namespace vrk::dos
