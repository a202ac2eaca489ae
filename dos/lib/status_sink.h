// Where the link layer and the measurement code show what happens on the line: the status
// message of a code and the text bytes the analyser sends outside frames. The programs' text
// screen implements it; tests record.
#pragma once

#include <cstdint>
#include <string_view>

namespace vrk::dos {

class StatusSink {
 public:
  virtual ~StatusSink() = default;
  // A status code of the measurement or a packet type whose word count was wrong.
  virtual void ShowStatus(int16_t code) = 0;
  // A receiver state word carrying a text byte in its low byte.
  virtual void EchoTextByte(uint16_t state) = 0;
  // A wait for the analyser has gone on for seconds of at most limitSeconds; seconds < 0: the
  // wait is over.
  virtual void WaitingForAnalyser(int seconds, int limitSeconds) {
    (void)seconds;
    (void)limitSeconds;
  }
};

// The message of a status code, in UTF-8, or null for a code without one. colour is 0 where
// the message takes the alternating status colour; beeps is how often it sounds.
struct StatusMessage {
  const char* text;
  int colour;
  int beeps;
};
StatusMessage StatusText(int16_t code);

}  // namespace vrk::dos
