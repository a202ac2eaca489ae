// Power spectrum of a record and the display spectrum with the oscillogram.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "link/dsp/fft.h"
#include "link/dsp/measure_engine.h"
#include "link/dsp/numeric.h"
#include "link/dsp/vector_kernels.h"

namespace vrk {
namespace {

// Truncated towards zero and held at the ends (the conversion truncates).
VRK_DSP_INLINE int16_t ToShort(float v) {
  v = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
  return static_cast<int16_t>(static_cast<int32_t>(v));
}

// The whole-record loops, built for each instruction set like the other kernels; the same
// operations on every value.

// x[j] := window x time-ordered sample j.
VRK_DSP_CLONES void WindowRecord(const int16_t* rec, const float* win, float* x) {
  for (int j = 0; j < 2048; ++j) {
    x[2 * j] = win[2 * j] * rec[j];
    x[2 * j + 1] = win[2 * j + 1] * rec[2048 + j];
  }
}

// x[k] := x[2k]^2 + x[2k + 1]^2 for k < n (a multiple of 8), in place: eight bins a step, each
// block read before it is overwritten (a block's outputs lie below every later block's inputs).
VRK_DSP_CLONES void PowersInPlace(float* x, int n) {
  for (int k = 0; k < n; k += 8) {
    const VecF8 a = Load8(x + 2 * k), b = Load8(x + 2 * k + 8);
    const VecF8 a2 = a * a, b2 = b * b;
    StoreVec(x + k, __builtin_shufflevector(a2, b2, 0, 2, 4, 6, 8, 10, 12, 14) +
                        __builtin_shufflevector(a2, b2, 1, 3, 5, 7, 9, 11, 13, 15));
  }
}

// P[k] := P[k] + top, held to -180..20.
VRK_DSP_CLONES void ShiftAndHold(float* P, int n, float top) {
  for (int k = 0; k < n; ++k) {
    const float v = P[k] + top;
    P[k] = v < -180.0f ? -180.0f : (v > 20.0f ? 20.0f : v);
  }
}

// The oscillogram: time-ordered samples less the mean.
VRK_DSP_CLONES void CentredSamples(const int16_t* rec, float m, int16_t* osc) {
  for (int j = 0; j < 2048; ++j) {
    osc[2 * j] = ToShort(rec[j] - m);
    osc[2 * j + 1] = ToShort(rec[2048 + j] - m);
  }
}

}  // namespace

float MeasureEngine::TimeSample(int i) const {
  const int16_t* rec = signalRecord_.get();
  return static_cast<float>((i & 1) ? rec[2048 + (i >> 1)] : rec[i >> 1]);
}

float MeasureEngine::LevelDbm(double sum) const {
  return PowerToDb(static_cast<float>(sum * kLevelScale), -200.0f, 100.0f) + 3.7f + In.RangeTop;
}

void MeasureEngine::PowerSpectrum() {
  float* x = spectrumBuffer_.get();
  WindowRecord(signalRecord_.get(), window4096_.get(), x);
  RealFft(x, 2048, 1);
  PowersInPlace(x, kSpectrumBins);
}

void MeasureEngine::SpectrumForDisplay(int16_t peakBin) {
  float* P = spectrumBuffer_.get();
  if (In.SpectrumBandBins <= 0) In.SpectrumBandBins = 1;  // 3.125 Hz
  const int B = In.SpectrumBandBins;
  int o = (peakBin - B / 2) % B;
  if (o < 1) o = 1;
  for (int k = 0; k < std::max(3, o) && k < kSpectrumBins; ++k) P[k] = 0.0f;
  const int bands = kSpectrumBins / B - 1;
  int end = std::max(3, o);
  if (B == 1) {
    end = kSpectrumBins;  // every band is its own bin: the sums change nothing
  } else {
    for (int k = 1; k <= bands; ++k) {
      const int start = o + (k - 1) * B;
      if (start + B > kSpectrumBins) break;
      double s = 0.0;
      for (int i = start; i < start + B; ++i) s += P[i];
      for (int i = start; i < start + B; ++i) P[i] = static_cast<float>(s);
      end = start + B;
    }
  }
  for (int k = end; k < kSpectrumBins; ++k) P[k] = 0.0f;
  PowerToDbBlock(P, kSpectrumBins, kLevelScale, -200.0f, 40.0f);
  ShiftAndHold(P, kSpectrumBins, 3.7f + In.RangeTop);
  // The oscillogram, built whole and then copied over the buffer's second half.
  int16_t osc[2 * 2048];
  CentredSamples(signalRecord_.get(), BlockMean(), osc);
  std::memcpy(reinterpret_cast<char*>(P) + 8192, osc, sizeof osc);
}

}  // namespace vrk
