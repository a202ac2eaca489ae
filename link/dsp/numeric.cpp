#include "link/dsp/numeric.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "link/dsp/vector_kernels.h"

namespace vrk {
namespace {

constexpr float kPsophHz[24] = {16,   50,   100,  200,  300,  400,  500,  600,
                                700,  800,  900,  1000, 1200, 1400, 1600, 1800,
                                2000, 2500, 3000, 3500, 4000, 4500, 5000, 6000};
constexpr float kPsophDb[24] = {85.0f, 63.0f, 41.0f, 21.0f, 10.6f, 6.3f,  3.6f,  2.0f,
                                0.9f,  0.0f,  -0.6f, -1.0f, 0.0f,  0.9f,  1.7f,  2.4f,
                                3.0f,  4.2f,  5.6f,  8.5f,  15.0f, 25.0f, 36.0f, 43.0f};

struct PsophTable {
  std::array<float, 2048> w;
  PsophTable() {
    for (int k = 0; k < 2048; ++k) {
      const float db = Interpolate(3.125f * k, 24, kPsophHz, kPsophDb);
      w[k] = std::pow(10.0f, -db / 10.0f);
    }
  }
};

uint32_t Word32(int16_t low, int16_t high) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) | static_cast<uint16_t>(low);
}

}  // namespace

float PowerToDb(float x, float lo, float hi) {
  float v = x <= 1e-20f ? -200.0f : 10.0f * std::log10(x);
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

float Interpolate(float x, int count, const float* xs, const float* ys) {
  if (x <= xs[0]) return ys[0];
  if (x > xs[count - 1]) return ys[count - 1];
  for (int i = 1; i < count; ++i) {
    if (xs[i - 1] < x && x <= xs[i]) {
      return ys[i - 1] + (x - xs[i - 1]) * (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
    }
  }
  return ys[0];
}

const float* PsophWeights() {
  static const PsophTable table;
  return table.w.data();
}

float PsophWeight(int bin) {
  if (bin >= 0 && bin < 2048) return PsophWeights()[bin];
  const float db = Interpolate(3.125f * bin, 24, kPsophHz, kPsophDb);
  return std::pow(10.0f, -db / 10.0f);
}

float PhaseDiff(float a, float b) {
  if (std::fabs(a) > kTwoPiF) a -= std::trunc(a / kTwoPiF) * kTwoPiF;
  if (std::fabs(b) > kTwoPiF) b -= std::trunc(b / kTwoPiF) * kTwoPiF;
  const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
  return std::atan2(sa * cb - ca * sb, ca * cb + sa * sb);
}

float PhaseStep(float a, float b) {
  if (std::fabs(a) > kTwoPiF) a -= std::trunc(a / kTwoPiF) * kTwoPiF;
  if (std::fabs(b) > kTwoPiF) b -= std::trunc(b / kTwoPiF) * kTwoPiF;
  constexpr double kPi = 3.14159265358979323846, kTwoPi = 2.0 * kPi;
  double d = static_cast<double>(a) - b;  // exact: both are floats below 2 pi
  if (d > kPi) d -= kTwoPi;
  if (d > kPi) d -= kTwoPi;
  if (d < -kPi) d += kTwoPi;
  if (d < -kPi) d += kTwoPi;
  return static_cast<float>(d);
}

float TimeFraction(int16_t low, int16_t high, float time) {
  if (!(time > 1.0f)) return 0.0f;
  const float v = static_cast<float>(Word32(low, high)) / 12800.0f / time;
  return v < 1.0f ? v : 1.0f;
}

float Percent(int16_t low, int16_t high, float time) {
  if (!(time > 1.0f)) return 0.0f;
  const float v = static_cast<float>(Word32(low, high)) / std::trunc(time) * 100.0f;
  return v < 100.0f ? v : 100.0f;
}

int16_t FitPeriods(int16_t maxSamples, float freq, float rate, float& outFreq,
                   uint32_t& outIncrement) {
  double best = rate;
  int16_t result = 0;
  if (!(freq > 0.0f) || !(rate > 0.0f)) return 0;
  for (int e = 1;; ++e) {
    const double g = std::trunc(static_cast<double>(rate) / freq * e + 0.5);
    if (g > maxSamples || g < 1) {
      if (g > maxSamples) break;
      continue;
    }
    const double h = static_cast<double>(rate) * e / g;
    if (std::fabs(h - freq) < best) {
      outFreq = static_cast<float>(h);
      const double inc = std::trunc(h / rate * 4294967296.0 + 0.5);
      outIncrement = inc < 4294967295.0 ? static_cast<uint32_t>(inc) : 4294967295u;
      result = static_cast<int16_t>(g);
      best = std::fabs(h - freq);
    }
  }
  return result;
}

namespace {

// Eight floats per vector; each helper is inlined into the clone that calls it, so no 32-byte
// vector crosses a call.
typedef VecF8 F8;
typedef VecI8 I8;
typedef VecU8 U8;
typedef double D8 __attribute__((vector_size(64)));
constexpr int kBlock = 8;

// 10 log10 of eight values v = p * scale: v = m 2^k with m in [sqrt(1/2), sqrt(2)), then
// ln m = 2 atanh(u), u = (m - 1) / (m + 1), |u| < 0.172, by its series to u^11 (the next term
// is below 1e-9). Values <= 1e-20 give -200, infinity stays infinite; then the limits; NaN stays
// NaN.
VRK_DSP_INLINE F8 Db8(const F8& p, double scale, float lo, float hi) {
  const D8 pd = __builtin_convertvector(p, D8) * scale;
  const F8 v = __builtin_convertvector(pd, F8);
  const U8 b = BitCast<U8>(v);
  const I8 k = BitCast<I8>(b - 0x3F3504F3u) >> 23;  // 0x3F3504F3: sqrt(1/2)
  const U8 mb = b - (BitCast<U8>(k) << 23);
  const F8 m = BitCast<F8>(mb);
  const F8 u = (m - 1.0f) / (m + 1.0f);
  const F8 z = u * u;
  const F8 q =
      2.0f + z * (0.6666667f + z * (0.4f + z * (0.2857143f + z * (0.2222222f + z * 0.1818182f))));
  const F8 kf = __builtin_convertvector(k, F8);
  const F8 ln = kf * 0.693145752f + (u * q + kf * 1.42860677e-6f);  // ln 2 in two parts
  F8 d = 4.3429448f * ln;                                           // 10 / ln 10
  d = v <= 1e-20f ? Splat8(-200.0f) : d;
  d = v == std::numeric_limits<float>::infinity() ? v : d;
  d = d < lo ? Splat8(lo) : d;
  d = d > hi ? Splat8(hi) : d;
  return v != v ? v : d;
}

// atan2 of eight pairs: the ratio of the smaller to the larger magnitude (0 for two zeros),
// above tan(pi/8) moved below it by atan t = pi/4 + atan ((t - 1) / (t + 1)), an odd
// polynomial, then the octant and the quadrant by the signs (signed zeros included). NaN in,
// NaN out.
VRK_DSP_INLINE F8 Atan28(const F8& y, const F8& x) {
  const U8 absMask = {0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu,
                      0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu};
  const U8 xb = BitCast<U8>(x), yb = BitCast<U8>(y);
  const U8 axb = xb & absMask, ayb = yb & absMask;
  const F8 ax = BitCast<F8>(axb), ay = BitCast<F8>(ayb);
  const I8 steep = ay > ax;
  const F8 num = steep ? ax : ay, den = steep ? ay : ax;
  const F8 ratio = num / (den > 0.0f ? den : Splat8(1.0f));
  const I8 big = ratio > 0.41421356f;
  const F8 t = big ? (ratio - 1.0f) / (ratio + 1.0f) : ratio;
  const F8 z = t * t;
  F8 r = (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z -
          3.33329491539e-1f) *
             z * t +
         t;
  r = big ? 0.78539816f + r : r;
  r = steep ? 1.57079633f - r : r;
  r = (xb >> 31) != 0 ? 3.14159265f - r : r;
  r = (yb >> 31) != 0 ? -r : r;
  return ((x != x) | (y != y)) ? x + y : r;
}

}  // namespace

VRK_DSP_CLONES void PowerToDbBlock(float* x, int n, double scale, float lo, float hi) {
  int i = 0;
  for (; i + kBlock <= n; i += kBlock) StoreVec(x + i, Db8(Load8(x + i), scale, lo, hi));
  if (i < n) {
    float t[kBlock] = {};
    std::memcpy(t, x + i, (n - i) * sizeof(float));
    StoreVec(t, Db8(Load8(t), scale, lo, hi));
    std::memcpy(x + i, t, (n - i) * sizeof(float));
  }
}

VRK_DSP_CLONES void SinCosBlock(const float* a, int n, float* c, float* s) {
  int i = 0;
  F8 vc, vs;
  // Lanes stay all ones while every angle is within the range of the reduction.
  I8 inRange = {-1, -1, -1, -1, -1, -1, -1, -1};
  for (; i + kBlock <= n; i += kBlock) {
    const F8 x = Load8(a + i);
    SinCos8(x, vc, vs);
    StoreVec(c + i, vc);
    StoreVec(s + i, vs);
    inRange &= InSinCosRange8(x);
  }
  if (i < n) {
    float t[kBlock] = {}, tc[kBlock], ts[kBlock];
    std::memcpy(t, a + i, (n - i) * sizeof(float));
    const F8 x = Load8(t);
    SinCos8(x, vc, vs);
    StoreVec(tc, vc);
    StoreVec(ts, vs);
    std::memcpy(c + i, tc, (n - i) * sizeof(float));
    std::memcpy(s + i, ts, (n - i) * sizeof(float));
    inRange &= InSinCosRange8(x);
  }
  bool all = true;
  for (int j = 0; j < kBlock; ++j) all = all && inRange[j] != 0;
  if (all) return;
  // Angles beyond the range of the reduction (or not finite) take the library.
  for (i = 0; i < n; ++i) {
    if (!(std::fabs(a[i]) <= 8192.0f)) {
      c[i] = std::cos(a[i]);
      s[i] = std::sin(a[i]);
    }
  }
}

VRK_DSP_CLONES void Atan2Block(const float* y, const float* x, int n, float* out) {
  int i = 0;
  for (; i + kBlock <= n; i += kBlock) StoreVec(out + i, Atan28(Load8(y + i), Load8(x + i)));
  if (i < n) {
    float ty[kBlock] = {}, tx[kBlock] = {};
    std::memcpy(ty, y + i, (n - i) * sizeof(float));
    std::memcpy(tx, x + i, (n - i) * sizeof(float));
    StoreVec(ty, Atan28(Load8(ty), Load8(tx)));
    std::memcpy(out + i, ty, (n - i) * sizeof(float));
  }
}

}  // namespace vrk
