/*
 * Converts an autoprogram between the block struct, its flat 57-word frame, and values in seconds,
 * dBm and Hz. Fields fixes the order of the words and serves both ToWords and FromWords, so the
 * two directions cannot drift apart. The values are addressed by indexes 0 to 24, which kValues,
 * KindOf and LevelCorrection must number alike. EncodeAutoprogramBlock first checks every value
 * through AutoprogramValueError and changes its arguments only once the whole block is built.
 */
#include "dos/lib/autoprogram.h"

#include <cmath>

#include "link/dsp/numeric.h"
#include "platform/byte_order.h"

namespace vrk::dos {
namespace {

constexpr float kRate = 25600.0f;
constexpr double kFullScale = 32767.0;
// Amplitude 32767 with 0 dB of attenuation and no correction stands for 11 dBm.
constexpr double kLevelOffset = 11.0;
constexpr double kAttBase = 12.0, kAttStep = 1.5;
constexpr uint16_t kEncodeAttenuator = 8;  // 12 - 1.5 * 8 = 0 dB
constexpr int16_t kMaxPeriods = 4096;
constexpr double kMaxSeconds = 2147483.0;  // the largest whole seconds whose ms fit
constexpr float kMinFrequency = kRate / kMaxPeriods;
constexpr float kMaxFrequency = kRate / 2;

constexpr float AutoprogramValues::*kValues[AutoprogramValues::kCount] = {
    &AutoprogramValues::TotalTime,    &AutoprogramValues::SinPreblock,
    &AutoprogramValues::SinTime,      &AutoprogramValues::SinLevel,
    &AutoprogramValues::SinFreq,      &AutoprogramValues::O132Preblock,
    &AutoprogramValues::O132Time,     &AutoprogramValues::O132Level,
    &AutoprogramValues::O132Freq,     &AutoprogramValues::MultiPreblock,
    &AutoprogramValues::MultiTime,    &AutoprogramValues::MultiLevel,
    &AutoprogramValues::O131Preblock, &AutoprogramValues::O131Time,
    &AutoprogramValues::O131Level,    &AutoprogramValues::O42Preblock,
    &AutoprogramValues::O42Time,      &AutoprogramValues::O42Level,
    &AutoprogramValues::EchoPreblock, &AutoprogramValues::EchoPulse,
    &AutoprogramValues::EchoPause,    &AutoprogramValues::EchoTime,
    &AutoprogramValues::EchoLevel,    &AutoprogramValues::EchoFreq,
    &AutoprogramValues::BlockTime,
};

// Writes and reads the block's words in order; 32-bit values high word first.
struct WordWriter {
  int16_t* w;
  // The field's type picks the overload and so the number of words; changing a type in
  // AutoprogramBlock moves every later word. There is no bounds check.
  int i = 0;
  void Put(int16_t v) { w[i++] = v; }
  void Put(uint16_t v) { w[i++] = static_cast<int16_t>(v); }
  // 0x00012345 goes out as 0x0001, then 0x2345.
  void Put(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    w[i++] = static_cast<int16_t>(u >> 16);
    w[i++] = static_cast<int16_t>(u & 0xFFFF);
  }
  void Put(const AutoprogramLevel& l) {
    Put(l.Amplitude);
    Put(l.Attenuator);
  }
};

struct WordReader {
  const int16_t* w;
  int i = 0;
  void Get(int16_t& v) { v = w[i++]; }
  void Get(uint16_t& v) { v = static_cast<uint16_t>(w[i++]); }
  void Get(int32_t& v) {
    // Going through uint16_t prevents sign extension: a low word of 0x8000 would otherwise set all
    // the bits of the high half.
    const uint32_t hi = static_cast<uint16_t>(w[i++]);
    const uint32_t lo = static_cast<uint16_t>(w[i++]);
    v = static_cast<int32_t>((hi << 16) | lo);
  }
  void Get(AutoprogramLevel& l) {
    Get(l.Amplitude);
    Get(l.Attenuator);
  }
};

// Visits every field in block order.
template <typename Block, typename Fn>
void Fields(Block& b, Fn&& f) {
  // These fields add up to exactly 57 words, which is what keeps the writer and the reader inside
  // their arrays.
  f(b.Code), f(b.ProgramIndex), f(b.LineType), f(b.RingCount), f(b.TotalTime);
  f(b.SinPreblock), f(b.SinTime), f(b.SinLevel), f(b.SinFreq), f(b.SinPeriods);
  f(b.O132Preblock), f(b.O132Time), f(b.O132Level), f(b.O132Freq), f(b.O132Periods);
  f(b.MultiPreblock), f(b.MultiTime), f(b.MultiLevel);
  f(b.O131Preblock), f(b.O131Time), f(b.O131Level);
  f(b.O42Preblock), f(b.O42Time), f(b.O42Level);
  f(b.EchoPreblock), f(b.EchoPulse), f(b.EchoPause), f(b.EchoTime), f(b.EchoLevel);
  f(b.EchoFreq), f(b.EchoPeriods), f(b.BlockTime);
}

float DecodeTime(int32_t ms) {
  return static_cast<float>(ms / 1000.0);
}
int32_t EncodeTime(float s) {
  // Adding 0.5 before truncating rounds to the nearest millisecond for the non-negative times that
  // pass AutoprogramValueFits: 1.2346 s gives 1235.
  return static_cast<int32_t>(std::trunc(static_cast<double>(s) * 1000.0 + 0.5));
}

float DecodeLevel(const AutoprogramLevel& l, float c) {
  // Such an amplitude has no logarithm, so a fixed very low level is returned.
  if (l.Amplitude <= 0) return -200.0f;
  // Takes any attenuator word, not just the one the encoder uses: without correction, amplitude
  // 32767 gives 11 dBm at attenuator 8 and 8 dBm at 10.
  return static_cast<float>(20.0 * std::log10(l.Amplitude / kFullScale) + kLevelOffset - c +
                            (kAttBase - kAttStep * l.Attenuator));
}
// The amplitude before it is stored; no rounding, as the analyser expects.
double Amplitude(float level, float c) {
  // Solves DecodeLevel for the amplitude with the attenuator fixed at 8: -9 dBm without correction
  // is 20 dB below full scale and gives 3276. The result stays a double so that a level too high
  // for int16_t can still be compared with full scale.
  const double att = kAttBase - kAttStep * kEncodeAttenuator;
  return std::trunc(kFullScale * std::pow(10.0, (static_cast<double>(level) - kLevelOffset +
                                                 static_cast<double>(c) - att) /
                                                    20.0));
}

float DecodeFrequency(int32_t increment) {
  // The increment is the part of a 2^32 phase turn made per sample: 167772160 / 2^32 * 25600 =
  // 1000 Hz.
  return static_cast<float>(increment / 4294967296.0 * kRate);
}

// Fits f; false when the fit gives no block or an increment the signed word cannot hold.
bool FitFrequency(float f, float& exact, int32_t& increment, int16_t& periods) {
  // Written as a negation so that NaN fails too.
  if (!(f >= kMinFrequency && f <= kMaxFrequency)) return false;
  float g = 0;
  uint32_t inc = 0;
  const int16_t n = FitPeriods(kMaxPeriods, f, kRate, g, inc);
  // Half the rate is an increment of 2^31, one more than the signed word holds. The outputs are
  // written only after this test, so a failure leaves them as they were.
  if (n <= 0 || inc > 0x7FFFFFFFu) return false;
  exact = g;
  increment = static_cast<int32_t>(inc);
  periods = n;
  return true;
}

}  // namespace

std::array<int16_t, kAutoprogramWords> AutoprogramBlock::ToWords() const {
  std::array<int16_t, kAutoprogramWords> w{};
  WordWriter out{w.data()};
  Fields(*this, [&](const auto& field) { out.Put(field); });
  return w;
}

AutoprogramBlock AutoprogramBlock::FromWords(const int16_t* words) {
  AutoprogramBlock b;
  WordReader in{words};
  Fields(b, [&](auto& field) { in.Get(field); });
  return b;
}

std::array<uint8_t, 2 * kAutoprogramWords> AutoprogramBlock::ToBytes() const {
  std::array<uint8_t, 2 * kAutoprogramWords> bytes{};
  const auto w = ToWords();
  for (int i = 0; i < kAutoprogramWords; ++i) le::PutI16(bytes.data() + 2 * i, w[i]);
  return bytes;
}

float AutoprogramValues::Get(int i) const {
  return i >= 0 && i < kCount ? this->*kValues[i] : 0.0f;
}

void AutoprogramValues::Set(int i, float v) {
  if (i >= 0 && i < kCount) this->*kValues[i] = v;
}

// The indexes follow kValues; inserting a value shifts them here, in LevelCorrection and in the
// literal indexes of both block conversions. Any other index, even one out of range, counts as a
// time.
ValueKind KindOf(int i) {
  switch (i) {
    case 3:
    case 7:
    case 11:
    case 14:
    case 17:
    case 22:
      return ValueKind::Level;
    case 4:
    case 8:
    case 23:
      return ValueKind::Frequency;
    default:
      return ValueKind::Time;
  }
}

// DecodeLevel subtracts the correction and Amplitude adds it, so it lowers the highest level that
// fits: 11 - 4.54 = 6.46 dBm for index 11.
float LevelCorrection(int i) {
  switch (i) {
    case 11:
      return 4.54f;  // multi-frequency
    case 14:
      return 7.3f;  // O.131
    case 17:
      return 5.77f;  // O.42
    default:
      return 0.0f;  // sine, O.132, echo
  }
}

bool AutoprogramValueFits(int i, float x) {
  switch (KindOf(i)) {
    case ValueKind::Time:
      // NaN fails these comparisons. The upper bound keeps the milliseconds within int32_t:
      // 2147483 s is 2147483000 ms.
      return x >= 0.0f && x <= kMaxSeconds;
    case ValueKind::Level:
      // The amplitude is compared after truncation, so a float rounding error just above full
      // scale still passes. There is no lower limit: a very low level becomes amplitude 0, which
      // reads back as -200 dBm.
      return !std::isnan(x) && Amplitude(x, LevelCorrection(i)) <= kFullScale;
    case ValueKind::Frequency: {
      // Only the verdict of the fit matters here; its results are dropped.
      float g = 0;
      int32_t inc = 0;
      int16_t n = 0;
      return FitFrequency(x, g, inc, n);
    }
  }
  return false;
}

int AutoprogramValueError(const AutoprogramValues& v) {
  for (int i = 0; i < AutoprogramValues::kCount; ++i) {
    if (!AutoprogramValueFits(i, v.Get(i))) return i;
  }
  return -1;
}

double OnePassTime(const AutoprogramValues& v) {
  // The cast on the first term makes the whole sum run in double. TotalTime is not part of it.
  return static_cast<double>(v.SinPreblock) + v.SinTime + v.O132Preblock + v.O132Time +
         v.MultiPreblock + v.MultiTime + v.O131Preblock + v.O131Time + v.O42Preblock + v.O42Time +
         v.EchoPreblock + v.EchoTime + v.BlockTime;
}

// The code, index, line type, ring count and period counts have no place in the values and are not
// carried over.
void DecodeAutoprogramBlock(const AutoprogramBlock& b, AutoprogramValues& v) {
  v.TotalTime = DecodeTime(b.TotalTime);
  v.SinPreblock = DecodeTime(b.SinPreblock);
  v.SinTime = DecodeTime(b.SinTime);
  v.SinLevel = DecodeLevel(b.SinLevel, LevelCorrection(3));
  v.SinFreq = DecodeFrequency(b.SinFreq);
  v.O132Preblock = DecodeTime(b.O132Preblock);
  v.O132Time = DecodeTime(b.O132Time);
  v.O132Level = DecodeLevel(b.O132Level, LevelCorrection(7));
  v.O132Freq = DecodeFrequency(b.O132Freq);
  v.MultiPreblock = DecodeTime(b.MultiPreblock);
  v.MultiTime = DecodeTime(b.MultiTime);
  v.MultiLevel = DecodeLevel(b.MultiLevel, LevelCorrection(11));
  v.O131Preblock = DecodeTime(b.O131Preblock);
  v.O131Time = DecodeTime(b.O131Time);
  v.O131Level = DecodeLevel(b.O131Level, LevelCorrection(14));
  v.O42Preblock = DecodeTime(b.O42Preblock);
  v.O42Time = DecodeTime(b.O42Time);
  v.O42Level = DecodeLevel(b.O42Level, LevelCorrection(17));
  v.EchoPreblock = DecodeTime(b.EchoPreblock);
  v.EchoPulse = DecodeTime(b.EchoPulse);
  v.EchoPause = DecodeTime(b.EchoPause);
  v.EchoTime = DecodeTime(b.EchoTime);
  v.EchoLevel = DecodeLevel(b.EchoLevel, LevelCorrection(22));
  v.EchoFreq = DecodeFrequency(b.EchoFreq);
  v.BlockTime = DecodeTime(b.BlockTime);
}

bool EncodeAutoprogramBlock(AutoprogramValues& v, AutoprogramBlock& b, int16_t n) {
  if (AutoprogramValueError(v) >= 0) return false;
  // Copying the caller's block is what keeps LineType and RingCount; everything else is
  // overwritten below.
  AutoprogramBlock out = b;
  AutoprogramValues fitted = v;
  auto level = [&](float l, int i) {
    // The cast cannot overflow, since the check above limits each amplitude to 32767.
    return AutoprogramLevel{static_cast<int16_t>(Amplitude(l, LevelCorrection(i))),
                            kEncodeAttenuator};
  };
  out.Code = kWriteAutoprogram;
  out.ProgramIndex = n;
  out.TotalTime = EncodeTime(v.TotalTime);
  out.SinPreblock = EncodeTime(v.SinPreblock);
  out.SinTime = EncodeTime(v.SinTime);
  out.SinLevel = level(v.SinLevel, 3);
  // The result can be ignored because this frequency has already passed the same fit in
  // AutoprogramValueError.
  FitFrequency(v.SinFreq, fitted.SinFreq, out.SinFreq, out.SinPeriods);
  out.O132Preblock = EncodeTime(v.O132Preblock);
  out.O132Time = EncodeTime(v.O132Time);
  out.O132Level = level(v.O132Level, 7);
  FitFrequency(v.O132Freq, fitted.O132Freq, out.O132Freq, out.O132Periods);
  out.MultiPreblock = EncodeTime(v.MultiPreblock);
  out.MultiTime = EncodeTime(v.MultiTime);
  out.MultiLevel = level(v.MultiLevel, 11);
  out.O131Preblock = EncodeTime(v.O131Preblock);
  out.O131Time = EncodeTime(v.O131Time);
  out.O131Level = level(v.O131Level, 14);
  out.O42Preblock = EncodeTime(v.O42Preblock);
  out.O42Time = EncodeTime(v.O42Time);
  out.O42Level = level(v.O42Level, 17);
  out.EchoPreblock = EncodeTime(v.EchoPreblock);
  out.EchoPulse = EncodeTime(v.EchoPulse);
  out.EchoPause = EncodeTime(v.EchoPause);
  out.EchoTime = EncodeTime(v.EchoTime);
  out.EchoLevel = level(v.EchoLevel, 22);
  FitFrequency(v.EchoFreq, fitted.EchoFreq, out.EchoFreq, out.EchoPeriods);
  out.BlockTime = EncodeTime(v.BlockTime);
  b = out;
  // Only the frequencies differ from what the caller gave; times and levels keep their unrounded
  // values.
  v = fitted;
  return true;
}

uint32_t SwapWords(uint32_t value) {
  // 0x00012345 becomes 0x23450001; a second call restores it.
  return (value << 16) | (value >> 16);
}

}  // namespace vrk::dos
