/*
 * Packs option flags into 16-bit words and back, forces a date and time text into its fixed
 * layout, and maps signal types to option kinds. Each pack function and its unpack partner must
 * use the same bits, or stored words would change meaning.
 */
#include "settings/core/program_options.h"

namespace vrk {

// Bits 0 to 5 hold the beeps: Beep[0], Beep[2] and Hints together give 0x105.
uint16_t PackExtraOptions(const ExtraOptions& o) {
  uint16_t w = 0;
  for (int i = 0; i < 6; ++i)
    if (o.Beep[i]) w |= static_cast<uint16_t>(1u << i);
  if (o.PrecisionMessages) w |= 0x40;
  if (o.Resolution01) w |= 0x80;
  if (o.Hints) w |= 0x100;
  return w;
}

ExtraOptions UnpackExtraOptions(uint16_t word) {
  ExtraOptions o;
  for (int i = 0; i < 6; ++i) o.Beep[i] = (word >> i) & 1;
  o.PrecisionMessages = word & 0x40;
  o.Resolution01 = word & 0x80;
  o.Hints = word & 0x100;
  return o;
}

uint16_t PackProtocolOptions(const ProtocolOptions& o) {
  return static_cast<uint16_t>((o.AutoRep ? 0x01 : 0) | (o.ByEvent ? 0x02 : 0) |
                               (o.ByInterval ? 0x04 : 0) | (o.Pictures ? 0x100 : 0));
}

ProtocolOptions UnpackProtocolOptions(uint16_t word) {
  // The values fill the members by position, so their order must match the declaration of
  // ProtocolOptions.
  return {(word & 0x01) != 0, (word & 0x02) != 0, (word & 0x04) != 0, (word & 0x100) != 0};
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string NormalizeRecordingTime(std::string t) {
  // The fixed positions used below need 20 characters.
  if (t.size() < 20) t.resize(20, ' ');
  // 0-based positions of the digits and their defaults.
  static const struct {
    int pos;
    char def;
  } kDigits[] = {{0, '0'}, {1, '1'},  {3, '0'},  {4, '1'},  {6, '1'},  {7, '9'},  {8, '9'},
                 {9, '9'}, {12, '0'}, {13, '0'}, {15, '0'}, {16, '0'}, {18, '0'}, {19, '0'}};
  for (const auto& d : kDigits)
    if (!IsDigit(t[d.pos])) t[d.pos] = d.def;
  // The separators are the mask's own; a text that lost them gets them back.
  for (int i : {2, 5}) t[i] = '.';
  t[10] = ';';
  t[11] = ' ';
  for (int i : {14, 17}) t[i] = ':';
  // Day.
  if (t[0] > '3') t[0] = '3';
  // The tens digit is limited first because the limit of the units depends on it: day "39" becomes
  // "31", month "45" becomes "12".
  if (t[0] == '3' && t[1] >= '2') t[1] = '1';
  // Month.
  if (t[3] >= '2') t[3] = '1';
  if (t[3] == '1' && t[4] > '2') t[4] = '2';
  // Zero passes the upper limits, so day, month and year are raised to 1 separately.
  if (t[0] == '0' && t[1] == '0') t[1] = '1';
  if (t[3] == '0' && t[4] == '0') t[4] = '1';
  if (t.compare(6, 4, "0000") == 0) t[9] = '1';
  // Hours, minutes, seconds.
  if (t[12] > '2') t[12] = '2';
  if (t[12] == '2' && t[13] > '3') t[13] = '3';
  if (t[15] > '5') t[15] = '5';
  if (t[18] > '5') t[18] = '5';
  return t;
}

int OptionKindOf(int signalType) {
  if (signalType > 0) return 1;
  switch (signalType) {
    case 0:
      return 0;
    case -1:
      return 2;
    case -2:
      return 3;
    case -3:
      return 4;
    case -6:
      return 5;
    case -7:
      return 6;
    case -9:
      return 7;
    // A type without a kind, such as -4, gives -1, which is no usable index.
    default:
      return -1;
  }
}

}  // namespace vrk
