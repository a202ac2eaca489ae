/*
 * Turns generator, line, measuring and remote-control requests into 16-bit command words for the
 * CommandSink. A typical builder limits its arguments, scales them to integers and passes the
 * words to Send(), which reduces the sink's answer to 1 or 0. Generator builders first clear what
 * was running and send the line mode, then take a correction and code from GenAttenuator().
 * SetInputRange() sets RangeTop, on which the event thresholds depend, so a changed range goes on
 * to SendMeasureMode() to send them again. Remote requests go through RemoteCommand(), which sends
 * the command tone's level ahead of the command.
 */
#include "link/commands.h"

#include <cmath>
#include <vector>

#include "link/dsp/measure_engine.h"
#include "link/dsp/numeric.h"

namespace vrk {
namespace {

// Frequencies are sent as a 32-bit phase step per sample, f / 25600 * 2^32; 1000 Hz gives
// 167772160.
constexpr double kTwo32 = 4294967296.0;
constexpr float kDdsRate = 25600.0f;

// Every float-to-integer conversion of a command word truncates toward zero after limiting the
// value to the word's range (a NaN gives 0), so no cast is ever out of range.
double Limited(double v, double lo, double hi) {
  if (std::isnan(v)) return 0;
  return v < lo ? lo : (v > hi ? hi : v);
}
// Negative values keep their two's complement bits: -1.5 is cut to -1 and sent as 65535.
uint16_t SignedWord(double v) {
  return static_cast<uint16_t>(static_cast<int16_t>(Limited(v, -32768.0, 32767.0)));
}
uint16_t UnsignedWord(double v) {
  return static_cast<uint16_t>(Limited(v, 0.0, 65535.0));
}
uint32_t Long(double v) {
  return static_cast<uint32_t>(Limited(v, 0.0, 4294967295.0));
}
// A 32-bit value travels as two words, and the builders put the low one first.
uint16_t Low(uint32_t v) {
  return static_cast<uint16_t>(v);
}
uint16_t High(uint32_t v) {
  return static_cast<uint16_t>(v >> 16);
}

// ClampValue on a plain value: above max gives max, then not >= min (NaN too) gives min.
float Range(float v, float max, float min) {
  if (v > max) v = max;
  if (!(v >= min)) v = min;
  return v;
}

bool IsOneOf(int16_t w, std::initializer_list<int16_t> list) {
  for (int16_t x : list)
    if (x == w) return true;
  return false;
}

// Signal corrections of the generator's level (dB).
constexpr float kMultiToneCorrection = 4.54f;
constexpr float kO131Correction = 7.3f;
constexpr float kO42Correction = 5.77f;
constexpr float kO81Correction = 5.66f;
// Unlike the corrections above, this one is subtracted from the level, before the attenuator is
// chosen.
constexpr float kCommandToneCorrection = 3.01f;

}  // namespace

// The returned dB must be added to the level before AmplitudeWord(), and the code sent in the same
// command. Level -10 gives code 8 and -21 dB, amplitude 2920; below -40 the code is 16 and the
// correction +0.84.
float GenAttenuator(float level, int16_t& code) {
  if (level >= -40) {
    code = 8;
    return -11.0f;
  }
  code = 16;
  return 0.84f;
}

// 0 dB is the full scale of 32767 and -20 dB gives 3277. Higher levels stay at 32767, and very low
// ones round to 0.
uint16_t AmplitudeWord(double db) {
  const double a = std::trunc(32767.0 * std::pow(10.0, db / 20.0) + 0.5);
  return static_cast<uint16_t>(Limited(a, 0.0, 32767.0));
}

// Counts tenths of a dB above -100: -10 becomes 900. Anything lower than -100 would also become 0,
// so the remote builders handle such levels before calling this.
uint16_t RemoteLevelWord(float level) {
  return UnsignedWord(std::trunc((static_cast<double>(level) + 100.0) * 10.0 + 0.5));
}

LinkCommands::LinkCommands(CommandSink& sink, LinkState& state, BuilderHooks& hooks,
                           BuilderProfile profile)
    : sink_(sink), state_(state), hooks_(hooks), profile_(profile) {}

// The first word is the command code. Anything but the full byte count from the sink counts as
// failure.
int LinkCommands::Send(std::initializer_list<uint16_t> words) {
  const std::vector<uint16_t> w(words);
  const int bytes = static_cast<int>(2 * w.size());
  return sink_.SendCommand(w.data(), bytes) == bytes ? 1 : 0;
}

// The first list of each profile is accepted at any time, the second only while SpecialRunning()
// is false; all other words are refused.
int LinkCommands::IsModeAllowed(int16_t word) const {
  if (profile_ == BuilderProfile::Dos) {
    if (IsOneOf(word, {1091, 1099, 1290})) return 1;
    if (IsOneOf(word, {0, 3, 11, 19, 27, 131, 147, 257, 265, 275, 283})) return !SpecialRunning();
    return 0;
  }
  if (IsOneOf(word, {274, 275, 282, 283})) return 1;
  if (IsOneOf(word, {0, 3, 11, 19, 27, 131, 147, 257, 265})) return !SpecialRunning();
  return 0;
}

// Only records the word, without RangeFlag, and sends nothing; a refused word leaves the current
// one in place.
int LinkCommands::SetMode(int16_t word) {
  if (!IsModeAllowed(word)) return 0;
  CurrentLineMode = word;
  return 1;
}

// Adds RangeFlag on the way out and leaves CurrentLineMode alone. The result says only that the
// word was allowed, not that it was delivered.
int LinkCommands::SendMode(int16_t word) {
  if (!IsModeAllowed(word)) return 0;
  Send({kCmdLineMode, static_cast<uint16_t>(word | RangeFlag)});
  return 1;
}

// Sends the mode first, then the stored thresholds and durations, and stops at the first failure.
// The hook runs as soon as the mode itself has gone out.
int LinkCommands::SendMeasureMode() {
  const int16_t bin = hooks_.MeasureModeBin();
  if (!Send({kCmdMeasureMode, static_cast<uint16_t>(bin)})) return 0;
  hooks_.OnMeasureModeSent();
  if (!SetEventThresholds(state_.P_Porog, state_.I_Porog, state_.Am_Porog, state_.Fi_Porog))
    return 0;
  if (!SetEventDurations(state_.P_tm, state_.I_tm, state_.Am_tm, state_.Fi_tm)) return 0;
  return 1;
}

// Returns the exact frequency that FitPeriods() reports, which the caller should use in place of
// the requested one, or 0 when the sending failed.
float LinkCommands::SetGenSine(float level, float freq) {
  ClearRunning();
  SendCurrentMode();
  int16_t code = 0;
  const float c = GenAttenuator(level, code);
  const uint16_t a = AmplitudeWord(static_cast<double>(level) + c);
  freq = Range(freq, 6400, 20);
  float exact = 0;
  uint32_t inc = 0;
  const int16_t n = FitPeriods(4096, freq, kDdsRate, exact, inc);
  if (!Send({kCmdGenSine, a, Low(inc), High(inc), static_cast<uint16_t>(n),
             static_cast<uint16_t>(code)}))
    return 0;
  return exact;
}

// Returns the level really produced, worked back from the rounded and capped amplitude, or -1000
// on failure. A multitone request of +10 gives 10 - 11 + 4.54 = 3.54 dB, is capped at 0 dB and
// returns 6.46.
float LinkCommands::SetGenLevelSignal(uint16_t command, float level, float s) {
  ClearRunning();
  SendCurrentMode();
  int16_t code = 0;
  const float c = GenAttenuator(level, code);
  const uint16_t a = AmplitudeWord(static_cast<double>(level) + c + s);
  if (!Send({command, a, static_cast<uint16_t>(code)})) return -1000;
  // An amplitude of 0 makes the logarithm minus infinity, which the range turns into -200.
  const float produced = Range(static_cast<float>(20.0 * std::log10(a / 32767.0)), 100, -200);
  return produced - (c + s);
}

float LinkCommands::SetGenMultiTone(float level) {
  return SetGenLevelSignal(kCmdGenMultiTone, level, kMultiToneCorrection);
}
float LinkCommands::SetGenO131(float level) {
  return SetGenLevelSignal(kCmdGenO131, level, kO131Correction);
}
float LinkCommands::SetGenO42(float level) {
  return SetGenLevelSignal(kCmdGenO42, level, kO42Correction);
}

float LinkCommands::StartImpedance(float level) {
  ClearRunning();
  const float produced = SetGenMultiTone(level);
  // Written as a negation so that a NaN is refused along with the -1000 of a failed sending and
  // levels too low to measure with.
  if (!(produced > -50)) return -1000;
  const int16_t m = CurrentLineMode;
  if (profile_ == BuilderProfile::Dos)
    SetMode(1290);
  else
    SetMode(IsOneOf(m, {11, 27, 265, 283}) ? 282 : 274);
  SendCurrentMode();
  SetMode(m);  // the line type's word stays the current one
  ImpedanceStep = 1;
  return produced;
}

// Sends a signal of two parts, each with its own duration, level, frequency and starting phase.
// The limited values are kept in state_, so that is where to read what was really used.
int LinkCommands::SetGenEcho(float t1, float l1, float f1, float ph1, float t2, float l2, float f2,
                             float ph2, float tm) {
  ClearRunning();
  auto duration = [](float t) { return t >= 0.0001f ? t : 0.0001f; };
  auto levelLimit = [](float l) { return l >= 0 ? 0.0f : l; };
  auto freqLimit = [](float f) { return f > 100 ? (f > 4000 ? 4000.0f : f) : 100.0f; };
  auto phaseLimit = [](float p) { return Range(p, 360, 0); };
  t1 = duration(t1);
  t2 = duration(t2);
  l1 = levelLimit(l1);
  l2 = levelLimit(l2);
  f1 = freqLimit(f1);
  f2 = freqLimit(f2);
  ph1 = phaseLimit(ph1);
  ph2 = phaseLimit(ph2);
  // The lower limit is applied last and wins: with t2 = 0.0005, tm becomes 0.001, longer than t2.
  tm = Range(tm, t2, 0.001f);
  state_.ECHO_T1 = t1;
  state_.ECHO_LEV = l1;
  state_.ECHO_FREQ = f1;
  state_.ECHO_PHASE1 = ph1;
  state_.ECHO_T2 = t2;
  state_.ECHO_LEV2 = l2;
  state_.ECHO_FREQ2 = f2;
  state_.ECHO_PHASE2 = ph2;
  state_.ECHO_T = tm;
  SendMeasureMode();

  int16_t code = 0;
  // One attenuator code serves both parts, so the louder one chooses it and the same correction is
  // added to each; their difference in level is kept.
  const float c = GenAttenuator(l1 > l2 ? l1 : l2, code);
  const int16_t m = CurrentLineMode;
  // Words outside both groups send no echo mode. As with impedance, the former word is put back as
  // the current one.
  if (IsOneOf(m, {3, 19, 257, 275}) || IsOneOf(m, {11, 27, 265, 283})) {
    SetMode(IsOneOf(m, {3, 19, 257, 275}) ? 275 : 283);
    SendCurrentMode();
    SetMode(m);
  }
  EchoRunning = 1;

  struct Part {
    uint32_t samples;
    uint16_t a;
    uint32_t inc;
    uint32_t phase;
  };
  // Converts seconds to samples, 0.1 s giving 2560, and degrees to a fraction of 2^32. The factor
  // is slightly below 2^32 / 360, so 360 degrees gives 4294967295 and still fits 32 bits.
  auto part = [&](float t, float l, float f, float ph) {
    Part p{};
    p.samples = Long(std::trunc(static_cast<double>(t) * 25600.0 + 0.5));
    p.a = AmplitudeWord(static_cast<double>(l) + c);
    float exact = 0;
    FitPeriods(2048, f, kDdsRate, exact, p.inc);
    p.phase = Long(std::trunc(static_cast<double>(ph) * 11930464.7111));
    return p;
  };
  const Part p = part(t1, l1, f1, ph1);
  const Part q = part(t2, l2, f2, ph2);
  if (!Send({kCmdGenEcho, Low(p.samples), High(p.samples), p.a, Low(p.inc), High(p.inc),
             Low(p.phase), High(p.phase), Low(q.samples), High(q.samples), q.a, Low(q.inc),
             High(q.inc), Low(q.phase), High(q.phase), 2048, static_cast<uint16_t>(code)}))
    return 0;
  hooks_.OnEchoStarted();
  return 1;
}

// Returns the limited level, or -1000 when the sending failed.
float LinkCommands::SetGenO81(float level, float fs, float fe, float fr, float rate) {
  ImpedanceStep = EchoRunning = 0;
  SendCurrentMode();
  O81Running = 1;
  // At -200 the amplitude word rounds to 0, and the caller gets -200 back as the level.
  if (IsOneOf(CurrentLineMode, {3, 11, 19, 27})) level = -200;  // generator not on the line
  if (level > 0) level = 0;
  if (!(level >= -200)) level = -200;
  fs = Range(fs, 3100, 200);
  // The end frequency stays at least 300 above the start. As fs is at most 3100, this minimum
  // never passes the 3800 limit.
  fe = Range(fe, 3800, fs + 300);
  fr = Range(fr, 3400, 300);
  rate = Range(rate, 300, 0);
  int16_t code = 0;
  const float c = GenAttenuator(level, code) + kO81Correction;
  const uint16_t a = AmplitudeWord(static_cast<double>(level) + c);
  auto inc = [](double f) { return Long(std::trunc(f / 25600.0 * kTwo32)); };
  const uint32_t is = inc(fs), ie = inc(fe), ir = inc(fr), irate = inc(rate * 0.24);
  hooks_.OnO81Starting();
  if (!Send({kCmdGenO81, a, Low(is), High(is), Low(ie), High(ie), Low(ir), High(ir), Low(irate),
             High(irate), static_cast<uint16_t>(code)}))
    return -1000;
  return level;
}

// Thresholds are sent relative to RangeTop, so the same dB values give different words after a
// range change. The limited values are stored only once the command has gone out; a failure leaves
// the former ones.
int LinkCommands::SetEventThresholds(float p, float i, float g, float d) {
  p = Range(p, 10, -60);
  i = Range(i, 10, -60);
  if (profile_ == BuilderProfile::Dos) {
    // The service programs limit the hit thresholds from above only.
    if (g > 12) g = 12;
    if (d > 60) d = 60;
  } else {
    g = Range(g, 12, 0);
    d = Range(d, 60, 0);
  }
  const double r = RangeTop;
  const uint16_t impulse = static_cast<uint16_t>(
      Limited(std::trunc(8192.0 * std::pow(10.0, (p - r + 9.43) / 20.0) + 0.5), 0, 32767));
  // This one compares power, hence the division by 10 and the scale of 32767 squared; a threshold
  // 2.125 dB above RangeTop gives exactly that scale.
  const uint32_t levelThreshold =
      Long(std::trunc(1073676289.0 * std::pow(10.0, (i - r - 2.125) / 10.0) + 0.5));
  // The two directions are not symmetrical, as equal dB steps are unequal ratios: g = 12 gives
  // 5763 here and about -19400 for gainDown. Zero gives 0 for both.
  const uint16_t gainUp = SignedWord(std::trunc(8192.0 * (1.0 - std::pow(10.0, -0.88 * g / 20.0))));
  const uint16_t gainDown =
      SignedWord(std::trunc(8192.0 * (1.0 - std::pow(10.0, 0.88 * g / 20.0))));
  const float k = Interpolate(d, 5, kEventThresholdDeg, kEventThresholdK);
  const uint16_t phase =
      SignedWord(std::trunc(6307.84 * std::sin(static_cast<double>(k) * d * 0.0174532862792735)));
  if (!Send({kCmdEventThresholds, impulse, Low(levelThreshold), High(levelThreshold), gainUp,
             gainDown, phase}))
    return 0;
  state_.P_Porog = p;
  state_.I_Porog = i;
  state_.Am_Porog = g;
  state_.Fi_Porog = d;
  return 1;
}

// The first two values are counted in steps of 1/12.8 and the last two in steps of 1/1.6, so 10
// becomes 128 and 16. As with the thresholds, state_ changes only after a successful sending.
int LinkCommands::SetEventDurations(float a, float b, float c, float d) {
  if (profile_ == BuilderProfile::Dos) {
    // The service programs only cap the last dead time.
    auto nonNegative = [](float v) { return v >= 0 ? v : 0.0f; };
    a = nonNegative(a);
    b = nonNegative(b);
    c = nonNegative(c);
    d = nonNegative(d);
    if (d > 125) d = 125;
  } else {
    a = Range(a, 125, 0);
    b = Range(b, 125, 0);
    c = Range(c, 125, 0);
    d = Range(d, 125, 0);
  }
  if (!Send({kCmdEventDurations, SignedWord(std::trunc(a * 12.8)), SignedWord(std::trunc(b * 12.8)),
             SignedWord(std::trunc(c * 1.6)), SignedWord(std::trunc(d * 1.6))}))
    return 0;
  state_.P_tm = a;
  state_.I_tm = b;
  state_.Am_tm = c;
  state_.Fi_tm = d;
  return 1;
}

// Picks one of three ranges and returns its top: 20 for a maximum above 0, 0 down to just above
// -19, and -19.5 (13 steps of 1.5) from there on.
float LinkCommands::SetInputRange(float maxLevel, float minLevel) {
  // While a special signal runs nothing is sent, and state_ goes back to the limits of the last
  // range set here.
  if (SpecialRunning()) {
    state_.Maxsig = cachedMax_;
    state_.Minsig = cachedMin_;
    return cachedMax_;
  }
  const float oldMax = state_.Maxsig, oldMin = state_.Minsig;
  if (maxLevel > 0) {
    AttenuatorLevel = 20;
    RangeFlag = 32;
  } else {
    AttenuatorLevel = 0;
    RangeFlag = 0;
  }
  const int16_t steps = maxLevel > -19 ? 0 : 13;
  const float r = AttenuatorLevel - 1.5f * steps;
  RangeTop = r;
  state_.Maxsig = r;
  // The lower limit is kept within 80 dB of the top and sent relative to it; with the top at 20, a
  // request of -100 becomes -60.
  minLevel = Range(minLevel, r, r - 80);
  state_.Minsig = minLevel;
  Send({kCmdInputRange, AmplitudeWord(static_cast<double>(minLevel) - r),
        static_cast<uint16_t>(steps)});
  // RangeFlag travels inside the line mode word, so the mode has to be sent again for a new flag
  // to take effect.
  SendCurrentMode();
  if (state_.Maxsig != oldMax || state_.Minsig != oldMin) SendMeasureMode();
  cachedMax_ = state_.Maxsig;
  cachedMin_ = state_.Minsig;
  return r;
}

float LinkCommands::SetMinSignalNoise(float db) {
  MinSignalNoise = db;
  return db;
}

// The time goes out in hundredths of a second, 0.5 as 50. A failed sending is reported by a
// negated result, though AverTime already holds the new value.
float LinkCommands::SetAverageTime(float seconds) {
  if (!(seconds >= 0)) seconds = 0;
  AverTime = seconds;
  hooks_.OnAverageTimeSent();
  const uint32_t units = Long(std::trunc(static_cast<double>(seconds) * 100.0));
  if (!Send({kCmdAverageTime, Low(units), High(units)})) return -seconds;
  return seconds;
}

// Rounds to whole bins of 3.125 Hz and returns the width obtained: 10 Hz becomes 3 bins, 9.375 Hz.
// Nothing is sent.
float LinkCommands::SetBandWidth(float hz) {
  hz = Range(hz, 1600, 3.125f);
  SpectrumBandBins = static_cast<int16_t>(std::trunc(hz / 3.125 + 0.5));
  state_.Freq_Spectr = SpectrumBandBins * 3.125f;
  return state_.Freq_Spectr;
}

int LinkCommands::ResetEventCounters() {
  return Send({kCmdResetEventCounters});
}

int LinkCommands::SetRemoteCommandLevel(float level) {
  level = Range(level, 7, -40);
  CommandToneLevel = level;
  const float tone = level - kCommandToneCorrection;
  int16_t code = 0;
  // The code follows the lowered tone, not the requested level: -38 gives a tone of -41.01 and
  // therefore code 16.
  const float c = GenAttenuator(tone, code);
  return Send({kCmdRemoteCommandLevel, AmplitudeWord(static_cast<double>(tone) + c),
               static_cast<uint16_t>(code)});
}

// The result covers only the command itself, not the level sent before it. RemoteReply is set to
// -1 in either case, discarding any earlier reply.
int LinkCommands::RemoteCommand(float commandLevel, std::initializer_list<uint16_t> words) {
  SetRemoteCommandLevel(commandLevel);
  const int sent = Send(words);
  RemoteReply = -1;
  return sent;
}

// A program number above 31 still sets the command level, but no remote command is sent and
// RemoteReply is kept.
int LinkCommands::RemoteGenAutoProgram(uint16_t n, float commandLevel) {
  if (n > 31) {
    SetRemoteCommandLevel(commandLevel);
    return 0;
  }
  return RemoteCommand(commandLevel, {kCmdRemoteCommand, n});
}
int LinkCommands::RemoteGenBlock(float commandLevel) {
  return RemoteCommand(commandLevel, {kCmdRemoteCommand, kRemoteSubBlock});
}
int LinkCommands::RemoteGenLoop0dB(float commandLevel) {
  return RemoteCommand(commandLevel, {kCmdRemoteCommand, kRemoteSubLoop0dB});
}
int LinkCommands::RemoteGenLoop17dB(float commandLevel) {
  return RemoteCommand(commandLevel, {kCmdRemoteCommand, kRemoteSubLoop17dB});
}
int LinkCommands::RemoteGenFreeLine(float commandLevel) {
  return RemoteCommand(commandLevel, {kCmdRemoteCommand, kRemoteSubFreeLine});
}

// Returns the frequency after limiting, shifting and rounding, whether or not the sending
// succeeded. Below -100 the generator is blocked instead and freq comes back unchanged.
float LinkCommands::RemoteGenSine(float level, float freq, float commandLevel) {
  if (level < -100) {
    RemoteGenBlock(commandLevel);
    return freq;
  }
  float f = Range(freq, 3400, 300);
  // Tones the remote generator reserves for its own signalling are kept 24 Hz away.
  for (float reserved : {1064.0f, 1264.0f, 1552.0f, 1744.0f}) {
    if (std::fabs(f - reserved) < 24) {
      // A tone exactly on a reserved one moves down: 1064 becomes 1040. 1070 moves up to 1088,
      // which the next step rounds to 1090.
      f = f > reserved ? reserved + 24 : reserved - 24;
      break;
    }
  }
  f = static_cast<float>(std::trunc(f / 10.0 + 0.5) * 10.0);
  RemoteCommand(commandLevel, {kCmdRemoteCommand, kRemoteSubSine, RemoteLevelWord(level),
                               UnsignedWord(static_cast<double>(f) * 10.0)});
  return f;
}

int LinkCommands::RemoteGenO131(float level, float commandLevel) {
  if (level < -100) return RemoteGenBlock(commandLevel);
  return RemoteCommand(commandLevel, {kCmdRemoteCommand, kRemoteSubO131, RemoteLevelWord(level)});
}
int LinkCommands::RemoteGenMultiTone(float level, float commandLevel) {
  if (level < -100) return RemoteGenBlock(commandLevel);
  return RemoteCommand(commandLevel,
                       {kCmdRemoteCommand, kRemoteSubMultiTone, RemoteLevelWord(level)});
}
int LinkCommands::RemoteGenO42(float level, float commandLevel) {
  if (level < -100) return RemoteGenBlock(commandLevel);
  return RemoteCommand(commandLevel, {kCmdRemoteCommand, kRemoteSubO42, RemoteLevelWord(level)});
}

int LinkCommands::RemoteGenEcho(float level, float freq, float pulseS, float pauseS,
                                float commandLevel) {
  if (level < -100) return RemoteGenBlock(commandLevel);
  // Rounds to the nearest unit: frequency in tenths of a hertz, pulse and pause in milliseconds,
  // so 0.06 s is sent as 60.
  auto word = [](double v) { return UnsignedWord(std::trunc(v + 0.5)); };
  return RemoteCommand(
      commandLevel, {kCmdRemoteCommand, kRemoteSubEcho, RemoteLevelWord(level), word(freq * 10.0),
                     word(pulseS * 1000.0), word(pauseS * 1000.0)});
}

// Channels count from 0; a number outside the range given by the hooks is sent as 256 rather than
// refused.
int LinkCommands::SelectCommutatorChannel(int16_t n) {
  if (n < 0 || n >= hooks_.CommutatorChannels()) n = 256;
  return Send({kCmdCommutatorChannel, static_cast<uint16_t>(n)});
}

}  // namespace vrk
