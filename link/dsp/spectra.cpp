// Power spectrum of a record and the display spectrum with the oscillogram.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "link/dsp/fft.h"
#include "link/dsp/measure_engine.h"
#include "link/dsp/numeric.h"

namespace vrk {
namespace {

int16_t ToShort(float v) {
  return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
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
  const int16_t* rec = signalRecord_.get();
  const float* win = window4096_.get();
  for (int j = 0; j < 2048; ++j) {
    x[2 * j] = win[2 * j] * rec[j];
    x[2 * j + 1] = win[2 * j + 1] * rec[2048 + j];
  }
  RealFft(x, 2048, 1);
  for (int k = 0; k < kSpectrumBins; ++k) x[k] = x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1];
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
  for (int k = 1; k <= bands; ++k) {
    const int start = o + (k - 1) * B;
    if (start + B > kSpectrumBins) break;
    double s = 0.0;
    for (int i = start; i < start + B; ++i) s += P[i];
    for (int i = start; i < start + B; ++i) P[i] = static_cast<float>(s);
    end = start + B;
  }
  for (int k = end; k < kSpectrumBins; ++k) P[k] = 0.0f;
  PowerToDbBlock(P, kSpectrumBins, kLevelScale, -200.0f, 40.0f);
  for (int k = 0; k < kSpectrumBins; ++k)
    P[k] = std::clamp(P[k] + 3.7f + In.RangeTop, -180.0f, 20.0f);
  const float m = BlockMean();
  const int16_t* rec = signalRecord_.get();
  char* osc = reinterpret_cast<char*>(P) + 8192;
  for (int j = 0; j < 2048; ++j) {
    const int16_t a = ToShort(rec[j] - m);
    const int16_t b = ToShort(rec[2048 + j] - m);
    std::memcpy(osc + 4 * j, &a, 2);
    std::memcpy(osc + 4 * j + 2, &b, 2);
  }
}

}  // namespace vrk
