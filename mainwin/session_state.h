#pragma once

// The main window's record of the session. The session control adds its flags, files and link
// state here; start-up fills what it owns.

namespace vrk {

class TMainForm;
class WorkMutex;

struct TSessionState {
  TMainForm* MainForm = nullptr;
  char DataVersion[6] = {};  // "6.10" and its terminator, as result files store it
  // This copy's work mutex (its name carries the instance number).
  vrk::WorkMutex* WorkMutex = nullptr;
};

extern TSessionState SessionState;

}  // namespace vrk
