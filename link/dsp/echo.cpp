// Echo return loss and echogram from an envelope record.
#include <algorithm>
#include <cmath>

#include "link/dsp/measure_engine.h"
#include "link/dsp/numeric.h"

namespace vrk {

// Reduces a complete envelope record to an echo loss and an echogram in dB. The first 32 samples
// count as the pulse, and their mean power is compared with that of the echo window behind them.
// The record in signalRecord_ is only read, while spectrumBuffer_ is overwritten with each sample
// relative to the peak.
void MeasureEngine::MeasureEcho(uint32_t stamp) {
  const int16_t* rec = signalRecord_.get();
  // Times are clamped by the settings; the limits here only keep the conversion defined.
  auto samples = [](float v) { return static_cast<int>(std::clamp(std::trunc(v), 0.0f, 1.0e8f)); };
  const int nT = samples(state_.ECHO_T * 1600.0f);
  const int nP = samples(state_.ECHO_T2 * 1600.0f * 0.9f);
  double pulseSum = 0.0, pulseMax = 0.0, echoSum = 0.0, pauseMax = 0.0;
  uint16_t peak = 0;
  for (int i = 0; i < kRecordSamples; ++i) {
    const uint16_t v = static_cast<uint16_t>(rec[i]);
    const double q = static_cast<double>(v) * v;
    peak = std::max(peak, v);
    if (i < 32) {
      pulseSum += q;
      pulseMax = std::max(pulseMax, q);
    } else if (i > 32) {
      if (i <= nT + 32) echoSum += q;
      if (i <= nP + 32) pauseMax = std::max(pauseMax, q);
    }
  }
  EchoTime = static_cast<float>(stamp * 0.001);
  EchoLoss = kInvalid;
  // The loss stays invalid unless the pulse stands more than 8 dB above the strongest pause
  // sample; the first test prevents a division by zero.
  if (pauseMax > 0.0 && PowerToDb(static_cast<float>(pulseMax / pauseMax), 0.0f, 100.0f) > 8.0f) {
    const double echoMean = nT > 0 ? echoSum / nT : 0.0;
    EchoLoss = echoMean > 0.0
                   ? PowerToDb(static_cast<float>((pulseSum / 32.0) / echoMean), 0.0f, 100.0f)
                   : 100.0f;
  }
  if (peak >= 32767) {
    Status(1002);
    MeterStatusState = 0;
  } else if (MeterStatusState <= 0) {
    Status(1000);
    MeterStatusState = 1;
  }
  float* out = spectrumBuffer_.get();
  for (int j = 0; j < kRecordSamples; ++j) {
    // A silent record has no peak to divide by, so it gets the floor.
    if (peak == 0) {
      out[j] = -80.0f;
      continue;
    }
    const double r = static_cast<double>(static_cast<uint16_t>(rec[j])) / peak;
    out[j] = PowerToDb(static_cast<float>(r * r), -80.0f, 0.0f);
  }
}

}  // namespace vrk
