// Known signals from the signal engine, through the decoder and the classification.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/dsp/dsp_fixture.h"

namespace vrk::test {
namespace {

using sim::Record;

// Each test here feeds synthetic records to a fresh bench and reads the results, spectrum or codes
// back. The first record of a new signal returns -10 and the next one its peak bin, though results
// are already filled in on the first. This tone sits exactly on bin 320, so its spread over
// neighbouring bins is known in advance.
TEST(Measure, BinCentredToneLevelAndDisplayBands) {
  DspBench b;
  Record r;
  r.AddTone(10000, 320 * sim::kBinHz);
  b.Feed(r);  // first record of a new signal reports a change
  b.eng.In.SpectrumBandBins = 1;
  EXPECT_EQ(b.Feed(r), 320);
  EXPECT_NEAR(b.MR()[3], -10.869, 0.01);
  const float L = b.MR()[3];
  const float* disp = b.eng.SpectrumBuffer();
  // The Hann window leaves 2/3 of the tone's power in the peak bin (-1.761 dB) and 1/6 in each
  // neighbour (-7.782 dB). The three add up to the full level L, which is why the 32-bin band
  // below shows L itself.
  EXPECT_NEAR(disp[320], L - 1.761, 0.01);
  EXPECT_NEAR(disp[319], L - 7.782, 0.01);
  EXPECT_NEAR(disp[321], L - 7.782, 0.01);
  EXPECT_FLOAT_EQ(disp[0], -180.f);
  b.eng.In.SpectrumBandBins = 32;
  b.Feed(r);
  EXPECT_NEAR(b.eng.SpectrumBuffer()[320], L, 0.01);
  // Oscillogram: time order restored, mean removed.
  EXPECT_EQ(b.eng.Oscillogram(0), 10000);
  // cos(2 pi * 320 / 4096) is 0.882, so the second sample is about 8819.
  EXPECT_NEAR(b.eng.Oscillogram(1), std::lround(10000 * std::cos(2 * M_PI * 320 / 4096.0)), 1);
}

TEST(Measure, DisplayBandsAlignOnThePeak) {
  DspBench b;
  Record r;
  r.AddTone(10000, 326 * sim::kBinHz);
  b.eng.In.SpectrumBandBins = 32;
  b.Feed(r);
  const float* d = b.eng.SpectrumBuffer();
  // Bands start at 22, 54, ...: 310..341 holds the tone.
  EXPECT_EQ(d[310], d[341]);
  EXPECT_NE(d[309], d[310]);
  EXPECT_NE(d[341], d[342]);
  EXPECT_NEAR(d[326], b.MR()[3], 0.01);
  // The band around the peak starts at 326 - 256 = 70. The third ends at 1605; a fourth would
  // reach 2117, past the 2048 bins of a half spectrum.
  b.eng.In.SpectrumBandBins = 512;  // three bands from bin 70, nothing above them
  b.Feed(r);
  d = b.eng.SpectrumBuffer();
  EXPECT_EQ(d[70], d[581]);
  EXPECT_NEAR(d[326], b.MR()[3], 0.01);
  EXPECT_EQ(d[1094], d[1605]);
  EXPECT_EQ(d[69], -180.f);
  EXPECT_EQ(d[1606], -180.f);
}

// 1020 Hz is 326.4 bins of 3.125 Hz, so the peak is bin 326, while 1020.4 Hz is 326.53 bins and
// peaks at 327. The 4096-sample start times continue the tone from one record to the next.
TEST(Measure, Sine1020FrequencyOffsetAndChanges) {
  DspBench b;
  auto tone = [](double f, int64_t t0) {
    Record r(t0);
    r.AddTone(sim::SinePeak(-10, 0), f);
    return r;
  };
  EXPECT_EQ(b.Feed(tone(1020, 0)), -10);
  EXPECT_EQ(b.host.modeBins.back(), 326);
  EXPECT_EQ(b.Feed(tone(1020, 4096)), 326);
  EXPECT_NEAR(b.MR()[3], -10.0, 0.01);
  EXPECT_NEAR(b.MR()[18], 1020.0, 0.005);
  EXPECT_NEAR(b.MR()[19], 0.0, 0.005);
  EXPECT_EQ(b.Feed(tone(1020.4, 8192)), 327);  // one bin away: no change
  EXPECT_NEAR(b.MR()[19], 0.4, 0.005);
  EXPECT_EQ(b.Feed(tone(1500, 0)), -10);
  EXPECT_EQ(b.Feed(tone(1500, 4096)), 480);
  EXPECT_NEAR(b.MR()[18], 1500.0, 0.005);
  EXPECT_NEAR(b.MR()[19], 0.4, 0.005);  // away from 1020/2000 the offset stays
  EXPECT_EQ(b.Feed(tone(326 * 3.125, 0)), -10);
  EXPECT_EQ(b.Feed(tone(326 * 3.125, 0)), 326);
  EXPECT_EQ(b.Feed(tone(328 * 3.125, 0)), -10);  // two bins: a change
}

// Ratios follow from the -10 tone: 53.28 - 10 = 43.28, and weighted 55.80 - 10 = 45.80. Record 0
// only announces the signal, so ten records are averaged, which allows a tighter tolerance than a
// single one.
TEST(Measure, SineNoiseAndPsophometricNoise) {
  DspBench b;
  sim::Rng rng(11);
  double n1 = 0, n2 = 0;
  for (int i = 0; i < 11; ++i) {
    Record r(4096 * i);
    r.AddTone(sim::SinePeak(-10, 0), 1020);
    r.AddGaussian(-50, 0, rng);
    const int16_t code = b.Feed(r);
    if (i == 0) continue;
    ASSERT_EQ(code, 326);
    EXPECT_NEAR(b.MR()[1], -53.28, 0.6);
    EXPECT_NEAR(b.MR()[10], 43.28, 0.6);
    EXPECT_NEAR(b.MR()[2], -55.80, 0.6);
    EXPECT_NEAR(b.MR()[11], 45.80, 0.6);
    n1 += b.MR()[1] / 10;
    n2 += b.MR()[2] / 10;
  }
  EXPECT_NEAR(n1, -53.28, 0.2);
  EXPECT_NEAR(n2, -55.80, 0.2);
}

// A second harmonic 40 dB down is 1 %, a third 50 dB down 0.316 %; together they give 39.59 dB and
// 1.049 %. Harmonics at 3060 Hz are measured, those at 3750 Hz are not. Without the third, the
// combined results are invalid too.
TEST(Measure, Harmonics) {
  struct Case {
    double f;
    bool k2, k3;
  } cases[] = {{1020, true, true}, {1250, true, false}, {1875, false, false}};
  for (const auto& c : cases) {
    DspBench b;
    Record r;
    r.AddTone(sim::SinePeak(-10, 0), c.f);
    r.AddTone(sim::SinePeak(-50, 0), 2 * c.f);
    r.AddTone(sim::SinePeak(-60, 0), 3 * c.f);
    b.Feed(r);
    const float* mr = b.MR();
    if (c.k2) {
      EXPECT_NEAR(mr[4], 40.0, 0.05) << c.f;
      EXPECT_NEAR(mr[7], 1.0, 0.01);
    } else {
      EXPECT_EQ(mr[4], kInvalid) << c.f;
      EXPECT_EQ(mr[7], kInvalid);
    }
    if (c.k3) {
      EXPECT_NEAR(mr[5], 50.0, 0.05);
      EXPECT_NEAR(mr[6], 39.59, 0.05);
      EXPECT_NEAR(mr[8], 0.316, 0.005);
      EXPECT_NEAR(mr[9], 1.049, 0.005);
    } else {
      for (int i : {5, 6, 8, 9}) EXPECT_EQ(mr[i], kInvalid) << c.f;
    }
  }
}

// An AM depth of 0.02 gives two sidebands of 0.01 of the carrier, 40 dB down. Entries are 50 Hz
// apart with the carrier at index 8, so index 0 stands at -400 Hz.
TEST(Measure, ParasiticModulationLines) {
  DspBench b;
  Record r;
  r.AddModulatedTone(sim::SinePeak(-10, 0), 1000, 0.02, 50, 0, 0);
  b.Feed(r);
  const float* pm = b.eng.ParasiticMod();
  EXPECT_NEAR(pm[7], 40.0, 0.05);
  EXPECT_NEAR(pm[9], 40.0, 0.05);
  EXPECT_EQ(pm[8], 0.0f);
  EXPECT_EQ(b.eng.ParasiticModFreq()[0], -400.f);
}

// Results 12 and 13 take slow and fast phase jitter, 14 responds to both; 15 and 16 do the same
// for amplitude, with 17 the wide one. Wants are peak to peak, so a depth of 0.025 reads about 5
// %. The 60 degree case pins the upper limit of 45.
TEST(Measure, PhaseAndAmplitudeJitter) {
  struct Case {
    double amDepth, amFreq, pmDegPp, pmFreq;
    int index;
    double want;
    double tol;
  } cases[] = {
      {0, 0, 10, 50, 13, 10.02, 0.1},      {0, 0, 10, 50, 14, 10.02, 0.1},
      {0, 0, 5, 12.5, 12, 5.01, 0.1},      {0, 0, 5, 12.5, 14, 5.01, 0.1},
      {0, 0, 60, 50, 13, 45.0, 1e-4},      {0.025, 100, 0, 0, 16, 5.025, 0.05},
      {0.025, 100, 0, 0, 17, 5.025, 0.05}, {0.01, 10, 0, 0, 15, 2.01, 0.05},
  };
  for (const auto& c : cases) {
    DspBench b;
    b.eng.In.MinSignalNoise = 5;  // wide deviations spread the tone's power
    Record r;
    // The table holds peak-to-peak degrees, the generator takes peak radians: 10 becomes 5
    // degrees, or 0.087.
    r.AddModulatedTone(sim::SinePeak(-10, 0), 1020, c.amDepth, c.amFreq, c.pmDegPp / 2 * M_PI / 180,
                       c.pmFreq);
    // A change code of -10 passes here, since one record is enough for the jitter results.
    ASSERT_GT(b.Feed(r), -1000);
    EXPECT_NEAR(b.MR()[c.index], c.want, c.tol) << "index " << c.index << " pm " << c.pmDegPp;
    if (c.pmDegPp == 10) {
      // Modulation at 50 Hz must not leak into the slow phase band.
      EXPECT_LT(b.MR()[12], 0.05);
    }
  }
}

// 1020 Hz falls between bins, so this also bounds the jitter that spectral leakage alone could
// produce.
TEST(Measure, UnmodulatedToneHasNoJitter) {
  DspBench b;
  Record r;
  r.AddTone(sim::SinePeak(-10, 0), 1020);
  b.Feed(r);
  for (int i = 12; i <= 17; ++i) EXPECT_LT(b.MR()[i], 0.1) << i;
}

}  // namespace
}  // namespace vrk::test
