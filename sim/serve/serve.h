// How the simulator programs run once their port is open: until SIGINT, SIGTERM or SIGHUP, or,
// with --exit-with-parent, until the process that started them has ended.
#pragma once

#include <cstdint>
#include <functional>

namespace vrk::sim {

// From here on the three signals ask the program to end (through ServeUntilStopped) instead of
// killing it, so that it still closes its port and removes what it made.
void InstallStopSignals();

// Runs tick every periodMs until a stop signal, or the end of the parent process when
// withParent is set.
void ServeUntilStopped(bool withParent, uint32_t periodMs, const std::function<void()>& tick);

}  // namespace vrk::sim
