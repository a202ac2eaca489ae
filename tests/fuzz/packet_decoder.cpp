// Fuzzes the packet decoder and the record gathering. The first byte picks settings; with its
// low bit set the next bytes also fill complete signal and echo records, so the analysis of
// arbitrary samples runs too. The rest is a sequence of packets: a word count byte, then words.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "link/dsp/measure_engine.h"

namespace {

void FeedRecord(vrk::MeasureEngine& eng, const uint8_t* data, size_t size, int16_t type) {
  int16_t w[68];
  size_t pos = 0;
  for (int b = 0; b < 64; ++b) {
    w[0] = type;
    w[1] = 0;
    w[2] = 77;
    for (int i = 0; i < 64; ++i) {
      int16_t s = 0;
      if (size >= 2) {
        std::memcpy(&s, data + (pos % (size - 1)), 2);
        pos += 2;
      }
      w[3 + i] = s;
    }
    w[67] = static_cast<int16_t>(64 * (b + 1));
    eng.DecodePacket(w, 68);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  vrk::NullDspHost host;
  vrk::LinkState state;
  state.MTTS = -10;
  state.ECHO_T = 0.05f;
  state.ECHO_T2 = 1.0f;
  vrk::MeasureEngine eng(host, state,
                         (data[0] & 0x80) ? vrk::DspProfile::Dos : vrk::DspProfile::Desktop);
  host.engine = &eng;
  if (!eng.AllocResultBuffers()) return 0;
  eng.DeviceCalibr[17] = 0x1FF;
  eng.In.MinSignalNoise = (data[0] & 0x02) ? -10.0f : 20.0f;
  eng.In.AverTime = (data[0] & 0x04) ? 1.0f : 0.0f;
  eng.In.ImpedanceStep = (data[0] & 0x08) ? 1 : 0;
  eng.In.SpectrumBandBins = static_cast<int16_t>((data[0] >> 4) & 0x07) * 73;
  const uint8_t* p = data + 1;
  size_t left = size - 1;
  if (data[0] & 0x01) {
    FeedRecord(eng, p, left, -9);
    FeedRecord(eng, p, left, -10);
    FeedRecord(eng, p, left, -9);
  }
  std::vector<int16_t> words;
  while (left > 0) {
    const size_t count = p[0];
    ++p;
    --left;
    const size_t bytes = count * 2 > left ? left & ~size_t{1} : count * 2;
    words.assign(bytes / 2, 0);
    if (bytes) std::memcpy(words.data(), p, bytes);
    // The word count always matches the words passed, as the frame layer guarantees.
    eng.DecodePacket(words.data(), static_cast<int16_t>(words.size()));
    p += bytes;
    left -= bytes;
    if (bytes < count * 2) break;
  }
  return 0;
}
