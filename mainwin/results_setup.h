#pragma once
// The main window's side of the result files, the protocol and the configuration files: the
// steps that join them to the session once the windows are built, and the hooks of the main
// window they fill. The main window owns what each returns.

namespace vrk {

class TConfigFiles;
class TMainForm;
class TProtocolWindows;
class TResultFiles;

// Recording, saving, replay and the command line.
TResultFiles* InstallResultFiles(TMainForm* main);
// The frame presentation's records, the settings check of the display thread, the Protocol
// command, the end of a session, and the pictures the staged refresh must draw for minimised
// windows.
TProtocolWindows* InstallProtocol(TMainForm* main);
// The configuration commands (and a configuration named on the command line).
TConfigFiles* InstallConfigFiles(TMainForm* main);

}  // namespace vrk
