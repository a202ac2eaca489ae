// Packet decoding, record gathering and the link-side buffers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "link/dsp/measure_engine.h"
#include "link/dsp/numeric.h"

namespace vrk {
namespace {

// Checks each incoming packet by type and exact length and turns its words into the engine's
// result arrays. DecodePacket dispatches to one decoder per type and returns a negative code for
// what was updated, -1000 when there is nothing to report and -1001 for a malformed packet. Sample
// blocks gather in signalRecord_ until a record is full and can be analysed; the outcome in
// LastBlockResult then decides whether level and event packets are used. AllocResultBuffers has to
// succeed first, and the decoders share MeterStatusState to report recovery from a fault once.
uint32_t U16(int16_t w) {
  // The cast stops sign extension: -1 must become 65535, or the high bits would spoil the sums in
  // Hi32 and Mid48.
  return static_cast<uint16_t>(w);
}
// 32-bit value sent high word first.
uint32_t Hi32(const int16_t* w) {
  return (U16(w[0]) << 16) | U16(w[1]);
}
// 48-bit value sent middle, low, high.
double Mid48(const int16_t* w) {
  // A double holds 48 bits exactly. Words 1, 2, 3 give 65536 + 2 + 3 * 4294967296 = 12884967426.
  return 65536.0 * U16(w[0]) + U16(w[1]) + 4294967296.0 * U16(w[2]);
}

template <typename T>
std::unique_ptr<T[]> Zeroed(size_t n) {
  // The trailing () zeroes the array, and nothrow turns a failed allocation into a null that the
  // caller must test.
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]());
}

constexpr double kTwoM32 = 1.0 / 4294967296.0;

}  // namespace

MeasureEngine::MeasureEngine(DspHost& host, const LinkState& state, DspProfile profile)
    : host_(host), state_(state), profile_(profile) {}

bool MeasureEngine::AllocResultBuffers() {
  // Buffers live for the engine; a new link session only clears them.
  auto take = [](auto& p, size_t n) {
    using T = std::remove_reference_t<decltype(p[0])>;
    if (!p) p = Zeroed<T>(n);
    if (!p) return false;
    std::fill(p.get(), p.get() + n, T{});
    return true;
  };
  // The chain stops at the first failure; buffers already obtained stay allocated and are reused
  // by the next call.
  if (!take(signalRecord_, kRecordSamples) || !take(spectrumBuffer_, 4096) ||
      !take(complexWork_, 8192) || !take(phaseJitter_, 256) || !take(amplJitter_, 256) ||
      !take(tonePhase_, kTones) || !take(phaseStep_, kTones) || !take(impRefLevel_, kTones) ||
      !take(impRefPhase_, kTones) || !take(toneWork_, kTones) || !take(window4096_, 4096) ||
      !take(averageInvalid_, kScalarCount) || !take(avgScalars_, kScalarCount) ||
      !take(avgSpectrum_, kSpectrumBins) || !take(avgPhaseJ_, 256) || !take(avgAmplJ_, 256) ||
      !take(avgBand_, kBands) || !take(avgBandPs_, kBands) || !take(avgAtt_, kTones) ||
      !take(avgGd_, kTones) || !take(avgSn_, kTones)) {
    return false;
  }
  for (int i = 0; i < 4096; ++i) {
    // Dividing by 4096 rather than 4095 makes the window periodic: it is 0 at i = 0 and 1 at i =
    // 2048.
    window4096_[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * kTwoPiF / 4096.0f);
  }
  ResetResults(kInvalid);
  RecordStamp = 0;
  RecordCount = 0;
  RecordOverload = 0;
  recordIsEcho_ = false;
  LevelStats = {};
  AverageCount = 0;
  AverageStart = 0.0;
  ResultHistory = {};
  ModeBinToSend = ModeBinSent = CurrentSignal = 0;
  // The previous session's last record kind must not gate this session's packets.
  LastBlockResult = 0;
  MeterStatusState = 1;
  return true;
}

void MeasureEngine::ResetScalars(float v) {
  // Element 0 is left out on purpose of the fill, so it keeps its value through every reset.
  std::fill(ScalarResults.begin() + 1, ScalarResults.end(), v);
}

void MeasureEngine::ResetResults(float v) {
  LevelMeterPacket.fill(v);
  EventPacket.fill(v);
  ResetScalars(v);
  BandFreq.fill(v);
  BandNoise.fill(v);
  BandNoisePs.fill(v);
  ResponseSeries.Time = v;
  ResponseSeries.Offset = v;
  std::fill_n(ResponseSeries.Freq, kTones, v);
  std::fill_n(ResponseSeries.Attenuation, kTones, v);
  std::fill_n(ResponseSeries.GroupDelay, kTones, v);
  std::fill_n(ResponseSeries.SignalNoise, kTones, v);
  std::fill_n(ResponseSeries.Extra, kTones, v);
  EchoTime = v;
  EchoLoss = v;
  ImpedanceSeries.Stamp = v;
  ImpedanceSeries.State = v;
  for (float* a : {ImpedanceSeries.R, ImpedanceSeries.X, ImpedanceSeries.Z, ImpedanceSeries.C,
                   ImpedanceSeries.L}) {
    std::fill_n(a, kTones, v);
  }
}

int16_t MeasureEngine::Oscillogram(int i) const {
  int16_t v;
  // The samples lie as 16-bit values in the upper half of the float buffer, from byte 8192 on,
  // hence memcpy. There is no range check: i must be 0 to 4095.
  std::memcpy(&v, reinterpret_cast<const char*>(spectrumBuffer_.get()) + 8192 + 2 * i, 2);
  return v;
}

int16_t MeasureEngine::DecodePacket(const int16_t* w, int16_t wordCount) {
  if (w == nullptr || wordCount < 1) return -1001;
  const int16_t type = w[0];
  const bool dos = profile_ == DspProfile::Dos;
  int expected;
  switch (type) {
    case -14:
      expected = 2;
      break;
    case -13:
      expected = dos ? 57 : 60;
      break;
    case -12:
      expected = 10;
      break;
    case -11:
      expected = 26;
      break;
    case -10:
    case -9:
      expected = 68;
      break;
    case -5:
      expected = 18;
      break;
    case -4:
      expected = 33;
      break;
    default:
      return -1000;
  }
  // The decoders index w without checks of their own, so this exact match is what keeps them in
  // bounds; a sample block reads up to w[67].
  if (wordCount != expected) {
    // The fault text of the packet type (a signal block shows the signal's code); both programs
    // have a text for each of these codes.
    Status(type == -9 ? -8 : type);
    return -1001;
  }
  if (!signalRecord_) return -1000;  // no session buffers
  switch (type) {
    case -14:
      RemoteReply = w[1];
      return -12;
    case -13:
      // The shorter 57-word form would otherwise leave the last three words of an earlier 60-word
      // packet in place.
      AutoprogramPacket.fill(0);
      std::copy(w, w + expected, AutoprogramPacket.begin());
      return -11;
    case -11:
      std::copy(w + 1, w + 26, DeviceCalibr.begin());
      return -8;
    case -10:
    case -9: {
      // Preset because DecodeSampleBlock leaves it untouched while a record is incomplete or has
      // been dropped.
      int16_t r = -1000;
      DecodeSampleBlock(w, type == -10, r);
      return r;
    }
    case -5:
      return DecodeLevelMeter(w);
    case -4:
      return DecodeEvents(w);
    case -12:
      return DecodeO81(w);
  }
  return -1000;
}

void MeasureEngine::DecodeSampleBlock(const int16_t* w, bool echo, int16_t& result) {
  const uint32_t stamp = Hi32(w + 1);
  const int16_t count = w[67];
  // The count includes the block itself, so 64 marks the first one and restarts gathering,
  // whatever was pending.
  if (count == 64) {
    RecordStamp = stamp;
    RecordCount = 0;
    RecordOverload = 0;
    recordIsEcho_ = echo;
  }
  // Blocks must arrive without a gap: with 128 samples held, only a count of 192 with the same
  // stamp and kind fits. After a lost block the rest of that record is refused too, until a count
  // of 64 arrives. The last test keeps the copy inside signalRecord_.
  if (count == RecordCount + 64 && stamp == RecordStamp && echo == recordIsEcho_ &&
      RecordCount + 64 <= kRecordSamples) {
    // Copied whole, and the overload found from the block's extremes: a store to the member
    // flag inside the copy would keep the compiler from vectorising either.
    std::memcpy(signalRecord_.get() + RecordCount, w + 3, 64 * sizeof(int16_t));
    // Echo samples are unsigned envelope values, for which signed extremes mean nothing;
    // MeasureEcho checks their peak itself.
    if (!echo) {
      int16_t lo = w[3], hi = w[3];
      for (int i = 1; i < 64; ++i) {
        lo = std::min(lo, w[3 + i]);
        hi = std::max(hi, w[3 + i]);
      }
      if (hi >= 28500 || lo <= -28500) RecordOverload = 1;
    }
    RecordCount = static_cast<int16_t>(RecordCount + 64);
  } else {
    RecordCount = 0;
    Status(echo ? -10 : -8);
    return;
  }
  if (RecordCount < kRecordSamples) return;
  RecordCount = 0;
  if (echo) {
    // The negative value makes DecodeLevelMeter and DecodeEvents hold back their results until a
    // later spectrum record replaces it.
    LastBlockResult = -6;
    MeasureEcho(RecordStamp);
    result = (Mode0() & 0x40) ? -6 : -1000;
    return;
  }
  if (RecordOverload) {
    Status(1002);
    MeterStatusState = 0;
  } else if (MeterStatusState == 0) {
    Status(1000);
    MeterStatusState = 1;
  }
  RecordOverload = 0;
  const int16_t r = AnalyseSpectrumBlock(RecordStamp);
  if (r > -1000) LastBlockResult = r;
  result = r;
}

int16_t MeasureEngine::DecodeLevelMeter(const int16_t* w) {
  auto dB = [](double x) { return PowerToDb(static_cast<float>(x), -120.0f, 40.0f); };
  const float R = In.RangeTop;
  float* lm = LevelMeterPacket.data();
  lm[0] = static_cast<float>(Hi32(w + 1) * 0.001);
  float imp = dB(Hi32(w + 9) * kTwoM32) + R + 8.47f;
  // Above zero the value is taken relative to the measured signal level, and RangeTop cancels out;
  // at zero it stays absolute, and below zero it is invalid.
  if (LastBlockResult > 0) {
    // An invalid signal level stays invalid rather than turning into a floor value.
    imp = MeasureResults()[3] == kInvalid ? kInvalid : MeasureResults()[3] - R + 12.4f + imp;
  }
  if (LastBlockResult < 0) imp = kInvalid;
  if (imp != kInvalid && imp < -99.0f) imp = -99.0f;
  lm[4] = imp;
  if (lm[4] > R) {
    Status(1002);
    MeterStatusState = 0;
  } else if (MeterStatusState == 0) {
    Status(1000);
    MeterStatusState = 1;
  }
  if (LastBlockResult < 0) {
    LevelStats = {};
    return -1000;
  }
  // An invalid lm[2] is the mark ResetResults leaves, so the statistics restart here. The spread
  // then reads 0 until two levels are in.
  if (lm[2] == kInvalid) {
    LevelStats = {};
    lm[2] = 0.0f;
  }
  const uint16_t n6 = static_cast<uint16_t>(w[6]);
  const double p = n6 == 0 ? 0.0 : Mid48(w + 3) / n6 * kTwoM32;
  lm[1] = dB(p) + R + 8.47f;
  if (LastBlockResult == 0) {
    LevelStats = {};
    return -5;
  }
  LevelStats.n += 1;
  const float n = static_cast<float>(LevelStats.n);
  // Running means avoid storing the levels. For -10 and -12 the means are 122 and -11, the
  // variance 122 - 121 = 1, and the n / (n - 1) correction gives a spread of 1.41.
  LevelStats.MeanSquares = ((n - 1) * LevelStats.MeanSquares + lm[1] * lm[1]) / n;
  LevelStats.Mean = ((n - 1) * LevelStats.Mean + lm[1]) / n;
  if (LevelStats.n > 1) {
    // Rounding can push the difference slightly below zero, which would make the square root NaN.
    const double var = std::max(0.0, static_cast<double>(LevelStats.MeanSquares) -
                                         static_cast<double>(LevelStats.Mean) * LevelStats.Mean);
    lm[2] = static_cast<float>(std::sqrt(n / (n - 1) * var));
  }
  lm[3] = dB(Hi32(w + 7) * kTwoM32) + R + 8.47f;
  lm[5] = 2.0f * MaxFloat(PowerToDb((8196.0f - w[11]) / 8196.0f, 0.0f, 80.0f),
                          -PowerToDb((8196.0f - w[12]) / 8196.0f, -80.0f, 0.0f));
  // w[13] can exceed 8196, and asin is NaN outside -1 to 1. A word of 4098 gives 0.5, or 30
  // degrees.
  lm[6] = std::asin(std::clamp(w[13] / 8196.0f, -1.0f, 1.0f)) * 57.2958f;
  const uint16_t n17 = static_cast<uint16_t>(w[17]);
  if (n17 > 0) {
    const float f = static_cast<float>(Mid48(w + 14) / n17 * 3.125 / 262144.0);
    // A change above 0.5 is taken over at once; smaller ones are smoothed, so 1020.0 followed by
    // 1020.2 gives 1020.022.
    if (std::fabs(lm[7] - f) > 0.5f) lm[7] = f;
    lm[7] = 0.89f * lm[7] + 0.11f * f;
    if (std::fabs(lm[7] - 1020.0f) < 12.0f) lm[8] = lm[7] - 1020.0f;
    if (std::fabs(lm[7] - 2000.0f) < 12.0f) lm[8] = lm[7] - 2000.0f;
  }
  return -5;
}

int16_t MeasureEngine::DecodeEvents(const int16_t* w) {
  if (LastBlockResult < 0 || !(Mode0() & 0x01)) return -1000;
  float* ep = EventPacket.data();
  const float t = static_cast<float>(Hi32(w + 1) * 0.001);
  const float R = In.RangeTop;
  ep[0] = t;
  ep[1] = U16(w[3]);
  ep[2] = U16(w[4]);
  ep[3] = U16(w[5]);
  ep[4] = TimeFraction(w[7], w[6], t);
  ep[5] = TimeFraction(w[9], w[8], t);
  ep[6] = Percent(w[11], w[10], t);
  ep[7] = Percent(w[13], w[12], t);
  for (int i = 0; i < 5; ++i) ep[8 + i] = U16(w[14 + i]);
  ep[13] = TimeFraction(w[20], w[19], t);
  ep[14] = Percent(w[22], w[21], t);
  ep[15] = ep[2] + ep[3] + ep[8] + ep[9] + ep[10] + ep[11] + ep[12];
  ep[16] = std::min(1.0f, ep[13] + ep[4] + ep[5]);
  ep[17] = Percent(w[24], w[23], t);
  ep[18] = U16(w[25]);
  ep[19] = U16(w[26]);
  const uint16_t w27 = static_cast<uint16_t>(w[27]);
  // Zero has no logarithm, so a fixed floor below the range top stands in; the next level does the
  // same.
  ep[20] = w27 == 0 ? -120.0f + R : 20.0f * std::log10(w27 / 8192.0f) - 9.43f + R;
  const uint32_t w28 = Hi32(w + 28);
  ep[21] = w28 == 0 ? -120.0f + R
                    : static_cast<float>(10.0 * std::log10(w28 / 1073741824.0)) + 2.125f + R;
  auto m = [](float wv) {
    const float q = 8192.0f / (8192.0f - wv);
    // A word of 8192 divides by zero and a larger one turns q negative; both yield 0. A word of
    // 4096 gives q = 2 and about 6.84.
    if (!(q > 0.0f) || !std::isfinite(q)) return 0.0f;
    return 1.1363636f * std::fabs(20.0f * std::log10(q));
  };
  ep[22] = MaxFloat(m(static_cast<float>(U16(w[30]))), m(static_cast<float>(w[31])));
  const float x = w[32] * 1.2987013f / 8192.0f;
  const float d = (x > -1.0f && x < 1.0f) ? std::asin(x) * 57.2958f : 0.0f;
  ep[23] = d / Interpolate(d, 5, kEventThresholdDeg, kEventThresholdK);
  // Without elapsed time there are no shares of it, so the TimeFraction and Percent results are
  // zeroed.
  if (!(t > 0.0f)) {
    for (int i : {4, 5, 6, 7, 13, 14, 17}) ep[i] = 0.0f;
  }
  return -4;
}

void MeasureEngine::ResetO81Series() {
  for (int i = 0; i < kTones; ++i) {
    ResponseSeries.Freq[i] = 100.0f * (i + 1);
    ResponseSeries.Attenuation[i] = kInvalid;
    ResponseSeries.GroupDelay[i] = kInvalid;
    ResponseSeries.SignalNoise[i] = kInvalid;
    // Extra serves as the number of points averaged into each tone during the sweep.
    ResponseSeries.Extra[i] = 0.0f;
  }
}

void MeasureEngine::ResetO81() {
  O81Started = 0;
  ResetO81Series();
  ResetScalars(kInvalid);
  LevelMeterPacket[3] = kInvalid;
  LevelMeterPacket[4] = kInvalid;
}

int16_t MeasureEngine::DecodeO81(const int16_t* w) {
  const int16_t result = (Mode0() & 0x100) ? -9 : -1000;
  if (w[9] >= 32767) {
    Status(1002);
    MeterStatusState = 0;
  } else if (MeterStatusState == 0) {
    Status(1000);
    MeterStatusState = 1;
  }
  float* pv = O81PointValues.data();
  pv[0] = static_cast<float>(Hi32(w + 1) * 0.001);
  pv[4] = U16(w[8]) * 6.896552f;
  const float f = U16(w[5]) * 6.896552f;
  // Doubles are needed because the sum of two squared 16-bit words can overflow an int.
  const double w3 = w[3], w4 = w[4], w6 = w[6], w7 = w[7];
  const double A = w6 * w6 + w7 * w7;
  const double B = w3 * w3 + w4 * w4;
  if (!(B > 7000 && A > 7000 && pv[4] >= 300.0f && pv[4] <= 3400.0f && f >= 200.0f &&
        f <= 4000.0f)) {
    Status(1001);
    MeterStatusState = 0;
    return result;
  }
  if (O81Started == 0) {
    // A multi-frequency record still on its way at the start has since filled the series with
    // its own tones (and their phases where the counts go): the sweep starts from an empty one.
    ResetO81Series();
    ResponseSeries.Offset = 0.0f;
    pv[5] = 25.0f;
    O81Started = 1;
  } else {
    const float d = f - pv[3];
    // The tolerance follows the sweep step: a steady step of 20 settles it at 40. A jump back of
    // 200 or more is ignored.
    if (d > -200.0f) pv[5] = 0.9f * pv[5] + 0.2f * d;
    pv[5] = std::clamp(pv[5], 10.0f, 50.0f);
  }
  pv[3] = f;
  pv[1] = static_cast<float>(10.0 * std::log10(A / B));
  // This is the angle between the two vectors, scaled so that a full turn is 24; a quarter turn
  // gives 6.
  pv[2] = static_cast<float>(std::atan2(w6 * w4 - w7 * w3, w6 * w3 + w7 * w4) /
                             (2.0 * 3.14159265358979) * 24.0);
  // Rounds to the nearest 100: 1040 gives k = 9, the 1000 tone, which is then refused if the
  // tolerance is 25.
  const int k = static_cast<int>(std::trunc(f * 0.01f + 0.5f)) - 1;
  if (k < 1 || k > 37 || !(std::fabs(f - 100.0f * (k + 1)) < pv[5])) return result;
  ResponseSeries.Time = pv[0];
  float& att = ResponseSeries.Attenuation[k];
  float& gd = ResponseSeries.GroupDelay[k];
  float& ex = ResponseSeries.Extra[k];
  // A point far from the mean restarts it. A zero count also cancels the old value, which is how
  // kInvalid drops out of the average.
  if (std::fabs(att - pv[1]) > 2.0f || std::fabs(gd - pv[2]) > 1.0f) ex = 0.0f;
  att = (att * ex + pv[1]) / (ex + 1.0f);
  gd = (gd * ex + pv[2]) / (ex + 1.0f);
  ex += 1.0f;
  const float fk = ResponseSeries.Freq[k];
  // These three tones take the mean of their neighbours once both are valid; the k + 1 test keeps
  // the upper neighbour inside the array.
  if (k + 1 < kTones && (std::fabs(fk - 3200.0f) < 12.0f || std::fabs(fk - 2100.0f) < 12.0f ||
                         std::fabs(fk - 1600.0f) < 12.0f)) {
    const float* a = ResponseSeries.Attenuation;
    const float* g = ResponseSeries.GroupDelay;
    if (a[k - 1] != kInvalid && a[k + 1] != kInvalid) att = 0.5f * (a[k - 1] + a[k + 1]);
    if (g[k - 1] != kInvalid && g[k + 1] != kInvalid) gd = 0.5f * (g[k - 1] + g[k + 1]);
  }
  return result;
}

}  // namespace vrk
