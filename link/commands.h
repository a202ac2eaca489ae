// The analyser's command set and the builders that turn settings in dBm, Hz, ms and s into
// command words. They send through a CommandSink and keep the link's view of what the analyser
// is doing (line mode word, input range, running special measurement).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "link/command_sink.h"
#include "link/device_settings.h"

namespace vrk {

enum CommandCode : uint16_t {
  kCmdMeasureMode = 0,
  kCmdGenSine = 1,
  kCmdGenMultiTone = 2,
  kCmdGenO131 = 3,
  kCmdGenO42 = 4,
  kCmdEventThresholds = 5,
  kCmdResetEventCounters = 6,
  kCmdAverageTime = 7,
  kCmdEventDurations = 8,
  kCmdGenEcho = 9,
  kCmdPrefix = 10,
  kCmdInputRange = 11,
  kCmdReadCalibr = 13,
  kCmdLineMode = 15,
  kCmdGenO81 = 16,
  kCmdRemoteCommand = 20,
  kCmdRemoteCommandLevel = 21,
  kCmdCommutatorChannel = 22,
};

// Sub-codes of the remote-generator command (word 1 of command 20).
enum RemoteSubCode : uint16_t {
  kRemoteSubBlock = 0,
  kRemoteSubLoop0dB = 16,
  kRemoteSubLoop17dB = 17,
  kRemoteSubFreeLine = 32,
  kRemoteSubSine = 33,
  kRemoteSubO131 = 34,
  kRemoteSubMultiTone = 35,
  kRemoteSubO42 = 36,
  kRemoteSubEcho = 37,
};

struct LineTypeInfo {
  const char* name;
  int16_t word;
};
inline constexpr int kLineTypeCount = 11;
inline constexpr LineTypeInfo kLineTypes[kLineTypeCount] = {
    {"PSTN 2  G  600", 265},         {"PSTN 2  M  600", 11},       {"PSTN 2  M  40000", 27},
    {"LL 2  G  600", 257},           {"LL 2  M  600", 3},          {"LL 2  M  40000", 19},
    {"VFC 4 G 600 M 600", 131},      {"VFC 4 G 600 M 40000", 147}, {"LL 2 G 600 M 40000", 275},
    {"PSTN 2 G 600  M  40000", 283}, {"Отключ.анализатора", 0},
};

// The desktop program and the service programs build the same builders with small differences
// (the line mode words they allow, the impedance connection, some limits).
enum class BuilderProfile { Desktop, Dos };

// What the builders change outside the link: the measurement engine's state.
class BuilderHooks {
 public:
  virtual ~BuilderHooks() = default;
  // The spectral bin command 0 carries (0 while no sine is current); restarts the level
  // statistics.
  virtual int16_t MeasureModeBin() = 0;
  virtual void OnMeasureModeSent() = 0;
  virtual void OnAverageTimeSent() = 0;
  // Resets the O.81 point state before the O.81 command goes out.
  virtual void OnO81Starting() = 0;
  // The echo generator started: link status 1000, meter status 1.
  virtual void OnEchoStarted() = 0;
  // Channels of the built-in commutator (calibration item 24); 0 when there is none.
  virtual int CommutatorChannels() = 0;
};

// Hooks with no engine behind them: a fixed bin and channel count (tests, simple tools).
class FixedBuilderHooks : public BuilderHooks {
 public:
  int16_t MeasureModeBin() override { return CurrentSignal < 1 ? 0 : ModeBinToSend; }
  void OnMeasureModeSent() override {}
  void OnAverageTimeSent() override {}
  void OnO81Starting() override {}
  void OnEchoStarted() override {}
  int CommutatorChannels() override { return Channels; }

  int16_t ModeBinToSend = 0;
  int16_t CurrentSignal = 0;
  int Channels = 0;
};

// Attenuator code and level correction for a level: 8 and -11 dB at -40 dBm and above, else 16
// and +0.84 dB.
float GenAttenuator(float level, int16_t& code);
// trunc(32767 * 10^(dB / 20) + 0.5), at most 32767.
uint16_t AmplitudeWord(double db);
// The remote generator's level word: 0.1 dB steps above -100 dBm.
uint16_t RemoteLevelWord(float level);

class LinkCommands {
 public:
  LinkCommands(CommandSink& sink, LinkState& state, BuilderHooks& hooks,
               BuilderProfile profile = BuilderProfile::Desktop);

  int IsModeAllowed(int16_t word) const;
  int SetMode(int16_t word);
  int SendMode(int16_t word);
  int SendCurrentMode() { return SendMode(CurrentLineMode); }
  int SendMeasureMode();

  float SetGenSine(float level, float freq);
  float SetGenMultiTone(float level);
  float SetGenO131(float level);
  float SetGenO42(float level);
  float StartImpedance(float level);
  int SetGenEcho(float pulseS, float pulseLevel, float pulseHz, float pulsePhase, float pauseS,
                 float pauseLevel, float pauseHz, float pausePhase, float measureS);
  float SetGenO81(float level, float start, float end, float reference, float rate);

  int SetEventThresholds(float impulse, float interruption, float gain, float phase);
  int SetEventDurations(float impulseMs, float interruptionMs, float gainMs, float phaseMs);
  float SetInputRange(float maxLevel, float minLevel);
  float SetMinSignalNoise(float db);
  float SetAverageTime(float seconds);
  float SetBandWidth(float hz);
  int ResetEventCounters();

  int SetRemoteCommandLevel(float level);
  int RemoteGenAutoProgram(uint16_t n, float commandLevel);
  int RemoteGenBlock(float commandLevel);
  int RemoteGenLoop0dB(float commandLevel);
  int RemoteGenLoop17dB(float commandLevel);
  int RemoteGenFreeLine(float commandLevel);
  float RemoteGenSine(float level, float freq, float commandLevel);
  int RemoteGenO131(float level, float commandLevel);
  int RemoteGenMultiTone(float level, float commandLevel);
  int RemoteGenO42(float level, float commandLevel);
  int RemoteGenEcho(float level, float freq, float pulseS, float pauseS, float commandLevel);

  int SelectCommutatorChannel(int16_t n);

  bool SpecialRunning() const { return ImpedanceStep != 0 || EchoRunning != 0 || O81Running != 0; }
  BuilderProfile Profile() const { return profile_; }
  LinkState& State() { return state_; }

  int16_t CurrentLineMode = 0;
  int16_t RangeFlag = 0;      // 32 while the 20 dB input attenuator is on
  float RangeTop = 0;         // 20, 0 or -19.5 dBm
  float AttenuatorLevel = 0;  // 20 while the input attenuator is on
  int16_t ImpedanceStep = 0;
  int16_t EchoRunning = 0;
  int16_t O81Running = 0;
  float AverTime = 0;
  int16_t SpectrumBandBins = 0;
  float MinSignalNoise = 0;
  float CommandToneLevel = 0;
  int16_t RemoteReply = 0;  // -1 after every remote command until its receipt

 private:
  int Send(std::initializer_list<uint16_t> words);
  void ClearRunning() { ImpedanceStep = EchoRunning = O81Running = 0; }
  float SetGenLevelSignal(uint16_t code, float level, float correction);
  int RemoteCommand(float commandLevel, std::initializer_list<uint16_t> words);

  CommandSink& sink_;
  LinkState& state_;
  BuilderHooks& hooks_;
  BuilderProfile profile_;
  float cachedMax_ = 0;
  float cachedMin_ = 0;
};

}  // namespace vrk
