// Vrkcal: the service centre's program. It connects to the analyser, shows its identification
// and calibration block and the results of every frame with the spectrum, sets the generator
// and the meter, calibrates the generator and the meter's six ranges, edits the identification
// behind the access code and stamps the calibration date when a full calibration was done.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace vrk::dos {

// Where the program's serial port comes from (tests give an in-memory line or a pty).
using PortOpener = std::function<std::unique_ptr<SerialPort>(int port, int* error)>;

// Passes of the main loop and the milliseconds it ran, since the program started (benchmarks).
struct MainLoopStats {
  uint64_t passes = 0;
  uint64_t frames = 0;
  uint64_t ms = 0;
};
MainLoopStats VrkcalMainLoopStats();

// The port and speed of the command line "Vrkcal COM Speed" (argv[0] included): COM 1 to 4
// (port 0 to 3) and a speed of the link's table with its index; without arguments COM 2 at
// 115200 bit/s. False for a call the program answers with its usage text.
struct VrkcalArguments {
  int port = 1;
  long speed = 115200;
  int speedIndex = 7;
};
bool ParseVrkcalArguments(int argc, const char* const* argv, VrkcalArguments& args);

// The whole program on its command line (argv[0] included); returns the exit code.
int VrkcalMain(int argc, char** argv, PortOpener opener = {});

}  // namespace vrk::dos
