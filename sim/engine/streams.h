#pragma once
// The analyser's measurement streams: follows the commands the PC sends (generator, line mode,
// input range, thresholds) and produces the packets the analyser would send for its generator
// looped through a modelled line.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/engine/signal.h"

namespace vrk::sim {

// The line between the generator and the meter, and what it adds.
struct Scenario {
  double lossDb = 0.0;       // attenuation of the line
  double noiseDbm = -200.0;  // white Gaussian noise at the meter, total over 0..6400 Hz
  double h2Db = -200.0;      // second and third harmonic relative to the tone
  double h3Db = -200.0;
  double phaseJitterDeg = 0.0;  // peak-to-peak
  double phaseJitterHz = 0.0;
  double amplJitterPct = 0.0;  // peak-to-peak
  double amplJitterHz = 0.0;
  double delayMs = 0.0;      // group delay of the line
  bool bandLimited = false;  // 300 Hz high-pass and 3400 Hz low-pass in the line
  double lineR = 600.0;      // line impedance as a series R, C, L (C 0: none)
  double lineCuF = 0.0;
  double lineLmH = 0.0;
  double echoLossDb = 20.0;  // echo of the pulse envelope
  double echoDelayMs = 25.0;
  // Random events on the line, per minute of registration: impulse noises, interruptions
  // (spread over the five duration classes in turn), phase hits and gain hits.
  double impulsesPerMin = 0.0;
  double interruptionsPerMin = 0.0;
  double phaseHitsPerMin = 0.0;
  double gainHitsPerMin = 0.0;
  // The meter's own gain error in dB, per input (600 ohm, 40 kOhm) and range (+20, 0, -20
  // dBm), which the calibration block's factors correct.
  double meterErr600[3] = {0, 0, 0};
  double meterErrHigh[3] = {0, 0, 0};
  // A reference generator on the meter's input while the own generator is off (-200 dBm), its
  // level per range; below -150 dBm there is none.
  double referenceDbm[3] = {-200, -200, -200};
  double referenceHz = 1020.0;
  uint64_t seed = 1;
};

// "key=value" items separated by blanks, commas or new lines; '#' starts a comment. Keys:
// loss, noise, h2, h3, pj, pjf, aj, ajf, delay, band, r, c, l, erl, echodelay, imp, intr, phit,
// ghit, the meter errors err20, err0, errm20 (600 ohm) and herr20, herr0, herrm20 (40 kOhm), the
// reference tone ref20, ref0, refm20 (dBm per range) and reff (Hz), seed.
bool ParseScenario(const std::string& text, Scenario& out, std::string& error);
// The scenario argument: a file name when such a file exists, else the text itself.
bool LoadScenario(const std::string& arg, Scenario& out, std::string& error);

class AnalyserStreams {
 public:
  explicit AnalyserStreams(const Scenario& scenario);

  // One command frame as the analyser took it (word 0 the command code).
  void OnCommand(const std::vector<uint16_t>& words);
  // Appends the packets due by nowMs (ms since the analyser started), at most as many bytes as
  // the baud rate carries since the last call.
  void Poll(uint64_t nowMs, uint32_t baud, std::vector<std::vector<uint16_t>>& out);

  // The level at the meter input and the range top the commands set (for tests and logs).
  double RangeTop() const;
  double GeneratorLevel() const { return genLevel_; }
  double GeneratorFreq() const { return genFreq_; }
  // The calibration block the analyser works with (its meter factors scale what it measures).
  void SetCalibration(const std::vector<int16_t>& items) { calibration_ = items; }

 private:
  enum class Gen { Off, Sine, Comb, O131, O42, Echo, O81 };
  std::vector<int16_t> NextRecord(int64_t t0, double& trueFreq);
  std::vector<std::vector<uint16_t>> EchoPackets(uint32_t stampMs);
  std::vector<uint16_t> O81Packet(uint32_t stampMs);
  std::vector<int16_t> EventPacket(uint64_t nowMs) const;
  LineGain Line() const;
  bool ImpedanceMode() const;
  // 0 for the +20 dBm range, 1 for 0 dBm, 2 for -20 dBm (the amplifier).
  int MeterRange() const;
  // The meter's gain: its error and the block's factor for the input and range in use.
  double MeterGain() const;

  Scenario sc_;
  Rng rng_;
  std::vector<int16_t> calibration_;
  Gen gen_ = Gen::Off;
  double genLevel_ = -200.0, genFreq_ = 1020.0;
  uint16_t lineMode_ = 0, gainSteps_ = 0;
  bool bridge_ = false;         // the impedance bridge is on the meter
  bool lineConnected_ = false;  // impedance: the line as of the record in progress
  bool connectPending_ = false;
  std::vector<uint16_t> thresholds_, durations_;
  uint64_t eventsSinceMs_ = 0;

  // Transmission state.
  uint64_t lastPollMs_ = 0;
  double byteBudget_ = 0.0;
  std::vector<std::vector<uint16_t>> queue_;
  size_t queued_ = 0;
  uint64_t recordStartMs_ = 0;  // signal start of the next record
  int64_t sampleClock_ = 0;     // absolute sample index of the next record's first sample
  uint64_t nextEventsMs_ = 2000;
  uint64_t nextO81Ms_ = 0;
  double o81Freq_ = 0.0, o81Start_ = 300.0, o81End_ = 3400.0, o81Ref_ = 1000.0, o81Rate_ = 50.0;
};

}  // namespace vrk::sim
