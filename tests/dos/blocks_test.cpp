// The calibration block and the autoprogram block: word layout, the conversions with their
// worked values, and the range check that keeps every value inside its word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "dos/lib/autoprogram.h"
#include "dos/lib/calibr.h"

namespace vrk::dos {
namespace {

TEST(CalibrTest, ItemsInBlockOrderLittleEndian) {
  Calibr c;
  c.Code = kWriteCalibr;
  // Item i becomes 0x0101 * i, so item 9 reads 0x0909 and item 24 reads 0x1818. Both bytes of such
  // a value are equal, so only item 3, set to -2 (0xFFFE), can show the byte order.
  for (int i = 0; i < kCalibrItems; ++i) c.SetItem(i, static_cast<int16_t>(0x0100 * i + i));
  c.SetItem(3, -2);
  EXPECT_EQ(c.Meter_ADC_null, -2);
  EXPECT_EQ(c.SerialNumber, 0x0909);
  EXPECT_EQ(c.ChannelsInCommutator, 0x1818);
  const auto bytes = c.ToBytes();
  EXPECT_EQ(bytes[0], 12);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2 + 2 * 3], 0xFE);  // item 3 is word 4
  EXPECT_EQ(bytes[2 + 2 * 3 + 1], 0xFF);
  const Calibr back = Calibr::FromBytes(bytes.data());
  EXPECT_EQ(back.ToWords(), c.ToWords());
  EXPECT_EQ(c.Item(25), 0);  // outside the block
}

TEST(CalibrTest, FactorsInDecibels) {
  // Starts away from 0, so the first 0 dB result proves that the call wrote it.
  double db = 1;
  ASSERT_TRUE(FactorDb(16384, db));
  EXPECT_NEAR(db, 0.0, 1e-12);
  // Half of 16384: 20 * log10(0.5) = -6.0206 dB. Zero and negative factors have no logarithm and
  // are refused below.
  ASSERT_TRUE(FactorDb(8192, db));
  EXPECT_NEAR(db, -6.0206, 1e-4);
  EXPECT_FALSE(FactorDb(0, db));
  EXPECT_FALSE(FactorDb(-5, db));

  int16_t f = 16384;
  ASSERT_TRUE(CorrectFactor(f, 1.0));
  EXPECT_EQ(f, 18383);  // trunc(16384 * 10^(1/20) + 0.5)
  f = 30000;
  EXPECT_FALSE(CorrectFactor(f, 1.0));  // 33660 does not fit: refused, not wrapped
  EXPECT_EQ(f, 30000);
}

// A set of values that encodes as it stands, so a test can change one and know what caused the
// result. The frequencies have to be filled in because a frequency of 0 is refused.
AutoprogramValues Defaults() {
  AutoprogramValues v;
  v.SinLevel = v.O132Level = v.MultiLevel = v.O131Level = v.O42Level = -23;
  v.EchoLevel = 0;
  v.SinFreq = 1800;
  v.O132Freq = 1020;
  v.EchoFreq = 1600;
  v.EchoPulse = v.EchoPause = 5;
  return v;
}

TEST(AutoprogramTest, WorkedValues) {
  AutoprogramValues v = Defaults();
  v.SinLevel = 0;
  // The largest whole number of seconds whose milliseconds fit a signed 32-bit value: 2147483000
  // is 0x7FFFFD78, and one second more would pass 2147483647.
  v.TotalTime = 2147483;
  AutoprogramBlock b;
  b.LineType = kLineVfc;
  b.RingCount = 2;
  ASSERT_TRUE(EncodeAutoprogramBlock(v, b, 4));
  const auto w = b.ToWords();
  EXPECT_EQ(w[0], 18);
  EXPECT_EQ(w[1], 4);
  EXPECT_EQ(w[2], 0x83);  // kept as the caller left it
  EXPECT_EQ(w[3], 2);
  EXPECT_EQ(static_cast<uint16_t>(w[4]), 0x7FFF);  // 2147483000 ms, high word first
  EXPECT_EQ(static_cast<uint16_t>(w[5]), 0xFD78);
  EXPECT_EQ(w[10], 9234);  // 0 dBm sine
  EXPECT_EQ(w[11], 8);
  // At 25600 steps a second, 128 steps hold 128 * 1800 / 25600 = 9 whole periods. The frequency
  // word is the share of a turn per step in 32 bits: 1800 / 25600 * 2^32 = 301989888.
  EXPECT_EQ(w[14], 128);  // 1800 Hz: 9 periods
  EXPECT_EQ(b.SinFreq, 301989888);
  EXPECT_EQ(b.O132Periods, 1280);  // 1020 Hz: 51 periods
  EXPECT_EQ(b.O132Freq, 171127603);
  EXPECT_EQ(b.EchoPeriods, 16);  // 1600 Hz: one period
  EXPECT_EQ(b.EchoFreq, 268435456);
  EXPECT_EQ(b.MultiLevel.Amplitude, 1102);  // -23 dBm multi-frequency
  EXPECT_EQ(b.O132Level.Amplitude, 653);    // -23 dBm sine-like part

  AutoprogramValues d;
  // Amplitudes are cut to whole numbers when encoded, so levels come back slightly low: -23 dBm
  // gives 653 and reads as -23.010.
  DecodeAutoprogramBlock(AutoprogramBlock::FromWords(w.data()), d);
  EXPECT_NEAR(d.SinLevel, -0.0009, 0.00005);
  EXPECT_NEAR(d.MultiLevel, -23.005, 0.0005);
  EXPECT_NEAR(d.O132Level, -23.010, 0.0005);
  EXPECT_FLOAT_EQ(d.SinFreq, 1800);
  EXPECT_FLOAT_EQ(d.TotalTime, 2147483);
  EXPECT_FLOAT_EQ(d.EchoPulse, 5);
}

TEST(AutoprogramTest, LayoutHighWordFirstAndRoundTrip) {
  std::array<int16_t, kAutoprogramWords> w{};
  // Neighbouring words differ by 517 and the first 18 are negative, so a swapped pair or a sign
  // carried into the high half shows up.
  for (int i = 0; i < kAutoprogramWords; ++i) w[i] = static_cast<int16_t>(i * 517 - 9000);
  const AutoprogramBlock b = AutoprogramBlock::FromWords(w.data());
  EXPECT_EQ(b.ToWords(), w);
  EXPECT_EQ(
      static_cast<uint32_t>(b.TotalTime),
      (static_cast<uint32_t>(static_cast<uint16_t>(w[4])) << 16) | static_cast<uint16_t>(w[5]));
  EXPECT_EQ(b.EchoPeriods, w[54]);
  EXPECT_EQ(
      static_cast<uint32_t>(b.BlockTime),
      (static_cast<uint32_t>(static_cast<uint16_t>(w[55])) << 16) | static_cast<uint16_t>(w[56]));
  EXPECT_EQ(SwapWords(0x12345678u), 0x56781234u);
}

TEST(AutoprogramTest, DecodingEdges) {
  AutoprogramBlock b;
  // Starts from filled values so that the decoder has to overwrite them; -200 is the level given
  // for an amplitude of zero or below.
  AutoprogramValues v = Defaults();
  DecodeAutoprogramBlock(b, v);  // all zero: times 0, parts switched off
  EXPECT_EQ(OnePassTime(v), 0.0);
  EXPECT_EQ(v.SinLevel, -200.0f);
  // As a signed value this is -2^31, half a turn backwards per step: 25600 * -0.5 = -12800 Hz.
  b.SinFreq = static_cast<int32_t>(0x80000000u);  // the top bit reads as negative
  b.SinLevel = {-5, 8};
  DecodeAutoprogramBlock(b, v);
  EXPECT_FLOAT_EQ(v.SinFreq, -12800.0f);
  EXPECT_EQ(v.SinLevel, -200.0f);
  b.SinTime = 1500;
  b.EchoPulse = 999999;  // not part of a pass
  b.BlockTime = 250;
  DecodeAutoprogramBlock(b, v);
  // 1500 ms of sine and 250 ms of block time make 1.75 s; the echo pulse would have added almost
  // 1000 s.
  EXPECT_NEAR(OnePassTime(v), 1.75, 1e-6);
}

TEST(AutoprogramTest, RangeCheckRefusesWhatTheWordsCannotHold) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int index;
    float value;
    bool ok;
  };
  // The pairs sit on both sides of a limit. One period of 6.25 Hz takes 25600 / 6.25 = 4096 steps,
  // while 6.2 Hz would need more; 12800 Hz would need the word 2^31, one above the signed maximum.
  // NaN has its own rows because ordered comparisons with it are false.
  const Case cases[] = {
      {0, 2147483.0f, true}, {0, 2147484.0f, false}, {0, -0.5f, false},  {0, nan, false},
      {3, 11.0f, true},      {3, 11.01f, false},     {3, -200.0f, true}, {3, -inf, true},
      {3, nan, false},       {11, 6.46f, true},      {11, 6.5f, false},  {14, 3.7f, true},
      {14, 3.75f, false},    {17, 5.23f, true},      {17, 5.3f, false},  {22, 11.5f, false},
      {4, 6.25f, true},      {4, 6.2f, false},       {4, 0.0f, false},   {4, -1800.0f, false},
      {23, 6000.0f, true},   {8, 12800.0f, false},   {8, inf, false},    {8, nan, false},
  };
  for (const Case& c : cases) {
    AutoprogramValues v = Defaults();
    v.Set(c.index, c.value);
    EXPECT_EQ(AutoprogramValueError(v), c.ok ? -1 : c.index) << c.index << " " << c.value;
    AutoprogramBlock b;
    // A marker that shows whether a refused call touched the block.
    b.LineType = 77;
    // Copied after Set and before encoding, because a successful encode may change the values. The
    // bytes are compared since NaN never equals itself.
    AutoprogramValues before = v;
    EXPECT_EQ(EncodeAutoprogramBlock(v, b, 1), c.ok);
    if (!c.ok) {
      EXPECT_EQ(b.LineType, 77);
      EXPECT_EQ(b.Code, 0);  // nothing written
      EXPECT_EQ(std::memcmp(&before, &v, sizeof v), 0);
    }
  }
}

TEST(AutoprogramTest, FittedFrequencyReplacesTheEnteredOne) {
  AutoprogramValues v = Defaults();
  // 1001 / 25600 is in lowest terms, so whole periods would need 25600 steps.
  v.SinFreq = 1001;  // fits no block exactly
  AutoprogramBlock b;
  ASSERT_TRUE(EncodeAutoprogramBlock(v, b, 0));
  EXPECT_NE(v.SinFreq, 1001.0f);
  EXPECT_NEAR(v.SinFreq, 1001.0f, 0.1f);
  // The value handed back must be the one the frequency word really produces, not just one near
  // the request.
  EXPECT_NEAR(v.SinFreq, 25600.0 * b.SinFreq / 4294967296.0, 0.01);
}

}  // namespace
}  // namespace vrk::dos
