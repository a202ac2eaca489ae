// Packet layouts, word counts, record gathering, meter status and the packet-level results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "link/dsp/numeric.h"
#include "tests/dsp/dsp_fixture.h"

namespace vrk::test {
namespace {

using sim::Record;

std::vector<int16_t> Words(int16_t type, int count) {
  std::vector<int16_t> w(count, 0);
  w[0] = type;
  return w;
}

TEST(Decoder, WordCountsAndStatus) {
  struct Case {
    int16_t type;
    int good;
    int16_t code;    // result for a well-formed packet
    int16_t status;  // status for a wrong count
  } cases[] = {{-14, 2, -12, -14},    {-13, 60, -11, -13}, {-12, 10, -9, -12}, {-11, 26, -8, -11},
               {-10, 68, -1000, -10}, {-9, 68, -1000, -8}, {-5, 18, -5, -5},   {-4, 33, -4, -4}};
  for (const auto& c : cases) {
    DspBench b;
    b.eng.LastBlockResult = 0;
    auto w = Words(c.type, c.good);
    if (c.type == -9 || c.type == -10) w[67] = 64;
    EXPECT_EQ(b.Packet(w), c.code) << c.type;
    b.host.statuses.clear();
    auto bad = Words(c.type, c.good + 1);
    EXPECT_EQ(b.Packet(bad), -1001) << c.type;
    ASSERT_EQ(b.host.statuses.size(), 1u);
    EXPECT_EQ(b.host.statuses[0], c.status);
  }
  DspBench b;
  for (int16_t t : {-8, -7, -6, -1, 5}) EXPECT_EQ(b.Packet(Words(t, 68)), -1000);
  EXPECT_TRUE(b.host.statuses.empty());
  EXPECT_EQ(b.eng.DecodePacket(nullptr, 0), -1001);
}

TEST(Decoder, DosProfileCountsAndStatuses) {
  RecordingHost host;
  LinkState state;
  MeasureEngine eng(host, state, DspProfile::Dos);
  host.engine = &eng;
  ASSERT_TRUE(eng.AllocResultBuffers());
  auto ap = Words(-13, 57);
  ap[56] = 77;
  EXPECT_EQ(eng.DecodePacket(ap.data(), 57), -11);
  EXPECT_EQ(eng.AutoprogramPacket[0], -13);
  EXPECT_EQ(eng.AutoprogramPacket[56], 77);
  auto sig = Words(-9, 67);
  EXPECT_EQ(eng.DecodePacket(sig.data(), 67), -1001);
  EXPECT_EQ(host.statuses.back(), -8);  // the fault text of a signal block
}

TEST(Decoder, CopiedPackets) {
  DspBench b;
  auto cal = Words(-11, 26);
  for (int i = 1; i < 26; ++i) cal[i] = static_cast<int16_t>(100 + i);
  EXPECT_EQ(b.Packet(cal), -8);
  EXPECT_EQ(b.eng.DeviceCalibr[0], 101);
  EXPECT_EQ(b.eng.DeviceCalibr[24], 125);
  auto ap = Words(-13, 60);
  ap[59] = 9;
  EXPECT_EQ(b.Packet(ap), -11);
  EXPECT_EQ(b.eng.AutoprogramPacket[0], -13);
  EXPECT_EQ(b.eng.AutoprogramPacket[59], 9);
  auto rr = Words(-14, 2);
  rr[1] = 2;
  EXPECT_EQ(b.Packet(rr), -12);
  EXPECT_EQ(b.eng.RemoteReply, 2);
}

TEST(Decoder, RecordGathering) {
  Record r;
  r.AddTone(sim::SinePeak(-10, 0), 1000);
  const auto rec = r.ToAnalyser();
  {  // a block with count 128 before any 64 resets and reports -8
    DspBench b;
    auto pk = sim::SignalPackets(rec, 1000);
    EXPECT_EQ(b.Packet(pk[1]), -1000);
    EXPECT_EQ(b.host.statuses, std::vector<int16_t>{-8});
    EXPECT_EQ(b.eng.RecordCount, 0);
  }
  {  // a stamp change mid-record restarts; the next full record completes
    DspBench b;
    auto pk = sim::SignalPackets(rec, 1000);
    for (int i = 0; i < 10; ++i) b.Packet(pk[i]);
    auto other = sim::SignalPackets(rec, 1001);
    EXPECT_EQ(b.Packet(other[10]), -1000);
    EXPECT_EQ(b.host.statuses.back(), -8);
    int16_t code = -1000;
    for (auto& p : pk) code = b.Packet(p);
    EXPECT_EQ(code, -10);  // a new signal: complete record, change reported
    EXPECT_FLOAT_EQ(b.MR()[0], 1.0f);
  }
  {  // an echo block in the middle of a signal record costs the record
    DspBench b;
    auto pk = sim::SignalPackets(rec, 1000);
    auto echo = sim::SignalPackets(rec, 1000, -10);
    for (int i = 0; i < 10; ++i) b.Packet(pk[i]);
    EXPECT_EQ(b.Packet(echo[10]), -1000);
    EXPECT_EQ(b.host.statuses.back(), -10);
    for (int i = 11; i < 64; ++i) EXPECT_EQ(b.Packet(pk[i]), -1000);
  }
}

TEST(Decoder, OverloadThenCleanRecord) {
  DspBench b;
  Record r;
  r.AddTone(sim::SinePeak(-10, 0), 1000);
  auto rec = r.ToAnalyser();
  auto hot = rec;
  hot[100] = -28500;
  b.FeedAnalyser(hot);
  EXPECT_EQ(b.host.statuses.front(), 1002);
  EXPECT_EQ(b.eng.MeterStatusState, 0);
  b.host.statuses.clear();
  b.FeedAnalyser(rec);
  b.FeedAnalyser(rec);
  EXPECT_EQ(std::count(b.host.statuses.begin(), b.host.statuses.end(), 1000), 1);
}

// Level meter over the same samples as a record: both paths read the same level.
TEST(Decoder, LevelMeterAgreesWithSpectrumAndKeepsStatistics) {
  DspBench b;
  Record r;
  r.AddTone(sim::SinePeak(-10, 0), 1020);
  b.Feed(r);
  ASSERT_EQ(b.Feed(r), 326);
  sim::LevelMeterInput in;
  in.stampMs = 5000;
  in.freq = 1020.0;
  for (int k = 0; k < 4; ++k) in.samples.insert(in.samples.end(), r.x.begin(), r.x.end());
  in.samples.resize(12800);  // over 2^32: exercises the 48-bit word order
  in.minPower = 1e6;
  in.impulsePower = 0;
  EXPECT_EQ(b.Packet(sim::LevelMeterPacketWords(in)), -5);
  const auto& lm = b.eng.LevelMeterPacket;
  EXPECT_FLOAT_EQ(lm[0], 5.0f);
  EXPECT_NEAR(lm[1], b.MR()[3], 0.01);
  EXPECT_NEAR(lm[7], 1020.0, 1e-3);  // a jump replaces the filtered value
  EXPECT_NEAR(lm[8], 0.0, 1e-3);
  EXPECT_EQ(lm[2], 0.0f);  // first packet with a sine: no deviation yet
  EXPECT_NEAR(lm[3], 10 * std::log10(1e6 / 4294967296.0) + 8.47, 1e-3);
  // A second packet at another level gives the sample deviation of the two.
  for (double& v : in.samples) v *= std::pow(10.0, -1 / 20.0);
  b.Packet(sim::LevelMeterPacketWords(in));
  EXPECT_NEAR(lm[2], std::sqrt(0.5), 0.01);
  // w6 = 0: power 0.
  auto w = sim::LevelMeterPacketWords(in);
  w[6] = 0;
  b.Packet(w);
  EXPECT_FLOAT_EQ(lm[1], -120 + 8.47f);
}

TEST(Decoder, LevelMeterGatedAndImpulseLevel) {
  DspBench b;
  sim::LevelMeterInput in;
  in.samples.assign(100, 1000.0);
  in.impulsePower = 4294967295.0;
  b.eng.LastBlockResult = -6;  // after an echo record
  EXPECT_EQ(b.Packet(sim::LevelMeterPacketWords(in)), -1000);
  EXPECT_EQ(b.eng.LevelMeterPacket[4], kInvalid);
  b.eng.LastBlockResult = 320;
  b.MR()[3] = kInvalid;  // the interval had an invalid level
  EXPECT_EQ(b.Packet(sim::LevelMeterPacketWords(in)), -5);
  EXPECT_EQ(b.eng.LevelMeterPacket[4], kInvalid);
  b.eng.LastBlockResult = 0;
  in.impulsePower = 0;
  b.Packet(sim::LevelMeterPacketWords(in));
  EXPECT_EQ(b.eng.LevelMeterPacket[4], -99.0f);
  // A new session does not inherit the last kind.
  b.eng.LastBlockResult = -6;
  b.eng.AllocResultBuffers();
  EXPECT_EQ(b.Packet(sim::LevelMeterPacketWords(in)), -5);
}

TEST(Decoder, EventPacketAndThresholdRoundTrip) {
  DspBench b;
  const float R = 0;
  // Thresholds encoded as the event-threshold command does.
  const float P = -20, I = -40, g = 3, d = 20;
  sim::EventInput ev;
  ev.timeMs = 10000;
  ev.counters[1] = 3;
  ev.counters[2] = 4;
  ev.interruptions[0] = 1;
  ev.impulseSamples[0] = 6400;
  ev.impulseSeconds[0] = 5;
  ev.impulseThreshold =
      static_cast<uint16_t>(std::trunc(8192 * std::pow(10, (P - R + 9.43) / 20) + 0.5));
  ev.levelThreshold =
      static_cast<uint32_t>(std::trunc(1073676289.0 * std::pow(10, (I - R - 2.125) / 10) + 0.5));
  ev.gainUp = static_cast<int16_t>(std::trunc(8192 * (1 - std::pow(10, -0.88 * g / 20))));
  ev.gainDown = static_cast<int16_t>(std::trunc(8192 * (1 - std::pow(10, 0.88 * g / 20))));
  const float k = Interpolate(d, 5, kEventThresholdDeg, kEventThresholdK);
  ev.phaseThreshold =
      static_cast<int16_t>(std::trunc(6307.84 * std::sin(k * d * 0.0174532862792735)));
  EXPECT_EQ(b.Packet(sim::EventPacketWords(ev)), -4);
  const auto& ep = b.eng.EventPacket;
  EXPECT_FLOAT_EQ(ep[0], 10.f);
  EXPECT_FLOAT_EQ(ep[4], 0.05f);
  EXPECT_FLOAT_EQ(ep[6], 50.f);
  EXPECT_EQ(ep[15], 8.f);
  EXPECT_NEAR(ep[20], P, 0.01);
  EXPECT_NEAR(ep[21], I, 0.01);
  EXPECT_NEAR(ep[22], g, 0.01);
  EXPECT_NEAR(ep[23], d, 0.05);
  ev.timeMs = 0;
  b.Packet(sim::EventPacketWords(ev));
  EXPECT_EQ(ep[4], 0.f);
  EXPECT_EQ(ep[6], 0.f);
  EXPECT_EQ(ep[15], 8.f);
  b.eng.DeviceCalibr[17] = 0x1FE;
  EXPECT_EQ(b.Packet(sim::EventPacketWords(ev)), -1000);
}

TEST(Decoder, O81Points) {
  DspBench b;
  b.eng.ResetO81();
  const std::complex<double> ref(3000, 0);
  auto point = [&](double f, double gainDb, double delayMs) {
    const auto meas = ref * std::polar(std::pow(10, gainDb / 20), -2 * M_PI * delayMs / 24);
    return sim::O81PacketWords(1000, ref, f, meas, 1000);
  };
  EXPECT_EQ(b.Packet(point(2000, -3, 1.5)), -9);
  const auto& rs = b.eng.ResponseSeries;
  EXPECT_NEAR(rs.Attenuation[19], -3, 0.01);
  EXPECT_NEAR(std::fabs(rs.GroupDelay[19]), 1.5, 0.01);
  EXPECT_EQ(rs.Extra[19], 1.f);
  b.Packet(point(2200, -5, 1.0));
  b.Packet(point(2100, 10, 5.0));  // between two set neighbours: their mean
  EXPECT_NEAR(rs.Attenuation[20], -4, 0.01);
  // Overload and invalid points.
  b.host.statuses.clear();
  auto over = point(1000, 0, 0);
  over[9] = 32767;
  b.Packet(over);
  b.Packet(sim::O81PacketWords(1000, {10, 0}, 1000, ref, 1000));
  b.Packet(sim::O81PacketWords(1000, {10, 0}, 1000, ref, 1000));
  EXPECT_EQ(b.host.statuses, (std::vector<int16_t>{1002, 1000, 1001, 1000, 1001}));
}

// A multi-frequency record that was still coming in when the sweep was started leaves its
// tones in the series (losses, and phases where the sweep keeps its counts): the sweep's
// points neither average into them nor take them as neighbours.
TEST(Decoder, O81SweepStartsFromAnEmptySeries) {
  DspBench b;
  b.eng.ResetO81();
  auto& rs = b.eng.ResponseSeries;
  for (int k = 0; k < 38; ++k) rs.Attenuation[k] = 6, rs.GroupDelay[k] = 0, rs.Extra[k] = 2.5;
  rs.Attenuation[9] = -5.5, rs.GroupDelay[9] = 0.4;  // close to what the sweep measures
  const std::complex<double> ref(3000, 0);
  auto point = [&](double f) {
    const auto meas = ref * std::polar(std::pow(10, -6 / 20.0), -2 * M_PI * 0.5 / 24);
    return sim::O81PacketWords(1000, ref, f, meas, 1000);
  };
  for (double f : {1000, 1500, 1600}) EXPECT_EQ(b.Packet(point(f)), -9);
  for (int k : {9, 14, 15}) {
    EXPECT_NEAR(rs.Attenuation[k], -6, 0.01) << k;
    EXPECT_NEAR(rs.GroupDelay[k], 0.5, 0.01) << k;
    EXPECT_EQ(rs.Extra[k], 1.f) << k;
  }
  EXPECT_EQ(rs.Attenuation[16], -999.f);
  EXPECT_EQ(rs.Freq[16], 1700.f);
}

}  // namespace
}  // namespace vrk::test
