/*
 * Covers two separate conversions: option structures to and from their stored 16-bit words, and
 * the repair of a typed recording time. Words are checked by unpacking and packing again, which
 * must keep the used bits and drop the others. The time comes back in a fixed layout whatever was
 * typed.
 */
#include "settings/core/program_options.h"

#include <gtest/gtest.h>

namespace vrk {
namespace {

TEST(ProgramOptionsWords, StartValuesPackToTheStoredWords) {
  // 0x180 is bits 7 and 8, the options that start switched on.
  EXPECT_EQ(PackExtraOptions({}), 0x180);
  EXPECT_EQ(PackProtocolOptions({}), 0);
}

TEST(ProgramOptionsWords, EachOptionHasItsOwnBitAndSurvivesARoundTrip) {
  for (int bit = 0; bit < 9; ++bit) {
    const uint16_t w = static_cast<uint16_t>(1u << bit);
    EXPECT_EQ(PackExtraOptions(UnpackExtraOptions(w)), w) << bit;
  }
  ExtraOptions o = UnpackExtraOptions(0x0004 | 0x0040);
  EXPECT_TRUE(o.Beep[2]);
  EXPECT_TRUE(o.PrecisionMessages);
  EXPECT_FALSE(o.Resolution01);
  EXPECT_FALSE(o.Hints);
  // Bits no option uses are dropped.
  EXPECT_EQ(PackExtraOptions(UnpackExtraOptions(0xFE00 | 0x0100)), 0x0100);

  for (uint16_t w : {0x01, 0x02, 0x04, 0x100, 0x107})
    EXPECT_EQ(PackProtocolOptions(UnpackProtocolOptions(w)), w) << w;
  // Only bits 0 to 2 and 8 carry protocol options, so bits 3 to 7 vanish.
  EXPECT_EQ(PackProtocolOptions(UnpackProtocolOptions(0x00F8)), 0);
  const ProtocolOptions p = UnpackProtocolOptions(0x0101);
  EXPECT_TRUE(p.AutoRep && p.Pictures && !p.ByEvent && !p.ByInterval);
}

TEST(RecordingTime, FieldsArePulledIntoTheirRangesDigitByDigit) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"45.13.2030; 27:75:99", "31.12.2030; 23:55:59"},
      {"00.00.0000; 00:00:00", "01.01.0001; 00:00:00"},
      {"                    ", "01.01.1999; 00:00:00"},
      {"", "01.01.1999; 00:00:00"},
      {"3 .1 .20  ; 2 : 6: 7", "31.11.2099; 20:06:07"},  // blanks take the defaults first
      {"29.02.2001; 19:59:59", "29.02.2001; 19:59:59"},
      {"31.02.2001; 24:00:00", "31.02.2001; 23:00:00"},  // no calendar check
      {"09.20.1999; 09:09:09", "09.10.1999; 09:09:09"},
      {"30.10.1999; 23:59:59", "30.10.1999; 23:59:59"},
  };
  // Each digit is limited given the one before it: day 45 becomes 3 then 1, minute 75 becomes 55,
  // and month 20 becomes 10.
  for (const auto& c : cases) EXPECT_EQ(NormalizeRecordingTime(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vrk
