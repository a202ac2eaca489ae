// The analyser's settings and command record, its stored image and the link's clamped copy.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrk {

// 280 bytes, little-endian when stored. The in-memory layout matches the stored one (checked
// below), but the image is always written and read field by field.
struct DeviceSettings {
  uint16_t CommandFlags;      // pending commands (kCmd*)
  uint16_t RemoteFlags;       // pending remote-generator commands (kRemote*), tested as signed
  int16_t CommutatorChannel;  // 0 = disconnected, n = channel n-1
  uint16_t LineType;          // 0..10, 10 = analyser off the line
  uint16_t MeterFlags;        // pending meter settings (kMeter*)
  uint16_t Reserved;
  float Minsignoise;  // dB
  float Maxsig;       // dBm; the link writes back the range top it chose
  float Minsig;       // dBm
  float P_Porog;      // dBm
  float I_Porog;      // dBm
  float Am_Porog;     // dB
  float Fi_Porog;     // degrees
  float P_tm;         // ms
  float I_tm;
  float Am_tm;
  float Fi_tm;
  int32_t Rand_T;     // s
  int32_t Aver_T;     // s
  float StateGVP;     // Hz, 0 = none
  float StateAPC;     // Hz, 0 = none
  float Freq_Spectr;  // Hz
  float SIN_LEV;
  float SIN_FREQ;
  float MTTS;
  float O131;
  float O42;
  float Impedans;
  float ECHO_T1;  // ms
  float ECHO_LEV;
  float ECHO_FREQ;
  float ECHO_PHASE1;
  float ECHO_T2;  // ms
  float ECHO_LEV2;
  float ECHO_FREQ2;
  float ECHO_PHASE2;
  float ECHO_T;  // ms
  float O81_LEV;
  float O81_FREQ;
  float O81_F1;
  float O81_F2;
  float O81_FT;
  uint8_t SweepOwner;  // 0 none, 1 sine, 2 O.131, 3 O.42 (4..6 switch a sweep off)
  uint8_t FreqLaw;
  uint8_t SinLevelLaw;
  uint8_t O131LevelLaw;
  uint8_t O42LevelLaw;
  uint8_t SinSweepBits;  // 1 frequency sweep, 2 level sweep
  uint8_t Alignment[2];  // kept so a stored record comes back byte for byte
  float SweepFreq;
  float SweepLevel;
  float AUTO_F1;
  float AUTO_F2;
  float AUTO_DF;
  float AUTO_DT1;  // s
  float SIN_AUTO_L1;
  float SIN_AUTO_L2;
  float SIN_AUTO_DL;
  float SIN_AUTO_DT2;  // s
  float O131_AUTO_L1;
  float O131_AUTO_L2;
  float O131_AUTO_DL;
  float O131_AUTO_DT2;  // s
  float O42_AUTO_L1;
  float O42_AUTO_L2;
  float O42_AUTO_DL;
  float O42_AUTO_DT2;  // s
  float AUTO_REMOTE;   // whole number held as a float
  float SIN_REMOTE_LEV;
  float SIN_REMOTE_FREQ;
  float O131_REMOTE;
  float MTTS_REMOTE;
  float O42_REMOTE;
  float ECHO_REMOTE_LEV;
  float ECHO_REMOTE_FREQ;
  float ECHO_REMOTE_T1;  // ms
  float ECHO_REMOTE_T2;  // ms
  float LEVEL_COMMAND_REMOTE;
};

inline constexpr size_t kDeviceSettingsSize = 280;
static_assert(sizeof(DeviceSettings) == kDeviceSettingsSize);

// CommandFlags
inline constexpr uint16_t kCmdLineType = 0x0001;
inline constexpr uint16_t kCmdOwnGenerator = 0x0002;
inline constexpr uint16_t kCmdRestartMeter = 0x0004;
inline constexpr uint16_t kCmdResetEvents = 0x0008;
inline constexpr uint16_t kCmdSine = 0x0010;
inline constexpr uint16_t kCmdMultiTone = 0x0020;
inline constexpr uint16_t kCmdO131 = 0x0040;
inline constexpr uint16_t kCmdO42 = 0x0080;
inline constexpr uint16_t kCmdImpedance = 0x0100;
inline constexpr uint16_t kCmdEcho = 0x0200;
inline constexpr uint16_t kCmdO81 = 0x0400;
inline constexpr uint16_t kCmdSweep = 0x0800;
inline constexpr uint16_t kCmdMeter = 0x1000;
inline constexpr uint16_t kCmdGeneratorOff = 0x2000;
inline constexpr uint16_t kCmdNextGenerator = 0x4000;
inline constexpr uint16_t kCmdBandWidth = 0x8000;

// MeterFlags (acted on only with kCmdMeter)
inline constexpr uint16_t kMeterInputRange = 0x01;
inline constexpr uint16_t kMeterMinSignalNoise = 0x02;
inline constexpr uint16_t kMeterThresholds = 0x04;
inline constexpr uint16_t kMeterDeadTimes = 0x08;
inline constexpr uint16_t kMeterRegistrationTime = 0x10;
inline constexpr uint16_t kMeterAverageTime = 0x20;
inline constexpr uint16_t kMeterGroupDelayRef = 0x40;
inline constexpr uint16_t kMeterResponseRef = 0x80;
inline constexpr uint16_t kMeterCommutator = 0x100;

// RemoteFlags
inline constexpr uint16_t kRemoteLoop0dB = 0x0001;
inline constexpr uint16_t kRemoteLoop17dB = 0x0002;
inline constexpr uint16_t kRemoteFreeLine = 0x0004;
inline constexpr uint16_t kRemoteBlock = 0x0008;
inline constexpr uint16_t kRemoteSine = 0x0010;
inline constexpr uint16_t kRemoteMultiTone = 0x0020;
inline constexpr uint16_t kRemoteO131 = 0x0040;
inline constexpr uint16_t kRemoteO42 = 0x0080;
inline constexpr uint16_t kRemoteAutoProgram = 0x0100;
inline constexpr uint16_t kRemoteEcho = 0x0200;
inline constexpr uint16_t kRemoteCommandLevel = 0x1000;

// The stored image: writes and reads every field at its offset, the alignment bytes included.
void StoreDeviceSettings(const DeviceSettings& s, uint8_t* out);  // out: 280 bytes
void LoadDeviceSettings(const uint8_t* in, DeviceSettings& s);    // in: 280 bytes

// The link's copy back of the settings it took: a field the operator wrote since the take (its
// value in ui differs from taken) keeps the operator's value, every other field takes the
// link's. Returns true when the operator wrote any field.
bool MergeSettingsEcho(DeviceSettings& ui, const DeviceSettings& taken, const DeviceSettings& link);

// The stored slices of a recorded result: bytes 8..73 and 76..277 of the image.
inline constexpr size_t kMeterSliceBegin = 8, kMeterSliceEnd = 74;
inline constexpr size_t kGeneratorSliceBegin = 76, kGeneratorSliceEnd = 278;

// The link thread's current value of every clamped field. Same units as DeviceSettings except
// the echo durations (seconds) and the dwell times (milliseconds).
struct LinkState {
  float Minsignoise = 0, Maxsig = 0, Minsig = 0;
  float P_Porog = 0, I_Porog = 0, Am_Porog = 0, Fi_Porog = 0;
  float P_tm = 0, I_tm = 0, Am_tm = 0, Fi_tm = 0;
  int32_t Rand_T = 0, Aver_T = 0;
  float StateGVP = 0, StateAPC = 0, Freq_Spectr = 0;
  float SIN_LEV = 0, SIN_FREQ = 0, MTTS = 0, O131 = 0, O42 = 0, Impedans = 0;
  float ECHO_T1 = 0, ECHO_LEV = 0, ECHO_FREQ = 0, ECHO_PHASE1 = 0;    // ECHO_T1 in s
  float ECHO_T2 = 0, ECHO_LEV2 = 0, ECHO_FREQ2 = 0, ECHO_PHASE2 = 0;  // ECHO_T2 in s
  float ECHO_T = 0;                                                   // s
  float O81_LEV = 0, O81_FREQ = 0, O81_F1 = 0, O81_F2 = 0, O81_FT = 0;
  uint8_t SweepOwner = 0, FreqLaw = 0, LevelLaw = 0, SinSweepBits = 0;
  float SweepFreq = 0, SweepLevel = 0;
  float AUTO_F1 = 0, AUTO_F2 = 0, AUTO_DF = 0, AUTO_DT1 = 0;                  // AUTO_DT1 in ms
  float SIN_AUTO_L1 = 0, SIN_AUTO_L2 = 0, SIN_AUTO_DL = 0, SIN_AUTO_DT2 = 0;  // ms
  float O131_AUTO_L1 = 0, O131_AUTO_L2 = 0, O131_AUTO_DL = 0, O131_AUTO_DT2 = 0;
  float O42_AUTO_L1 = 0, O42_AUTO_L2 = 0, O42_AUTO_DL = 0, O42_AUTO_DT2 = 0;
  float AUTO_REMOTE = 0, SIN_REMOTE_LEV = 0, SIN_REMOTE_FREQ = 0, O131_REMOTE = 0;
  float MTTS_REMOTE = 0, O42_REMOTE = 0, ECHO_REMOTE_LEV = 0, ECHO_REMOTE_FREQ = 0;
  float ECHO_REMOTE_T1 = 0, ECHO_REMOTE_T2 = 0;  // s
  float LEVEL_COMMAND_REMOTE = 0;
};

// One clamp step: above max becomes max, then anything not >= min (NaN too) becomes min.
void ClampValue(float& out, float& value, float max, float min);

// Clamps `link` in place and copies every clamped value into `state`. With all == false the
// own-generator and sweep blocks are touched only when kCmdOwnGenerator is pending.
void ClampSettings(DeviceSettings& link, LinkState& state, bool all);

}  // namespace vrk
