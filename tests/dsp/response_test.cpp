// Comb, O.131, O.42, noise, impedance, echo and averaging through the decoder.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/dsp/dsp_fixture.h"

namespace vrk::test {
namespace {

using sim::Record;

int16_t FeedTwice(DspBench& b, const Record& r) {
  b.Feed(r);  // the first record of a new kind reports the change
  return b.Feed(r);
}

TEST(Response, FlatCombAnyDelay) {
  for (double delay : {0.0, 0.0017}) {
    DspBench b;
    b.state.MTTS = -10;
    Record r;
    r.AddComb(-10, 0, sim::FlatLine(0, delay));
    ASSERT_EQ(FeedTwice(b, r), -1);
    const auto& rs = b.eng.ResponseSeries;
    for (int i = 0; i < kTones; ++i) {
      EXPECT_NEAR(rs.Attenuation[i], 0.0, 0.01) << i;
      EXPECT_NEAR(rs.GroupDelay[i], 0.0, 0.002) << i;
      EXPECT_NEAR(rs.Freq[i], 100.0 * (i + 1), 1e-3);
      EXPECT_EQ(rs.SignalNoise[i], 99.0f);  // no noise: 120 limited
    }
    EXPECT_EQ(rs.Time, b.MR()[0]);
    EXPECT_EQ(b.MR()[18], kInvalid);  // no sine results for a comb
  }
}

TEST(Response, CombThroughBandLine) {
  DspBench b;
  b.state.MTTS = -10;
  Record r;
  r.AddComb(-10, 0, sim::BandLine(300, 3400));
  ASSERT_EQ(FeedTwice(b, r), -1);
  const auto& rs = b.eng.ResponseSeries;
  EXPECT_NEAR(rs.Attenuation[2], 3.011, 0.01);
  EXPECT_NEAR(rs.Attenuation[33], 3.044, 0.01);
  EXPECT_NEAR(rs.GroupDelay[2], 0.260, 0.003);
}

TEST(Response, ShiftedCombAndNoisyComb) {
  DspBench b;
  b.state.MTTS = -10;
  Record r;
  r.AddComb(-10, 0, {}, 2);
  ASSERT_EQ(FeedTwice(b, r), -1);
  EXPECT_FLOAT_EQ(b.eng.ResponseSeries.Freq[0], 106.25f);
  EXPECT_FLOAT_EQ(b.eng.ResponseSeries.Offset, 6.25f);

  // Noise of per-bin mean mu: tone S/N about 10 log10((Pt + 7 mu) / (25 mu)), averaged.
  DspBench n;
  n.state.MTTS = -10;
  sim::Rng rng(5);
  double sum = 0;
  const int records = 20;
  for (int i = 0; i < records + 1; ++i) {
    Record c;
    c.AddComb(-10, 0);
    c.AddGaussian(-40, 0, rng);
    const int16_t code = n.Feed(c);
    if (i == 0) continue;
    ASSERT_EQ(code, -1);
    sum += n.eng.ResponseSeries.SignalNoise[9];
  }
  // Per-bin mean power relative to a tone: tone -25.05 dBm is 1.5 (sum of Hann bins) times
  // its centre-bin power; the noise of -40 dBm total spreads over 2048 bins.
  const double tone = std::pow(10.0, -25.05 / 10), mu = std::pow(10.0, -40 / 10.0) / 2048;
  EXPECT_NEAR(sum / records, 10 * std::log10((tone + 7 * mu) / (25 * mu)), 0.6);
}

TEST(Response, O131AndO42AndNoise) {
  {
    DspBench b;
    sim::Rng rng(1);
    Record r;
    // Bin-centred tones whose Hann spread stays inside bins 112..175 and 255..1089.
    r.AddCombNoise(-10, 0, 113 * 3.125, 174 * 3.125, rng);
    r.AddCombNoise(-45, 0, 800, 3400, rng);
    ASSERT_EQ(FeedTwice(b, r), -2);
    EXPECT_NEAR(b.MR()[3], -10.00, 0.01);
    EXPECT_NEAR(b.MR()[1], -44.24, 0.01);
    EXPECT_NEAR(b.MR()[10], 34.24, 0.01);
  }
  {
    DspBench b;
    Record r;
    r.AddO42(-10, 0);
    // Second-order products near 520 and 2240 Hz, third-order near 1900 Hz, on bins 3 apart.
    for (int bin : {161, 164, 167, 170, 711, 714, 717, 720}) {
      r.AddTone(sim::SinePeak(-55 - 10 * std::log10(8.0), 0), bin * 3.125);
    }
    for (int bin : {600, 603, 606, 609, 612, 615}) {
      r.AddTone(sim::SinePeak(-60 - 10 * std::log10(6.0), 0), bin * 3.125);
    }
    ASSERT_EQ(FeedTwice(b, r), -3);
    EXPECT_NEAR(b.MR()[4], 45.0, 0.5);
    EXPECT_NEAR(b.MR()[5], 50.0, 0.5);
    EXPECT_NEAR(b.MR()[6], 43.81, 0.5);
    EXPECT_NEAR(b.MR()[3], -10.0, 0.5);
  }
  {
    DspBench b;
    sim::Rng rng(2);
    Record r;
    r.AddGaussian(-40, 0, rng);
    EXPECT_EQ(FeedTwice(b, r), 0);
    EXPECT_NEAR(b.MR()[1], -43.14, 0.6);
    EXPECT_NEAR(b.MR()[2], -45.50, 0.6);
    EXPECT_EQ(b.MR()[3], kInvalid);
    EXPECT_EQ(b.MR()[10], kInvalid);
    EXPECT_FLOAT_EQ(b.eng.BandFreq[0], 25.f);
    EXPECT_FLOAT_EQ(b.eng.BandFreq[254], 6375.f);
  }
}

TEST(Response, PsophometricWeightingAndBandsWithCombNoise) {
  DspBench b;
  sim::Rng rng(9);
  Record r;
  r.AddCombNoise(-30, 0, 300, 3400, rng);
  ASSERT_EQ(FeedTwice(b, r), 0);
  EXPECT_NEAR(b.MR()[1] - b.MR()[2], 2.50, 0.05);
  // Band 11 (bins 92..99) holds tones on bins 93, 96, 99 fully and half-shares of bins 90's
  // and 102's neighbours: compare against the exact power of the comb-noise tones.
  double sum = 0;
  for (int b2 = 20; b2 < 100; ++b2) sum += std::pow(10.0, b.eng.BandNoise[b2] / 10);
  // Bands 20..99 cover bins 164..803 of the 300..3400 Hz comb (bins 96..1088 every third).
  EXPECT_NEAR(10 * std::log10(sum), -30 + 10 * std::log10(640.0 / 993.0), 0.05);
}

TEST(Response, ImpedanceBridge) {
  struct Case {
    std::complex<double> (*z)(double f);
    int slot;
    float r, c, l;
  };
  const Case cases[] = {
      {[](double) { return std::complex<double>(600, 0); }, 9, 600.f, kInvalid, kInvalid},
      {[](double f) { return std::complex<double>(1000, -1 / (2 * M_PI * f * 1e-6)); }, 2, 1000.f,
       1.0f, kInvalid},
      {[](double f) { return std::complex<double>(1000, -1 / (2 * M_PI * f * 1e-6)); }, 6, 1000.f,
       1.0f, kInvalid},
      {[](double f) { return std::complex<double>(1000, -1 / (2 * M_PI * f * 1e-6)); }, 7, 1000.f,
       kInvalid, kInvalid},
      {[](double f) { return std::complex<double>(600, 2 * M_PI * f * 0.02); }, 9, 600.f, kInvalid,
       20.0f},
      {[](double f) { return std::complex<double>(600, 2 * M_PI * f * 0.02); }, 8, 600.f, kInvalid,
       kInvalid},
  };
  for (const auto& c : cases) {
    DspBench b;
    b.state.MTTS = -10;
    bool connected = false;
    Record before;  // the comb is on the line before the measurement starts
    before.AddComb(-10, 0, [](double) { return sim::BridgeGain(31111.1, 1e300, false); });
    b.Feed(before);
    b.eng.In.ImpedanceStep = 1;
    b.host.lineMode = 3;
    int16_t code = 0;
    for (int rec = 1; rec <= 7; ++rec) {
      const auto line = [&](double f) { return sim::BridgeGain(31111.1, c.z(f), connected); };
      Record r;
      r.AddComb(-10, 0, line);
      code = b.Feed(r);
      if (!b.host.modesSent.empty()) connected = b.host.modesSent.back() == 275;
      EXPECT_EQ(b.eng.ImpedanceSeries.State, rec >= 6 ? 1.f : 0.f) << rec;
    }
    EXPECT_EQ(code, -7);
    EXPECT_EQ(b.host.lineMode, 3);  // the stored word is restored
    const auto& z = b.eng.ImpedanceSeries;
    EXPECT_NEAR(z.R[c.slot], c.r, c.r * 1e-3) << c.slot;
    if (c.c == kInvalid) {
      EXPECT_EQ(z.C[c.slot], kInvalid) << c.slot;
    } else {
      EXPECT_NEAR(z.C[c.slot], c.c, 1e-3) << c.slot;
    }
    if (c.l == kInvalid) {
      EXPECT_EQ(z.L[c.slot], kInvalid) << c.slot;
    } else {
      EXPECT_NEAR(z.L[c.slot], c.l, 0.02) << c.slot;
    }
  }
}

TEST(Response, NearlyPureCapacitanceReportsC) {
  DspBench b;
  b.state.MTTS = -10;
  bool connected = false;
  Record before;
  before.AddComb(-10, 0);
  b.Feed(before);
  b.eng.In.ImpedanceStep = 1;
  for (int rec = 1; rec <= 6; ++rec) {
    const auto line = [&](double f) {
      // A pure capacitance: the measured R is tiny beside X.
      return sim::BridgeGain(31111.1, std::complex<double>(0, -1 / (2 * M_PI * f * 1e-6)),
                             connected);
    };
    Record r;
    r.AddComb(-10, 0, line);
    b.Feed(r);
    if (!b.host.modesSent.empty()) connected = b.host.modesSent.back() == 275;
  }
  EXPECT_NEAR(b.eng.ImpedanceSeries.C[2], 1.0, 0.01);
}

TEST(Response, OpenLineAndPstnSettling) {
  DspBench b;
  b.state.MTTS = -10;
  Record r;
  r.AddComb(-10, 0);  // the line never changes anything
  b.Feed(r);
  b.eng.In.ImpedanceStep = 1;
  b.host.lineMode = 11;
  for (int rec = 1; rec <= 8; ++rec) {
    b.Feed(r);
    EXPECT_EQ(b.eng.ImpedanceSeries.State, rec >= 8 ? 1.f : 0.f) << rec;
    if (rec == 4) {
      ASSERT_EQ(b.host.modesSent.size(), 1u);
      EXPECT_EQ(b.host.modesSent[0], 283);
    }
  }
  EXPECT_FLOAT_EQ(b.eng.ImpedanceSeries.R[5], 100000.f);
  EXPECT_FLOAT_EQ(b.eng.ImpedanceSeries.X[5], 0.f);
}

TEST(Response, EchoLossAndEchogram) {
  struct Case {
    double vp, echoDb;
    int start, len;
    double floor;
    float want;
  } cases[] = {
      {20000, -20, 40, 32, 0, 23.98f},
      {20000, -20, 40, 32, 15000, kInvalid},  // no pulse above the pause
      {20000, -200, 40, 32, 0, kInvalid},     // nothing at all after the pulse
      {20000, -20, 400, 32, 0, 100.f},        // echo outside the window
  };
  for (const auto& c : cases) {
    DspBench b;
    b.state.ECHO_T = 0.05f;
    b.state.ECHO_T2 = 1.0f;
    const auto rec = sim::EchoRecord(c.vp, c.echoDb, c.start, c.len, c.floor);
    EXPECT_EQ(b.FeedAnalyser(rec, -10), -6);
    if (c.want == kInvalid) {
      EXPECT_EQ(b.eng.EchoLoss, kInvalid);
    } else {
      EXPECT_NEAR(b.eng.EchoLoss, c.want, 0.01);
    }
    EXPECT_EQ(b.eng.SpectrumBuffer()[0], c.floor > 0 ? 0.f : 0.f);
    EXPECT_EQ(b.eng.LastBlockResult, -6);
  }
  DspBench b;
  EXPECT_EQ(b.FeedAnalyser(std::vector<int16_t>(4096, 0), -10), -6);
  EXPECT_EQ(b.eng.SpectrumBuffer()[100], -80.f);
  b.FeedAnalyser(std::vector<int16_t>(4096, -1), -10);  // 65535 >= 32767: overload
  EXPECT_EQ(b.host.statuses.back(), 1002);
  b.FeedAnalyser(sim::EchoRecord(20000, -20, 40, 32), -10);
  EXPECT_EQ(b.host.statuses.back(), 1000);
}

TEST(Response, AveragingWithholdsAndPublishesTheMean) {
  DspBench b;
  b.eng.In.AverTime = 3;
  auto tone = [](double dbm) {
    Record r;
    r.AddTone(sim::SinePeak(dbm, 0), 1000);
    return r;
  };
  EXPECT_EQ(b.Feed(tone(-10)), -10);  // the change restarts the interval at 0.32 s
  double sum = 0;
  for (int i = 0; i < 7; ++i) {
    const double l = -10 - i;
    EXPECT_EQ(b.Feed(tone(l)), -1000) << i;
    sum += l;
  }
  EXPECT_EQ(b.Feed(tone(-30)), 320);
  EXPECT_NEAR(b.MR()[3], sum / 7, 0.01);
  b.eng.In.AverTime = 0;
  EXPECT_EQ(b.Feed(tone(-20)), 320);
  EXPECT_NEAR(b.MR()[3], -20, 0.01);
}

TEST(Response, AveragingDoesNotMixSignalKinds) {
  DspBench b;
  b.eng.In.AverTime = 2;
  sim::Rng rng(4);
  Record tone;
  tone.AddTone(sim::SinePeak(-10, 0), 1000);
  Record noise;
  noise.AddGaussian(-40, 0, rng);
  b.Feed(tone);
  b.Feed(tone);
  b.Feed(tone);  // two sine records accumulated
  EXPECT_EQ(b.Feed(noise), -10);
  int16_t code = -1000;
  for (int i = 0; i < 10 && code == -1000; ++i) code = b.Feed(noise);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(b.MR()[3], kInvalid);  // no sine level mixed into the noise means
  EXPECT_NEAR(b.MR()[1], -43.14, 0.6);
}

TEST(Response, OptionBitsAndChangeToNoise) {
  DspBench b;
  Record tone;
  tone.AddTone(sim::SinePeak(-10, 0), 1000);
  EXPECT_EQ(FeedTwice(b, tone), 320);
  Record quiet;  // nothing but a little noise
  sim::Rng rng(8);
  quiet.AddGaussian(-60, 0, rng);
  EXPECT_EQ(b.Feed(quiet), -10);
  EXPECT_EQ(b.Feed(quiet), 0);
  b.eng.DeviceCalibr[17] = 0x1FF & ~0x04;
  EXPECT_EQ(b.Feed(quiet), -10);
}

}  // namespace
}  // namespace vrk::test
