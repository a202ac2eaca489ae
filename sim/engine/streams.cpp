/*
 * Simulates the measuring side of the analyser: commands change the generator and line state, and
 * polling turns that state into timed packets. OnCommand only stores settings; Poll reads them
 * when it builds the next record, so a command does not alter packets already queued. Poll makes
 * new packets once the queue is empty, then releases them as the byte budget of the baud rate
 * allows. The scenario supplies the line's loss, noise and events, and one random generator runs
 * on through all records, so the same seed, commands and poll times give the same output.
 */
#include "sim/engine/streams.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace vrk::sim {
namespace {

// Zero amplitude means generator off and becomes -200 dB instead of minus infinity. The smallest
// non-zero amplitude, 1, is about -90 dB, so NextRecord's -150 dB limit separates the two whatever
// the correction.
double AmplitudeDb(uint16_t a) {
  return a == 0 ? -200.0 : 20.0 * std::log10(a / 32767.0);
}
// Callers subtract this, so full amplitude 32767 means -0.84 dBm with code 16 and +11 dBm with
// other codes.
double Correction(uint16_t code) {
  return code == 16 ? 0.84 : -11.0;
}
// The 32-bit value arrives low word first, unlike the high-first order of Put32, and is a fraction
// of 25600 Hz: words 0x0000, 0x1000 give 1/16, or 1600 Hz. A frame too short for both words gives
// 0.
double Increment(const std::vector<uint16_t>& w, size_t at) {
  if (w.size() < at + 2) return 0.0;
  return (static_cast<uint32_t>(w[at + 1]) << 16 | w[at]) / 4294967296.0 * 25600.0;
}
// A missing word reads as 0, so a truncated generator command turns the generator off instead of
// reading past the end.
uint16_t Word(const std::vector<uint16_t>& w, size_t i) {
  return i < w.size() ? w[i] : 0;
}
// Bytes a frame of n words takes on the wire: start, escaped payload, end.
double FrameBytes(size_t words) {
  // Escaping is budgeted at a flat 5 percent: a 68-word signal packet costs 145.8 bytes.
  return 2.0 * words * 1.05 + 3.0;
}

}  // namespace

// Writes straight into s as it goes: keys not mentioned keep their values, a repeated key takes
// the last one, and after a failure the items before the bad one remain applied.
bool ParseScenario(const std::string& text, Scenario& s, std::string& error) {
  std::map<std::string, double*> keys = {{"loss", &s.lossDb},
                                         {"noise", &s.noiseDbm},
                                         {"h2", &s.h2Db},
                                         {"h3", &s.h3Db},
                                         {"pj", &s.phaseJitterDeg},
                                         {"pjf", &s.phaseJitterHz},
                                         {"aj", &s.amplJitterPct},
                                         {"ajf", &s.amplJitterHz},
                                         {"delay", &s.delayMs},
                                         {"r", &s.lineR},
                                         {"c", &s.lineCuF},
                                         {"l", &s.lineLmH},
                                         {"erl", &s.echoLossDb},
                                         {"echodelay", &s.echoDelayMs},
                                         {"imp", &s.impulsesPerMin},
                                         {"intr", &s.interruptionsPerMin},
                                         {"phit", &s.phaseHitsPerMin},
                                         {"ghit", &s.gainHitsPerMin},
                                         {"err20", &s.meterErr600[0]},
                                         {"err0", &s.meterErr600[1]},
                                         {"errm20", &s.meterErr600[2]},
                                         {"herr20", &s.meterErrHigh[0]},
                                         {"herr0", &s.meterErrHigh[1]},
                                         {"herrm20", &s.meterErrHigh[2]},
                                         {"ref20", &s.referenceDbm[0]},
                                         {"ref0", &s.referenceDbm[1]},
                                         {"refm20", &s.referenceDbm[2]},
                                         {"reff", &s.referenceHz}};
  std::string cleaned;
  std::istringstream lines(text);
  // Comments are cut line by line before commas become blanks, and the added blank keeps the last
  // item of one line from joining the first of the next.
  for (std::string line; std::getline(lines, line);) {
    cleaned += line.substr(0, line.find('#')) + ' ';
  }
  std::replace(cleaned.begin(), cleaned.end(), ',', ' ');
  std::istringstream items(cleaned);
  for (std::string item; items >> item;) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == item.size()) {
      error = "expected key=value: " + item;
      return false;
    }
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // The whole value must be consumed, so "3dB" is refused, as are nan, inf and numbers that
    // overflow to infinity.
    if (end == value.c_str() || *end != '\0' || !std::isfinite(v)) {
      error = "not a number: " + item;
      return false;
    }
    if (key == "band") {
      s.bandLimited = v != 0.0;
    } else if (key == "seed") {
      // Clamped into the seed's range: a conversion from beyond it is undefined.
      s.seed = static_cast<uint64_t>(std::clamp(v, 0.0, 1.8e19));
    } else if (auto it = keys.find(key); it != keys.end()) {
      *it->second = v;
    } else {
      error = "unknown key: " + key;
      return false;
    }
  }
  return true;
}

// A name that cannot be opened is parsed as scenario text, so a mistyped file name is reported as
// a missing key=value.
bool LoadScenario(const std::string& arg, Scenario& out, std::string& error) {
  std::ifstream f(arg);
  if (f) {
    std::stringstream ss;
    ss << f.rdbuf();
    return ParseScenario(ss.str(), out, error);
  }
  return ParseScenario(arg, out, error);
}

AnalyserStreams::AnalyserStreams(const Scenario& scenario) : sc_(scenario), rng_(scenario.seed) {}

// Each gain step lowers the range top by 1.5 dB: 13 steps without bit 0x20 give -19.5 dBm, which
// is where MeterRange changes to the -20 dBm range.
double AnalyserStreams::RangeTop() const {
  return ((lineMode_ & 0x20) ? 20.0 : 0.0) - 1.5 * gainSteps_;
}

int AnalyserStreams::MeterRange() const {
  if (lineMode_ & 0x20) return 0;
  return gainSteps_ >= 13 ? 2 : 1;
}

double AnalyserStreams::MeterGain() const {
  const int range = MeterRange();
  const bool high = lineMode_ & 0x10;
  const double err = high ? sc_.meterErrHigh[range] : sc_.meterErr600[range];
  // Factor items: 600 ohm 0 dB 1, +20 2, -20 4; 40 kOhm 0 dB 21, +20 22, -20 23.
  static constexpr int kItem600[3] = {2, 1, 4}, kItemHigh[3] = {22, 21, 23};
  const size_t item = static_cast<size_t>(high ? kItemHigh[range] : kItem600[range]);
  double factor = 1.0;
  // Factors are fixed point with 16384 as 1. An error of +0.5 dB is a gain of 1.0593, which a
  // factor of 15467 brings back to 1. Missing, zero or negative items count as 1.
  if (item < calibration_.size() && calibration_[item] > 0) factor = calibration_[item] / 16384.0;
  return std::pow(10.0, err / 20.0) * factor;
}

bool AnalyserStreams::ImpedanceMode() const {
  return bridge_;
}

// Generator commands replace type and level together and take the meter off the bridge. An empty
// frame or an unknown code changes nothing.
void AnalyserStreams::OnCommand(const std::vector<uint16_t>& w) {
  if (w.empty()) return;
  const uint16_t code = w[0];
  switch (code) {
    case 1:
      bridge_ = false;
      gen_ = Gen::Sine;
      genFreq_ = Increment(w, 2);
      genLevel_ = AmplitudeDb(Word(w, 1)) - Correction(Word(w, 5));
      break;
    case 2:
    case 3:
    case 4: {
      // Indexed by code - 2, so the order must follow commands 2, 3 and 4.
      static const double kCorr[] = {4.54, 7.3, 5.77};
      bridge_ = false;  // the impedance start puts 274 or 282 after its comb
      gen_ = code == 2 ? Gen::Comb : code == 3 ? Gen::O131 : Gen::O42;
      genLevel_ = AmplitudeDb(Word(w, 1)) - Correction(Word(w, 2)) - kCorr[code - 2];
      break;
    }
    case 5:
      // The command code is dropped, so index 0 here is word 1 of the frame; EventPacket relies on
      // this numbering.
      thresholds_.assign(w.begin() + 1, w.end());
      break;
    case 6:
      // Commands carry no time, so the reset counts from the last poll.
      eventsSinceMs_ = lastPollMs_;
      break;
    case 8:
      durations_.assign(w.begin() + 1, w.end());
      break;
    case 9:
      bridge_ = false;
      gen_ = Gen::Echo;
      genLevel_ = AmplitudeDb(Word(w, 3)) - Correction(Word(w, 16));
      genFreq_ = Increment(w, 4);
      break;
    case 11:
      gainSteps_ = Word(w, 2);
      break;
    case 15: {
      // Must be read before lineMode_ is overwritten, since only a change of bit 0x01 from 0 to 1
      // schedules a connection.
      const bool wasConnected = lineMode_ & 0x01;
      lineMode_ = Word(w, 1);
      // The bridge is in from 274 or 282 on; 275 and 283 then switch the line into it (the
      // impedance measurement's second half), else they are line types 8 and 9 or the echo.
      const uint16_t m = lineMode_ & ~0x20;
      // Bit 0x20 is masked out because it selects the range. After 274 the bridge is in with the
      // line open; 275 then keeps bridge_ as it is and sets bit 0x01, so the line joins. The same
      // 275 without a preceding 274 leaves the bridge out.
      if (m == 274 || m == 282)
        bridge_ = true;
      else if (m != 275 && m != 283)
        bridge_ = false;
      if (!(lineMode_ & 0x01)) {
        // Disconnecting acts at once and cancels a connection still waiting for its record.
        lineConnected_ = connectPending_ = false;
      } else if (!wasConnected) {
        connectPending_ = true;  // from the first record that starts after this command
      }
      break;
    }
    case 16:
      bridge_ = false;
      gen_ = Gen::O81;
      genLevel_ = AmplitudeDb(Word(w, 1)) - Correction(Word(w, 10)) - 5.66;
      o81Start_ = Increment(w, 2);
      o81End_ = Increment(w, 4);
      o81Ref_ = Increment(w, 6);
      // The result is in Hz per second: O81Packet advances by a tenth of it for each 100 ms
      // packet.
      o81Rate_ = Increment(w, 8) / 0.24;
      o81Freq_ = o81Start_;
      break;
    default:
      break;
  }
}

// The returned function holds copies of what it needs, so later commands do not change a line
// already handed out.
LineGain AnalyserStreams::Line() const {
  const Scenario sc = sc_;
  if (ImpedanceMode()) {
    // The 597 used for scaling below must equal the source resistance in BridgeGain, otherwise an
    // open bridge would no longer give exactly 1. With this rm a 600 ohm line then gives about
    // 0.505, or -5.9 dB.
    const double rm = (lineMode_ & 0x20) ? 39888.9 : 31111.1;
    const bool connected = lineConnected_;
    return [sc, rm, connected](double f) {
      const double w = 2.0 * kPi * f;
      std::complex<double> z(sc.lineR, w * sc.lineLmH * 1e-3);
      // A capacitance of 0 stands for no capacitor; the test avoids a division by zero.
      if (sc.lineCuF > 0.0) z += std::complex<double>(0.0, -1.0 / (w * sc.lineCuF * 1e-6));
      // Normalised so that the open bridge reads the generator level.
      return BridgeGain(rm, z, connected) / (rm / (597.0 + rm));
    };
  }
  const LineGain band = sc.bandLimited ? BandLine(300.0, 3400.0) : LineGain{};
  const double g = std::pow(10.0, -sc.lossDb / 20.0);
  return [sc, band, g](double f) {
    std::complex<double> h = std::polar(g, -2.0 * kPi * f * sc.delayMs * 1e-3);
    if (band) h *= band(f);
    return h;
  };
}

// trueFreq stays 0 unless a single tone is present, which tells the level-meter packet to leave
// its phase accumulator empty.
std::vector<int16_t> AnalyserStreams::NextRecord(int64_t t0, double& trueFreq) {
  const double R = RangeTop();
  Record r(t0);
  trueFreq = 0.0;
  const LineGain line = Line();
  const double level = genLevel_;
  // The bridge reading is a ratio, so the meter's error and calibration factor are left out of it.
  const double gain = ImpedanceMode() ? 1.0 : MeterGain();
  switch (gen_) {
    case Gen::Sine: {
      if (level <= -150.0) {
        // The own generator is off: a reference generator may feed the meter.
        const double ref = sc_.referenceDbm[MeterRange()];
        // The reference feeds the meter directly, so it gets the meter gain but no line loss.
        if (ref > -150.0) {
          r.AddTone(SinePeak(ref, R) * gain, sc_.referenceHz);
          trueFreq = sc_.referenceHz;
        }
        break;
      }
      // AddModulatedTone takes no line, so the line's magnitude is applied here and its phase is
      // dropped.
      const double amp = SinePeak(level, R) * std::abs(line(genFreq_)) * gain;
      // The scenario gives peak-to-peak values and the call wants peaks: 10 percent becomes a
      // depth of 0.05, and 10 degrees becomes 5 degrees, or 0.0873 rad.
      r.AddModulatedTone(amp, genFreq_, sc_.amplJitterPct / 200.0, sc_.amplJitterHz,
                         sc_.phaseJitterDeg / 2.0 * kPi / 180.0, sc_.phaseJitterHz);
      for (int h = 2; h <= 3; ++h) {
        const double rel = h == 2 ? sc_.h2Db : sc_.h3Db;
        // A harmonic at or above half the sample rate would fold back onto a false frequency. For
        // a 3000 Hz tone the second at 6000 Hz is added and the third is dropped. Each passes the
        // line at its own frequency.
        if (rel > -150.0 && h * genFreq_ < 6400.0) {
          r.AddTone(SinePeak(level + rel, R) * gain, h * genFreq_, 0.0, line);
        }
      }
      trueFreq = genFreq_;
      break;
    }
    case Gen::Comb:
      r.AddComb(level, R, line);
      break;
    case Gen::O131: {
      // One gain, taken at 450 Hz, serves the whole band of 353 to 544 Hz. The lower limit of
      // 1e-10 keeps the logarithm finite when the line passes nothing.
      const double g = std::abs(line(450.0));
      r.AddCombNoise(level + 20.0 * std::log10(std::max(g, 1e-10)), R, 113 * kBinHz, 174 * kBinHz,
                     rng_);
      break;
    }
    case Gen::O42:
      // 1100 Hz lies between the two tone pairs, and its gain is used for all four.
      r.AddO42(level + 20.0 * std::log10(std::max(std::abs(line(1100.0)), 1e-10)), R);
      break;
    default:
      break;
  }
  if (sc_.noiseDbm > -150.0) r.AddGaussian(sc_.noiseDbm, R, rng_);
  return r.ToAnalyser();
}

std::vector<std::vector<uint16_t>> AnalyserStreams::EchoPackets(uint32_t stampMs) {
  const double R = RangeTop();
  // Envelope of the pulse at the meter in sample units; the floor is the noise's envelope.
  const double vp = SinePeak(genLevel_ - sc_.lossDb, R);
  const double floor = sc_.noiseDbm > -150.0 ? NoiseRms(sc_.noiseDbm, R) : 0.0;
  // A delay beyond the record puts no echo into it (and must not overflow the sample index).
  const int start = 32 + static_cast<int>(std::clamp(sc_.echoDelayMs * 1.6, -32.0, 1.0 * kRecord));
  // A point lasts 0.625 ms, so the default 25 ms is 40 points and the echo starts at 72. The loss
  // is positive in the scenario, hence the minus sign.
  const auto rec = EchoRecord(vp, -sc_.echoLossDb, start, 32, floor);
  std::vector<std::vector<uint16_t>> out;
  for (auto& p : SignalPackets(rec, stampMs, -10)) out.emplace_back(p.begin(), p.end());
  return out;
}

std::vector<uint16_t> AnalyserStreams::O81Packet(uint32_t stampMs) {
  const double R = RangeTop();
  // The cap keeps the reference amplitude inside the 16-bit range.
  const double ref = std::min(30000.0, SinePeak(genLevel_, R) * 0.5);
  const LineGain line = Line();
  const auto h = line(o81Freq_);
  // Delay of the 24 ms modulation envelope: the line's group delay at the measuring frequency,
  // -d(phase)/d(omega) of the same line the tones go through (its band filter included).
  const double df = 1.0;
  // Taking the argument of the ratio, not the difference of two arguments, avoids a jump where the
  // phase wraps. A 2 ms delay gives -0.0251 rad across the 2 Hz span, and the next line turns that
  // back into 2 ms.
  const double dphi = std::arg(line(o81Freq_ + df) / line(std::max(1.0, o81Freq_ - df)));
  const double delayMs = -dphi / (2.0 * kPi * 2.0 * df) * 1e3;
  // The delay is carried as a phase against the 24 ms period: 2 ms is -30 degrees.
  const auto meas = std::polar(ref * std::abs(h), -2.0 * kPi * delayMs / 24.0);
  const auto w = O81PacketWords(stampMs, ref, o81Freq_, meas, o81Ref_);
  // Advances after the packet is built, so the packet names the frequency it was measured at. Past
  // the end the sweep starts over.
  o81Freq_ += o81Rate_ * 0.1;
  if (o81Freq_ > o81End_) o81Freq_ = o81Start_;
  return std::vector<uint16_t>(w.begin(), w.end());
}

// Counts follow from the elapsed time and the scenario rates, without random draws, so repeated
// calls with the same time agree.
std::vector<int16_t> AnalyserStreams::EventPacket(uint64_t nowMs) const {
  EventInput ev;
  // The counters and the measuring time run from the last counter reset (command 6).
  const uint64_t elapsedMs = nowMs - std::min(nowMs, eventsSinceMs_);
  ev.timeMs = static_cast<uint32_t>(elapsedMs);
  const double minutes = elapsedMs / 60000.0;
  const uint32_t seconds = static_cast<uint32_t>(elapsedMs / 1000);
  auto count = [minutes](double perMin) {
    // Only whole events count: 7 per minute over 90 s is 10.5, so 10. Negative rates count as 0,
    // and the cap keeps the result within 16 bits.
    return static_cast<uint32_t>(std::min(30000.0, std::floor(std::max(0.0, perMin) * minutes)));
  };
  const uint32_t impulses = count(sc_.impulsesPerMin);
  const uint32_t interruptions = count(sc_.interruptionsPerMin);
  ev.counters[1] = static_cast<uint16_t>(impulses);
  ev.impulseSamples[0] = impulses * 13;  // about 1 ms each
  // Seconds containing an event can exceed neither the events nor the seconds elapsed.
  ev.impulseSeconds[0] = std::min(impulses, seconds);
  // The remainder goes to the first classes: 7 interruptions give 2, 2, 1, 1, 1.
  for (uint32_t k = 0; k < 5; ++k)
    ev.interruptions[k] = static_cast<uint16_t>(interruptions / 5 + (k < interruptions % 5));
  ev.interruptSamples = interruptions * 128;  // about 10 ms each
  ev.interruptSeconds = std::min(interruptions, seconds);
  ev.bothSeconds = std::min(impulses + interruptions, seconds);
  ev.phaseHits = static_cast<uint16_t>(count(sc_.phaseHitsPerMin));
  ev.gainHits = static_cast<uint16_t>(count(sc_.gainHitsPerMin));
  // With fewer than six words the thresholds are reported as 0. The 32-bit level threshold arrived
  // low word first.
  if (thresholds_.size() >= 6) {
    ev.impulseThreshold = thresholds_[0];
    ev.levelThreshold = static_cast<uint32_t>(thresholds_[2]) << 16 | thresholds_[1];
    ev.gainUp = static_cast<int16_t>(thresholds_[3]);
    ev.gainDown = static_cast<int16_t>(thresholds_[4]);
    ev.phaseThreshold = static_cast<int16_t>(thresholds_[5]);
  }
  return EventPacketWords(ev);
}

void AnalyserStreams::Poll(uint64_t nowMs, uint32_t baud, std::vector<std::vector<uint16_t>>& out) {
  const double cap = 12000.0;
  // Ten bits per byte on the wire: 115200 baud earns 11.52 bytes per ms. The cap stops a long
  // pause from releasing an unlimited burst, yet exceeds the largest packet, so every packet can
  // eventually be afforded.
  if (nowMs > lastPollMs_) byteBudget_ += (nowMs - lastPollMs_) * (baud / 10.0) / 1000.0;
  byteBudget_ = std::min(byteBudget_, cap);
  lastPollMs_ = nowMs;

  // Waiting for the queue to drain means a slow link skips whole records and no backlog builds up.
  if (queued_ >= queue_.size()) {
    queue_.clear();
    queued_ = 0;
    const bool echo = gen_ == Gen::Echo;
    const uint64_t length = echo ? 2560 : 320;
    // A record is sent only once its full time has passed: 4096 samples at 12.8 per ms take 320
    // ms.
    if (gen_ != Gen::O81 && nowMs >= recordStartMs_ + length) {
      const auto stamp = static_cast<uint32_t>(recordStartMs_);
      if (echo) {
        queue_ = EchoPackets(stamp);
      } else {
        // Done before the record is built, so no record mixes an open and a connected line.
        if (connectPending_) {
          lineConnected_ = true;
          connectPending_ = false;
        }
        double f = 0.0;
        const auto rec = NextRecord(sampleClock_, f);
        for (auto& p : SignalPackets(rec, stamp, -9)) queue_.emplace_back(p.begin(), p.end());
        LevelMeterInput lm;
        lm.stampMs = stamp + 320;
        lm.samples.reserve(4096);
        for (int j = 0; j < 2048; ++j) {  // back into time order
          lm.samples.push_back(rec[j]);
          lm.samples.push_back(rec[2048 + j]);
        }
        const double sigma = sc_.noiseDbm > -150.0 ? NoiseRms(sc_.noiseDbm, RangeTop()) : 0.0;
        double ms = 0.0;
        for (double v : lm.samples) ms += v * v;
        lm.minPower = 0.9 * ms / 4096.0;
        // This is the power of a value at four times the noise RMS.
        lm.impulsePower = 16.0 * sigma * sigma;
        lm.freq = f;
        const auto w = LevelMeterPacketWords(lm);
        queue_.emplace_back(w.begin(), w.end());
      }
      // Catches up after a delay by jumping to the newest record that is already complete: from
      // start 0 at 1000 ms the next starts at 680, not 320. The test protects the unsigned
      // subtraction early on.
      const uint64_t next = std::max(recordStartMs_ + length, nowMs > length ? nowMs - length : 0);
      recordStartMs_ = next;
      // Multiplies before dividing to keep the fraction: 320 ms gives sample 4096. Because it
      // follows the start time, tones keep their phase even across skipped records.
      sampleClock_ = static_cast<int64_t>(next) * 64 / 5;  // 12.8 samples per ms
    }
    if (gen_ == Gen::O81 && nowMs >= nextO81Ms_) {
      queue_.push_back(O81Packet(static_cast<uint32_t>(nowMs)));
      // Counted from now, so a late poll does not cause a burst of overdue points.
      nextO81Ms_ = nowMs + 100;
    }
    if (nowMs >= nextEventsMs_) {
      const auto w = EventPacket(nowMs);
      queue_.emplace_back(w.begin(), w.end());
      nextEventsMs_ = nowMs + 2000;
    }
  }
  // Packets leave whole and in order; one that cannot be paid for yet waits, and the unspent
  // budget carries over.
  while (queued_ < queue_.size() && byteBudget_ >= FrameBytes(queue_[queued_].size())) {
    byteBudget_ -= FrameBytes(queue_[queued_].size());
    out.push_back(queue_[queued_++]);
  }
}

}  // namespace vrk::sim
