// Multi-frequency response (attenuation, S/N, phase, group delay) and the impedance bridge.
#include <algorithm>
#include <array>
#include <cmath>

#include "link/dsp/fft.h"
#include "link/dsp/measure_engine.h"
#include "link/dsp/numeric.h"

namespace vrk {
namespace {

// Turns a record of the multi-tone comb into level, S/N, phase and group delay per tone, then into
// a line impedance per tone. MeasureMultiToneResponse fills ResponseSeries from a windowed FFT of
// signalRecord_. MeasureImpedance reads Attenuation and Extra from there, so it needs a fresh
// response before each call. Its references persist between calls in impRefLevel_ and
// impRefPhase_.
constexpr int kStartPhaseSteps[kTones] = {4, 0, 0, 0, 0, 0, 6, 0, 1, 2, 3, 1, 3, 5, 0, 2, 6, 2, 5,
                                          1, 4, 0, 4, 1, 5, 2, 4, 2, 0, 5, 3, 4, 3, 2, 1, 0, 2, 6};
// Limit of |X/R| against Z above which a tone counts as reactive: 0.2 up to 10000, 1.0 from 40000
// on; Z = 25000 interpolates to 0.4.
constexpr float kImpZ[10] = {300, 600, 1000, 2000, 4000, 6000, 10000, 20000, 30000, 40000};
constexpr float kImpTol[10] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f, 0.5f, 1.0f};
constexpr float kPiF = 3.1415927f;

// The comb's Hann window, computed in double as the measurement always has, once: the cosines
// cost more than the rest of a record.
const std::array<float, kRecordSamples>& CombWindow() {
  static const std::array<float, kRecordSamples> window = [] {
    std::array<float, kRecordSamples> w{};
    for (int i = 0; i < kRecordSamples; ++i)
      w[i] = static_cast<float>(0.5 - 0.5 * std::cos(6.283185307 * i / 4096.0));
    return w;
  }();
  return window;
}

}  // namespace

float ToneStartPhase(int slot) {
  return kStartPhaseSteps[slot] * 0.8976f;
}

// Overwrites spectrumBuffer_, so sums over the powers it held must be finished before the call;
// the last loop leaves powers there again.
void MeasureEngine::MeasureMultiToneResponse(int16_t a) {
  float* x = spectrumBuffer_.get();
  const float* w = CombWindow().data();
  const int16_t* rec = signalRecord_.get();
  // Time order: the even samples are the record's first half, the odd ones its second.
  for (int j = 0; j < kRecordSamples / 2; ++j) {
    x[2 * j] = w[2 * j] * rec[j];
    x[2 * j + 1] = w[2 * j + 1] * rec[kRecordSamples / 2 + j];
  }
  RealFft(x, 2048, 1);
  // The peak's distance from the nearest multiple of 32 bins, -16..15, is the shift of the whole
  // comb: a = 351 gives 31, hence -1 bin or -3.125 Hz.
  int e = a % 32;
  if (e > 15) e -= 32;
  ResponseSeries.Time = LevelMeterPacket[0];
  ResponseSeries.Offset = 3.125f * e;
  float* phase = tonePhase_.get();
  for (int i = 0; i < kTones; ++i) {
    const int n = i + 1;
    ResponseSeries.Freq[i] = 100.0f * n + 3.125f * e;
    const int c = 32 * n + e;
    double T = 0.0, M = 0.0;
    for (int k = c - 16; k <= c + 15; ++k) {
      const double pw = static_cast<double>(x[2 * k]) * x[2 * k] +
                        static_cast<double>(x[2 * k + 1]) * x[2 * k + 1];
      // Seven bins take in the tone as widened by the window; the other 25 of its 32-bin slot
      // count as noise.
      if (std::abs(k - c) <= 3) {
        T += pw;
      } else {
        M += pw;
      }
    }
    ResponseSeries.SignalNoise[i] =
        M > 0.0 ? PowerToDb(static_cast<float>(T / M), -20.0f, 120.0f) : 120.0f;
    float ph = PhaseDiff(-std::atan2(x[2 * c + 1], x[2 * c]), ToneStartPhase(i));
    if (ph < 0.0f) ph += kTwoPiF;
    phase[i] = ph;
    ResponseSeries.Extra[i] = ph;
    ResponseSeries.Attenuation[i] =
        static_cast<float>(10.0 * std::log10(1.0 / 32.0)) + state_.MTTS - LevelDbm(T);
  }
  float* D = phaseStep_.get();
  for (int j = 1; j < kTones; ++j) D[j] = -PhaseDiff(phase[j], phase[j - 1]);
  // Keeps neighbouring steps within pi of each other by adding or taking one turn; D[j - 1] is
  // already corrected, so the order matters.
  for (int j = 2; j < kTones; ++j) {
    if (D[j] - D[j - 1] < -kPiF)
      D[j] += kTwoPiF;
    else if (D[j] - D[j - 1] > kPiF)
      D[j] -= kTwoPiF;
  }
  D[0] = D[1];
  // Taking the step at slot 9 from all steps removes a constant delay and keeps phi small; the
  // subtraction of the minimum below cancels the choice of slot.
  const float d9 = D[9];
  for (int j = 0; j < kTones; ++j) D[j] -= d9;
  float phi[kTones];
  phi[0] = 0.0f;
  for (int j = 1; j < kTones; ++j) phi[j] = phi[j - 1] - D[j];
  float* gd = ResponseSeries.GroupDelay;
  gd[0] = (phi[0] - phi[1]) * 0.0015915494f * 1000.0f;
  gd[1] = (phi[0] - phi[2]) * 0.0007957747f * 1000.0f;
  for (int j = 2; j <= 35; ++j) {
    // Five-point slope over tones 100 Hz apart: the factor is 1 / (12 * 2 pi * 100), then seconds
    // become ms. A constant step of 0.628 rad gives 1 ms.
    gd[j] = (-phi[j - 2] + 8.0f * phi[j - 1] - 8.0f * phi[j + 1] + phi[j + 2]) * 0.00013262912f *
            1000.0f;
  }
  gd[36] = (phi[35] - phi[37]) * 0.0007957747f * 1000.0f;
  gd[37] = (phi[36] - phi[37]) * 0.0015915494f * 1000.0f;
  float m = 99.0f;
  for (int j = 2; j <= 32; ++j) m = std::min(m, gd[j]);
  for (int j = 0; j < kTones; ++j) {
    gd[j] = std::clamp(gd[j] - m, -99.0f, 99.0f);
    ResponseSeries.Attenuation[j] = std::clamp(ResponseSeries.Attenuation[j], -99.0f, 99.0f);
    ResponseSeries.SignalNoise[j] = std::clamp(ResponseSeries.SignalNoise[j], -99.0f, 99.0f);
  }
  // Ascending k makes this work in place: bin k is written only after the values at 2k and 2k + 1
  // of all lower bins were read.
  for (int k = 0; k < kSpectrumBins; ++k) x[k] = x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1];
}

// Call once per response. Starting from step 0 with N = 4 and k = 1, calls 1 to 4 renew the
// reference, calls 5 and 6 report State 0, and State is 1 from call 7.
void MeasureEngine::MeasureImpedance() {
  const int16_t mode = host_.CurrentLineMode();
  const bool pstn = mode == 11 || mode == 27 || mode == 265 || mode == 283;
  const int N = pstn ? 5 : 4;
  const int k = pstn ? 2 : 1;
  if (In.ImpedanceStep > N + k) {
    ImpedanceSeries.State = 1.0f;
  } else {
    In.ImpedanceStep = static_cast<int16_t>(In.ImpedanceStep + 1);
    ImpedanceSeries.State = 0.0f;
    if (In.ImpedanceStep == N) {
      host_.SetMode(pstn ? 283 : 275);
      host_.SendCurrentMode();
      host_.SetMode(mode);
    }
  }
  constexpr double R0 = 597.0;
  const double Rm = In.AttenuatorLevel > 0.0f ? 39888.9 : 31111.1;
  float* refLevel = impRefLevel_.get();
  float* refPhase = impRefPhase_.get();
  for (int i = 0; i < kTones; ++i) {
    if (In.ImpedanceStep <= N) {
      refLevel[i] = ResponseSeries.Attenuation[i];
      refPhase[i] = ResponseSeries.Extra[i];
    }
    // Voltage ratio of reference to present level, scaled so that rho = 1 + R0 / Rm when nothing
    // has changed; E and b are then zero but for rounding.
    const double rho =
        std::pow(10.0, (ResponseSeries.Attenuation[i] - refLevel[i]) * 0.05) * (R0 + Rm) / Rm;
    const double dphi = PhaseDiff(refPhase[i], ResponseSeries.Extra[i]);
    const double a = rho * std::cos(dphi), b = rho * std::sin(dphi);
    const double E = (a - 1.0) * Rm - R0;
    const double F = E * E + (Rm * b) * (Rm * b);
    double R, X;
    // Tested before dividing, since F goes to zero with an unchanged level and phase; any |R| of
    // 100000 or more ends here. A 6.02 dB rise without phase change gives E = R0 + Rm and R = 586
    // for the smaller Rm.
    if (std::fabs(R0 * Rm * E * 1e-5) >= std::fabs(F)) {
      R = 100000.0;
      X = 0.0;
    } else {
      R = R0 * Rm * E / F;
      X = b * R0 * Rm * Rm / F;
    }
    const double Z = std::sqrt(R * R + X * X);
    ImpedanceSeries.R[i] = static_cast<float>(R);
    ImpedanceSeries.X[i] = static_cast<float>(X);
    ImpedanceSeries.Z[i] = static_cast<float>(Z);
    ImpedanceSeries.C[i] = kInvalid;
    ImpedanceSeries.L[i] = kInvalid;
    // A line with no resistance at all is purely reactive.
    const bool reactive =
        R == 0.0 ? X != 0.0
                 : std::fabs(X / R) > Interpolate(static_cast<float>(Z), 10, kImpZ, kImpTol);
    if (reactive && Z > 10.0) {
      // Angular frequency in rad per ms, so with X in ohms C comes out in microfarads and L in
      // millihenries. Positive X means capacitive here: X = 1000 at slot 9 gives 0.159.
      const double w = (i + 1) * 6.283185307179586 * 0.1;
      if (X > 0.0) {
        ImpedanceSeries.C[i] = static_cast<float>(1.0 / (w * X * 0.001));
      } else {
        ImpedanceSeries.L[i] = static_cast<float>(-X / w);
      }
    }
  }
}

}  // namespace vrk
