// The PC's receive byte machine on arbitrary line bytes, and the escape round trip of arbitrary
// payloads in both directions.
#include "link/frame_codec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/fuzz_check.h"

using vrk::test::Check;

namespace {

std::vector<uint8_t> Receive(vrk::FrameReceiver& rx, const std::vector<uint8_t>& wire,
                             int& frames) {
  std::vector<uint8_t> last;
  for (uint8_t b : wire) {
    if (rx.ReceiveByte(b)) {
      ++frames;
      Check(rx.FrameComplete == 1 && rx.FrameLength <= 506);
      last.assign(rx.RxBuffer.begin(), rx.RxBuffer.begin() + rx.FrameLength);
      rx.FrameComplete = 0;
    }
    Check(rx.RxLength >= 0 && rx.RxLength <= 506);
  }
  return last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> input(data, data + size);

  // Line noise: the machine stays inside its buffer whatever arrives.
  vrk::FrameReceiver noisy;
  int frames = 0;
  Receive(noisy, input, frames);

  // A frame as the analyser sends it comes back whole (cut at 506 bytes) after any state.
  const size_t n = size < 600 ? size : 600;
  for (bool escapeAck : {true, false}) {
    const std::vector<uint8_t> wire = vrk::EncodeFrame(data, n, escapeAck);
    vrk::FrameReceiver rx;
    frames = 0;
    const std::vector<uint8_t> got = Receive(rx, wire, frames);
    Check(frames == 1);
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < n && expected.size() < 506; ++i) {
      if (!escapeAck && data[i] == vrk::kAck) continue;  // a raw ACK is never data
      expected.push_back(data[i]);
    }
    Check(got == expected);
  }
  return 0;
}
