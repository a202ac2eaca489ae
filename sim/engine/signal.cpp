/*
 * Builds synthetic sample records and packs measurement results into 16-bit packet words. A Record
 * starts at zero, each Add call sums another signal into it, and ToAnalyser then rounds and
 * reorders it for SignalPackets; the other packet builders turn plain values into fixed word
 * layouts. Levels in dBm reach sample units through NoiseRms, so signals added with the same range
 * top stay in proportion. Random parts draw from an Rng owned by the caller, so a repeatable
 * result needs the same seed and the same order of Add calls.
 */
#include "sim/engine/signal.h"

#include <algorithm>
#include <cmath>

namespace vrk::sim {
namespace {

// Level of a record's mean square ms (sample units) as the PC's spectrum reads it, less the
// range top: one-sided Hann spectrum of 4096 points, scaled by 2^-52, plus 3.7 dB.
const double kMeterOffset = 10.0 * std::log10(2048.0 * 1536.0 / 4503599627370496.0) + 3.7;

// Steps of 0.8976 rad, one seventh of a turn, so the values 0 to 6 go once round the circle.
// ToneStartPhaseSim indexes this without a range check: slot must be 0 to 37.
constexpr int kStartPhaseSteps[38] = {4, 0, 0, 0, 0, 0, 6, 0, 1, 2, 3, 1, 3, 5, 0, 2, 6, 2, 5,
                                      1, 4, 0, 4, 1, 5, 2, 4, 2, 0, 5, 3, 4, 3, 2, 1, 0, 2, 6};

void Put32(std::vector<int16_t>& w, int at, uint32_t v) {  // high word first
  w[at] = static_cast<int16_t>(v >> 16);
  w[at + 1] = static_cast<int16_t>(v & 0xFFFF);
}

// Keeps the low 48 bits: 0x123456789ABC is stored as 0x5678, 0x9ABC, 0x1234.
void Put48(std::vector<int16_t>& w, int at, uint64_t v) {  // middle, low, high
  w[at] = static_cast<int16_t>((v >> 16) & 0xFFFF);
  w[at + 1] = static_cast<int16_t>(v & 0xFFFF);
  w[at + 2] = static_cast<int16_t>((v >> 32) & 0xFFFF);
}

// Clamps before narrowing, so an overload sticks at full scale instead of wrapping to the opposite
// sign.
int16_t Clip16(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

}  // namespace

// kMeterOffset is about -87.86 dB, so noise at the range top has an RMS of about 24711 units, and
// each 20 dB below that divides it by ten.
double NoiseRms(double dbm, double rangeTop) {
  return std::pow(10.0, (dbm - rangeTop - kMeterOffset) / 20.0);
}

// At the range top the peak is about 34947, beyond 16 bits, so ToAnalyser clips it; a sine 0.6 dB
// lower just fits.
double SinePeak(double dbm, double rangeTop) {
  return std::sqrt(2.0) * NoiseRms(dbm, rangeTop);
}

double ToneStartPhaseSim(int slot) {
  return kStartPhaseSteps[slot] * 0.8976;
}

uint64_t Rng::Next() {
  uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits convert to a double exactly, so the largest result is 1 - 2^-53 and rounding
// cannot yield 1.
double Rng::Uniform() {
  return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

// Box-Muller: two uniforms give two independent normal values, and the second is kept for the next
// call, which then returns it without advancing the state.
double Rng::Gauss() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  // The logarithm of zero is infinite, so a draw at or next to zero is repeated.
  double u1 = Uniform();
  while (u1 <= 1e-300) u1 = Uniform();
  const double u2 = Uniform();
  const double r = std::sqrt(-2.0 * std::log(u1));
  spare_ = r * std::sin(2.0 * kPi * u2);
  haveSpare_ = true;
  return r * std::cos(2.0 * kPi * u2);
}

LineGain FlatLine(double gainDb, double delaySeconds) {
  const double g = std::pow(10.0, gainDb / 20.0);
  return [g, delaySeconds](double f) { return std::polar(g, -2.0 * kPi * f * delaySeconds); };
}

LineGain BandLine(double fHp, double fLp) {
  return [fHp, fLp](double f) {
    // Frequencies stay in Hz because the 2 pi cancels in the ratios. At f = fLp, sl is j and lp
    // becomes 1 / (j sqrt(2)), the -3 dB point.
    const std::complex<double> s(0.0, f);
    const std::complex<double> hp = s / (s + fHp);
    const std::complex<double> sl = s / fLp;
    const std::complex<double> lp = 1.0 / (sl * sl + std::sqrt(2.0) * sl + 1.0);
    return hp * lp;
  };
}

void Record::AddTone(double amp, double freq, double phase, const LineGain& line) {
  // The line acts as a steady-state gain and phase at this one frequency, so a record starts
  // without a settling transient.
  if (line) {
    const auto h = line(freq);
    amp *= std::abs(h);
    phase += std::arg(h);
  }
  const double w = 2.0 * kPi * freq / kRate;
  for (int i = 0; i < kRecord; ++i)
    x[i] += amp * std::cos(w * static_cast<double>(t0_ + i) + phase);
}

void Record::AddModulatedTone(double amp, double freq, double am, double amFreq, double pmDev,
                              double pmFreq) {
  for (int i = 0; i < kRecord; ++i) {
    const double t = static_cast<double>(t0_ + i) / kRate;
    const double a = amp * (1.0 + am * std::cos(2.0 * kPi * amFreq * t));
    x[i] += a * std::cos(2.0 * kPi * freq * t + pmDev * std::sin(2.0 * kPi * pmFreq * t));
  }
}

void Record::AddComb(double dbm, double rangeTop, const LineGain& line, int offsetBins) {
  const double amp = SinePeak(dbm - 15.05, rangeTop);
  for (int n = 1; n <= 38; ++n) {
    // 100 Hz is exactly 32 bins and offsetBins is whole, so shifted tones stay bin-centred.
    const double f = 100.0 * n + kBinHz * offsetBins;
    double a = amp, ph = ToneStartPhaseSim(n - 1);
    if (line) {
      const auto h = line(f);
      a *= std::abs(h);
      ph += std::arg(h);
    }
    // Time counted from the record's first sample: a record holds whole comb periods.
    const double w = 2.0 * kPi * f / kRate;
    for (int i = 0; i < kRecord; ++i) x[i] += a * std::cos(w * i + ph);
  }
}

void Record::AddCombNoise(double dbm, double rangeTop, double loHz, double hiHz, Rng& rng) {
  std::vector<int> bins;
  for (int k = static_cast<int>(std::ceil(loHz / kBinHz)); k * kBinHz <= hiHz; k += 3) {
    bins.push_back(k);
  }
  if (bins.empty()) return;
  const double sigma = NoiseRms(dbm, rangeTop);
  // A tone's power is amp * amp / 2, so this splits sigma squared equally and the total does not
  // depend on the number of bins. The return above keeps the divisor from being zero.
  const double amp = std::sqrt(2.0 * sigma * sigma / bins.size());
  for (int k : bins) {
    const double ph = 2.0 * kPi * rng.Uniform();
    const double w = 2.0 * kPi * k / kRecord;
    for (int i = 0; i < kRecord; ++i) x[i] += amp * std::cos(w * i + ph);
  }
}

void Record::AddGaussian(double dbm, double rangeTop, Rng& rng) {
  const double sigma = NoiseRms(dbm, rangeTop);
  for (double& v : x) v += sigma * rng.Gauss();
}

void Record::AddO42(double dbm, double rangeTop) {
  const double amp = SinePeak(dbm - 10.0 * std::log10(4.0), rangeTop);
  for (double f : {857.0, 863.0, 1372.0, 1388.0}) AddTone(amp, f);
}

// Sample 2j goes to j and 2j + 1 to 2048 + j; a reader must interleave the halves to regain time
// order.
std::vector<int16_t> Record::ToAnalyser() const {
  std::vector<int16_t> r(kRecord);
  for (int j = 0; j < kRecord / 2; ++j) {
    r[j] = Clip16(x[2 * j]);
    r[kRecord / 2 + j] = Clip16(x[2 * j + 1]);
  }
  return r;
}

// record must hold 4096 words. The 64 packets share one stamp and differ in their last word, the
// index just past their samples: 64 for the first, 4096 for the last.
std::vector<std::vector<int16_t>> SignalPackets(const std::vector<int16_t>& record,
                                                uint32_t stampMs, int16_t type) {
  std::vector<std::vector<int16_t>> out;
  for (int b = 0; b < kRecord / 64; ++b) {
    std::vector<int16_t> w(68, 0);
    w[0] = type;
    Put32(w, 1, stampMs);
    for (int i = 0; i < 64; ++i) w[3 + i] = record[64 * b + i];
    w[67] = static_cast<int16_t>(64 * (b + 1));
    out.push_back(std::move(w));
  }
  return out;
}

std::vector<int16_t> LevelMeterPacketWords(const LevelMeterInput& in) {
  std::vector<int16_t> w(18, 0);
  w[0] = -5;
  Put32(w, 1, in.stampMs);
  uint64_t sum = 0;
  // The count travels in one 16-bit word. The limit also keeps the sum below 2^46, so Put48 loses
  // nothing.
  const size_t n = std::min<size_t>(in.samples.size(), 65535);
  for (size_t i = 0; i < n; ++i) {
    const int64_t s = Clip16(in.samples[i]);
    sum += static_cast<uint64_t>(s * s);
  }
  Put48(w, 3, sum);
  w[6] = static_cast<int16_t>(n);
  Put32(w, 7, static_cast<uint32_t>(std::min(in.minPower, 4294967295.0)));
  Put32(w, 9, static_cast<uint32_t>(std::min(in.impulsePower, 4294967295.0)));
  w[11] = in.gainHitUp;
  w[12] = in.gainHitDown;
  w[13] = in.phaseHit;
  if (in.freq > 0.0 && n > 0) {
    // The accumulator grows with n, so a reader divides by the count in word 17 to get the
    // frequency back. Without a frequency or samples these four words stay zero.
    Put48(w, 14, static_cast<uint64_t>(std::llround(in.freq * n * 262144.0 / 3.125)));
    w[17] = static_cast<int16_t>(n);
  }
  return w;
}

std::vector<int16_t> EventPacketWords(const EventInput& in) {
  std::vector<int16_t> w(33, 0);
  w[0] = -4;
  Put32(w, 1, in.timeMs);
  for (int i = 0; i < 3; ++i) w[3 + i] = static_cast<int16_t>(in.counters[i]);
  Put32(w, 6, in.impulseSamples[0]);
  Put32(w, 8, in.impulseSamples[1]);
  Put32(w, 10, in.impulseSeconds[0]);
  Put32(w, 12, in.impulseSeconds[1]);
  for (int i = 0; i < 5; ++i) w[14 + i] = static_cast<int16_t>(in.interruptions[i]);
  Put32(w, 19, in.interruptSamples);
  Put32(w, 21, in.interruptSeconds);
  Put32(w, 23, in.bothSeconds);
  w[25] = static_cast<int16_t>(in.gainHits);
  w[26] = static_cast<int16_t>(in.phaseHits);
  w[27] = static_cast<int16_t>(in.impulseThreshold);
  Put32(w, 28, in.levelThreshold);
  w[30] = in.gainUp;
  w[31] = in.gainDown;
  w[32] = in.phaseThreshold;
  return w;
}

std::vector<int16_t> O81PacketWords(uint32_t stampMs, std::complex<double> first, double freqHz,
                                    std::complex<double> second, double refHz, bool overload) {
  std::vector<int16_t> w(10, 0);
  w[0] = -12;
  Put32(w, 1, stampMs);
  w[3] = Clip16(first.real());
  w[4] = Clip16(first.imag());
  // Frequencies go out in units of 6.896552 Hz: 1000 Hz becomes 145.
  w[5] = static_cast<int16_t>(static_cast<uint16_t>(std::lround(freqHz / 6.896552)));
  w[6] = Clip16(second.real());
  w[7] = Clip16(second.imag());
  w[8] = static_cast<int16_t>(static_cast<uint16_t>(std::lround(refHz / 6.896552)));
  w[9] = overload ? 32767 : 0;
  return w;
}

std::vector<int16_t> EchoRecord(double vp, double echoDb, int echoStart, int echoLen,
                                double floor) {
  std::vector<int16_t> r(kRecord);
  const double ve = vp * std::pow(10.0, echoDb / 20.0);
  for (int i = 0; i < kRecord; ++i) {
    double v = floor;
    // The pulse wins where an echo overlaps it.
    if (i < 32)
      v = vp;
    else if (i >= echoStart && i < echoStart + echoLen)
      v = std::max(ve, floor);
    // The envelope is unsigned: 40000 is stored with the bits of -25536.
    const long u = std::clamp(std::lround(v), 0L, 65535L);
    r[i] = static_cast<int16_t>(static_cast<uint16_t>(u));
  }
  return r;
}

std::complex<double> BridgeGain(double rm, std::complex<double> zline, bool connected) {
  constexpr double kR0 = 597.0;
  std::complex<double> zp = rm;
  // An unconnected or non-finite line leaves the meter input alone as the load. With rm = 39888.9
  // the open ratio is about 0.985; a 600 ohm line lowers it to about 0.498.
  if (connected && std::isfinite(zline.real()) && std::isfinite(zline.imag())) {
    zp = 1.0 / (1.0 / rm + 1.0 / zline);
  }
  return zp / (kR0 + zp);
}

}  // namespace vrk::sim
