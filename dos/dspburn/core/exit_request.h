// The flash programmer ends from deep inside its passes, as a console program does; here that
// unwinds to the program's entry, which returns the code, so the passes run in tests too.
#pragma once

namespace vrk::dos::burn {

struct ExitRequest {
  int code;
};

[[noreturn]] inline void ExitWith(int code) {
  throw ExitRequest{code};
}

}  // namespace vrk::dos::burn
