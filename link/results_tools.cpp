/*
 * Post-processes measurement results for display: shifts a tone response to a reference level,
 * picks the generator frequency and level that belong to a frame, and filters the raw samples into
 * a denser curve. The three functions are independent and keep no state between calls; each writes
 * its result into the caller's record or buffer. Values marked -999 pass through as "not
 * measured".
 */
#include "link/results_tools.h"

#include <cmath>

namespace vrk {
namespace {
constexpr float kNotMeasured = -999.0f;
// NaN needs its own test because it compares unequal to everything. The exact comparison with -999
// works since a float represents that number exactly.
bool Invalid(float v) {
  return std::isnan(v) || v == kNotMeasured;
}
}  // namespace

void NormalizeResponse(float* v, const float* f, float ref) {
  float base = 0;
  if (ref >= 300) {
    // Starting at 1 guarantees a left neighbour. With tones at 1000 and 1100, values 2.0 and 3.0
    // and ref 1020, base is 2.0 + 20 * 1.0 / 100 = 2.2, so the two points become -0.2 and 0.8.
    int i = 1;
    while (i < kResponseTones && !(f[i] > ref)) ++i;
    // No tone lies above ref, so there is no interval to interpolate in and the response stays
    // absolute.
    if (i == kResponseTones) return;
    // Guards the division below against two equal tone frequencies.
    if (std::fabs(f[i] - f[i - 1]) < 1e-6f) return;
    // If either neighbour is unmeasured, base stays 0 and the values do not change.
    if (!Invalid(v[i]) && !Invalid(v[i - 1]))
      base = v[i - 1] + (ref - f[i - 1]) * (v[i] - v[i - 1]) / (f[i] - f[i - 1]);
  } else {
    base = 100;
    for (int i = 2; i <= 33; ++i)
      if (f[i] >= 300 && !Invalid(v[i]) && v[i] < base) base = v[i];
  }
  for (int i = 0; i < kResponseTones; ++i)
    if (!Invalid(v[i])) v[i] -= base;
}

// The first switch chooses by generator type, the second may override it, so their order matters.
// Replies 50, 60 and 70 replace the level alone: type 1 with reply 50 keeps the frequency at -999
// and shows O131_REMOTE. An unlisted type leaves both fields as they were unless a reply sets
// them.
void SetGeneratorDisplay(TResultsBlock& r, const DeviceSettings& s) {
  float& f = r.GenFreq;
  float& l = r.GenLevel;
  switch (r.GeneratorType) {
    case 0:
      f = s.SIN_FREQ, l = s.SIN_LEV;
      break;
    case 1:
      f = kNotMeasured, l = s.O131;
      break;
    case 2:
      f = kNotMeasured, l = s.MTTS;
      break;
    case 3:
      f = kNotMeasured, l = s.O42;
      break;
    case 4:
      f = kNotMeasured, l = s.Impedans;
      break;
    case 5:
      f = s.ECHO_FREQ, l = s.ECHO_LEV;
      break;
    case 6:
      f = kNotMeasured, l = kNotMeasured;
      break;
    case 7:
      if (s.SweepOwner == 1)
        f = s.SweepFreq;
      else if (s.SweepOwner == 2 || s.SweepOwner == 3)
        f = kNotMeasured;
      if (s.SweepOwner >= 1 && s.SweepOwner <= 3) l = s.SweepLevel;
      break;
    case 8:
      f = kNotMeasured, l = s.O81_LEV;
      break;
    default:
      break;
  }
  // A remote generator that executed a command takes precedence.
  switch (r.RemoteReply) {
    case 30:
      f = kNotMeasured, l = kNotMeasured;
      break;
    case 40:
      f = s.SIN_REMOTE_FREQ, l = s.SIN_REMOTE_LEV;
      break;
    case 50:
      l = s.O131_REMOTE;
      break;
    case 60:
      l = s.MTTS_REMOTE;
      break;
    case 70:
      l = s.O42_REMOTE;
      break;
    case 80:
      f = s.ECHO_REMOTE_FREQ, l = s.ECHO_REMOTE_LEV;
      break;
    default:
      break;
  }
}

void InterpolateOscillogram(const int16_t* s, float rangeTop, float* osc) {
  float u1 = 0, u2 = 0, y1 = 0, y2 = 0;
  // One step of a second-order recursive filter, whose state lives in the four captured variables;
  // calls must therefore follow sample order.
  auto step = [&](float u) {
    const float y =
        0.1311954f * u + 0.01661013f * u1 + 0.13097f * u2 + 1.247915f * y1 - 0.5395835f * y2;
    u2 = u1;
    u1 = u;
    y2 = y1;
    y1 = y;
    return y;
  };
  // Each sample is fed in four times. The first ten only let the filter settle from its zero
  // state, and their output is dropped.
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 4; ++k) step(s[i]);
  // rangeTop acts as decibels of amplitude: 20 more makes the curve ten times taller.
  const float scale =
      static_cast<float>(std::pow(10.0, rangeTop * 0.05) * 0.3464 * 9.0456806874717e-05);
  // Time counts from the first written point, so pair 40 has x = 0. The step is exactly 5/256, so
  // the repeated addition gathers no rounding error up to the last x, 319.19921875.
  float t = 0;
  for (int i = 10; i < 4096; ++i) {
    for (int k = 0; k < 4; ++k) {
      const float y = step(s[i]);
      const int p = 4 * i + k;
      osc[2 * p] = t;
      osc[2 * p + 1] = scale * y;
      t += 0.01953125f;
    }
  }
}

}  // namespace vrk
