#pragma once
// The PC-side measurement engine: decodes the analyser's measurement packets, gathers sample
// records, computes spectra, recognises the test signal and fills the link-side result arrays.
// One engine per link session, used by the link thread only (no locking inside).
#include <array>
#include <cstdint>
#include <memory>

#include "link/device_settings.h"

namespace vrk {

inline constexpr int kRecordSamples = 4096;
inline constexpr int kSpectrumBins = 2048;
inline constexpr int kScalarCount = 55;
inline constexpr int kTones = 38;
inline constexpr int kBands = 255;
inline constexpr float kInvalid = -999.0f;

// Start phase (rad) of comb tone slot 0..37 as the analyser generates it.
float ToneStartPhase(int slot);

// Event-threshold correction by phase angle, shared with the threshold command builder.
inline constexpr float kEventThresholdDeg[5] = {5, 10, 20, 30, 40};
inline constexpr float kEventThresholdK[5] = {1.0f, 1.03f, 1.05f, 1.06f, 1.063f};

// What the engine asks of the link: status codes and the commands the classification and the
// impedance measurement send.
class MeasureEngine;

class DspHost {
 public:
  virtual ~DspHost() = default;
  virtual void SetLinkStatus(int16_t code) = 0;
  // Command 0 with the engine's ModeBinToSend, then the threshold commands; the implementation
  // calls MeasureEngine::OnMeasureModeSent.
  virtual void SendMeasureMode() = 0;
  virtual void ResetEventCounters() = 0;
  virtual int16_t CurrentLineMode() = 0;
  // Stores the line mode word (not sent), also while a special measurement runs.
  virtual void SetMode(int16_t word) = 0;
  virtual void SendCurrentMode() = 0;
};

// A host that sends nothing: for replaying packets without an analyser (benchmarks, fuzzing).
class NullDspHost : public DspHost {
 public:
  MeasureEngine* engine = nullptr;
  int16_t mode = 3;
  void SetLinkStatus(int16_t) override {}
  void SendMeasureMode() override;
  void ResetEventCounters() override {}
  int16_t CurrentLineMode() override { return mode; }
  void SetMode(int16_t word) override { mode = word; }
  void SendCurrentMode() override {}
};

// Values the command builders keep and the measurements read. The link writes them as it
// applies settings; ImpedanceStep is also advanced by the impedance measurement.
struct DspInputs {
  float RangeTop = 0.0f;         // dBm: 20, 0 or -19.5
  float AttenuatorLevel = 0.0f;  // 20 with the input attenuator on
  float AppliedMaxsig = 0.0f;
  float AppliedMinsig = -50.0f;
  float MinSignalNoise = 20.0f;  // dB
  float AverTime = 0.0f;         // s
  int16_t ImpedanceStep = 0;
  int16_t SpectrumBandBins = 0;
};

struct LevelStatsRec {
  uint32_t n = 0;
  float MeanSquares = 0.0f;
  float Mean = 0.0f;
};

struct ResponseSeriesRec {
  float Time = 0.0f;    // word 0
  float Offset = 0.0f;  // word 1
  float Freq[kTones] = {};
  float Attenuation[kTones] = {};
  float GroupDelay[kTones] = {};
  float SignalNoise[kTones] = {};
  float Extra[kTones] = {};
};

struct ImpedanceSeriesRec {
  float Stamp = 0.0f;
  float R[kTones] = {};
  float X[kTones] = {};
  float Z[kTones] = {};
  float C[kTones] = {};
  float L[kTones] = {};
  float State = 0.0f;
};

enum class DspProfile { Desktop, Dos };

class MeasureEngine {
 public:
  // The measurements read the multi-frequency level and the echo times from `state`.
  MeasureEngine(DspHost& host, const LinkState& state, DspProfile profile = DspProfile::Desktop);
  MeasureEngine(const MeasureEngine&) = delete;
  MeasureEngine& operator=(const MeasureEngine&) = delete;

  // --- packets and records ---
  int16_t DecodePacket(const int16_t* packet, int16_t wordCount);
  bool AllocResultBuffers();
  void ResetResults(float v);
  void ResetScalars(float v);

  // --- spectra ---
  void PowerSpectrum();
  void SpectrumForDisplay(int16_t peakBin);

  // --- classification and averaging ---
  int16_t AnalyseSpectrumBlock(uint32_t stamp);
  float AverageResults(int16_t code);
  void CheckSignalLevel();
  // The measuring-mode command (0): MeasureModeBin gives the bin to send (0 while no sine is
  // current) and restarts the level statistics; OnMeasureModeSent records the bin as sent and
  // restarts the averaging interval. OnAverageTimeSent after command 7 restarts it too.
  int16_t MeasureModeBin();
  void OnMeasureModeSent();
  void OnAverageTimeSent();

  // --- measurements ---
  void MeasureSine(int16_t p, int16_t full);
  void MeasureJitter(int16_t p);
  void MeasureMultiTone(int16_t full);
  void MeasureO131(int16_t full);
  void MeasureO42(int16_t full);
  void MeasureSelectiveNoise();
  void MeasureMultiToneResponse(int16_t a);
  void MeasureImpedance();
  void MeasureEcho(uint32_t stamp);
  // Resets the O.81 point state (the generator command's part of it).
  void ResetO81();
  // The response series alone: slots at 100 ... 3800 Hz, nothing measured, no counts.
  void ResetO81Series();

  // dBm of a sum of bin powers.
  float LevelDbm(double sum) const;
  int16_t Mode0() const { return DeviceCalibr[17]; }

  DspInputs In;

  // --- link-side results ---
  std::array<float, kScalarCount> ScalarResults{};
  float* MeasureResults() { return ScalarResults.data(); }         // [0..19]
  float* ParasiticMod() { return ScalarResults.data() + 20; }      // [17]
  float* ParasiticModFreq() { return ScalarResults.data() + 37; }  // [17]
  float& BlockMean() { return ScalarResults[54]; }

  std::array<float, 9> LevelMeterPacket{};
  LevelStatsRec LevelStats;
  std::array<float, 24> EventPacket{};
  std::array<float, 6> O81PointValues{};
  int16_t O81Started = 0;
  ResponseSeriesRec ResponseSeries;
  ImpedanceSeriesRec ImpedanceSeries;
  std::array<float, kBands> BandFreq{}, BandNoise{}, BandNoisePs{};
  float EchoTime = 0.0f;
  float EchoLoss = 0.0f;
  int16_t RemoteReply = 0;
  std::array<int16_t, 25> DeviceCalibr{};
  std::array<int16_t, 60> AutoprogramPacket{};

  // --- record gathering and meter status ---
  int16_t RecordCount = 0;
  uint32_t RecordStamp = 0;
  int16_t RecordOverload = 0;
  int16_t MeterStatusState = 1;
  int16_t LastBlockResult = 0;

  // --- classification state ---
  std::array<int16_t, 3> ResultHistory{};
  int16_t ModeBinToSend = 0;
  int16_t ModeBinSent = 0;
  int16_t CurrentSignal = 0;

  // --- heap buffers (AllocResultBuffers) ---
  int16_t* SignalRecord() { return signalRecord_.get(); }
  float* SpectrumBuffer() { return spectrumBuffer_.get(); }
  float* ComplexWork() { return complexWork_.get(); }
  float* PhaseJitterSpectrum() { return phaseJitter_.get(); }
  float* AmplJitterSpectrum() { return amplJitter_.get(); }
  // The oscillogram: 4096 i16 in the second half of SpectrumBuffer.
  int16_t Oscillogram(int i) const;

  // Averaging store.
  uint32_t AverageCount = 0;
  double AverageStart = 0.0;

 private:
  void DecodeSampleBlock(const int16_t* w, bool echo, int16_t& result);
  int16_t DecodeLevelMeter(const int16_t* w);
  int16_t DecodeEvents(const int16_t* w);
  int16_t DecodeO81(const int16_t* w);
  void Status(int16_t code) { host_.SetLinkStatus(code); }
  void ClearAveraging();
  // Time-ordered sample i of the record (the analyser sends even times first).
  float TimeSample(int i) const;

  DspHost& host_;
  const LinkState& state_;
  DspProfile profile_;
  bool recordIsEcho_ = false;

  std::unique_ptr<int16_t[]> signalRecord_;
  std::unique_ptr<float[]> spectrumBuffer_;
  std::unique_ptr<float[]> complexWork_;
  std::unique_ptr<float[]> phaseJitter_, amplJitter_;
  std::unique_ptr<float[]> tonePhase_, phaseStep_, impRefLevel_, impRefPhase_;
  std::unique_ptr<int32_t[]> toneWork_;
  std::unique_ptr<float[]> window4096_;
  // Averaging store.
  std::unique_ptr<int16_t[]> averageInvalid_;
  std::unique_ptr<double[]> avgScalars_, avgSpectrum_, avgPhaseJ_, avgAmplJ_, avgBand_, avgBandPs_,
      avgAtt_, avgGd_, avgSn_;
};

}  // namespace vrk
