#pragma once

// The view windows the main window's window commands show, as the parts of the session name
// them.

namespace vrk {

enum class ViewWindow {
  Result,  // main parameters
  Rand,    // random events
  Spectr,  // spectrum
  Modul,   // frequency tables
  Param,   // trends
  Signal,  // oscillogram
  SN,      // level diagram
  Kg,      // distortion diagram
  SNF,     // frequency diagram
  Count
};

}  // namespace vrk
