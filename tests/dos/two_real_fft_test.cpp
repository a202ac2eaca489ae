// Two real transforms from one complex one, against a plain transform with the + sign.
#include "dos/lib/two_real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vrk::dos {
namespace {

// sum_k x[k] e^(+2 pi i jk/n), in double.
std::vector<double> PlainDft(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<double> out(2 * n);
  for (size_t j = 0; j < n; ++j) {
    double re = 0, im = 0;
    for (size_t k = 0; k < n; ++k) {
      const double a = 2 * M_PI * static_cast<double>((j * k) % n) / static_cast<double>(n);
      re += x[k] * std::cos(a);
      im += x[k] * std::sin(a);
    }
    out[2 * j] = re;
    out[2 * j + 1] = im;
  }
  return out;
}

void ExpectNear(const std::vector<float>& got, const std::vector<double>& want, double scale) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i] / scale, want[i] / scale, 1e-5) << "at " << i;
}

TEST(TwoRealFftTest, MatchesThePlainTransform) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int n : {1, 2, 8, 4096}) {
    SCOPED_TRACE(n);
    std::vector<float> a(n), b(n), f1(2 * n), f2(2 * n);
    for (int i = 0; i < n; ++i) a[i] = u(rng), b[i] = u(rng);
    TwoRealFft(a.data(), b.data(), f1.data(), f2.data(), n);
    ExpectNear(f1, PlainDft(a), n);
    ExpectNear(f2, PlainDft(b), n);

    std::vector<float> both(a);
    both.insert(both.end(), b.begin(), b.end());
    std::vector<float> h1(2 * n), h2(2 * n);
    TwoHalvesFft(both.data(), h1.data(), h2.data(), n);
    EXPECT_EQ(h1, f1);
    EXPECT_EQ(h2, f2);

    const std::vector<float> zero(n, 0.0f);
    TwoRealFft(a.data(), zero.data(), f1.data(), f2.data(), n);
    EXPECT_EQ(f2, std::vector<float>(2 * n, 0.0f));
    ExpectNear(f1, PlainDft(a), n);

    TwoRealFft(a.data(), a.data(), f1.data(), f2.data(), n);
    EXPECT_EQ(f1, f2);
  }
}

TEST(TwoRealFftTest, OnePointIsItsValue) {
  const float a = 2.5f, b = -1.0f;
  float f1[2] = {9, 9}, f2[2] = {9, 9};
  TwoRealFft(&a, &b, f1, f2, 1);
  EXPECT_EQ(f1[0], 2.5f);
  EXPECT_EQ(f1[1], 0.0f);
  EXPECT_EQ(f2[0], -1.0f);
  EXPECT_EQ(f2[1], 0.0f);
}

}  // namespace
}  // namespace vrk::dos

namespace vrk::dos {
namespace {

// The transform runs on powers of two; for any other n (as for n < 1) nothing is written, and
// in particular nothing beside the arrays.
TEST(TwoRealFftTest, RefusesALengthThatIsNoPowerOfTwo) {
  constexpr float kGuard = 12345.0f;
  for (int n : {3, 6, 12, 0, -4}) {
    SCOPED_TRACE(n);
    const size_t size = n > 0 ? static_cast<size_t>(n) : 1;
    // Each array sits between guard floats; the outputs start out as guards too.
    std::vector<float> data1(size + 64, 1.0f), data2(size + 64, 2.0f);
    std::vector<float> fft1(2 * size + 64, kGuard), fft2(2 * size + 64, kGuard);
    TwoRealFft(data1.data() + 32, data2.data() + 32, fft1.data() + 32, fft2.data() + 32, n);
    EXPECT_EQ(fft1, std::vector<float>(2 * size + 64, kGuard));
    EXPECT_EQ(fft2, std::vector<float>(2 * size + 64, kGuard));
    TwoHalvesFft(data1.data() + 32, fft1.data() + 32, fft2.data() + 32, n);
    EXPECT_EQ(fft1, std::vector<float>(2 * size + 64, kGuard));
  }
}

}  // namespace
}  // namespace vrk::dos
