/*
 * Checks how the results block is stored, and how the link fills it and prepares it for display.
 * The free functions are tested on plain arrays and blocks: the byte image, the normalised
 * frequency response, the generator's frequency and level, and the oscillogram. The Dispatch
 * fixture then writes decoded packets straight into the engine and lets DispatchResult() carry
 * them into LinkResults, which needs no port.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "link/dsp/dsp_link.h"
#include "link/obr_thread.h"
#include "link/results_block.h"
#include "link/results_tools.h"
#include "platform/byte_order.h"
#include "tests/link/recording_box.h"

namespace vrk {
namespace {

TEST(ResultsImage, HeaderFieldsAndRoundTrip) {
  auto r = std::make_unique<TResultsBlock>();
  std::memset(r.get(), 0, sizeof *r);
  r->TimeSec = 123456;
  r->SignalType = 326;
  r->LineType = 4;
  r->GeneratorType = 6;
  r->EchoLoss = 12.5f;
  r->O81Series.Extra[37] = -1.0f;
  std::vector<uint8_t> img(kResultsBlockSize, 0xEE);
  StoreResultsBlock(*r, img.data());
  EXPECT_EQ(le::GetI32(img.data()), 123456);
  EXPECT_EQ(le::GetI16(img.data() + 6), 326);
  EXPECT_EQ(img[0x0A], 4);
  EXPECT_EQ(le::GetI16(img.data() + 0x4010), 6);
  EXPECT_EQ(le::GetF32(img.data() + 0x5438), 12.5f);
  EXPECT_EQ(le::GetF32(img.data() + 0x5D54), -1.0f);

  // Any image, samples in the spectrum's second half included, comes back byte for byte.
  for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i * 131 + 7);
  LoadResultsBlock(img.data(), *r);
  std::vector<uint8_t> back(kResultsBlockSize);
  StoreResultsBlock(*r, back.data());
  EXPECT_EQ(img, back);
  // Sample 1 is read from beyond the first 8192 bytes of the spectrum area that starts at 0x0C, so
  // its two bytes lie at 12 + 8192 + 2 = 8206.
  EXPECT_EQ(SpectrumSample(*r, 1), le::GetI16(img.data() + 0x0C + 8192 + 2));
}

std::vector<float> Tones() {
  std::vector<float> f(kResponseTones);
  for (int i = 0; i < kResponseTones; ++i) f[i] = 100.0f * (i + 1);
  return f;
}

TEST(NormalizeResponse, ReferenceInterpolatedOrMinimum) {
  const std::vector<float> f = Tones();
  std::vector<float> v(kResponseTones);
  // Each point's value is its index, so the base that was subtracted can be read off any result.
  // The -999 at point 5 marks an invalid value, which must neither change nor serve as the base.
  for (int i = 0; i < kResponseTones; ++i) v[i] = static_cast<float>(i);
  v[5] = -999;
  std::vector<float> a = v;
  NormalizeResponse(a.data(), f.data(), 1020);  // between 1000 (9) and 1100 (10) Hz
  // 1020 Hz lies a fifth of the way from 1000 to 1100, so the base is 9 + 0.2 = 9.2 and point 0
  // becomes -9.2.
  EXPECT_NEAR(a[0], -9.2f, 1e-4);
  EXPECT_EQ(a[5], -999);
  std::vector<float> b = v;
  b[20] = -3;
  NormalizeResponse(b.data(), f.data(), 0);  // smallest valid of points 2..33 at >= 300 Hz
  // The smallest valid value is the -3 at point 20, so point 2 becomes 2 + 3 = 5 and point 20
  // becomes 0. The -999 is smaller still but is passed over.
  EXPECT_FLOAT_EQ(b[2], 5);
  EXPECT_FLOAT_EQ(b[20], 0);
  EXPECT_EQ(b[5], -999);
  std::vector<float> c = v;
  NormalizeResponse(c.data(), f.data(), 5000);  // above every tone: unchanged
  EXPECT_EQ(c, v);
  std::vector<float> d = v;
  d[9] = std::numeric_limits<float>::quiet_NaN();
  NormalizeResponse(d.data(), f.data(), 1020);  // an invalid neighbour gives base 0
  EXPECT_FLOAT_EQ(d[3], 3);
}

TEST(GeneratorDisplay, TypeThenRemoteReply) {
  DeviceSettings s{};
  s.SIN_FREQ = 1020, s.SIN_LEV = -10, s.MTTS_REMOTE = -23, s.SIN_REMOTE_FREQ = 800;
  s.SIN_REMOTE_LEV = -20, s.ECHO_FREQ = 1600, s.ECHO_LEV = -12, s.O81_LEV = -13;
  struct Case {
    int16_t type, reply;
    float freq, level;
  };
  // For type 0 the reply decides: 60 changes only the level to MTTS_REMOTE, 40 takes both values
  // from the remote sine settings. Type 8 shows its level only without a reply. A value that does
  // not apply is shown as -999.
  const Case cases[] = {
      {0, 0, 1020, -10},  {0, 60, 1020, -23},  {0, 40, 800, -20}, {5, 0, 1600, -12},
      {6, 0, -999, -999}, {8, 30, -999, -999}, {8, 0, -999, -13},
  };
  for (const auto& c : cases) {
    TResultsBlock r{};
    r.GeneratorType = c.type;
    r.RemoteReply = c.reply;
    SetGeneratorDisplay(r, s);
    EXPECT_FLOAT_EQ(r.GenFreq, c.freq) << c.type << "/" << c.reply;
    EXPECT_FLOAT_EQ(r.GenLevel, c.level) << c.type << "/" << c.reply;
  }
}

TEST(Oscillogram, FirstPointsUntouchedThenQuarterSampleSteps) {
  std::vector<int16_t> s(4096, 1000);
  // Points are x and y in turn. The -7 is a marker: where it is still found, nothing was written,
  // as at point 39.
  std::vector<float> osc(2 * kOscPoints, -7.0f);
  InterpolateOscillogram(s.data(), 0, osc.data());
  EXPECT_EQ(osc[2 * 39], -7.0f);
  EXPECT_EQ(osc[2 * 40], 0.0f);
  EXPECT_FLOAT_EQ(osc[2 * 41], 0.01953125f);
  // A constant input settles at the filter's DC gain times the scale.
  const double gain = (0.1311954 + 0.01661013 + 0.13097) / (1 - 1.247915 + 0.5395835);
  const double scale = 0.3464 * 9.0456806874717e-05;
  EXPECT_NEAR(osc[2 * 16383 + 1], 1000 * scale * gain, 1000 * scale * 1e-3);
}

// Dispatch of decoded packets into the link's record.
class Dispatch : public ::testing::Test {
 protected:
  Dispatch() {
    // Creates the engine whose packet arrays the tests fill by hand. The 900 set below is the
    // registration time that the event test runs past.
    obr_.UseDsp(std::make_unique<DspLink>(obr_, obr_.State, nullptr));
    obr_.OscBuffer.assign(2 * kOscPoints, 0);
    obr_.State.Rand_T = 900;
  }
  void Run(int code, int16_t signal) {
    obr_.LastResult = code;
    obr_.SignalType = signal;
    obr_.DispatchResult();
  }
  test::RecordingBox box_;
  TObrThread obr_{box_, "X"};
};

TEST_F(Dispatch, LevelMeterGoesOnlyToTheBlockOfTheSignal) {
  auto& lm = obr_.Engine->LevelMeterPacket;
  // Every slot holds a different value, so each result names its source: 18 comes from slot 8 and
  // 14 from slot 4.
  for (int i = 0; i < 9; ++i) lm[i] = 10.0f + i;
  // A signal of -2 belongs to neither block, so both stay zero, while the result code and the time
  // are still taken over.
  Run(-5, -2);
  EXPECT_EQ(obr_.LinkResults.LevelMeter[0], 0);
  EXPECT_EQ(obr_.LinkResults.NoiseLevelMeter, 0);
  EXPECT_EQ(obr_.LinkResults.ResultCode, -5);
  EXPECT_EQ(obr_.LinkResults.TimeSec, 10);
  Run(-5, 326);
  EXPECT_EQ(obr_.LinkResults.LevelMeter[8], 18);
  Run(-5, 0);
  EXPECT_EQ(obr_.LinkResults.NoiseLevelMeter, 14);
}

TEST_F(Dispatch, EventsFreezeOnceTheRegistrationTimeIsOver) {
  auto& ep = obr_.Engine->EventPacket;
  // Slot 15 is a running total: TotalIncrease is its growth since the previous packet, first 5 - 0
  // and later 7 - 5 = 2. Impulses is the sum of slots 2 and 3.
  ep[0] = 100, ep[15] = 5, ep[2] = 2, ep[3] = 1, ep[16] = 0.5f;
  Run(-4, 0);
  auto& ev = obr_.LinkResults.Events;
  EXPECT_EQ(ev.TotalAgain, 5);
  EXPECT_EQ(ev.TotalIncrease, 5);
  EXPECT_EQ(ev.Impulses, 3);
  ep[15] = 7;
  Run(-4, 0);
  EXPECT_EQ(ev.TotalIncrease, 2);
  // At 1000 s the counts are no longer taken over: the total stays 7 despite the 50, RelTime stays
  // 0.5, and the elapsed time is held at 900.
  ep[0] = 1000, ep[15] = 50, ep[16] = 0.9f;  // past the 900 s registration time
  Run(-4, 0);
  EXPECT_EQ(ev.TotalAgain, 7);
  EXPECT_FLOAT_EQ(ev.RelTime, 0.5f);
  EXPECT_FLOAT_EQ(ev.ElapsedTime, 900);
  EXPECT_EQ(ev.RegistrationTime, 900);
}

}  // namespace
}  // namespace vrk
