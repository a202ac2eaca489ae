// Band-sum measurements: multi-frequency comb, O.131, O.42 and selective noise.
#include <algorithm>
#include <cmath>

#include "link/dsp/measure_engine.h"
#include "link/dsp/numeric.h"

namespace vrk {
namespace {

// Derives signal, noise and distortion levels by summing fixed bin ranges of the power spectrum,
// 3.125 Hz per bin. spectrumBuffer_ must already hold bin powers; LevelDbm turns the sums into
// levels, and ratios are differences of those levels. Only the full multi-tone measurement goes on
// to overwrite the buffer.
double Sum(const float* P, int from, int to) {
  double s = 0.0;
  for (int k = from; k <= to; ++k) s += P[k];
  return s;
}

float Percent20(float db) {
  return 100.0f * std::pow(10.0f, -db / 20.0f);
}

}  // namespace

void MeasureEngine::MeasureMultiTone(int16_t full) {
  ResetScalars(kInvalid);
  const float* P = spectrumBuffer_.get();
  float* mr = MeasureResults();
  int a = 96;
  double S = 0.0, N = 0.0;
  for (int k = 96; k <= 1088; ++k) {
    if (P[k] > P[a]) a = k;
    const int m = k % 32;
    // Within 5 bins of a multiple of 32 counts as tone: bins 315 to 325 around 320, while 326 to
    // 346 are noise.
    if (m <= 5 || m >= 27) {
      S += P[k];
    } else {
      N += P[k];
    }
  }
  mr[3] = LevelDbm(S);
  mr[1] = LevelDbm(N);
  mr[10] = std::max(mr[3] - mr[1], -20.0f);
  // Must stay last, as the response reuses the buffer P points to.
  if (full) MeasureMultiToneResponse(static_cast<int16_t>(a));
}

void MeasureEngine::MeasureO131(int16_t) {
  ResetScalars(kInvalid);
  const float* P = spectrumBuffer_.get();
  float* mr = MeasureResults();
  mr[3] = LevelDbm(Sum(P, 112, 175));
  mr[1] = LevelDbm(Sum(P, 255, 1089)) + 0.76f;
  mr[10] = std::max(mr[3] - mr[1], -20.0f);
}

void MeasureEngine::MeasureO42(int16_t full) {
  ResetScalars(kInvalid);
  const float* P = spectrumBuffer_.get();
  float* mr = MeasureResults();
  mr[3] = LevelDbm(Sum(P, 270, 280) + Sum(P, 433, 449));
  // The gaps leave out the signal bands with a margin, but the product bands summed below still
  // count as noise here.
  mr[1] = LevelDbm(Sum(P, 96, 254) + Sum(P, 295, 417) + Sum(P, 465, 1087));
  mr[10] = mr[3] - mr[1];
  if (!full) return;
  const double p2 = Sum(P, 159, 173) + Sum(P, 709, 723);
  const double p3 = Sum(P, 599, 616);
  mr[4] = mr[3] - LevelDbm(p2);
  mr[5] = mr[3] - LevelDbm(p3);
  mr[6] = mr[3] - LevelDbm(p2 + p3);
  mr[7] = Percent20(mr[4]);
  // A product 40 dB below the signal gives 1 percent.
  mr[8] = Percent20(mr[5]);
  mr[9] = Percent20(mr[6]);
}

void MeasureEngine::MeasureSelectiveNoise() {
  ResetScalars(kInvalid);
  const float* P = spectrumBuffer_.get();
  float* mr = MeasureResults();
  mr[1] = LevelDbm(Sum(P, 95, 1089));
  const float* psoph = PsophWeights();
  double ps = 0.0;
  for (int k = 0; k < kSpectrumBins; ++k) ps += static_cast<double>(psoph[k]) * P[k];
  mr[2] = LevelDbm(ps);
  for (int b = 0; b < kBands; ++b) {
    BandFreq[b] = 25.0f * b + 25.0f;
    double s = 0.0, sp = 0.0;
    // Eight bins around 8 * (b + 1), the bin of BandFreq[b]; adjacent bands neither overlap nor
    // leave gaps (4..11, then 12..19).
    for (int k = 8 * b + 4; k <= 8 * b + 11; ++k) {
      s += P[k];
      sp += static_cast<double>(psoph[k]) * P[k];
    }
    BandNoise[b] = LevelDbm(s);
    BandNoisePs[b] = LevelDbm(sp);
  }
}

}  // namespace vrk
