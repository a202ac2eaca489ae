// The result pair's bytes: header, entries, records by result code and save options, the
// comment, and the helpers around them (names, zone, schedule, command line).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "results/core/command_line.h"
#include "results/core/pair_files.h"
#include "results/core/result_codec.h"
#include "results/core/schedule.h"
#include "results/core/zone_rule.h"

namespace vrk {
namespace {

// Works on raw bytes so that a mismatch is reported by its offset, whatever field it falls in;
// memcpy needs TResultsBlock to stay trivially copyable.
std::vector<uint8_t> Image(const TResultsBlock& r) {
  std::vector<uint8_t> b(sizeof r);
  std::memcpy(b.data(), &r, sizeof r);
  return b;
}

TEST(ResultHeader, BytesOfAKnownStart) {
  ResultHeader h;
  h.start = {946684800, 500, -180, 0};
  h.version = "6.10";
  h.commutator = 1;
  for (int i = 0; i < 25; ++i) h.calibr[i] = static_cast<int16_t>(100 + i);
  const auto b = EncodeHeader(h);
  // The fields are little-endian: 946684800 is 0x386D4380 and gives 80 43 6D 38, 500 is 0x01F4 and
  // gives F4 01, -180 is 0xFF4C and gives 4C FF.
  const uint8_t head[16] = {0x80, 0x43, 0x6D, 0x38, 0xF4, 0x01, 0x4C, 0xFF,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x04, 0x00};
  EXPECT_EQ(std::memcmp(b.data(), head, 16), 0);
  // Identification in the header's order, the dates reversed.
  const int order[14] = {9, 10, 7, 8, 13, 12, 11, 16, 15, 14, 17, 18, 19, 20};
  // Checks the low byte of each 16-bit word; the largest value, 120, fits in it. The first word
  // holds calibr[9], so b[16] is 109, and fourteen words end at byte 43, just before the version.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(b[16 + 2 * i], 100 + order[i]) << i;
  EXPECT_EQ(std::memcmp(&b[44], "6.10\0\0", 6), 0);
  EXPECT_EQ(b[50], 1);
  ResultHeader back;
  DecodeHeader(b.data(), back);
  EXPECT_EQ(back.start.time, 946684800);
  EXPECT_EQ(back.start.timezone, -180);
  EXPECT_EQ(back.version, "6.10");
  EXPECT_EQ(back.calibr[16], 116);
}

TEST(ResultHeader, VersionWithoutItsZeroIsReadBounded) {
  uint8_t b[kHeaderSize] = {};
  // The six version bytes hold no zero and byte 50 behind them is not zero either, so an unbounded
  // read would run on. Five characters are kept, which drops the Y as well.
  std::memcpy(&b[44], "6.10XY", 6);
  b[50] = 0x41;
  ResultHeader h;
  DecodeHeader(b, h);
  EXPECT_EQ(h.version, "6.10X");
  EXPECT_TRUE(IsOldResultLayout("6.06"));
  EXPECT_FALSE(IsOldResultLayout("6.10"));
  EXPECT_FALSE(IsOldResultLayout("6.07"));
}

TEST(ResultComment, ThirtyOneCharactersLeaveTheLastByteZero) {
  const std::string text(31, 'x');
  // Of the 39 characters given, 31 are kept and byte 31 stays zero. Decoding does not rely on that
  // zero: a field without one yields its 32 bytes and stops.
  const auto b = EncodeComment(text + "overflow");
  EXPECT_EQ(b[30], 'x');
  EXPECT_EQ(b[31], 0);
  EXPECT_EQ(DecodeComment(b.data()), text);
  std::array<uint8_t, 32> full;
  full.fill('y');  // no zero at all
  EXPECT_EQ(DecodeComment(full.data()).size(), 32u);
}

TEST(SaveFlags, WordAndItemsBothWays) {
  RecordItemSet items{};
  // Item k maps to bit k, and a value other than 1 sets it too: 0x0001 + 0x2000 + 0x8000 = 0xA001.
  // Reading the word back gives plain 1s, so the 7s do not return.
  items[0] = items[13] = items[15] = 7;
  EXPECT_EQ(SaveFlagsToWord(items), 0xA001);
  RecordItemSet back;
  SaveFlagsFromWord(0xA001, back);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(back[k], (k == 0 || k == 13 || k == 15) ? 1 : 0);
}

// The byte ranges of the results block a record of this kind carries, from the format's
// tables (written apart from the codec).
struct Range {
  size_t at, size;
};
// The length is given in 4-byte words counted from the start of the named field: F(Events, 15) is
// 60 bytes and F(Spectrum, 2048) is 8192.
#define F(field, words)                                            \
  Range {                                                          \
    offsetof(TResultsBlock, field), static_cast<size_t>(words) * 4 \
  }

// The round trip copies these ranges from the written block over the prefilled one and expects the
// decoder to leave exactly that. T matters only for codes -4 and -5; an item that a code has no
// use for adds nothing.
std::vector<Range> Carried(int code, int T, const RecordItemSet& it, bool old = false) {
  std::vector<Range> v{{offsetof(TResultsBlock, LineType), 1}};
  if (it[1]) {
    v.push_back({offsetof(TResultsBlock, GeneratorType), 2});
    v.push_back(F(GenFreq, 2));
    v.push_back({offsetof(TResultsBlock, RemoteReply), 2});
  }
  auto events = [&] { v.push_back(F(Events, 15)); };
  auto sineEvents = [&] {
    v.push_back(F(SineEvents.SecondImpulses, 14));
    v.push_back(F(InterruptionTotals, 14));
  };
  const bool spectrumToo = it[13];
  if (code > 0) {
    if (it[0] && !old) {
      events();
      sineEvents();
      v.push_back(F(LevelMeter, 9));
    }
    if (it[2]) {
      v.push_back(F(SineMain.Noise, 3));
      v.push_back(F(SineMain.KPercent, 3));
      v.push_back(F(SineMain.SignalNoise, 10));
    }
    if (spectrumToo) v.push_back(F(Spectrum, 2048));
    if (it[14]) v.push_back(F(AmplJitterSpectrum, 98));
    if (it[15]) v.push_back(F(PhaseJitterSpectrum, 98));
    if (it[3]) v.push_back(F(ParasiticMod, 17));
    return v;
  }
  // The frequency column is shared: any one of these items brings it, and all three together still
  // bring it once.
  const bool tones = it[5] || it[6] || it[7];
  switch (code) {
    case 0:
      if (it[0] && !old) {
        events();
        v.push_back(F(NoiseLevelMeter, 1));
      }
      if (it[2]) v.push_back(F(NoiseMain, 2));
      if (spectrumToo) v.push_back(F(Spectrum, 2048));
      if (it[4]) v.push_back(F(BandNoise, 510));
      break;
    case -1:
      if (it[2]) v.push_back(F(McsMain, 3));
      if (spectrumToo) v.push_back(F(Spectrum, 2048));
      if (tones) v.push_back(F(McsSeries.Freq, 38));
      if (it[5]) v.push_back(F(McsSeries.Attenuation, 38));
      if (it[6]) v.push_back(F(McsSeries.GroupDelay, 38));
      if (it[7]) v.push_back(F(McsSeries.SignalNoise, 38));
      break;
    case -2:
      if (it[2]) v.push_back(F(O131, 3));
      if (spectrumToo) v.push_back(F(Spectrum, 2048));
      break;
    case -3:
      if (it[2]) {
        v.push_back(F(O42.Noise, 2));
        v.push_back(F(O42.SignalNoise, 1));
        v.push_back(F(O42.ProductsPercent, 3));
      }
      if (spectrumToo) v.push_back(F(Spectrum, 2048));
      break;
    case -4:
      if (it[0]) {
        events();
        // The sine counters add 112 bytes for T above zero. The kKinds rows for -4 differ by 120,
        // because the common part is 8 bytes longer there as well.
        if (T > 0) sineEvents();
      }
      break;
    case -5:
      // T picks the meter: 9 words above zero, 1 word at zero, none below.
      if (it[0] && T > 0) v.push_back(F(LevelMeter, 9));
      if (it[0] && T == 0) v.push_back(F(NoiseLevelMeter, 1));
      break;
    case -6:
      if (it[8]) v.push_back(F(EchoLoss, 1));
      if (it[9]) v.push_back(F(Spectrum, 4096));
      break;
    case -7:
      if (spectrumToo) v.push_back(F(Spectrum, 2048));
      if (it[10] || it[11] || it[12]) {
        v.push_back(F(Impedance, 1));
        v.push_back(F(ImpedanceState, 1));
        v.push_back(F(ResponseRaw.Freq, 38));
      }
      if (it[10]) v.push_back(F(ImpedanceZ, 38));
      if (it[11]) v.push_back(F(ImpedanceC, 38));
      if (it[12]) v.push_back(F(ImpedanceL, 38));
      break;
    case -9:
      if (spectrumToo) v.push_back(F(Spectrum, 2048));
      if (tones) v.push_back(F(O81Series.Freq, 38));
      if (it[5]) v.push_back(F(O81Series.Attenuation, 38));
      if (it[6]) v.push_back(F(O81Series.GroupDelay, 38));
      break;
    default:
      break;
  }
  return v;
}
#undef F

TResultsBlock Pattern(uint8_t seed, int code, int T) {
  TResultsBlock r;
  auto* p = reinterpret_cast<uint8_t*>(&r);
  // The bytes repeat every 251, out of step with 4-byte words, so shifted data shows. Two seeds
  // keep the same distance at every offset: 0x11 and 0x99 are 0x88 apart throughout, so a byte
  // tells which block it came from.
  for (size_t i = 0; i < sizeof r; ++i) p[i] = static_cast<uint8_t>(seed + i * 13 % 251);
  // Set after the fill, because these two fields decide which blocks a record has.
  r.ResultCode = static_cast<int16_t>(code);
  r.SignalType = static_cast<int16_t>(T);
  return r;
}

DeviceSettings SettingsPattern(uint8_t seed) {
  uint8_t image[kDeviceSettingsSize];
  for (size_t i = 0; i < sizeof image; ++i) image[i] = static_cast<uint8_t>(seed + i * 7 % 239);
  DeviceSettings s;
  LoadDeviceSettings(image, s);
  return s;
}

struct Kind {
  int code, T;
  size_t allItemsSize;  // the size model with every item on and empty mask lists
};
// 283 is the shortest common part: 2 bytes of save word, 1 of line type, 12 of generator data, 64
// and 200 of settings, 4 for empty mask lists. Code 0 adds 60 + 4 for item 0, 8 for item 2, 8192
// of spectrum and 2040 of band noise, which makes 10587.
const Kind kKinds[] = {{0, 0, 10587},  {-1, -1, 9099},  {-2, -2, 8489},  {-3, -3, 8501},
                       {-4, 80, 463},  {-4, 0, 343},    {-5, 80, 327},   {-5, 0, 287},
                       {-5, -1, 287},  {-6, -6, 16671}, {-7, -7, 9093},  {-9, -9, 8935},
                       {80, 80, 9607}, {-10, -10, 283}, {-12, -999, 283}};

// The order counts: the round trip expects the full size from set 0 and 3 bytes from set 1. The
// single sets show each item working alone, and the trios turn on items that share a frequency
// column.
std::vector<RecordItemSet> ItemSets() {
  std::vector<RecordItemSet> sets;
  RecordItemSet all, none{};
  all.fill(1);
  sets.push_back(all);
  sets.push_back(none);
  for (int k = 0; k < 16; ++k) {
    RecordItemSet one{};
    one[k] = 1;
    sets.push_back(one);
  }
  RecordItemSet trio{};
  trio[5] = trio[6] = trio[7] = 1;
  sets.push_back(trio);
  trio = {};
  trio[10] = trio[11] = trio[12] = 1;
  sets.push_back(trio);
  return sets;
}

TEST(WinRecord, RoundTripOfEveryKindAndSaveOption) {
  const std::vector<RecordItemSet> sets = ItemSets();
  for (const Kind& kind : kKinds) {
    for (size_t s = 0; s < sets.size(); ++s) {
      SCOPED_TRACE("code " + std::to_string(kind.code) + " T " + std::to_string(kind.T) +
                   " items set " + std::to_string(s));
      const RecordItemSet& items = sets[s];
      const TResultsBlock a = Pattern(0x11, kind.code, kind.T);
      const DeviceSettings ua = SettingsPattern(0x21);
      RecordExtras extras;
      const std::vector<uint8_t> rec = EncodeWinRecord(kRecorderFlags, items, a, ua, extras);
      if (s == 0) {
        EXPECT_EQ(rec.size(), kind.allItemsSize);
      }
      if (s == 1) {
        EXPECT_EQ(rec.size(), 3u);
      }

      // The target gets another seed, so whatever the decoder leaves alone stays recognisable. Its
      // signal type must be right beforehand, because the decoder is handed the result code but
      // not T.
      TResultsBlock b = Pattern(0x99, kind.code, kind.T);
      DeviceSettings ub = SettingsPattern(0x55);
      RecordItemSet readItems{};
      RecordExtras readExtras;
      RecordSeen seen;
      MemorySource in(rec);
      ASSERT_TRUE(DecodeWinRecord(in, kRecorderFlags, static_cast<int16_t>(kind.code), false,
                                  readItems, b, ub, readExtras, seen));
      EXPECT_EQ(in.Position(), rec.size());
      EXPECT_EQ(readItems, items);

      // A where recorded, B elsewhere.
      const auto ia = Image(a);
      auto expected = Image(Pattern(0x99, kind.code, kind.T));
      for (const Range& range : Carried(kind.code, kind.T, items))
        std::memcpy(&expected[range.at], &ia[range.at], range.size);
      const auto got = Image(b);
      for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "byte " << i;

      uint8_t sa[kDeviceSettingsSize], sb[kDeviceSettingsSize], sx[kDeviceSettingsSize];
      StoreDeviceSettings(ua, sa);
      StoreDeviceSettings(SettingsPattern(0x55), sx);
      StoreDeviceSettings(ub, sb);
      for (size_t i = 0; i < kDeviceSettingsSize; ++i) {
        // Item 2 carries settings bytes 8 to 71 and item 1 bytes 76 to 275; the others must keep
        // what the target held before.
        const bool meter = items[2] && i >= 8 && i < 72;
        const bool gen = items[1] && i >= 76 && i < 276;
        const bool sweep = items[1] && i >= offsetof(DeviceSettings, SweepFreq) &&
                           i < offsetof(DeviceSettings, SweepFreq) + 8;
        if (sweep) continue;  // the generator values, checked below
        ASSERT_EQ(sb[i], (meter || gen) ? sa[i] : sx[i]) << "settings byte " << i;
      }
      if (items[1]) {
        // Reading item 1 also sets the sweep frequency and level, and takes them from the
        // generator values in the results block, not from the settings that were written.
        EXPECT_EQ(std::memcmp(&ub.SweepFreq, &a.GenFreq, 4), 0);
        EXPECT_EQ(std::memcmp(&ub.SweepLevel, &a.GenLevel, 4), 0);
      }
    }
  }
}

TEST(WinRecord, ChannelWarningAndMaskListsInTheCommonPart) {
  RecordItemSet items;
  items.fill(1);
  TResultsBlock r = Pattern(1, -1, -1);
  RecordExtras x;
  x.channel = std::string(40, 'c');  // longer than the field: cut to 27 and its zero
  x.meterState = 2;
  x.masks[0] = {"a.msk", "bb.msk"};
  x.masks[1] = {};
  const uint16_t flags = kRecorderFlags | kHasChannel | kHasMeterWarning;
  const auto rec = EncodeWinRecord(flags, items, r, DeviceSettings{}, x);
  // Added to the 9099 bytes of the {-1, -1} row are 28 for the channel, 1 for the warning, and n +
  // 3 for a mask name of n characters: 8 for "a.msk" and 9 for "bb.msk", 9145 in all.
  EXPECT_EQ(rec.size(), 9099u + 28 + 1 + (2 + 6) + (2 + 7));
  EXPECT_EQ(rec[3 + 27], 0);  // the channel text ends inside its 28 bytes
  EXPECT_EQ(rec[3 + 28], 2);  // the warning byte comes before the settings
  TResultsBlock b = Pattern(2, -1, -1);
  DeviceSettings ui{};
  RecordItemSet got{};
  RecordExtras back;
  RecordSeen seen;
  MemorySource in(rec);
  ASSERT_TRUE(DecodeWinRecord(in, flags, -1, false, got, b, ui, back, seen));
  EXPECT_EQ(back.channel, std::string(27, 'c'));
  EXPECT_EQ(back.meterState, 2);
  EXPECT_EQ(back.masks[0], (std::vector<std::string>{"a.msk", "bb.msk"}));
  EXPECT_TRUE(seen.masks[1]);
}

TEST(WinRecord, OldLayoutHasNoItemZeroBlocks) {
  RecordItemSet items;
  items.fill(1);
  // The blocks an old record lacks are 60 + 4 = 64 bytes for code 0 and 60 + 56 + 56 + 36 = 208
  // for code 80.
  for (const Kind kind : {Kind{0, 0, 10587 - 64}, Kind{80, 80, 9607 - 208}}) {
    TResultsBlock a = Pattern(3, kind.code, kind.T);
    // A "6.06" writer: the same record without its item-0 blocks.
    std::vector<uint8_t> rec = EncodeWinRecord(kRecorderFlags, items, a, DeviceSettings{}, {});
    // The item-0 blocks start right behind the common part, which is 283 bytes for T 0 and 291 for
    // T 80, so cutting there gives the old layout.
    const size_t common = kind.code == 0 ? 283 : 291;
    rec.erase(rec.begin() + common, rec.begin() + common + (kind.code == 0 ? 64 : 208));
    ASSERT_EQ(rec.size(), kind.allItemsSize);
    TResultsBlock b = Pattern(4, kind.code, kind.T);
    const TResultsBlock before = b;
    DeviceSettings ui{};
    RecordItemSet got{};
    RecordExtras x;
    RecordSeen seen;
    MemorySource in(rec);
    ASSERT_TRUE(DecodeWinRecord(in, kRecorderFlags, static_cast<int16_t>(kind.code), true, got, b,
                                ui, x, seen));
    // The save word still has item 0 set, so the old-layout argument alone makes the decoder pass
    // over it. The spectrum check would fail if any bytes had been taken for the missing blocks.
    EXPECT_EQ(std::memcmp(&b.Events, &before.Events, sizeof b.Events), 0);
    EXPECT_EQ(std::memcmp(&b.Spectrum, &a.Spectrum, 8192), 0);
  }
}

TEST(WinRecord, ACutRecordKeepsWhatWasReadBeforeTheCut) {
  RecordItemSet items;
  items.fill(1);
  const TResultsBlock a = Pattern(5, 80, 80);
  const auto rec = EncodeWinRecord(kRecorderFlags, items, a, DeviceSettings{}, {});
  // The cuts run from an empty source to 99 * 97 = 9603 bytes, 4 short of the 9607-byte record, so
  // every one of them must fail.
  for (size_t cut = 0; cut < rec.size(); cut += 97) {
    TResultsBlock b = Pattern(6, 80, 80);
    DeviceSettings ui{};
    RecordItemSet got{};
    RecordExtras x;
    RecordSeen seen;
    MemorySource in(rec.data(), cut);
    EXPECT_FALSE(DecodeWinRecord(in, kRecorderFlags, 80, false, got, b, ui, x, seen)) << cut;
    if (cut > 291 + 4) {
      EXPECT_EQ(b.Events.ElapsedTime, a.Events.ElapsedTime) << cut;
    }
  }
}

TEST(WinRecord, NegativeMaskListCountsEndTheRead) {
  std::vector<uint8_t> rec = {0x04, 0x00, 0x00};  // SaveFlags: item 2 only; line type
  // Item 2 brings 64 bytes of meter settings, which these zeros cover. They are complete before
  // the bad count is met, so they stay marked as seen although the call fails.
  rec.resize(3 + 66, 0);
  rec.push_back(0xFF);  // count -1 ...
  rec.push_back(0xFF);
  TResultsBlock b{};
  b.SignalType = -2;
  DeviceSettings ui{};
  RecordItemSet got{};
  RecordExtras x;
  RecordSeen seen;
  MemorySource in(rec);
  EXPECT_FALSE(DecodeWinRecord(in, kRecorderFlags, -2, false, got, b, ui, x, seen));
  EXPECT_TRUE(seen.meterSettings);
}

TEST(PairNames, TheFileNamePartDecides) {
  struct Case {
    const char* chosen;
    const char* index;
    const char* data;
  } cases[] = {
      {"/d/run.vwr", "/d/run.vwd", "/d/run.vwr"},
      {"/d/run.vwd", "/d/run.vwd", "/d/run.vwr"},
      {"/d/run", "/d/run.vwd", "/d/run.vwr"},
      {"/home/u/.local/share/vrkwin/DATA/run", "/home/u/.local/share/vrkwin/DATA/run.vwd",
       "/home/u/.local/share/vrkwin/DATA/run.vwr"},
      {"/my.data/a.b.vwr", "/my.data/a.b.vwd", "/my.data/a.b.vwr"},
  };
  // Only the last part of the path is looked at: the dots in ".local" and "my.data" do not count
  // as extensions, a name without one gets both, and "a.b.vwr" keeps its "a.b".
  for (const Case& c : cases) {
    const PairNames n = SavedPairNames(c.chosen);
    EXPECT_EQ(n.index, c.index) << c.chosen;
    EXPECT_EQ(n.data, c.data) << c.chosen;
  }
}

TEST(ZoneRuleTest, FixedEasternRuleOfTheDosPairs) {
  const ZoneRule dos(ZoneKind::DosEastern);
  struct Case {
    int64_t utc;
    const char* time;
    const char* date;
  } cases[] = {{954658799, "01:59:59", "02.04.2000"},
               {954658800, "03:00:00", "02.04.2000"},
               {972799199, "01:59:59", "29.10.2000"},
               {972799200, "01:00:00", "29.10.2000"},
               // The fixed rule, not the zone database's later history.
               {1269086400, "07:00:00", "20.03.2010"}};
  // The first two rows straddle 07:00 UTC on the first Sunday of April, where the offset goes from
  // -5 to -4 hours, the next two 06:00 UTC on the last Sunday of October, where it goes back. Noon
  // UTC on 20 March 2010 is still at -5, hence 07:00.
  for (const Case& c : cases) {
    EXPECT_EQ(ClockTimeText(dos.ToLocal(c.utc)), c.time) << c.utc;
    EXPECT_EQ(ClockDateText(dos.ToLocal(c.utc)), c.date) << c.utc;
  }
}

TEST(ZoneRuleTest, ReplayClockRoundsTheStartMilliseconds) {
  // 500 ms rounds up to a whole second and 499 ms down, so 10 elapsed seconds give ...811 and
  // ...810. The zone of -180 does not shift the result.
  EXPECT_EQ(ReplayClockSeconds({946684800, 500, -180, 0}, 10), 946684811);
  EXPECT_EQ(ReplayClockSeconds({946684800, 499, -180, 0}, 10), 946684810);
  // In float this size loses whole seconds; in double it does not.
  EXPECT_EQ(ReplayClockSeconds({2000000000, 500, 0, 0}, 1), 2000000002);
}

TEST(Schedule, WindowsAreInclusiveAndBadTextsNeverContainNow) {
  // Handed to InRecordingWindow as the current time, so the rows do not depend on the day the test
  // runs.
  const double noon = OleDate(2026, 12, 26, 12, 0, 0);
  EXPECT_DOUBLE_EQ(OleDate(1970, 1, 1, 0, 0, 0), 25569.0);
  EXPECT_EQ(ParseScheduleText("01.01.1999; 00:00:00"), OleDate(1999, 1, 1, 0, 0, 0));
  struct Case {
    bool checked;
    const char *start, *end;
    int enabled, inside;
  } cases[] = {
      {true, "26.12.2026; 12:00:00", "26.12.2026; 13:00:00", 1, 1},  // start included
      {true, "26.12.2026; 11:00:00", "26.12.2026; 12:00:00", 1, 1},  // end included
      {true, "01.01.1999; 00:00:00", "26.12.2026; 11:59:59", 1, 0},  // over
      {false, "01.01.1999; 00:00:00", "31.12.2099; 00:00:00", 0, 0},
      {true, "31.02.2026; 00:00:00", "31.12.2099; 00:00:00", 1, 0},  // no such day
      {true, "ab.cd.efgh; 00:00:00", "31.12.2099; 00:00:00", 1, 0},
  };
  // enabled follows the check mark alone, even when a text cannot be parsed, as with 31.02.2026.
  // inside needs the mark, two valid texts and noon between them, so the unchecked row gives 0
  // despite its wide window.
  for (const Case& c : cases) {
    int enabled = 0, inside = 0;
    InRecordingWindow(c.checked, c.start, c.end, enabled, inside, noon);
    EXPECT_EQ(enabled, c.enabled) << c.start;
    EXPECT_EQ(inside, c.inside) << c.start;
  }
}

TEST(CommandLine, WordsAndTheirRequests) {
  const std::string long49 = std::string(45, 'a') + ".vwd";
  ASSERT_EQ(long49.size(), 49u);
  struct Case {
    std::vector<std::string> words;  // the arguments, one word each
    const char* config;              // nullptr: no configuration request
    int port, speed;                 // 0: not requested
    bool autoStart;
    const char* result;  // nullptr: no result-file request
  };
  // A small number is a port and a large one a speed, as 12 and 2005 show. A later number replaces
  // an earlier one, so "1" to "4" leave port 4, and one too big for an int stops at 2147483647.
  const Case cases[] = {
      {{"/on", "COM2", "2", "38400"}, nullptr, 2, 38400, true, nullptr},
      {{"2005.VWR"}, nullptr, 0, 2005, false, nullptr},  // digits first: a speed
      {{"12.VWR"}, nullptr, 12, 0, false, nullptr},
      {{"run.VWR", "/ON"}, nullptr, 0, 0, true, "run.VWR"},  // the typed name
      {{long49}, nullptr, 0, 0, false, long49.c_str()},
      {{"1", "2", "3", "4", "5"}, nullptr, 4, 0, false, nullptr},  // a fifth word is ignored
      {{"set.cfg", "3"}, "set.cfg", 3, 0, false, nullptr},
      {{"99999999999999999999"}, nullptr, 0, 2147483647, false, nullptr},
      // An argument is one word, blanks and all.
      {{"/home/op/my runs/run.vwr"}, nullptr, 0, 0, false, "/home/op/my runs/run.vwr"},
      {{"/home/op/my runs/set.cfg", "/On"}, "/home/op/my runs/set.cfg", 0, 0, true, nullptr},
      {{"run.vwr 3"}, nullptr, 0, 0, false, "run.vwr 3"},
      // "/on" is a word of its own: a folder beginning with "on" is part of a path.
      {{"/home/op/onboard/run.vwr"}, nullptr, 0, 0, false, "/home/op/onboard/run.vwr"},
      {{"/ONLINE/run.vdd", "/oN"}, nullptr, 0, 0, true, "/ONLINE/run.vdd"},
      {{"/onward"}, nullptr, 0, 0, false, nullptr},
      {{"x/on"}, nullptr, 0, 0, false, nullptr},
      {{"", "/on"}, nullptr, 0, 0, true, nullptr},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += "[" + w + "]";
    SCOPED_TRACE(line);
    const CommandLineRequests r = ParseCommandLine(c.words);
    EXPECT_EQ(r.ConfigRequested, c.config != nullptr);
    // What was not requested must also stay empty or zero, which the table writes as nullptr and
    // 0.
    EXPECT_EQ(r.ConfigFileArg, c.config ? c.config : "");
    EXPECT_EQ(r.PortRequested, c.port != 0);
    EXPECT_EQ(r.PortArg, c.port);
    EXPECT_EQ(r.SpeedRequested, c.speed != 0);
    EXPECT_EQ(r.SpeedArg, c.speed);
    EXPECT_EQ(r.AutoStartRequested, c.autoStart);
    EXPECT_EQ(r.ResultFileRequested, c.result != nullptr);
    EXPECT_EQ(r.ResultFileArg, c.result ? c.result : "");
  }

  // The extension is matched without regard to case and only in the last part of the path: the
  // folder "/x.vwd" does not make "a" a result file, so the answer is -1.
  EXPECT_EQ(ResultFileKind("/x/A.VwD"), 1);
  EXPECT_EQ(ResultFileKind("/x/a.vdr"), 0);
  EXPECT_EQ(ResultFileKind("/x.vwd/a"), -1);
}

}  // namespace
}  // namespace vrk
