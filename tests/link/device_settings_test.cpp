/*
 * Checks the byte image of the settings record and the clamping of its values. Storing and loading
 * must keep each field at its fixed offset and lose no bit. ClampSettings() works on two objects
 * at once: it corrects the record in place, in the units the record uses, and fills a LinkState
 * with the values converted for the link. Its last argument decides whether the generator block is
 * taken over unconditionally or only when the record's pending bit announces it.
 */
#include "link/device_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/byte_order.h"

namespace vrk {
namespace {

// A record whose listed values lie within their ranges, so that a test sees only the effect of the
// field it changes. Fields not listed stay zero.
DeviceSettings Defaults() {
  DeviceSettings s{};
  s.Maxsig = 20;
  s.Minsig = -55;
  s.P_Porog = -14;
  s.I_Porog = -24;
  s.Am_Porog = 2;
  s.Fi_Porog = 15;
  s.P_tm = s.I_tm = s.Am_tm = s.Fi_tm = 125;
  s.Rand_T = 900;
  s.StateGVP = 1900;
  s.StateAPC = 1020;
  s.Freq_Spectr = 25;
  s.SIN_LEV = -10;
  s.SIN_FREQ = 1020;
  s.ECHO_T1 = s.ECHO_T2 = 1000;
  s.ECHO_T = 50;
  s.AUTO_DT1 = 30;
  s.LEVEL_COMMAND_REMOTE = -13;
  return s;
}

TEST(DeviceSettingsImage, FieldsLandAtTheirOffsetsLittleEndian) {
  DeviceSettings s{};
  s.CommandFlags = 0x1234;
  s.CommutatorChannel = -2;
  s.Maxsig = 20.0f;
  s.Rand_T = 2073600;
  s.SweepOwner = 3;
  s.SinSweepBits = 2;
  s.Alignment[1] = 0xAB;
  s.SweepFreq = 300.0f;
  s.LEVEL_COMMAND_REMOTE = -13.0f;
  uint8_t img[kDeviceSettingsSize];
  // Filled with a value no checked field uses, so a byte that the store skipped shows up as 0xEE
  // instead of passing for a zero.
  std::memset(img, 0xEE, sizeof img);
  StoreDeviceSettings(s, img);
  EXPECT_EQ(img[0], 0x34);
  EXPECT_EQ(img[1], 0x12);
  EXPECT_EQ(le::GetI16(img + 4), -2);
  EXPECT_EQ(le::GetF32(img + 16), 20.0f);
  EXPECT_EQ(le::GetI32(img + 56), 2073600);
  EXPECT_EQ(img[156], 3);
  EXPECT_EQ(img[161], 2);
  // The second alignment byte sits right before SweepFreq at 164 and is stored like any other
  // field.
  EXPECT_EQ(img[163], 0xAB);
  EXPECT_EQ(le::GetF32(img + 164), 300.0f);
  EXPECT_EQ(le::GetF32(img + 276), -13.0f);
}

TEST(DeviceSettingsImage, AnyImageRoundTripsByteForByte) {
  // Pending bits, alignment bytes and NaN payloads all survive a store and load.
  uint8_t img[kDeviceSettingsSize];
  // The factor 37 is odd, so 256 neighbouring bytes all differ (11, 48, 85 and so on) and a
  // shifted or swapped field cannot go unnoticed.
  for (size_t i = 0; i < sizeof img; ++i) img[i] = static_cast<uint8_t>(i * 37 + 11);
  DeviceSettings s{};
  LoadDeviceSettings(img, s);
  uint8_t back[kDeviceSettingsSize];
  StoreDeviceSettings(s, back);
  // Compared as raw bytes, because a NaN never equals itself and a comparison of the float fields
  // would fail on it.
  EXPECT_EQ(0, std::memcmp(img, back, sizeof img));
}

struct ClampCase {
  const char* name;
  float DeviceSettings::*field;
  float in;
  float stored;  // written back into the record
};

// Out-of-range values usually move to the nearest bound, as a dwell of 90 s becomes 60. StateAPC
// differs: anything below 300 becomes 0, not 300. A NaN fails every ordered comparison, so its way
// to the lower bound needs cases of its own.
TEST(ClampSettings, FieldRangesAndUnits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ClampCase cases[] = {
      {"APC 150 is no reference", &DeviceSettings::StateAPC, 150, 0},
      {"APC 299.9 is no reference", &DeviceSettings::StateAPC, 299.9f, 0},
      {"APC 300 stays", &DeviceSettings::StateAPC, 300, 300},
      {"GVP above range", &DeviceSettings::StateGVP, 5000, 3400},
      {"echo pulse 50 ms", &DeviceSettings::ECHO_T1, 50, 100},
      {"echo pulse 20000 ms", &DeviceSettings::ECHO_T1, 20000, 10000},
      {"decay time 1 s", &DeviceSettings::ECHO_T, 1000, 500},
      {"remote pause 10 ms", &DeviceSettings::ECHO_REMOTE_T2, 10, 100},
      {"dwell 0.5 s", &DeviceSettings::AUTO_DT1, 0.5f, 1},
      {"dwell 90 s", &DeviceSettings::O42_AUTO_DT2, 90, 60},
      {"gain hit 0", &DeviceSettings::Am_Porog, 0, 2},
      {"phase hit 100", &DeviceSettings::Fi_Porog, 100, 90},
      {"NaN takes the lower bound", &DeviceSettings::Maxsig, nan, -100},
      {"NaN sine level", &DeviceSettings::SIN_LEV, nan, -60},
      {"NaN echo time", &DeviceSettings::ECHO_T2, nan, 100},
      {"phase forced to 0", &DeviceSettings::ECHO_PHASE1, 45, 0},
      {"band width", &DeviceSettings::Freq_Spectr, 1, 3.125f},
      {"command tone", &DeviceSettings::LEVEL_COMMAND_REMOTE, 10, 7},
      // Durations in range come back exactly as typed (3 s came back as 3.0000002 s, which
      // the dialog showed as "3.00000").
      {"dwell 3 s", &DeviceSettings::AUTO_DT1, 3, 3},
      {"dwell 7 s", &DeviceSettings::AUTO_DT1, 7, 7},
      {"dwell 59 s", &DeviceSettings::AUTO_DT1, 59, 59},
      {"dwell 1.5 s", &DeviceSettings::AUTO_DT1, 1.5f, 1.5f},
      {"sine level dwell 3 s", &DeviceSettings::SIN_AUTO_DT2, 3, 3},
      {"O.131 dwell 13 s", &DeviceSettings::O131_AUTO_DT2, 13, 13},
      {"O.42 dwell 33 s", &DeviceSettings::O42_AUTO_DT2, 33, 33},
      {"echo pulse 330 ms", &DeviceSettings::ECHO_T1, 330, 330},
      {"echo pause 2500 ms", &DeviceSettings::ECHO_T2, 2500, 2500},
      {"decay time 30 ms", &DeviceSettings::ECHO_T, 30, 30},
      {"remote pulse 7000 ms", &DeviceSettings::ECHO_REMOTE_T1, 7000, 7000},
  };
  for (const auto& c : cases) {
    DeviceSettings d = Defaults();
    d.*c.field = c.in;
    LinkState st;
    // True takes in the generator block too, since the sine, echo and dwell cases would otherwise
    // need a pending bit.
    ClampSettings(d, st, true);
    // An exact comparison on purpose: the tolerance of EXPECT_FLOAT_EQ would hide the small
    // rounding errors that the duration cases look for.
    EXPECT_EQ(d.*c.field, c.stored) << c.name;
  }
}

// The two objects use opposite units: echo times go from milliseconds to seconds (2500 to 2.5),
// dwell times from seconds to milliseconds (12 to 12000). Rand_T keeps its unit and is cut to
// 2073600 in both.
TEST(ClampSettings, LinkStateKeepsSecondsAndMilliseconds) {
  DeviceSettings d = Defaults();
  d.ECHO_T1 = 2500;
  d.AUTO_DT1 = 12;
  d.Rand_T = 3000000;
  d.Aver_T = -5;
  LinkState st;
  ClampSettings(d, st, true);
  EXPECT_FLOAT_EQ(st.ECHO_T1, 2.5f);
  EXPECT_FLOAT_EQ(st.AUTO_DT1, 12000);
  EXPECT_EQ(st.Rand_T, 2073600);
  EXPECT_EQ(d.Rand_T, 2073600);
  EXPECT_EQ(st.Aver_T, 0);
}

TEST(ClampSettings, GeneratorBlockOnlyWithItsPendingBit) {
  DeviceSettings d = Defaults();
  LinkState st;
  // This first call fills the link state with the default sine level of -10, the value that must
  // survive the next call.
  ClampSettings(d, st, true);
  d.SIN_LEV = 50;  // out of range, but not announced
  d.SweepOwner = 2;
  d.Minsig = -300;
  ClampSettings(d, st, false);
  EXPECT_FLOAT_EQ(st.SIN_LEV, -10);
  EXPECT_FLOAT_EQ(d.SIN_LEV, 50);
  EXPECT_EQ(st.SweepOwner, 0);
  EXPECT_FLOAT_EQ(st.Minsig, -100);  // the meter block is always clamped

  // With the bit set, the same record is taken over: the 50 left in SIN_LEV reaches the link state
  // as 10, and the sweep owner 2 follows.
  d.CommandFlags = kCmdOwnGenerator;
  d.O131LevelLaw = 2;
  ClampSettings(d, st, false);
  EXPECT_FLOAT_EQ(st.SIN_LEV, 10);
  EXPECT_EQ(st.SweepOwner, 2);
  EXPECT_EQ(st.LevelLaw, 2);
}

}  // namespace
}  // namespace vrk
