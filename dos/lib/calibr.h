// The analyser's identification and calibration block: a code word and 25 signed 16-bit items,
// little-endian on the wire (code -11 when the analyser answers, 12 when the PC writes).
#pragma once

#include <array>
#include <cstdint>

namespace vrk::dos {

inline constexpr int16_t kCalibrPacket = -11;
inline constexpr int16_t kWriteCalibr = 12;
inline constexpr int kCalibrItems = 25;
inline constexpr int kCalibrWords = 26;
// Amplitude factors are in units of 1/16384.
inline constexpr int16_t kUnitFactor = 16384;

struct Calibr {
  int16_t Code = 0;
  int16_t Generator_Att = 0;
  int16_t Meter_600ohm__0dB_Att = 0;
  int16_t Meter_600ohm_20dB_Att = 0;
  int16_t Meter_ADC_null = 0;
  int16_t Meter_600ohm_Amp20dB = 0;
  int16_t ADC_Fs_plus = 0;
  int16_t DAC_Fs_plus = 0;
  int16_t DeviceType = 0;
  int16_t HardModification = 0;
  int16_t SerialNumber = 0;
  int16_t SoftVersion = 0;
  int16_t SoftModifYear = 0;
  int16_t SoftModifMonth = 0;
  int16_t SoftModifDay = 0;
  int16_t CalibrYear = 0;
  int16_t CalibrMonth = 0;
  int16_t CalibrDay = 0;
  int16_t Mode0 = 0;
  int16_t Mode1 = 0;
  int16_t Mode2 = 0;
  int16_t Mode3 = 0;
  int16_t Meter_20kohm__0dB_Att = 0;
  int16_t Meter_20kohm_20dB_Att = 0;
  int16_t Meter_20kohm_Amp20dB = 0;
  int16_t ChannelsInCommutator = 0;

  // Item i (0..24); out of range reads 0 and writes nothing.
  int16_t Item(int i) const;
  void SetItem(int i, int16_t value);
  std::array<int16_t, kCalibrItems> Items() const;
  void SetItems(const std::array<int16_t, kCalibrItems>& items);

  // The 26 words, code first, and back.
  std::array<int16_t, kCalibrWords> ToWords() const;
  static Calibr FromWords(const std::array<int16_t, kCalibrWords>& words);
  // The 52 bytes of the frame payload, little-endian, and back.
  std::array<uint8_t, 2 * kCalibrWords> ToBytes() const;
  static Calibr FromBytes(const uint8_t* bytes);
};

// The correction in dB of an amplitude factor; false for a factor of 0 or below, which has none.
bool FactorDb(int16_t factor, double& db);
// The factor corrected by db: trunc(old * 10^(db/20) + 0.5). False, with factor unchanged, when
// the result does not fit the signed word (the correction is refused, never wrapped).
bool CorrectFactor(int16_t& factor, double db);

}  // namespace vrk::dos
