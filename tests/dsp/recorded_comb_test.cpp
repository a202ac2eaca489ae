// Multi-frequency records taken from the simulated analyser and frozen in tests/data/dsp: the
// results of each record, bit for bit, are the ones the measurement gave when they were taken,
// so that a faster path through the comb measurement cannot change a single bit of them.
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

const std::string kRecordsFile = std::string(VRK_TEST_DATA) + "/dsp/comb_records.hex";

// The records as the simulated analyser sends them: the comb through flat and band-limited
// lines, shifted either way, with noise; the last is the first seen through the impedance
// bridge's other line mode (a lower level, a little delay).
std::vector<std::vector<int16_t>> SimulatedRecords() {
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

void WriteRecords(const std::vector<std::vector<int16_t>>& records) {
  std::ofstream out(kRecordsFile);
  for (const auto& rec : records) {
    for (size_t i = 0; i < rec.size(); ++i) {
      char word[8];
      std::snprintf(word, sizeof word, "%04x", static_cast<uint16_t>(rec[i]));
      out << word << ((i % 32 == 31) ? '\n' : ' ');
    }
    out << '\n';
  }
}

std::vector<std::vector<int16_t>> ReadRecords() {
  std::ifstream in(kRecordsFile);
  std::vector<std::vector<int16_t>> out;
  std::vector<int16_t> rec;
  std::string word;
  while (in >> word) {
    rec.push_back(static_cast<int16_t>(std::stoul(word, nullptr, 16)));
    if (rec.size() == kRecordSamples) out.push_back(std::move(rec)), rec.clear();
  }
  return out;
}

// FNV-1a over the bytes of everything a record leaves in the engine.
uint64_t ResultsHash(MeasureEngine& e, int16_t code) {
  uint64_t h = 0xcbf29ce484222325ULL;
  auto add = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ULL;
  };
  add(&code, sizeof code);
  add(e.ScalarResults.data(), sizeof(float) * e.ScalarResults.size());
  add(e.LevelMeterPacket.data(), sizeof(float) * e.LevelMeterPacket.size());
  add(&e.ResponseSeries, sizeof e.ResponseSeries);
  add(&e.ImpedanceSeries, sizeof e.ImpedanceSeries);
  add(e.SpectrumBuffer(), sizeof(float) * 4096);
  return h;
}

TEST(RecordedComb, EveryRecordGivesTheResultsItGaveWhenRecorded) {
  if (std::getenv("VRK_WRITE_FIXTURES")) WriteRecords(SimulatedRecords());
  const auto records = ReadRecords();
  ASSERT_EQ(records.size(), 4u) << kRecordsFile;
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
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llxULL", static_cast<unsigned long long>(h));
    table << "{" << s.record << ", " << (s.impedance ? "true" : "false") << ", " << s.lineMode
          << ", " << text << "},\n";
    EXPECT_EQ(h, s.hash) << "record " << s.record << " code " << code;
    same = same && h == s.hash;
  }
  if (!same) std::printf("%s", table.str().c_str());
}

}  // namespace
}  // namespace vrk::test
