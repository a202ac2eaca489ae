/*
 * Moves the calibration block between named fields, numbered items, words and bytes, and does
 * decibel arithmetic on its factors. kFields gives each item its number, and the other forms are
 * built on Item and SetItem, so the order of that table is the order of the block. The two factor
 * functions leave their output alone when they return false.
 */
#include "dos/lib/calibr.h"

#include <cmath>

#include "platform/byte_order.h"

namespace vrk::dos {
namespace {

// Item order of the block.
constexpr int16_t Calibr::*kFields[kCalibrItems] = {
    &Calibr::Generator_Att,
    &Calibr::Meter_600ohm__0dB_Att,
    &Calibr::Meter_600ohm_20dB_Att,
    &Calibr::Meter_ADC_null,
    &Calibr::Meter_600ohm_Amp20dB,
    &Calibr::ADC_Fs_plus,
    &Calibr::DAC_Fs_plus,
    &Calibr::DeviceType,
    &Calibr::HardModification,
    &Calibr::SerialNumber,
    &Calibr::SoftVersion,
    &Calibr::SoftModifYear,
    &Calibr::SoftModifMonth,
    &Calibr::SoftModifDay,
    &Calibr::CalibrYear,
    &Calibr::CalibrMonth,
    &Calibr::CalibrDay,
    &Calibr::Mode0,
    &Calibr::Mode1,
    &Calibr::Mode2,
    &Calibr::Mode3,
    &Calibr::Meter_20kohm__0dB_Att,
    &Calibr::Meter_20kohm_20dB_Att,
    &Calibr::Meter_20kohm_Amp20dB,
    &Calibr::ChannelsInCommutator,
};

}  // namespace

int16_t Calibr::Item(int i) const {
  // An index outside the table reads as 0; SetItem ignores it.
  return i >= 0 && i < kCalibrItems ? this->*kFields[i] : 0;
}

void Calibr::SetItem(int i, int16_t value) {
  if (i >= 0 && i < kCalibrItems) this->*kFields[i] = value;
}

std::array<int16_t, kCalibrItems> Calibr::Items() const {
  std::array<int16_t, kCalibrItems> items{};
  for (int i = 0; i < kCalibrItems; ++i) items[i] = Item(i);
  return items;
}

void Calibr::SetItems(const std::array<int16_t, kCalibrItems>& items) {
  for (int i = 0; i < kCalibrItems; ++i) SetItem(i, items[i]);
}

std::array<int16_t, kCalibrWords> Calibr::ToWords() const {
  std::array<int16_t, kCalibrWords> w{};
  // The code takes word 0, so item i sits in word i + 1.
  w[0] = Code;
  for (int i = 0; i < kCalibrItems; ++i) w[i + 1] = Item(i);
  return w;
}

Calibr Calibr::FromWords(const std::array<int16_t, kCalibrWords>& w) {
  Calibr c;
  c.Code = w[0];
  for (int i = 0; i < kCalibrItems; ++i) c.SetItem(i, w[i + 1]);
  return c;
}

std::array<uint8_t, 2 * kCalibrWords> Calibr::ToBytes() const {
  std::array<uint8_t, 2 * kCalibrWords> b{};
  const auto w = ToWords();
  for (int i = 0; i < kCalibrWords; ++i) le::PutI16(b.data() + 2 * i, w[i]);
  return b;
}

Calibr Calibr::FromBytes(const uint8_t* bytes) {
  // Reads 2 * kCalibrWords bytes, low byte first; the caller must supply them all.
  std::array<int16_t, kCalibrWords> w{};
  for (int i = 0; i < kCalibrWords; ++i) w[i] = le::GetI16(bytes + 2 * i);
  return FromWords(w);
}

bool FactorDb(int16_t factor, double& db) {
  if (factor <= 0) return false;
  // kUnitFactor is 0 dB, and half of it gives about -6.02 dB.
  db = 20.0 * std::log10(factor / static_cast<double>(kUnitFactor));
  return true;
}

bool CorrectFactor(int16_t& factor, double db) {
  // 1000 raised by 20 dB becomes 10000, while 5000 would become 50000 and is refused. Adding 0.5
  // rounds a positive product to the nearest integer.
  const double v = std::trunc(factor * std::pow(10.0, db / 20.0) + 0.5);
  // The negated range test refuses NaN as well.
  if (!(v >= -32768.0 && v <= 32767.0)) return false;
  factor = static_cast<int16_t>(v);
  return true;
}

}  // namespace vrk::dos
