#include "link/dsp/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "link/dsp/measure_engine.h"
#include "link/dsp/numeric.h"

namespace vrk {
namespace {

using cd = std::complex<double>;

std::vector<cd> Dft(const std::vector<cd>& x, int sign) {
  const size_t n = x.size();
  std::vector<cd> out(n);
  for (size_t k = 0; k < n; ++k) {
    cd s = 0;
    for (size_t j = 0; j < n; ++j) {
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
      std::vector<float> data(2 * n);
      std::vector<cd> ref(n);
      for (int i = 0; i < n; ++i) {
        data[2 * i] = u(rng);
        data[2 * i + 1] = u(rng);
        ref[i] = cd(data[2 * i], data[2 * i + 1]);
      }
      const auto want = Dft(ref, sign);
      ComplexFft(data.data(), n, sign);
      double err = 0;
      for (int k = 0; k < n; ++k)
        err = std::max(err, std::abs(cd(data[2 * k], data[2 * k + 1]) - want[k]));
      EXPECT_LT(err / MaxAbs(want), 1e-5) << "n=" << n << " sign=" << sign;
    }
  }
}

TEST(Fft, RealPacksDcAndNyquistWithPlusKernel) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1000.f, 1000.f);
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
  for (int i = 0; i < 2 * n; ++i) EXPECT_NEAR(y[i] / n, x[i], 1e-4);
}

// Radix-2 recursion in double: a reference fast enough for the long transforms.
void DoubleFft(std::vector<cd>& x, int sign) {
  const size_t n = x.size();
  if (n < 2) return;
  std::vector<cd> even(n / 2), odd(n / 2);
  for (size_t i = 0; i < n / 2; ++i) even[i] = x[2 * i], odd[i] = x[2 * i + 1];
  DoubleFft(even, sign);
  DoubleFft(odd, sign);
  for (size_t k = 0; k < n / 2; ++k) {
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
    EXPECT_LT(back / 1000.0, 1e-5) << "real inverse n=" << n;
  }
}

// A real input gives an exactly conjugate-symmetric result: the two-signal transform separates
// its two inputs by that symmetry.
TEST(Fft, RealInputGivesExactConjugateSymmetry) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.f, 1.f);
  for (int n : {16, 64, 4096}) {
    std::vector<float> d(2 * n, 0.0f);
    for (int i = 0; i < n; ++i) d[2 * i] = u(rng);
    ComplexFft(d.data(), n, 1);
    EXPECT_EQ(d[1], 0.0f);
    for (int k = 1; k < n; ++k) {
      ASSERT_EQ(d[2 * k], d[2 * (n - k)]) << "n=" << n << " k=" << k;
      ASSERT_EQ(d[2 * k + 1], -d[2 * (n - k) + 1]) << "n=" << n << " k=" << k;
    }
  }
}

TEST(Numeric, PowerToDbAndInterpolateEdges) {
  EXPECT_EQ(PowerToDb(0.f, -300.f, 100.f), -200.f);
  EXPECT_EQ(PowerToDb(-5.f, -300.f, 100.f), -200.f);
  EXPECT_EQ(PowerToDb(0.f, -120.f, 40.f), -120.f);
  EXPECT_FLOAT_EQ(PowerToDb(100.f, -120.f, 40.f), 20.f);
  EXPECT_EQ(PowerToDb(1e9f, -120.f, 40.f), 40.f);
  const float xs[3] = {1, 2, 4}, ys[3] = {10, 20, 0};
  EXPECT_EQ(Interpolate(1, 3, xs, ys), 10);
  EXPECT_EQ(Interpolate(0, 3, xs, ys), 10);
  EXPECT_EQ(Interpolate(2, 3, xs, ys), 20);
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
  EXPECT_EQ(FitPeriods(4096, 1020.f, 25600.f, f, inc), 1280);
  EXPECT_FLOAT_EQ(f, 1020.f);
  EXPECT_EQ(inc, static_cast<uint32_t>(std::trunc(1020.0 / 25600.0 * 4294967296.0 + 0.5)));
  EXPECT_EQ(FitPeriods(10, 1.f, 25600.f, f, inc), 0);  // no block short enough
}

TEST(Numeric, EventHelpers) {
  EXPECT_FLOAT_EQ(TimeFraction(6400, 0, 2.0f), 0.25f);
  EXPECT_EQ(TimeFraction(-1, -1, 2.0f), 1.0f);  // unsigned words, capped
  EXPECT_EQ(TimeFraction(100, 0, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(Percent(1, 0, 4.9f), 25.0f);  // whole seconds
  EXPECT_EQ(Percent(0, 1, 10.f), 100.0f);
  EXPECT_EQ(MaxShort(3, 3), 3);
}

}  // namespace
}  // namespace vrk
