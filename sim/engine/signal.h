#pragma once
// The signal engine: synthetic analyser records and measurement packets built from a modelled
// line, for the simulated analyser and for the tests. Everything is deterministic for a seed.
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace vrk::sim {

inline constexpr double kRate = 12800.0;
inline constexpr int kRecord = 4096;
inline constexpr double kBinHz = kRate / kRecord;  // 3.125
inline constexpr double kPi = 3.14159265358979323846;

// Meter scale: the peak of a sine of level dBm, and the RMS of noise of total level dBm, in
// sample units at input range top R.
double SinePeak(double dbm, double rangeTop);
double NoiseRms(double dbm, double rangeTop);

// Small deterministic generator (splitmix64), with uniform and Gaussian draws.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next();
  double Uniform();  // [0, 1)
  double Gauss();

 private:
  uint64_t s_;
  bool haveSpare_ = false;
  double spare_ = 0.0;
};

// A line's complex gain against frequency (Hz); the identity when empty.
using LineGain = std::function<std::complex<double>(double)>;
LineGain FlatLine(double gainDb = 0.0, double delaySeconds = 0.0);
// A first-order high-pass at fHp times a second-order Butterworth low-pass at fLp.
LineGain BandLine(double fHp, double fLp);

// Time-ordered samples of one record; t0 is the absolute index of its first sample, so
// consecutive records continue each other's phase.
class Record {
 public:
  explicit Record(int64_t t0 = 0) : x(kRecord, 0.0), t0_(t0) {}
  std::vector<double> x;

  void AddTone(double amp, double freq, double phase = 0.0, const LineGain& line = {});
  // Amplitude modulation depth m (relative) at fm; phase modulation of peak deviation dev (rad).
  void AddModulatedTone(double amp, double freq, double am, double amFreq, double pmDev,
                        double pmFreq);
  // The 38-tone comb at level dBm (each tone 15.05 dB lower), shifted by offsetBins.
  void AddComb(double dbm, double rangeTop, const LineGain& line = {}, int offsetBins = 0);
  // Bin-centred tones on every third bin from loHz to hiHz with random phases, total dBm: its
  // band sums are known exactly.
  void AddCombNoise(double dbm, double rangeTop, double loHz, double hiHz, Rng& rng);
  // Gaussian white noise of total level dBm over 0..6400 Hz.
  void AddGaussian(double dbm, double rangeTop, Rng& rng);
  // Four O.42 tones of total level dBm.
  void AddO42(double dbm, double rangeTop);

  // Rounded, clipped and in the analyser's order (even sample times first).
  std::vector<int16_t> ToAnalyser() const;

 private:
  int64_t t0_;
};

double ToneStartPhaseSim(int slot);

// Packets (word 0 the packet type).
std::vector<std::vector<int16_t>> SignalPackets(const std::vector<int16_t>& record,
                                                uint32_t stampMs, int16_t type = -9);
// Level-meter packet over time-ordered samples (i16 units).
struct LevelMeterInput {
  uint32_t stampMs = 0;
  std::vector<double> samples;
  double minPower = 0.0;      // lowest level, power in sample units squared
  double impulsePower = 0.0;  // highest impulse level
  int16_t gainHitUp = 0, gainHitDown = 0, phaseHit = 0;
  double freq = 0.0;  // true frequency for the phase accumulator, 0 for none
};
std::vector<int16_t> LevelMeterPacketWords(const LevelMeterInput& in);

// Random-events packet: the counters and the thresholds as sent with command 5.
struct EventInput {
  uint32_t timeMs = 0;
  uint16_t counters[3] = {};
  uint32_t impulseSamples[2] = {};
  uint32_t impulseSeconds[2] = {};
  uint16_t interruptions[5] = {};
  uint32_t interruptSamples = 0, interruptSeconds = 0, bothSeconds = 0;
  uint16_t gainHits = 0, phaseHits = 0;
  uint16_t impulseThreshold = 0;
  uint32_t levelThreshold = 0;
  int16_t gainUp = 0, gainDown = 0, phaseThreshold = 0;
};
std::vector<int16_t> EventPacketWords(const EventInput& in);

// O.81 point: complex amplitudes of the measuring and reference channels.
std::vector<int16_t> O81PacketWords(uint32_t stampMs, std::complex<double> first, double freqHz,
                                    std::complex<double> second, double refHz,
                                    bool overload = false);

// Echo envelope record: pulse of height vp for 32 samples, an echo of relative level echoDb
// over [echoStart, echoStart + echoLen), and a floor.
std::vector<int16_t> EchoRecord(double vp, double echoDb, int echoStart, int echoLen,
                                double floor = 0.0);

// Impedance bridge: the meter voltage ratio for the source resistance R0 into the meter
// input Rm in parallel with the line impedance z (an open line when z is infinite).
std::complex<double> BridgeGain(double rm, std::complex<double> zline, bool connected);

}  // namespace vrk::sim
