// Where the command builders send: the link thread's framed, acknowledged sending on the
// desktop, the DOS library's link in the service programs, a recorder in tests.
#pragma once

#include <cstdint>

namespace vrk {

class CommandSink {
 public:
  virtual ~CommandSink() = default;
  // Sends one command (word 0 is the command code) of byteCount bytes. Returns byteCount, or 0
  // when it gave up.
  virtual int SendCommand(const uint16_t* words, int byteCount) = 0;
};

}  // namespace vrk
