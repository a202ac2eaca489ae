#pragma once

// The parts of Vrkwin the main window's start-up leaves open: the two settings dialogs and the
// mask editor take their places in the creation order, and the result files, the protocol and
// the configuration files join the main window once it is built. The program entry joins them
// before start-up, and so does every test that builds the program as it starts.

namespace vrk {

// Once per process; later calls do nothing.
void JoinProgramParts();

}  // namespace vrk
