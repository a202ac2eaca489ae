// Measurements of a sine test tone: levels, noise, harmonics, parasitic modulation, frequency
// and jitter.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "link/dsp/fft.h"
#include "link/dsp/measure_engine.h"
#include "link/dsp/numeric.h"
#include "link/dsp/vector_kernels.h"

namespace vrk {
namespace {

// Power ratio of the neighbour bin to the peak bin for tone offsets of i/128 bin.
constexpr float kBinOffsetRatio[65] = {
    0.2501832f, 0.256101f,  0.2621354f, 0.2682886f, 0.2745627f, 0.2809604f, 0.2874837f, 0.2941352f,
    0.3009172f, 0.3078323f, 0.3148833f, 0.3220725f, 0.3294027f, 0.3368768f, 0.3444975f, 0.3522677f,
    0.3601904f, 0.3682685f, 0.3765052f, 0.3849036f, 0.393467f,  0.4021986f, 0.4111019f, 0.4201803f,
    0.4294374f, 0.4388766f, 0.448502f,  0.4583171f, 0.4683259f, 0.4785325f, 0.4889407f, 0.4995549f,
    0.5103794f, 0.5214184f, 0.5326766f, 0.5441585f, 0.5558687f, 0.5678123f, 0.579994f,  0.5924191f,
    0.6050928f, 0.6180201f, 0.631207f,  0.6446586f, 0.6583809f, 0.67238f,   0.6866615f, 0.701232f,
    0.7160975f, 0.7312649f, 0.7467407f, 0.7625317f, 0.7786453f, 0.7950885f, 0.8118687f, 0.8289938f,
    0.8464713f, 0.8643097f, 0.8825167f, 0.9011015f, 0.9200721f, 0.939438f,  0.9592082f, 0.9793924f,
    1.0f};

struct OffsetAxis {
  float v[65];
  constexpr OffsetAxis() : v() {
    for (int i = 0; i < 65; ++i) v[i] = static_cast<float>(i) / 128.0f;
  }
};
constexpr OffsetAxis kOffsets;

// The jitter window, 0.5 - 0.5 cos(2 pi k / 256), computed once.
const std::array<float, 256>& Hann256() {
  static const std::array<float, 256> w = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i)
      t[i] = static_cast<float>(0.5 - 0.5 * std::cos(6.283185307 * i / 256.0));
    return t;
  }();
  return w;
}

// Complex demodulation of the record to the tone: z[2i], z[2i + 1] := x_i cos phi_i,
// x_i sin phi_i for the time-ordered samples x_i (even times in rec[0..2047], odd ones in
// rec[2048..4095]). The phase is accumulated sample by sample in float as the analyser's
// arithmetic does; each eight angles go to the vector sine and cosine while the processor
// already accumulates the next, whose chain of additions bounds the time.
VRK_DSP_CLONES void Demodulate(const int16_t* rec, float step, float* z) {
  typedef int16_t S4 __attribute__((vector_size(8)));
  float phi = 0.0f;
  for (int i = 0; i < kRecordSamples; i += 8) {
    // The angles and the samples are gathered in registers: a vector load of values just
    // stored one by one would wait for the stores.
    float p[8];
    for (int j = 0; j < 8; ++j) {
      p[j] = phi;
      phi += step;
      if (phi > kTwoPiF) phi -= kTwoPiF;
    }
    const VecF8 a = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]};
    VecF8 c, s;
    SinCos8(a, c, s);
    const VecI8 inRange = InSinCosRange8(a);
    bool all = true;
    for (int j = 0; j < 8; ++j) all = all && inRange[j] != 0;
    if (!all) {  // angles beyond the reduction's range take the library
      for (int j = 0; j < 8; ++j) {
        if (!(std::fabs(a[j]) <= 8192.0f)) {
          c[j] = std::cos(a[j]);
          s[j] = std::sin(a[j]);
        }
      }
    }
    S4 even, odd;
    std::memcpy(&even, rec + i / 2, sizeof even);
    std::memcpy(&odd, rec + 2048 + i / 2, sizeof odd);
    const VecF8 x =
        __builtin_convertvector(__builtin_shufflevector(even, odd, 0, 4, 1, 5, 2, 6, 3, 7), VecF8);
    const VecF8 re = x * c, im = x * s;
    StoreVec(z + 2 * i, __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11));
    StoreVec(z + 2 * i + 8, __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15));
  }
}

double SumBins(const float* P, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, kSpectrumBins - 1);
  double s = 0.0;
  for (int k = from; k <= to; ++k) s += P[k];
  return s;
}

// The noise around a tone at bin p, SumBins (P, 95, p - 17) + SumBins (P, p + 16, 1089), and
// the psophometric sum over every bin outside p - 16 .. p + 15, in one pass: each sum keeps its
// order of additions, and their chains of additions overlap instead of following each other.
void NoiseSums(const float* P, int p, double& noise, double& psophNoise) {
  const float* w = PsophWeights();
  double n1 = 0.0, n2 = 0.0, np = 0.0;
  const int below = std::min(p - 17, kSpectrumBins - 1);
  int j = 0;
  for (; j <= std::min(below, 94); ++j) np += static_cast<double>(w[j]) * P[j];
  for (; j <= below; ++j) {
    np += static_cast<double>(w[j]) * P[j];
    n1 += P[j];
  }
  for (j = std::max(p + 16, 0); j <= 1089; ++j) {
    np += static_cast<double>(w[j]) * P[j];
    n2 += P[j];
  }
  for (; j < kSpectrumBins; ++j) np += static_cast<double>(w[j]) * P[j];
  noise = n1 + n2;
  psophNoise = np;
}

}  // namespace

void MeasureEngine::MeasureSine(int16_t p, int16_t full) {
  const float* P = spectrumBuffer_.get();
  float* mr = MeasureResults();
  const double S = SumBins(P, p - 16, std::min(p + 15, 1103));
  double N = 0.0, np = 0.0;
  if (full) {
    NoiseSums(P, p, N, np);
  } else {
    N = SumBins(P, 95, p - 17) + SumBins(P, p + 16, 1089);
  }
  mr[3] = LevelDbm(S);
  mr[1] = LevelDbm(N);
  mr[10] = std::max(mr[3] - mr[1], -20.0f);
  if (!full) return;

  if (2 * p >= 1088) {
    for (int i = 4; i <= 9; ++i) mr[i] = kInvalid;
  } else {
    const double H2 = SumBins(P, 2 * p - 16, 2 * p + 15);
    mr[4] = mr[3] - LevelDbm(H2);
    mr[7] = 100.0f * std::pow(10.0f, -mr[4] / 20.0f);
    if (3 * p >= 1088) {
      mr[5] = mr[6] = mr[8] = mr[9] = kInvalid;
    } else {
      const double H3 = SumBins(P, 3 * p - 16, 3 * p + 15);
      mr[5] = mr[3] - LevelDbm(H3);
      mr[6] = mr[3] - LevelDbm(H2 + H3);
      mr[8] = 100.0f * std::pow(10.0f, -mr[5] / 20.0f);
      mr[9] = 100.0f * std::pow(10.0f, -mr[6] / 20.0f);
    }
  }

  mr[2] = LevelDbm(np);
  mr[11] = std::max(mr[3] - mr[2], -20.0f);

  float* pm = ParasiticMod();
  float* pmf = ParasiticModFreq();
  for (int j = 0; j < 17; ++j) {
    const int df = (j - 8) * 50;
    pmf[j] = static_cast<float>(df);
    const int e = std::abs(df) > 100 ? 4 : 2;
    const int centre = 16 * (j - 8) + p;
    const double s = SumBins(P, std::max(centre - e, 1), centre + e);
    pm[j] = std::max(
        PowerToDb(static_cast<float>(s * kLevelScale), -300.0f, 100.0f) + 3.7f + In.RangeTop,
        -200.0f);
  }
  const float line = pm[8];
  for (int j = 0; j < 17; ++j) pm[j] = line - pm[j];
}

void MeasureEngine::MeasureJitter(int16_t p) {
  const float* P = spectrumBuffer_.get();
  float* mr = MeasureResults();
  float ratio, s;
  if (P[p + 1] > P[p - 1]) {
    ratio = P[p] > 0.0f ? P[p + 1] / P[p] : 0.0f;
    s = 1.0f;
  } else {
    ratio = P[p] > 0.0f ? P[p - 1] / P[p] : 0.0f;
    s = -1.0f;
  }
  const float d = Interpolate(ratio, 65, kBinOffsetRatio, kOffsets.v);
  mr[18] = (p + s * d) * 3.125f;
  if (std::fabs(mr[18] - LevelMeterPacket[7]) < 0.5f) mr[18] = LevelMeterPacket[7];
  if (std::fabs(mr[18] - 1020.0f) < 12.0f) mr[19] = mr[18] - 1020.0f;
  if (std::fabs(mr[18] - 2000.0f) < 12.0f) mr[19] = mr[18] - 2000.0f;

  // Complex demodulation to the tone, then a brick-wall low-pass of +-111 bins.
  float* z = complexWork_.get();
  Demodulate(signalRecord_.get(), mr[18] * 0.0004908739f, z);
  ComplexFft(z, 4096, 1);
  std::fill(z + 2 * 112, z + 2 * 3984, 0.0f);
  // Of the filtered signal only every 16th sample is taken.
  float y[2 * 256];
  ComplexFftEvery16th(z, 4096, -1, y);

  float* ph = phaseJitter_.get();
  float* am = amplJitter_.get();
  float re[256], im[256];
  for (int i = 0; i < 256; ++i) {
    re[i] = y[2 * i];
    im[i] = y[2 * i + 1];
    am[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
  }
  Atan2Block(im, re, 256, ph);
  // The full angle: a point on the negative real axis is pi, not 0.
  for (int i = 0; i < 256; ++i) {
    if (re[i] == 0.0f && im[i] == 0.0f) ph[i] = 0.0f;
  }
  for (int j = 1; j < 256; ++j) ph[j] = ph[j - 1] + PhaseStep(ph[j], ph[j - 1]);
  double mp = 0.0, ma = 0.0;
  for (int i = 0; i < 256; ++i) {
    mp += ph[i];
    ma += am[i];
  }
  mp /= 256.0;
  ma /= 256.0;
  const double absA = std::fabs(ma);
  const float* w = Hann256().data();
  for (int i = 0; i < 256; ++i) {
    ph[i] = static_cast<float>(ph[i] - mp) * w[i];
    am[i] = absA > 0.0 ? static_cast<float>((am[i] - ma) / absA) * w[i] : 0.0f;
  }
  RealFft(ph, 128, 1);
  RealFft(am, 128, 1);
  for (int k = 0; k < 128; ++k) {
    ph[k] = ph[2 * k] * ph[2 * k] + ph[2 * k + 1] * ph[2 * k + 1];
    am[k] = am[2 * k] * am[2 * k] + am[2 * k + 1] * am[2 * k + 1];
  }
  auto bands = [](const float* q, double out[3]) {
    double low = 0.0, high = 0.0;
    for (int k = 1; k <= 7; ++k) low += q[k];
    for (int k = 6; k <= 97; ++k) high += q[k];
    out[0] = low;
    out[1] = high;
    out[2] = low + high - q[6] - q[7];
  };
  constexpr double kPhaseScale = 11.48 * 0.12758357015495747;
  constexpr double kAmplScale = 20.0 * 0.12820512507010423;
  double bp[3], ba[3];
  bands(ph, bp);
  bands(am, ba);
  for (int i = 0; i < 3; ++i) {
    mr[12 + i] = static_cast<float>(std::min(45.0, std::sqrt(std::max(0.0, bp[i])) * kPhaseScale));
    mr[15 + i] = static_cast<float>(std::min(70.0, std::sqrt(std::max(0.0, ba[i])) * kAmplScale));
  }
  for (int m = 0; m < 128; ++m) {
    ph[m] = static_cast<float>(std::min(45.0, std::sqrt(ph[m]) * kPhaseScale));
    am[m] = static_cast<float>(std::min(70.0, std::sqrt(am[m]) * kAmplScale));
  }
}

}  // namespace vrk
