// One programmable autoprogram of the analyser: the 57-word block as it travels (32-bit values
// high word first, code 18 when the PC writes it, -13 when the analyser sends it) and the same
// program in seconds, dBm and Hz, with the conversions between the two.
#pragma once

#include <array>
#include <cstdint>

namespace vrk::dos {

inline constexpr int16_t kAutoprogramPacket = -13;
inline constexpr int16_t kWriteAutoprogram = 18;
inline constexpr int kAutoprogramWords = 57;
// Programmable indexes 0..8 (shown as numbers 2..10); fixed ones follow up to 13.
inline constexpr int kProgrammableAutoprograms = 9;
// Line types of an installed autoprogram; any other word marks one not installed.
inline constexpr int16_t kLinePstn = 0x109, kLineLeased = 0x101, kLineVfc = 0x83;

struct AutoprogramLevel {
  int16_t Amplitude = 0;
  uint16_t Attenuator = 0;
};

struct AutoprogramBlock {
  int16_t Code = 0;
  int16_t ProgramIndex = 0;
  int16_t LineType = 0;
  int16_t RingCount = 0;
  int32_t TotalTime = 0;  // every time in ms
  int32_t SinPreblock = 0;
  int32_t SinTime = 0;
  AutoprogramLevel SinLevel;
  int32_t SinFreq = 0;  // phase increment at 25600 samples/s
  int16_t SinPeriods = 0;
  int32_t O132Preblock = 0;
  int32_t O132Time = 0;
  AutoprogramLevel O132Level;
  int32_t O132Freq = 0;
  int16_t O132Periods = 0;
  int32_t MultiPreblock = 0;
  int32_t MultiTime = 0;
  AutoprogramLevel MultiLevel;
  int32_t O131Preblock = 0;
  int32_t O131Time = 0;
  AutoprogramLevel O131Level;
  int32_t O42Preblock = 0;
  int32_t O42Time = 0;
  AutoprogramLevel O42Level;
  int32_t EchoPreblock = 0;
  int32_t EchoPulse = 0;
  int32_t EchoPause = 0;
  int32_t EchoTime = 0;
  AutoprogramLevel EchoLevel;
  int32_t EchoFreq = 0;
  int16_t EchoPeriods = 0;
  int32_t BlockTime = 0;

  bool Installed() const {
    return LineType == kLinePstn || LineType == kLineLeased || LineType == kLineVfc;
  }
  std::array<int16_t, kAutoprogramWords> ToWords() const;
  static AutoprogramBlock FromWords(const int16_t* words);  // 57 words
  // The 114 bytes of the frame payload, little-endian words.
  std::array<uint8_t, 2 * kAutoprogramWords> ToBytes() const;
};

// The engineering-unit form: times in s, levels in dBm, frequencies in Hz.
struct AutoprogramValues {
  float TotalTime = 0;
  float SinPreblock = 0, SinTime = 0, SinLevel = 0, SinFreq = 0;
  float O132Preblock = 0, O132Time = 0, O132Level = 0, O132Freq = 0;
  float MultiPreblock = 0, MultiTime = 0, MultiLevel = 0;
  float O131Preblock = 0, O131Time = 0, O131Level = 0;
  float O42Preblock = 0, O42Time = 0, O42Level = 0;
  float EchoPreblock = 0, EchoPulse = 0, EchoPause = 0, EchoTime = 0, EchoLevel = 0, EchoFreq = 0;
  float BlockTime = 0;

  static constexpr int kCount = 25;
  // Value i in the order above (0..24); out of range reads 0 and writes nothing.
  float Get(int i) const;
  void Set(int i, float v);
};

// What a value may hold so that it fits its word: times 0..2147483 s, levels up to the signal's
// full scale (11, 6.46, 3.7 and 5.23 dBm), frequencies from 6.25 Hz up to below half the rate.
enum class ValueKind { Time, Level, Frequency };
ValueKind KindOf(int valueIndex);
// Signal correction c (dB) of a level value.
float LevelCorrection(int valueIndex);
// Whether value i (0..24) fits its word.
bool AutoprogramValueFits(int valueIndex, float value);
// The index of the first value the block cannot hold, or -1 when all fit.
int AutoprogramValueError(const AutoprogramValues& values);

// The sum of the times of one pass, in seconds (echo pulse and pause not included).
double OnePassTime(const AutoprogramValues& values);

// Block to values.
void DecodeAutoprogramBlock(const AutoprogramBlock& block, AutoprogramValues& values);
// Values to block for index n: word 0 := 18, word 1 := n, words 2 and 3 kept, the fitted
// frequencies written back into the values. False, with nothing changed, when a value is out
// of range (AutoprogramValueError).
bool EncodeAutoprogramBlock(AutoprogramValues& values, AutoprogramBlock& block, int16_t n);

// Exchanges the 16-bit halves of a 32-bit value.
uint32_t SwapWords(uint32_t value);

}  // namespace vrk::dos
