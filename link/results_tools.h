// Helpers of the results record: response normalisation, the generator values shown with a
// frame and the oscillogram interpolation.
#pragma once

#include <cstdint>

#include "link/device_settings.h"
#include "link/results_block.h"

namespace vrk {

inline constexpr int kOscPoints = 16384;  // (x ms, y) pairs: 131072 bytes

// Makes a 38-point response relative: to the value at ref (interpolated) when ref >= 300 Hz,
// else to the smallest valid value of points 2..33 at 300 Hz or above. -999 (and NaN) stay.
void NormalizeResponse(float* values, const float* freqs, float ref);

// GenFreq and GenLevel of the record from the settings, by its generator type and remote reply.
void SetGeneratorDisplay(TResultsBlock& record, const DeviceSettings& settings);

// Four-fold upsampling of the record's 4096 samples into osc (kOscPoints pairs); points 0..39
// are left as they are.
void InterpolateOscillogram(const int16_t* samples, float rangeTop, float* osc);

inline float SmallerFloat(float a, float b) {
  return a >= b ? b : a;
}
inline float LargerFloat(float a, float b) {
  return a > b ? a : b;
}

}  // namespace vrk
