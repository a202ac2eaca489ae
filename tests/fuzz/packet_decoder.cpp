// Fuzzes the packet decoder and the record gathering. The first byte picks settings; with its
// low bit set the next byte plans complete records filled from the bytes after it (a signal
// record, then an echo record with its bit 0, then a second signal record with its bit 1), so
// the analysis of arbitrary samples runs too. The rest is a sequence of packets: a word count
// byte, then words.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "link/dsp/measure_engine.h"

namespace {

// One engine of each profile serves every input: a session starts from AllocResultBuffers, as
// the link starts each of its sessions on the engine it has, and the fields a session leaves
// behind that it does not clear are set back here, so each input runs as on a new engine.
struct Bench {
  vrk::NullDspHost host;
  vrk::LinkState state;
  vrk::MeasureEngine engine;
  std::vector<int16_t> words;

  explicit Bench(vrk::DspProfile profile) : engine(host, state, profile) {
    host.engine = &engine;
    words.reserve(256);
  }

  bool NewSession() {
    host.mode = vrk::NullDspHost{}.mode;
    state = vrk::LinkState{};
    state.MTTS = -10;
    state.ECHO_T = 0.05f;
    state.ECHO_T2 = 1.0f;
    vrk::MeasureEngine& e = engine;
    e.In = vrk::DspInputs{};
    e.ScalarResults.fill(0.0f);
    e.O81PointValues.fill(0.0f);
    e.O81Started = 0;
    e.RemoteReply = 0;
    e.DeviceCalibr.fill(0);
    e.AutoprogramPacket.fill(0);
    return e.AllocResultBuffers();
  }
};

Bench& BenchOf(bool dos) {
  static Bench desktop(vrk::DspProfile::Desktop);
  static Bench dosBench(vrk::DspProfile::Dos);
  return dos ? dosBench : desktop;
}

// The samples of a fed record, taken from the bytes round and round.
void RecordSamples(const uint8_t* data, size_t size, int16_t* samples) {
  const size_t span = size >= 2 ? size - 1 : 0;
  if (!span) {
    std::memset(samples, 0, vrk::kRecordSamples * sizeof *samples);
    return;
  }
  size_t pos = 0;
  for (int i = 0; i < vrk::kRecordSamples; ++i) {
    std::memcpy(&samples[i], data + pos, 2);
    pos += 2;
    if (pos >= span) pos %= span;
  }
}

// A record of 64 sample packets.
void FeedRecord(vrk::MeasureEngine& eng, const int16_t* samples, int16_t type) {
  int16_t w[68];
  for (int b = 0; b < 64; ++b) {
    w[0] = type;
    w[1] = 0;
    w[2] = 77;
    std::memcpy(w + 3, samples + 64 * b, 64 * sizeof *w);
    w[67] = static_cast<int16_t>(64 * (b + 1));
    eng.DecodePacket(w, 68);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Bench& bench = BenchOf(data[0] & 0x80);
  vrk::MeasureEngine& eng = bench.engine;
  if (!bench.NewSession()) return 0;
  eng.DeviceCalibr[17] = 0x1FF;
  eng.In.MinSignalNoise = (data[0] & 0x02) ? -10.0f : 20.0f;
  eng.In.AverTime = (data[0] & 0x04) ? 1.0f : 0.0f;
  eng.In.ImpedanceStep = (data[0] & 0x08) ? 1 : 0;
  eng.In.SpectrumBandBins = static_cast<int16_t>((data[0] >> 4) & 0x07) * 73;
  const uint8_t* p = data + 1;
  size_t left = size - 1;
  if ((data[0] & 0x01) && left > 0) {
    const uint8_t plan = p[0];
    static int16_t samples[vrk::kRecordSamples];
    RecordSamples(p + 1, left - 1, samples);
    FeedRecord(eng, samples, -9);
    if (plan & 0x01) FeedRecord(eng, samples, -10);
    if (plan & 0x02) FeedRecord(eng, samples, -9);
  }
  std::vector<int16_t>& words = bench.words;
  while (left > 0) {
    const size_t count = p[0];
    ++p;
    --left;
    const size_t bytes = count * 2 > left ? left & ~size_t{1} : count * 2;
    words.resize(bytes / 2);
    if (bytes) std::memcpy(words.data(), p, bytes);
    // The word count always matches the words passed, as the frame layer guarantees.
    eng.DecodePacket(words.data(), static_cast<int16_t>(words.size()));
    p += bytes;
    left -= bytes;
    if (bytes < count * 2) break;
  }
  return 0;
}
