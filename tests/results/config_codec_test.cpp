// The configuration file's bytes: the minimal file built by hand from the field table, a rich
// set-up written, read and written again, files cut at every length, and the guards on the
// version text and the channel count.
#include "results/core/config_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/color.h"

namespace vrk {
namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The file of a set-up with no channels, empty mask lists and no trends, by offsets.
std::vector<uint8_t> MinimalFileByTable() {
  std::vector<uint8_t> b(4028, 0);
  std::memcpy(&b[0], "6.10", 4);  // field 1, zero-padded to 6
  // field 2 at 6 (9 x 160 zero bytes), 3 at 1446, 4 at 1448 ... 11 at 2098: all zero.
  Put32(b, 2102, 1);  // field 12
  // 13 at 2106, 14 at 2110, 15 (C = 0) at 2114, no 16 and 17, 18 at 2118 (280 bytes),
  // 19 at 2398: nine zero counts, 20 at 2416, 21 at 2417, 22 at 2419, 24 at 2533.
  const uint8_t interval[4] = {0x00, 0x00, 0x16, 0x44};  // field 44: 600.0f, then 76 zeros
  std::memcpy(&b[3884], interval, 4);
  // 45 at 3964 up to the end.
  return b;
}

TEST(ConfigCodec, MinimalFileMatchesTheFieldTable) {
  const std::vector<uint8_t> golden = MinimalFileByTable();
  EXPECT_EQ(EncodeConfig(ConfigFile{}), golden);

  // Where each field starts, as the decoder meets them.
  MemorySource src(golden);
  std::vector<std::pair<int, size_t>> starts;
  size_t last = 0;
  int lastField = 0;
  ConfigFile c;
  c.AlwaysOne = 0;
  c.ProtocolInterval = 0;
  const auto r = DecodeConfig(src, c, [&](const ConfigStep& s) {
    if (s.field != lastField) starts.emplace_back(s.field, last);
    lastField = s.field;
    last = src.Position();
  });
  EXPECT_EQ(r, ConfigReadResult::Complete);
  EXPECT_EQ(src.Position(), golden.size());
  const std::pair<int, size_t> expected[] = {
      {1, 0},     {3, 1446},  {4, 1448},  {9, 1676},  {11, 2098}, {12, 2102}, {15, 2114},
      {18, 2118}, {19, 2398}, {22, 2419}, {24, 2533}, {44, 3884}, {45, 3964}};
  for (const auto& [field, offset] : expected) {
    bool seen = false;
    for (const auto& [f, at] : starts)
      if (f == field) {
        EXPECT_EQ(at, offset) << "field " << field;
        seen = true;
      }
    EXPECT_TRUE(seen) << "field " << field;
  }
  for (const auto& [f, at] : starts) EXPECT_NE(f, kCfgChannelIndex) << "no field 16 when C = 0";
  EXPECT_EQ(c.AlwaysOne, 1);
  EXPECT_EQ(c.ProtocolInterval, 600.0f);
  EXPECT_TRUE(c.ChannelNames.empty());
  EXPECT_TRUE(c.Trends.empty());
}

ConfigFile RichConfig() {
  ConfigFile c;
  c.WindowPlacements[2][7] = WindowPlacement{10, 20, 300, 400, 1};
  c.WindowPlacements[8][0] = WindowPlacement{-5, 7, 99, 101, 1};
  c.WindowState = 0x01F5;
  c.PlotRects[3] = {40, 10, 600, 380};
  c.Colours[0] = clBtnFace;  // a system colour
  c.Colours[4] = clLime;
  c.Colours[18] = 0x00123456;
  c.MaskColours[8] = clRed;
  c.SaveFlags = 0xA5A5;
  c.ScheduleChecks = 0x0203;
  c.ScheduleTexts[0] = "01.01.1999; 00:00:00";
  c.ScheduleTexts[19] = "31.12.2026; 23:59:59";
  c.Options = 0x01C3;
  c.Port = 3;
  c.SpeedIndex = 2;
  c.LineTypeIndex = 5;
  c.ChannelIndex = 2;
  c.ChannelNames = {"\xCA\xE0\xED\xE0\xEB 1", std::string(29, 'N'), std::string(40, 'L')};
  c.ChannelCount = 3;
  c.Settings.LineType = 4;
  c.Settings.SweepOwner = 2;
  c.Settings.Maxsig = 10.5f;
  c.MaskLists[0] = {"a.vma", "b.vma"};
  c.MaskLists[6] = {"\xD0\xBC\xD0\xB0\xD1\x81\xD0\xBA\xD0\xB0.vmd"};  // UTF-8 Cyrillic
  c.ViewMask = 1;
  c.GeneratorType = 7;
  for (int p : {0, 15, 16, 899})
    c.Trends.push_back(TrendEntry{p, clAqua + p, {1, 8}, {static_cast<uint8_t>(p & 1), 6}});
  c.FixedMarks[0] = {1, 0};
  c.FixedMarks[11] = {1, 8};
  c.ProtocolWord = 0x0105;
  c.ProtocolPageKind = 3;
  c.ProtocolGraphs = {1, 2, 3, 4, 5, 6, 7, 8, 0x7F};
  c.VisibilityPageKind = 7;
  c.WindowVisibility = {0x1FF, 0, 1, 2, 3, 4, 5, 6, -1};
  c.ToolbarWord = 0x8155;
  c.MeterAuto = 1;
  c.MeterSetSignal = -12.5f;
  c.CharBuildChecks = {1, 0, 1};
  c.CharBuildValues = {-10, -20, -30, 3};
  c.CursorFontColours = {clRed, clBlue};
  c.Cursors[0][0] = CursorRecord{12, 34, 1000.5, -3.25, 1};
  c.Cursors[6][1] = CursorRecord{-2, 7, 0.125, 9.5, 1};
  c.UnitButtonCode = 11;  // mGn_Button
  for (size_t i = 0; i < c.TableAxisRanges.size(); ++i) c.TableAxisRanges[i] = uint8_t(i);
  c.BarAxisRanges.fill(0x3F);
  c.UnitRanges.fill(0x40);
  c.LeftAxes[1] = {-60, 10};
  c.TableCursorSlots.fill(0x41);
  c.BarCursorSlots.fill(0x42);
  c.TrendSpan = 90;
  c.ProtocolInterval = 600;
  c.BottomAxes[3] = {0, 4000};
  return c;
}

TEST(ConfigCodec, RichSetUpWritesReadsAndWritesTheSameBytes) {
  const ConfigFile rich = RichConfig();
  const std::vector<uint8_t> first = EncodeConfig(rich);
  ConfigFile back;
  MemorySource src(first);
  ASSERT_EQ(DecodeConfig(src, back), ConfigReadResult::Complete);
  EXPECT_EQ(src.Position(), first.size());
  EXPECT_EQ(EncodeConfig(back), first);

  // The trend words: parameters 0 and 15 in word 0, 16 in word 1, 899 in bit 3 of word 56.
  EXPECT_EQ(back.TrendWords[0], 0x8001);
  EXPECT_EQ(back.TrendWords[1], 0x0001);
  EXPECT_EQ(back.TrendWords[56], 0x0008);
  ASSERT_EQ(back.Trends.size(), 4u);
  EXPECT_EQ(back.Trends[3].Param, 899);
  EXPECT_EQ(back.Trends[3].Colour, clAqua + 899);
  EXPECT_EQ(back.Trends[3].Pointer, (SeriesMarkEntry{1, 6}));
  // A name of 29 characters has no zero byte; a longer one comes back cut.
  ASSERT_EQ(back.ChannelNames.size(), 3u);
  EXPECT_EQ(back.ChannelNames[0], rich.ChannelNames[0]);
  EXPECT_EQ(back.ChannelNames[1], std::string(29, 'N'));
  EXPECT_EQ(back.ChannelNames[2], std::string(29, 'L'));
  EXPECT_EQ(back.MaskLists[6], rich.MaskLists[6]);
  EXPECT_EQ(back.Colours[0], clBtnFace);
  EXPECT_EQ(back.UnitButtonCode, 11);
  EXPECT_EQ(back.Cursors[6][1].XValue, 0.125);
  EXPECT_EQ(back.Settings.SweepOwner, 2);
  // Fields 24 to 45 take 1495 bytes.
  const size_t trends = 4 * 14;
  const size_t names = 3 * 29 + 4;
  const size_t masks = 9 * 2 + (2 + 6) + (2 + 6) + (2 + 10);
  EXPECT_EQ(first.size(), 2533 + trends + names + masks + 1495 - 18);
}

TEST(ConfigCodec, EveryShorterFileHandsOverOnlyTheFieldsItHoldsWhole) {
  const std::vector<uint8_t> full = EncodeConfig(RichConfig());
  // The steps of the whole file and the position each one ends at.
  struct Step {
    int field, sub, part;
    size_t end;
  };
  std::vector<Step> all;
  {
    MemorySource src(full);
    ConfigFile c;
    DecodeConfig(src, c, [&](const ConfigStep& s) {
      all.push_back({s.field, s.sub, s.part, src.Position()});
    });
  }
  for (size_t len = 0; len < full.size(); ++len) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(len));
    MemorySource src(cut);
    ConfigFile c;
    std::vector<Step> got;
    const auto r = DecodeConfig(src, c, [&](const ConfigStep& s) {
      got.push_back({s.field, s.sub, s.part, src.Position()});
    });
    ASSERT_NE(r, ConfigReadResult::Complete) << len;
    if (len < 6) {
      EXPECT_EQ(r, ConfigReadResult::BadVersion);
      EXPECT_TRUE(got.empty());
      continue;
    }
    EXPECT_EQ(r, ConfigReadResult::Short) << len;
    size_t expected = 0;
    while (expected < all.size() && all[expected].end <= len) ++expected;
    // A mask list cut inside is handed over once more with the names it got so far.
    size_t extra = got.size() - std::min(got.size(), expected);
    ASSERT_GE(got.size(), expected) << len;
    for (size_t i = 0; i < expected; ++i) {
      ASSERT_EQ(got[i].field, all[i].field) << len;
      ASSERT_EQ(got[i].sub, all[i].sub) << len;
      ASSERT_EQ(got[i].part, all[i].part) << len;
    }
    if (extra) {
      ASSERT_EQ(extra, 1u) << len;
      EXPECT_EQ(got.back().field, kCfgMaskLists) << len;
    }
    // A cut field 44 is not handed over.
    if (len < full.size() - 64) {
      for (const Step& s : got) EXPECT_NE(s.field, kCfgBottomAxes);
    }
    if (len < full.size() - 64 && len >= full.size() - 144) {
      EXPECT_EQ(got.back().field, kCfgTrendSpan) << len;
    }
  }
}

TEST(ConfigCodec, FieldOneMustBeAVersionText) {
  struct Case {
    const char bytes[7];
    bool accepted;
  } cases[] = {
      {"6.10\0\0", true},      {"6.06\0\0", true},  {"12.345", true},    {"6.1\0\0\0", true},
      {"\0\0\0\0\0\0", false}, {"abcd\0\0", false}, {"6.1x\0\0", false}, {"6.\0\0\0\0", false},
      {".10\0\0\0", false},    {"6.10\0x", false},  {"6..1\0\0", false}, {"6,10\0\0", false},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> file = EncodeConfig(ConfigFile{});
    std::memcpy(file.data(), k.bytes, 6);
    MemorySource src(file);
    ConfigFile c;
    int steps = 0;
    const auto r = DecodeConfig(src, c, [&](const ConfigStep&) { ++steps; });
    EXPECT_EQ(r == ConfigReadResult::Complete, k.accepted) << std::string(k.bytes, 6);
    if (!k.accepted) {
      EXPECT_EQ(r, ConfigReadResult::BadVersion);
      EXPECT_EQ(steps, 0) << "nothing handed over";
    }
  }
}

TEST(ConfigCodec, ChannelCountOutOfRangeStopsBeforeTheNames) {
  for (int32_t count : {-1, kMaxConfigChannels + 1, 0x7FFFFFFF}) {
    std::vector<uint8_t> file = EncodeConfig(ConfigFile{});
    Put32(file, 2114, static_cast<uint32_t>(count));
    MemorySource src(file);
    ConfigFile c;
    int lastField = 0;
    const auto r = DecodeConfig(src, c, [&](const ConfigStep& s) { lastField = s.field; });
    EXPECT_EQ(r, ConfigReadResult::BadCount) << count;
    EXPECT_EQ(lastField, kCfgLineType) << "the fields before the count stay handed over";
    EXPECT_EQ(c.ChannelCount, 0);
  }
}

TEST(ConfigCodec, ABrokenMaskListStopsTheRead) {
  // A negative name length in kind 0 ends the file's read there.
  ConfigFile cfg;
  cfg.MaskLists[0] = {"x.vma"};
  std::vector<uint8_t> file = EncodeConfig(cfg);
  file[2398 + 2] = 0xFF;
  file[2398 + 3] = 0xFF;
  MemorySource src(file);
  ConfigFile c;
  std::vector<ConfigStep> steps;
  EXPECT_EQ(DecodeConfig(src, c, [&](const ConfigStep& s) { steps.push_back(s); }),
            ConfigReadResult::Short);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back().field, kCfgMaskLists);
  EXPECT_EQ(steps.back().sub, 0);
  EXPECT_TRUE(c.MaskLists[0].empty());
}

}  // namespace
}  // namespace vrk
