#include "link/dsp/numeric.h"

#include <array>
#include <cmath>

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

float PsophWeight(int bin) {
  static const PsophTable table;
  if (bin >= 0 && bin < 2048) return table.w[bin];
  const float db = Interpolate(3.125f * bin, 24, kPsophHz, kPsophDb);
  return std::pow(10.0f, -db / 10.0f);
}

float PhaseDiff(float a, float b) {
  if (std::fabs(a) > kTwoPiF) a -= std::trunc(a / kTwoPiF) * kTwoPiF;
  if (std::fabs(b) > kTwoPiF) b -= std::trunc(b / kTwoPiF) * kTwoPiF;
  const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
  return std::atan2(sa * cb - ca * sb, ca * cb + sa * sb);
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

}  // namespace vrk
