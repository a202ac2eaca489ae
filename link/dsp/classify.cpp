// Recognition of the test signal in a record, the precision warnings and the averaging.
#include <algorithm>
#include <cmath>

#include "link/dsp/measure_engine.h"

namespace vrk {

// Probes the record as each of four signals, tries them from the best S/N down and measures the
// first that passes its own checks. Returns the tone's bin, 0 for no signal, -1 multitone, -2
// O.131, -3 O.42 or -7 impedance; -10 means the class just changed or isn't enabled in Mode0, and
// -1000 that averaging is still under way.
int16_t MeasureEngine::AnalyseSpectrumBlock(uint32_t stamp) {
  float* mr = MeasureResults();
  const float* P = spectrumBuffer_.get();
  // The offset survives records whose tone is away from the reference frequencies; the
  // probes below must not wipe it.
  const float keptOffset = mr[19];
  PowerSpectrum();
  mr[0] = static_cast<float>(stamp * 0.001);

  // If no bin in the range has power above zero, p stays 0 and the sine check below refuses it.
  int16_t p = 0;
  float pmax = 0.0f;
  for (int k = 96; k <= 1088; ++k) {
    if (P[k] > pmax) {
      pmax = P[k];
      p = static_cast<int16_t>(k);
    }
  }

  float sn[4], lv[4];
  // All four probes write their S/N to mr[10] and level to mr[3], so each pair must be saved
  // before the next probe.
  MeasureSine(p, 0);
  sn[0] = mr[10], lv[0] = mr[3];
  MeasureMultiTone(0);
  sn[1] = mr[10], lv[1] = mr[3];
  MeasureO131(0);
  sn[2] = mr[10], lv[2] = mr[3];
  MeasureO42(0);
  sn[3] = mr[10], lv[3] = mr[3];

  const float minSn = In.MinSignalNoise;
  const float minSig = In.AppliedMinsig;
  int16_t r = 0;
  bool rejected[4] = {false, false, false, false};
  for (int round = 0; round < 4; ++round) {
    int best = -1;
    for (int c = 0; c < 4; ++c) {
      if (rejected[c]) continue;
      if (best < 0 || sn[c] > sn[best]) best = c;
    }
    if (best < 0 || !(sn[best] > minSn)) break;
    bool accepted = false;
    switch (best) {
      case 0:
        if (p >= 96 && p <= 1088 && lv[0] > minSig) {
          mr[19] = keptOffset;
          MeasureSine(p, 1);
          MeasureJitter(p);
          r = p;
          accepted = true;
        }
        break;
      case 1: {
        // Signed distance from p to the nearest multiple of 32: 100 gives 4, 126 gives -2. The
        // comb is shifted by it, and at least five of its teeth must exceed a 64th of the peak.
        int e = p % 32;
        if (e > 15) e -= 32;
        int c = 0;
        for (int k = 96 + e; k < 1088; k += 32) {
          if (k >= 0 && P[k] > pmax / 64.0f) ++c;
        }
        if (c > 4 && std::abs(e) <= 4 && lv[1] > minSig && sn[0] < 0.0f) {
          MeasureMultiTone(1);
          r = -1;
          accepted = true;
        }
        break;
      }
      case 2:
        // O.131 must beat the sine by more than 10 dB: 25 against 12 passes, 25 against 18
        // doesn't. A sine already rejected counts as -20.
        if (lv[2] > minSig && sn[2] - 10.0f > sn[0]) {
          MeasureO131(1);
          r = -2;
          accepted = true;
        }
        break;
      case 3:
        if (lv[3] > minSig && sn[0] < 10.0f) {
          MeasureO42(1);
          r = -3;
          accepted = true;
        }
        break;
    }
    if (accepted) break;
    // A rejected candidate is never tried again, whatever the S/N threshold.
    sn[best] = -20.0f;
    rejected[best] = true;
  }
  if (r == 0) MeasureSelectiveNoise();
  CheckSignalLevel();

  // Summed as integers (it vectorises): every partial sum is below 2^27, so the sum in double
  // it stands for is exact.
  int32_t sum = 0;
  const int16_t* rec = signalRecord_.get();
  for (int i = 0; i < kRecordSamples; ++i) sum += rec[i];
  BlockMean() = static_cast<float>(static_cast<double>(sum) / kRecordSamples);
  SpectrumForDisplay(p);

  auto& H = ResultHistory;
  H[2] = H[1];
  H[1] = H[0];
  H[0] = r;
  // A class must repeat before it is reported, though a tone may move by one bin: 320 then 321
  // passes, 0 then -1 gives -10.
  if ((H[0] > 0 && std::abs(H[0] - H[1]) > 1) || (H[0] <= 0 && H[0] != H[1])) r = -10;
  // Set before any mode command, because MeasureModeBin zeroes the bin while CurrentSignal is
  // below 1.
  CurrentSignal = H[0];
  if (r == -10) ClearAveraging();
  // Handles leaving a non-tone signal. Copying H[0] into H[1] makes the next record's H[2]
  // non-negative, so the command isn't repeated.
  if (H[2] < 0) {
    if (H[0] >= 96 && H[0] <= 1088) {
      ModeBinToSend = H[0];
      host_.SendMeasureMode();
      H[1] = H[0];
    } else if (H[0] >= 0) {
      ModeBinToSend = 0;
      host_.SendMeasureMode();
      host_.ResetEventCounters();
      H[1] = H[0];
    }
  }
  if (H[0] >= 96 && H[0] <= 1088 && std::abs(H[0] - ModeBinSent) > 1) {
    ModeBinToSend = H[0];
    host_.SendMeasureMode();
  }
  // An impedance run takes over the multitone result; -7 also bypasses averaging.
  if (r == -1 && In.ImpedanceStep != 0) {
    MeasureImpedance();
    ImpedanceSeries.Stamp = mr[0];
    r = -7;
  } else {
    ResponseSeries.Time = mr[0];
  }
  if (AverageResults(r) > 0.0f) return -1000;

  const int16_t mode0 = Mode0();
  int bit = 0;
  if (r > 0)
    bit = 0x02;
  else if (r == 0)
    bit = 0x04;
  else if (r == -1)
    bit = 0x08;
  else if (r == -2)
    bit = 0x10;
  else if (r == -3)
    bit = 0x20;
  else if (r == -7)
    bit = 0x80;
  if (bit == 0 || !(mode0 & bit)) return -10;
  return r;
}

// At AppliedMaxsig 0 the noise and signal limits are -75 and -80; at -19.5 the floors -90 and -95
// apply. The first failed test reports and returns.
void MeasureEngine::CheckSignalLevel() {
  const float* mr = MeasureResults();
  const float noiseLimit = std::max(In.AppliedMaxsig - 75.0f, -90.0f);
  const float signalLimit = std::max(In.AppliedMaxsig - 80.0f, -95.0f);
  if (mr[10] == kInvalid) {
    if (mr[1] < noiseLimit) {
      Status(1003);
      MeterStatusState = -1;
      return;
    }
  } else {
    if (mr[3] < signalLimit) {
      Status(1001);
      MeterStatusState = -1;
      return;
    }
    if ((mr[1] < noiseLimit || mr[10] < 0.0f) && In.ImpedanceStep == 0) {
      Status(1004);
      MeterStatusState = -1;
      return;
    }
  }
  // Recovery is reported once, only after a failure.
  if (MeterStatusState == -1) {
    Status(1000);
    MeterStatusState = 1;
  }
}

void MeasureEngine::ClearAveraging() {
  AverageCount = 0;
  AverageStart = ScalarResults[0];
  std::fill_n(averageInvalid_.get(), kScalarCount, int16_t{0});
  std::fill_n(avgScalars_.get(), kScalarCount, 0.0);
  std::fill_n(avgSpectrum_.get(), kSpectrumBins, 0.0);
  std::fill_n(avgPhaseJ_.get(), 256, 0.0);
  std::fill_n(avgAmplJ_.get(), 256, 0.0);
  std::fill_n(avgBand_.get(), kBands, 0.0);
  std::fill_n(avgBandPs_.get(), kBands, 0.0);
  std::fill_n(avgAtt_.get(), kTones, 0.0);
  std::fill_n(avgGd_.get(), kTones, 0.0);
  std::fill_n(avgSn_.get(), kTones, 0.0);
}

void NullDspHost::SendMeasureMode() {
  if (!engine) return;
  engine->MeasureModeBin();
  engine->OnMeasureModeSent();
}

// Not a plain getter: it also invalidates a level meter value, and must run before
// OnMeasureModeSent records the bin.
int16_t MeasureEngine::MeasureModeBin() {
  if (CurrentSignal < 1) ModeBinToSend = 0;
  LevelMeterPacket[2] = kInvalid;
  return ModeBinToSend;
}

void MeasureEngine::OnMeasureModeSent() {
  ModeBinSent = ModeBinToSend;
  if (averageInvalid_) ClearAveraging();
}

void MeasureEngine::OnAverageTimeSent() {
  if (averageInvalid_) ClearAveraging();
}

namespace {

// Running mean, with n counted from 1: mean 4, n 3 and value 10 give (2*4+10)/3 = 6.
void Accumulate(double* mean, const float* v, int count, uint32_t n) {
  for (int i = 0; i < count; ++i) mean[i] = ((n - 1) * mean[i] + v[i]) / n;
}

void Publish(float* v, const double* mean, int count) {
  for (int i = 0; i < count; ++i) v[i] = static_cast<float>(mean[i]);
}

}  // namespace

// Returns the seconds left while collecting, or 0 when the results can be used. With AverTime 10
// and start 100, a record at 109.4 is added; one at 109.6 is replaced by the mean. With nothing
// collected, the record passes unchanged.
float MeasureEngine::AverageResults(int16_t r) {
  if (r < -3) return 0.0f;
  float* sr = ScalarResults.data();
  const double remaining = In.AverTime - (sr[0] - AverageStart);
  if (remaining > 0.5) {
    const uint32_t n = ++AverageCount;
    // One invalid value spoils that scalar for the whole window, since it enters the mean too.
    for (int i = 0; i < kScalarCount; ++i) {
      if (sr[i] == kInvalid) averageInvalid_[i] = 1;
    }
    Accumulate(avgScalars_.get(), sr, kScalarCount, n);
    Accumulate(avgSpectrum_.get(), spectrumBuffer_.get(), kSpectrumBins, n);
    Accumulate(avgPhaseJ_.get(), phaseJitter_.get(), 97, n);
    Accumulate(avgAmplJ_.get(), amplJitter_.get(), 97, n);
    if (r == -1) {
      Accumulate(avgAtt_.get(), ResponseSeries.Attenuation, kTones, n);
      Accumulate(avgGd_.get(), ResponseSeries.GroupDelay, kTones, n);
      Accumulate(avgSn_.get(), ResponseSeries.SignalNoise, kTones, n);
    }
    if (r == 0) {
      Accumulate(avgBand_.get(), BandNoise.data(), kBands, n);
      Accumulate(avgBandPs_.get(), BandNoisePs.data(), kBands, n);
    }
    return static_cast<float>(remaining);
  }
  AverageStart = sr[0];
  if (AverageCount > 0) {
    for (int i = 0; i < kScalarCount; ++i) {
      sr[i] = averageInvalid_[i] ? kInvalid : static_cast<float>(avgScalars_[i]);
    }
    Publish(spectrumBuffer_.get(), avgSpectrum_.get(), kSpectrumBins);
    Publish(phaseJitter_.get(), avgPhaseJ_.get(), 97);
    Publish(amplJitter_.get(), avgAmplJ_.get(), 97);
    if (r == -1) {
      Publish(ResponseSeries.Attenuation, avgAtt_.get(), kTones);
      Publish(ResponseSeries.GroupDelay, avgGd_.get(), kTones);
      Publish(ResponseSeries.SignalNoise, avgSn_.get(), kTones);
    }
    if (r == 0) {
      Publish(BandNoise.data(), avgBand_.get(), kBands);
      Publish(BandNoisePs.data(), avgBandPs_.get(), kBands);
    }
    // sr[0] now holds the mean time, which ClearAveraging would take as the start, so the next
    // window would begin too early. The real time is saved and put back.
    const double start = AverageStart;
    ClearAveraging();
    AverageStart = start;
  }
  return 0.0f;
}

}  // namespace vrk
