// Records taken from the simulated analyser and frozen in tests/data/dsp: the results of each
// record, bit for bit, are the ones the measurement gave when they were taken, so that a faster
// path through a measurement cannot change a single bit of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dsp/dsp_fixture.h"

namespace vrk::test {
namespace {

const std::string kCombFile = std::string(VRK_TEST_DATA) + "/dsp/comb_records.hex";
const std::string kToneFile = std::string(VRK_TEST_DATA) + "/dsp/tone_records.hex";

// The records as the simulated analyser sends them: the comb through flat and band-limited
// lines, shifted either way, with noise; the last is the first seen through the impedance
// bridge's other line mode (a lower level, a little delay).
std::vector<std::vector<int16_t>> SimulatedCombRecords() {
  sim::Rng rng(43);
  std::vector<std::vector<int16_t>> out;
  auto take = [&](sim::Record& r) { out.push_back(r.ToAnalyser()); };
  {
    sim::Record r;
    r.AddComb(-10, 0);
    take(r);
  }
  {
    sim::Record r(4096);
    r.AddComb(-10, 0, sim::BandLine(300, 3400), 2);
    r.AddGaussian(-50, 0, rng);
    take(r);
  }
  {
    sim::Record r(8192);
    r.AddComb(-10, 0, sim::FlatLine(-2, 0.0023), -3);
    r.AddGaussian(-45, 0, rng);
    take(r);
  }
  {
    sim::Record r(12288);
    r.AddComb(-10, 0, sim::FlatLine(-3.5, 0.0004));
    r.AddGaussian(-55, 0, rng);
    take(r);
  }
  return out;
}

// Sine records (modulated, with harmonics, at the ends of the band, one overloading the input),
// then white noise, O.42 and O.131 signals, which share the spectrum and the display paths, and
// an echo record, which shares the gathering of the samples.
std::vector<std::vector<int16_t>> SimulatedToneRecords() {
  sim::Rng rng(44);
  std::vector<std::vector<int16_t>> out;
  auto take = [&](sim::Record& r) { out.push_back(r.ToAnalyser()); };
  {
    sim::Record r;
    r.AddModulatedTone(sim::SinePeak(-10, 0), 1020, 0.01, 50, 0.05, 30);
    r.AddGaussian(-50, 0, rng);
    take(r);
  }
  {
    sim::Record r(4096);
    r.AddModulatedTone(sim::SinePeak(-12, 0), 800, 0, 0, 5 / 2.0 * sim::kPi / 180, 12.5);
    r.AddTone(sim::SinePeak(-52, 0), 1600, 0.3);
    r.AddTone(sim::SinePeak(-62, 0), 2400, 1.1);
    r.AddGaussian(-60, 0, rng);
    take(r);
  }
  {
    sim::Record r(8192);
    r.AddModulatedTone(sim::SinePeak(-20, 0), 3399, 0.025, 100, 0, 0);
    r.AddGaussian(-45, 0, rng);
    take(r);
  }
  {
    sim::Record r(12288);
    r.AddModulatedTone(sim::SinePeak(-30, 0), 320, 0, 0, 20 / 2.0 * sim::kPi / 180, 25);
    r.AddTone(sim::SinePeak(-70, 0), 640);
    r.AddGaussian(-65, 0, rng);
    take(r);
  }
  {
    sim::Record r;
    r.AddTone(30000, 1020);  // peaks near the top of the input range
    take(r);
  }
  {
    sim::Record r;
    r.AddGaussian(-40, 0, rng);
    take(r);
  }
  {
    sim::Record r;
    r.AddO42(-10, 0);
    r.AddGaussian(-60, 0, rng);
    take(r);
  }
  {
    sim::Record r;
    r.AddCombNoise(-10, 0, 353, 544, rng);
    r.AddCombNoise(-45, 0, 800, 3400, rng);
    take(r);
  }
  out.push_back(sim::EchoRecord(20000, -20, 40, 32, 300));
  return out;
}

void WriteRecords(const std::string& file, const std::vector<std::vector<int16_t>>& records) {
  std::ofstream out(file);
  for (const auto& rec : records) {
    for (size_t i = 0; i < rec.size(); ++i) {
      char word[8];
      std::snprintf(word, sizeof word, "%04x", static_cast<uint16_t>(rec[i]));
      out << word << ((i % 32 == 31) ? '\n' : ' ');
    }
    out << '\n';
  }
}

std::vector<std::vector<int16_t>> ReadRecords(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::vector<int16_t>> out;
  std::vector<int16_t> rec;
  std::string word;
  while (in >> word) {
    rec.push_back(static_cast<int16_t>(std::stoul(word, nullptr, 16)));
    if (rec.size() == kRecordSamples) out.push_back(std::move(rec)), rec.clear();
  }
  return out;
}

// FNV-1a over bytes.
class Fnv {
 public:
  template <typename T>
  void Add(const T* p, size_t count) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    for (size_t i = 0; i < count * sizeof(T); ++i) h_ = (h_ ^ b[i]) * 0x100000001b3ULL;
  }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ULL;
};

// Everything a comb record leaves in the engine.
uint64_t ResultsHash(MeasureEngine& e, int16_t code) {
  Fnv f;
  f.Add(&code, 1);
  f.Add(e.ScalarResults.data(), e.ScalarResults.size());
  f.Add(e.LevelMeterPacket.data(), e.LevelMeterPacket.size());
  f.Add(&e.ResponseSeries, 1);
  f.Add(&e.ImpedanceSeries, 1);
  f.Add(e.SpectrumBuffer(), 4096);
  return f.Value();
}

// Everything a sine, noise, band or echo record leaves in the engine, and what it told the link.
uint64_t ToneResultsHash(DspBench& b, int16_t code) {
  MeasureEngine& e = b.eng;
  Fnv f;
  f.Add(&code, 1);
  f.Add(e.ScalarResults.data(), e.ScalarResults.size());
  f.Add(e.LevelMeterPacket.data(), e.LevelMeterPacket.size());
  f.Add(e.SpectrumBuffer(), 4096);  // the display spectrum and the oscillogram
  f.Add(e.PhaseJitterSpectrum(), 256);
  f.Add(e.AmplJitterSpectrum(), 256);
  f.Add(e.BandFreq.data(), e.BandFreq.size());
  f.Add(e.BandNoise.data(), e.BandNoise.size());
  f.Add(e.BandNoisePs.data(), e.BandNoisePs.size());
  f.Add(&e.EchoTime, 1);
  f.Add(&e.EchoLoss, 1);
  f.Add(b.host.statuses.data(), b.host.statuses.size());
  f.Add(b.host.modeBins.data(), b.host.modeBins.size());
  return f.Value();
}

// The frozen records of a file; VRK_WRITE_FIXTURES=1 takes them anew from the simulation.
std::vector<std::vector<int16_t>> FrozenRecords(const std::string& file,
                                                std::vector<std::vector<int16_t>> (*simulate)()) {
  if (std::getenv("VRK_WRITE_FIXTURES")) WriteRecords(file, simulate());
  return ReadRecords(file);
}

std::string HashText(uint64_t h) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llxULL", static_cast<unsigned long long>(h));
  return text;
}

TEST(RecordedComb, EveryRecordGivesTheResultsItGaveWhenRecorded) {
  const auto records = FrozenRecords(kCombFile, SimulatedCombRecords);
  ASSERT_EQ(records.size(), 4u) << kCombFile;
  // Each record as a comb frame, then two impedance measurements of the first record's line
  // (references, the line-mode switch, the other mode's records, valid results), the second
  // on a PSTN line, which settles longer.
  struct Step {
    int record;
    bool impedance;
    int16_t lineMode;
    uint64_t hash;
  };
  const Step steps[] = {
      {0, false, 3, 0x2abc76c53fd20a88ULL}, {0, false, 3, 0xc7a08b0a198616a9ULL},
      {1, false, 3, 0xceb6804b4d05a794ULL}, {2, false, 3, 0xca4c916e227031a7ULL},
      {3, false, 3, 0x0ef9716e12e98004ULL}, {0, true, 3, 0x8c48fcaa2bd03136ULL},
      {0, true, 3, 0x79efb8c04e25b45eULL},  {0, true, 3, 0xbcf963a8924c5cdaULL},
      {3, true, 3, 0x36a0ecf716a71354ULL},  {3, true, 3, 0xf8a8fd17654c0e24ULL},
      {3, true, 3, 0x1c455529a6eafb41ULL},  {3, true, 3, 0x38f270dbf207cc95ULL},
      {0, true, 11, 0x886f809a4035710aULL}, {0, true, 11, 0x46b1b8053727d65eULL},
      {0, true, 11, 0xe0970558f7fc0f2eULL}, {0, true, 11, 0x2f4f16be68b508daULL},
      {3, true, 11, 0xbf288cf6c8e3ab44ULL}, {3, true, 11, 0x4e8c8264d5159a54ULL},
      {3, true, 11, 0xfb7cf03122c8c97cULL}, {3, true, 11, 0xa1fce770d9b0b3b1ULL},
      {3, true, 11, 0x526c2af3bea427edULL},
  };
  DspBench b;
  b.state.MTTS = -10;
  bool impedance = false;
  int16_t mode = 3;
  std::ostringstream table;  // the hashes as found, for new records
  bool same = true;
  for (const Step& s : steps) {
    if (s.impedance && !impedance) b.eng.In.ImpedanceStep = 1;
    if (s.lineMode != mode) b.eng.In.ImpedanceStep = 1;  // a new measurement on the other line
    impedance = s.impedance;
    mode = s.lineMode;
    b.host.lineMode = mode;
    const int16_t code = b.FeedAnalyser(records[static_cast<size_t>(s.record)]);
    const uint64_t h = ResultsHash(b.eng, code);
    table << "{" << s.record << ", " << (s.impedance ? "true" : "false") << ", " << s.lineMode
          << ", " << HashText(h) << "},\n";
    EXPECT_EQ(h, s.hash) << "record " << s.record << " code " << code;
    same = same && h == s.hash;
  }
  if (!same) std::printf("%s", table.str().c_str());
}

TEST(RecordedTone, EveryRecordGivesTheResultsItGaveWhenRecorded) {
  const auto records = FrozenRecords(kToneFile, SimulatedToneRecords);
  ASSERT_EQ(records.size(), 9u) << kToneFile;
  // Each record twice (a change of signal first, then its measurement); the first sine again
  // after the noise (the mode command), and in 25 Hz display bands at the lowest input range;
  // the echo record last.
  struct Step {
    int record;
    int16_t bandBins;
    bool lowRange;  // the input range at -19.5 dBm
    int16_t code;
    uint64_t hash;
  };
  const Step steps[] = {
      {0, 1, false, -10, 0x3c67251434d8eb5cULL}, {0, 1, false, 326, 0x3fb0bd324063f1d9ULL},
      {1, 1, false, -10, 0xde9c0a0e71ab8f1cULL}, {1, 1, false, 256, 0xcc919e9c2b4d3f18ULL},
      {2, 1, false, -10, 0x30076031a1667c95ULL}, {2, 1, false, 1088, 0x453a9d122ce53dc7ULL},
      {3, 1, false, -10, 0xc10e2bf865d016a1ULL}, {3, 1, false, 102, 0xf03b009bf519c84aULL},
      {4, 1, false, -10, 0x923bd441f5a769f7ULL}, {4, 1, false, 326, 0x56b6c55b4e4163f9ULL},
      {5, 1, false, -10, 0x8721b26de3b7b501ULL}, {5, 1, false, 0, 0xd6c9474bca5fb460ULL},
      {0, 1, false, -10, 0xc29752a7dbe2b0ebULL}, {0, 1, false, 326, 0x890d2201c3e84af8ULL},
      {0, 8, true, 326, 0xe35ed0cdc2d88007ULL},  {6, 1, false, -10, 0x02770b874e10b4bfULL},
      {6, 1, false, -3, 0x1d082b7fc15a7d65ULL},  {7, 1, false, -10, 0x6cfc19b5141284d7ULL},
      {7, 1, false, -2, 0x09931f53cb6f0f9bULL},  {5, 8, true, -10, 0x584b8867cc18e80eULL},
      {5, 8, true, 0, 0x2c39cb8eced41490ULL},    {8, 1, false, -6, 0x7174248f0c00417dULL},
  };
  DspBench b;
  b.state.ECHO_T = 0.05f;
  b.state.ECHO_T2 = 1.0f;
  std::ostringstream table;  // the hashes as found, for new records
  bool same = true;
  for (const Step& s : steps) {
    b.eng.In.SpectrumBandBins = s.bandBins;
    b.eng.In.RangeTop = s.lowRange ? -19.5f : 0.0f;
    const int16_t code =
        b.FeedAnalyser(records[static_cast<size_t>(s.record)], s.record == 8 ? -10 : -9);
    const uint64_t h = ToneResultsHash(b, code);
    table << "{" << s.record << ", " << s.bandBins << ", " << (s.lowRange ? "true" : "false")
          << ", " << code << ", " << HashText(h) << "},\n";
    EXPECT_EQ(code, s.code) << "record " << s.record;
    EXPECT_EQ(h, s.hash) << "record " << s.record << " code " << code;
    same = same && h == s.hash && code == s.code;
  }
  if (!same) std::printf("%s", table.str().c_str());
}

}  // namespace
}  // namespace vrk::test
