/*
 * These tests hold the fast transforms and the block forms of the numeric helpers against slower
 * references: a direct sum, a recursion in double, the scalar helpers and the standard library.
 * Most transform checks divide the largest error by the largest reference output, while the
 * symmetry, vector width and every-16th-output checks demand exact equality. The random inputs
 * come from generators with fixed seeds, so a failing size or sign fails again on the next run.
 * NarrowFftVectorsForTest is state shared by later transforms, so a test that turns it on has to
 * turn it off again.
 */
#include "link/dsp/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "link/dsp/measure_engine.h"
#include "link/dsp/numeric.h"

namespace vrk {
namespace {

using cd = std::complex<double>;

// Direct sum over all input for each output, unscaled, with sign as the sign of the exponent. Its
// cost grows with n squared, which is why the test of every size uses DoubleFft instead.
std::vector<cd> Dft(const std::vector<cd>& x, int sign) {
  const size_t n = x.size();
  std::vector<cd> out(n);
  for (size_t k = 0; k < n; ++k) {
    cd s = 0;
    for (size_t j = 0; j < n; ++j) {
      // The index product is reduced modulo n before it becomes an angle, so the angle stays below
      // one turn and loses no digits. For n = 4096 and j = k = 4095 the product 16769025 reduces
      // to 1.
      s += x[j] * std::polar(1.0, sign * 2.0 * M_PI * static_cast<double>((j * k) % n) / n);
    }
    out[k] = s;
  }
  return out;
}

double MaxAbs(const std::vector<cd>& v) {
  double m = 0;
  for (auto& c : v) m = std::max(m, std::abs(c));
  return m;
}

TEST(Fft, ComplexMatchesDoubleDftBothSigns) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-30000.f, 30000.f);
  for (int n : {2, 16, 1024, 4096}) {
    for (int sign : {1, -1}) {
      // Complex values lie interleaved, real part first, and ComplexFft overwrites them with the
      // result in the same layout.
      std::vector<float> data(2 * n);
      std::vector<cd> ref(n);
      for (int i = 0; i < n; ++i) {
        data[2 * i] = u(rng);
        data[2 * i + 1] = u(rng);
        // The reference takes the values already rounded to float, so both transforms see
        // identical input and the error is that of the transform alone.
        ref[i] = cd(data[2 * i], data[2 * i + 1]);
      }
      const auto want = Dft(ref, sign);
      ComplexFft(data.data(), n, sign);
      double err = 0;
      for (int k = 0; k < n; ++k)
        err = std::max(err, std::abs(cd(data[2 * k], data[2 * k + 1]) - want[k]));
      // The scale is the largest output, not the bin's own value: a bin where the terms nearly
      // cancel would show a large relative error from ordinary float rounding.
      EXPECT_LT(err / MaxAbs(want), 1e-5) << "n=" << n << " sign=" << sign;
    }
  }
}

TEST(Fft, RealPacksDcAndNyquistWithPlusKernel) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1000.f, 1000.f);
  // RealFft is given half the number of real values. Its n complex slots cannot hold bins 0 to n,
  // but bins 0 and n are purely real for real input, so they share the first slot: bin 0 in
  // data[0], bin n in data[1].
  const int n = 2048;  // 4096 real values
  std::vector<float> data(2 * n);
  std::vector<cd> ref(2 * n);
  for (int i = 0; i < 2 * n; ++i) ref[i] = data[i] = u(rng);
  const auto want = Dft(ref, +1);
  RealFft(data.data(), n, 1);
  const double scale = MaxAbs(want);
  EXPECT_NEAR(data[0], want[0].real(), 1e-5 * scale);
  EXPECT_NEAR(data[1], want[n].real(), 1e-5 * scale);
  double err = 0;
  for (int k = 1; k < n; ++k)
    err = std::max(err, std::abs(cd(data[2 * k], data[2 * k + 1]) - want[k]));
  EXPECT_LT(err / scale, 1e-5);
}

TEST(Fft, RealInverseUndoesForwardUpToHalfLength) {
  const int n = 128;
  std::vector<float> x(2 * n), y;
  for (int i = 0; i < 2 * n; ++i) x[i] = std::sin(0.3f * i) + 0.01f * i;
  y = x;
  RealFft(y.data(), n, 1);
  RealFft(y.data(), n, -1);
  // Forward and inverse together multiply by n, half the number of real values: here 256 values
  // come back 128 times too large.
  for (int i = 0; i < 2 * n; ++i) EXPECT_NEAR(y[i] / n, x[i], 1e-4);
}

// Radix-2 recursion in double: a reference fast enough for the long transforms.
void DoubleFft(std::vector<cd>& x, int sign) {
  // The length must be a power of two, since each level splits it into equal halves down to single
  // values.
  const size_t n = x.size();
  if (n < 2) return;
  std::vector<cd> even(n / 2), odd(n / 2);
  for (size_t i = 0; i < n / 2; ++i) even[i] = x[2 * i], odd[i] = x[2 * i + 1];
  DoubleFft(even, sign);
  DoubleFft(odd, sign);
  for (size_t k = 0; k < n / 2; ++k) {
    // The factor is computed afresh for each k, so no error builds up along the loop. Half a turn
    // further on it only changes sign, hence the one product t serves both k and k + n / 2.
    const cd t = std::polar(1.0, sign * 2.0 * M_PI * static_cast<double>(k) / n) * odd[k];
    x[k] = even[k] + t;
    x[k + n / 2] = even[k] - t;
  }
}

// Every size takes its own mix of passes (short scalar stages, the first vector pass, the
// two-stage passes, a last single stage, the recurrence beyond the twiddle table).
TEST(Fft, EverySizeMatchesTheDoubleTransform) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1000.f, 1000.f);
  for (int log2n = 1; log2n <= 15; ++log2n) {
    const int n = 1 << log2n;
    for (int sign : {1, -1}) {
      std::vector<float> data(2 * n);
      std::vector<cd> want(n);
      for (int i = 0; i < n; ++i) {
        data[2 * i] = u(rng);
        data[2 * i + 1] = u(rng);
        want[i] = cd(data[2 * i], data[2 * i + 1]);
      }
      DoubleFft(want, sign);
      ComplexFft(data.data(), n, sign);
      double err = 0;
      for (int k = 0; k < n; ++k)
        err = std::max(err, std::abs(cd(data[2 * k], data[2 * k + 1]) - want[k]));
      EXPECT_LT(err / MaxAbs(want), 1e-5) << "n=" << n << " sign=" << sign;
    }
    // The real-input transform of 2n values, and back (times n).
    std::vector<float> x(2 * n), y(2 * n);
    // The reference treats the 2n real values as complex ones, so it yields 2n bins; only 0 to n
    // are compared, the others being their conjugates.
    std::vector<cd> want(2 * n);
    for (int i = 0; i < 2 * n; ++i) want[i] = x[i] = y[i] = u(rng);
    DoubleFft(want, +1);
    RealFft(y.data(), n, 1);
    const double scale = MaxAbs(want);
    double err = std::max(std::abs(y[0] - want[0].real()), std::abs(y[1] - want[n].real()));
    for (int k = 1; k < n; ++k) err = std::max(err, std::abs(cd(y[2 * k], y[2 * k + 1]) - want[k]));
    EXPECT_LT(err / scale, 1e-5) << "real n=" << n;
    RealFft(y.data(), n, -1);
    double back = 0;
    for (int i = 0; i < 2 * n; ++i) back = std::max(back, std::abs(double(y[i]) / n - x[i]));
    // Dividing by the input's amplitude of 1000 makes this a bound of 0.01 on each restored value.
    EXPECT_LT(back / 1000.0, 1e-5) << "real inverse n=" << n;
  }
}

// A real input gives an exactly conjugate-symmetric result: the two-signal transform separates
// its two inputs by that symmetry.
TEST(Fft, RealInputGivesExactConjugateSymmetry) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.f, 1.f);
  for (int n : {16, 64, 128, 512, 2048, 4096, 8192}) {
    std::vector<float> d(2 * n, 0.0f);
    for (int i = 0; i < n; ++i) d[2 * i] = u(rng);
    ComplexFft(d.data(), n, 1);
    EXPECT_EQ(d[1], 0.0f);
    // At k = n / 2 the bin is compared with itself, which forces its imaginary part to be zero.
    for (int k = 1; k < n; ++k) {
      ASSERT_EQ(d[2 * k], d[2 * (n - k)]) << "n=" << n << " k=" << k;
      ASSERT_EQ(d[2 * k + 1], -d[2 * (n - k) + 1]) << "n=" << n << " k=" << k;
    }
  }
}

// Where the processor has 512-bit vectors the passes use them; they must give the very bits
// of the 256-bit passes, which the tests above then cover on either kind of machine.
TEST(Fft, WideAndNarrowVectorsGiveTheSameBits) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> u(-1000.f, 1000.f);
  for (int log2n = 4; log2n <= 14; ++log2n) {
    const int n = 1 << log2n;
    for (int sign : {1, -1}) {
      std::vector<float> wide(2 * n);
      for (float& x : wide) x = u(rng);
      std::vector<float> narrow = wide;
      ComplexFft(wide.data(), n, sign);
      // The switch surrounds this one call and is off again before the comparison, so a mismatch
      // cannot leave later transforms on narrow vectors.
      NarrowFftVectorsForTest(true);
      ComplexFft(narrow.data(), n, sign);
      NarrowFftVectorsForTest(false);
      EXPECT_EQ(0, std::memcmp(wide.data(), narrow.data(), wide.size() * sizeof(float)))
          << "n=" << n << " sign=" << sign;
    }
  }
}

// The shortcut the jitter measurement takes for its inverse transform: every 16th output, the
// very bits of the whole transform, also where most inputs are zero (signed zeros included).
TEST(Fft, EverySixteenthOutputIsTheWholeTransformsBits) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> u(-1000.f, 1000.f);
  for (int log2n = 6; log2n <= 13; ++log2n) {
    const int n = 1 << log2n;
    for (int sign : {1, -1}) {
      for (bool band : {false, true}) {
        std::vector<float> in(2 * n);
        for (float& x : in) x = u(rng);
        // Keeps n / 36 complex inputs at each end and clears the rest: for n = 8192 that is 227 at
        // each end, for n = 64 just the first and the last.
        if (band) std::fill(in.begin() + 2 * (n / 36), in.end() - 2 * (n / 36), 0.0f);
        for (bool narrow : {false, true}) {
          NarrowFftVectorsForTest(narrow);
          std::vector<float> whole = in, part(n / 8);
          ComplexFft(whole.data(), n, sign);
          ComplexFftEvery16th(in.data(), n, sign, part.data());
          for (int j = 0; j < n / 16; ++j) {
            // Output j of the shortcut is output 16j of the whole transform, hence float 32j.
            // Comparing bytes also tells -0 from +0, which == would not.
            ASSERT_EQ(0, std::memcmp(&whole[32 * j], &part[2 * j], 2 * sizeof(float)))
                << "n=" << n << " sign=" << sign << " band=" << band << " j=" << j << ": "
                << whole[32 * j] << ", " << whole[32 * j + 1] << " against " << part[2 * j] << ", "
                << part[2 * j + 1];
          }
        }
        NarrowFftVectorsForTest(false);
      }
    }
  }
}

TEST(Numeric, PowerToDbAndInterpolateEdges) {
  // A power of zero or less counts as -200 dB, and only then do the limits apply: -300 leaves it
  // alone, -120 raises it.
  EXPECT_EQ(PowerToDb(0.f, -300.f, 100.f), -200.f);
  EXPECT_EQ(PowerToDb(-5.f, -300.f, 100.f), -200.f);
  EXPECT_EQ(PowerToDb(0.f, -120.f, 40.f), -120.f);
  EXPECT_FLOAT_EQ(PowerToDb(100.f, -120.f, 40.f), 20.f);
  EXPECT_EQ(PowerToDb(1e9f, -120.f, 40.f), 40.f);
  const float xs[3] = {1, 2, 4}, ys[3] = {10, 20, 0};
  EXPECT_EQ(Interpolate(1, 3, xs, ys), 10);
  EXPECT_EQ(Interpolate(0, 3, xs, ys), 10);
  EXPECT_EQ(Interpolate(2, 3, xs, ys), 20);
  // Halfway between the points (2, 20) and (4, 0); outside the table the end values hold.
  EXPECT_EQ(Interpolate(3, 3, xs, ys), 10);
  EXPECT_EQ(Interpolate(9, 3, xs, ys), 0);
  EXPECT_NEAR(PsophWeight(320), std::pow(10.0, 0.1), 1e-6);
  EXPECT_NEAR(PsophWeight(0), std::pow(10.0, -8.5), 1e-12);
}

TEST(Numeric, PhaseDiffWrapsAndFitPeriodsIsExact) {
  EXPECT_NEAR(PhaseDiff(3.0f, -3.0f), 6.0f - 2 * M_PI, 1e-5);
  EXPECT_NEAR(PhaseDiff(20.0f, 0.0f), std::remainder(20.0, 2 * M_PI), 1e-4);
  float f = 0;
  uint32_t inc = 0;
  // 1020 / 25600 is 51 / 1280, so 1280 samples hold exactly 51 periods. 2560 and 3840 would fit
  // into 4096 too, but the shortest block is expected.
  EXPECT_EQ(FitPeriods(4096, 1020.f, 25600.f, f, inc), 1280);
  EXPECT_FLOAT_EQ(f, 1020.f);
  EXPECT_EQ(inc, static_cast<uint32_t>(std::trunc(1020.0 / 25600.0 * 4294967296.0 + 0.5)));
  EXPECT_EQ(FitPeriods(10, 1.f, 25600.f, f, inc), 0);  // no block short enough
}

// The block forms against the library, over ranges wider than the measurements use; odd
// lengths take the padded end as well.
TEST(Numeric, PowerToDbBlockAgreesWithPowerToDb) {
  std::vector<float> x = {0.0f,   -1.0f,   1e-30f,
                          1e-21f, 1e-20f,  1.0000001e-20f,
                          1.0f,   3.0e38f, std::numeric_limits<float>::infinity()};
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> exponent(-25.0, 38.0);
  // With the nine fixed values this makes 2009, an odd length.
  for (int i = 0; i < 2000; ++i) x.push_back(static_cast<float>(std::pow(10.0, exponent(rng))));
  struct Case {
    double scale;
    float lo, hi;
  } cases[] = {{1.0, -300.0f, 400.0f}, {1.0, -200.0f, 40.0f}, {kLevelScale, -200.0f, 40.0f}};
  for (const auto& c : cases) {
    std::vector<float> got = x;
    PowerToDbBlock(got.data(), static_cast<int>(got.size()), c.scale, c.lo, c.hi);
    for (size_t i = 0; i < x.size(); ++i) {
      // The product is formed in double and then narrowed, so the scalar form gets the scaled
      // power as a float.
      const float want = PowerToDb(static_cast<float>(x[i] * c.scale), c.lo, c.hi);
      ASSERT_NEAR(got[i], want, 2e-5 + 2e-7 * std::fabs(want))
          << "x=" << x[i] << " scale=" << c.scale;
    }
  }
  float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN has to come through and not turn into one of the limits.
  PowerToDbBlock(&nan, 1, 1.0, -200.0f, 40.0f);
  EXPECT_TRUE(std::isnan(nan));
}

TEST(Numeric, SinCosAndAtan2BlocksAgreeWithTheLibrary) {
  std::vector<float> a;
  for (int i = -4000; i <= 4000; ++i) a.push_back(i * 0.0025f);    // -10 .. 10 rad
  for (int i = 0; i <= 4096; ++i) a.push_back(i * 0.0015339808f);  // 0 .. 2 pi, the jitter range
  for (float big : {8000.0f, -8191.9f, 8192.5f, 1e6f, -3e9f}) a.push_back(big);  // library beyond
  const int n = static_cast<int>(a.size());
  std::vector<float> c(n), s(n), back(n);
  SinCosBlock(a.data(), n, c.data(), s.data());
  for (int i = 0; i < n; ++i) {
    // Angles beyond 10 rad are allowed a wider error.
    const double tol = std::fabs(a[i]) <= 10.0f ? 3e-7 : 2e-6;
    ASSERT_NEAR(c[i], std::cos(a[i]), tol) << a[i];
    ASSERT_NEAR(s[i], std::sin(a[i]), tol) << a[i];
  }
  // One angle beyond the range amid whole blocks of angles within it.
  std::vector<float> mid(64, 1.0f), mc(64), ms(64);
  mid[13] = 2e7f;
  SinCosBlock(mid.data(), 64, mc.data(), ms.data());
  EXPECT_EQ(mc[13], std::cos(2e7f));
  EXPECT_EQ(ms[13], std::sin(2e7f));
  // The angle of (cos a, sin a) scaled over decades, and the axes with signed zeros.
  std::vector<float> ys, xs;
  // Leaves out the five large angles at the end of the list; the radius runs from 1e-6 to 1e6.
  for (int i = 0; i < n - 5; i += 7) {
    const float r = std::pow(10.0f, static_cast<float>(i % 13) - 6.0f);
    ys.push_back(r * s[i]);
    xs.push_back(r * c[i]);
  }
  // With y zero and x = -0 or -2 the result is pi or -pi by the sign of y, so a lost sign would
  // show as an error of a whole turn.
  for (float y : {0.0f, -0.0f, 1.0f, -1.0f})
    for (float x : {0.0f, -0.0f, 2.0f, -2.0f}) ys.push_back(y), xs.push_back(x);
  const int m = static_cast<int>(ys.size());
  std::vector<float> got(m);
  Atan2Block(ys.data(), xs.data(), m, got.data());
  for (int i = 0; i < m; ++i)
    ASSERT_NEAR(got[i], std::atan2(ys[i], xs[i]), 4e-7) << ys[i] << ", " << xs[i];
  const float nanPair[2] = {std::numeric_limits<float>::quiet_NaN(), 1.0f};
  float out[2];
  Atan2Block(nanPair, nanPair + 1, 1, out);
  EXPECT_TRUE(std::isnan(out[0]));
}

TEST(Numeric, PhaseStepIsPhaseDiffWithinRounding) {
  const float angles[] = {0.0f,  1.0f, -1.0f, 3.1f,   -3.1f,  3.14159f, 6.0f,
                          -6.2f, 7.0f, 20.0f, -20.0f, 100.5f, -250.25f, 1000.0f};
  for (float a : angles) {
    for (float b : angles) {
      const double got = PhaseStep(a, b), want = PhaseDiff(a, b);
      // The small margin is needed because pi rounded to float lies slightly above pi.
      ASSERT_LE(std::fabs(got), M_PI + 1e-6);
      // Both are a - b modulo 2 pi; at +-pi either end is right.
      ASSERT_NEAR(std::remainder(got - want, 2 * M_PI), 0.0, 2e-6) << a << " - " << b;
    }
  }
}

TEST(Numeric, EventHelpers) {
  EXPECT_FLOAT_EQ(TimeFraction(6400, 0, 2.0f), 0.25f);
  // Both words are all ones, so read as unsigned they give the largest count, and the fraction
  // stops at 1.
  EXPECT_EQ(TimeFraction(-1, -1, 2.0f), 1.0f);  // unsigned words, capped
  EXPECT_EQ(TimeFraction(100, 0, 1.0f), 0.0f);
  // 4.9 s is cut to 4, and 1 of 4 is 25 percent.
  EXPECT_FLOAT_EQ(Percent(1, 0, 4.9f), 25.0f);  // whole seconds
  // The second word is the high one: 65536 against 10 s is capped at 100.
  EXPECT_EQ(Percent(0, 1, 10.f), 100.0f);
  EXPECT_EQ(MaxShort(3, 3), 3);
}

}  // namespace
}  // namespace vrk
