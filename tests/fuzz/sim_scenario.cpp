// The simulator's scenario text (--scenario, a file or the words themselves) on arbitrary
// input; a scenario that parses drives the signal engine through one record of the generator
// the input's length picks (sine, echo, comb or the impedance bridge), as vrk5sim would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/engine/streams.h"

namespace {

using Words = std::vector<uint16_t>;

// A generator frequency as the analyser's phase increment (Hz * 2^32 / 25600).
void PutFreq(Words& w, size_t at, double hz) {
  const auto inc = static_cast<uint32_t>(hz / 25600.0 * 4294967296.0);
  w[at] = static_cast<uint16_t>(inc);
  w[at + 1] = static_cast<uint16_t>(inc >> 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vrk::sim::Scenario scenario;
  std::string error;
  if (!vrk::sim::ParseScenario(text, scenario, error)) return 0;

  vrk::sim::AnalyserStreams streams(scenario);
  Words sine(6, 0), echo(17, 0), comb{2, 20000, 16};
  sine[0] = 1, sine[1] = 16000, sine[5] = 16, PutFreq(sine, 2, 1020);
  echo[0] = 9, echo[3] = 16000, echo[16] = 16, PutFreq(echo, 4, 1600);
  switch (size % 4) {
    case 0:
      streams.OnCommand(sine);
      break;
    case 1:
      streams.OnCommand(echo);
      break;
    case 2:
      streams.OnCommand(comb);
      break;
    default:
      streams.OnCommand({15, 274 | 1});  // the impedance bridge, line connected
      streams.OnCommand(sine);
      break;
  }
  std::vector<Words> packets;
  for (uint64_t ms = 0; ms <= 3000; ms += 100) streams.Poll(ms, 115200, packets);
  return 0;
}
