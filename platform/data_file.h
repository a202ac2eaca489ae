// The project's own data the programs read at run time (the window icon, the simulator's
// scenarios): under the install prefix beside an installed program, in the source tree's data/
// for a program run from its build tree.
#pragma once

#include <string>

namespace vrk {

// The path of name (e.g. "scenarios/default.scn") for the running program; empty when absent.
std::string DataFile(const std::string& name);
// The same for the program at exe: data/name of the source tree when exe lies in the build
// tree; else <exe's folder>/<bin to data>/name of an install (the relative step, so that a
// staged install in a DESTDIR finds its own), then the install's data folder itself.
std::string DataFile(const std::string& name, const std::string& exe);
// The data folder of an installed program at exe.
std::string InstalledDataFolder(const std::string& exe);

}  // namespace vrk
