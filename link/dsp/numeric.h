#pragma once
// Small numeric helpers shared by every measurement.
#include <cstdint>

namespace vrk {

// Level scale: dBm of a sum S of bin powers is PowerToDb(S * kLevelScale, lo, hi) + 3.7 + top.
inline constexpr double kLevelScale = 2.2204458655297985e-16;
inline constexpr float kTwoPiF = 6.2831855f;

// -200 for x <= 1e-20, else 10 log10 x; then limited to lo..hi.
float PowerToDb(float x, float lo, float hi);

// Piecewise linear table look-up, held at the end values.
float Interpolate(float x, int count, const float* xs, const float* ys);

// Power weight of a spectrum bin under the psophometric weighting (0..2047; table look-up).
float PsophWeight(int bin);
// PsophWeight (k) for k = 0..2047, for the loops over a whole spectrum.
const float* PsophWeights();

// a - b brought into -pi..pi.
float PhaseDiff(float a, float b);
// PhaseDiff by arithmetic instead of the angle of a product of unit vectors: the same angle
// within float rounding, without four sines and an arc tangent.
float PhaseStep(float a, float b);

// Block forms of the library functions for the per-bin and per-sample loops; they vectorise and
// agree with the library within a few float roundings.
// x[k] := PowerToDb (x[k] * scale, lo, hi) for k < n.
void PowerToDbBlock(float* x, int n, double scale, float lo, float hi);
// c[i], s[i] := cos a[i], sin a[i] for i < n.
void SinCosBlock(const float* a, int n, float* c, float* s);
// out[i] := atan2 (y[i], x[i]) for i < n.
void Atan2Block(const float* y, const float* x, int n, float* out);

inline float MaxFloat(float a, float b) {
  return a > b ? a : b;
}
inline int16_t MaxShort(int16_t a, int16_t b) {
  return b >= a ? b : a;
}

// Relative time of a 32-bit sample count (12800 per second) within time seconds.
float TimeFraction(int16_t low, int16_t high, float time);
// Percent of a 32-bit count of seconds within time seconds.
float Percent(int16_t low, int16_t high, float time);

// Block length of at most maxSamples holding a whole number of periods of the frequency
// closest to freq; outFreq gets that frequency, outIncrement its 32-bit DDS phase increment.
int16_t FitPeriods(int16_t maxSamples, float freq, float rate, float& outFreq,
                   uint32_t& outIncrement);

}  // namespace vrk
