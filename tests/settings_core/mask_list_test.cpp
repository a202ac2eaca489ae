/*
 * Pins the byte format of a stored list of mask names, in memory and through a stdio stream, and
 * the check a name must pass before it may be opened. A list is a 16-bit little-endian count, then
 * for each name a 16-bit length and that many bytes. Decoding stops at the first record it can't
 * use and keeps the names read before it.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "settings/core/mask.h"

namespace vrk {
namespace {

using Bytes = std::string;

TEST(MaskList, Bytes) {
  // The length counts the closing NUL, so 5 characters store 6 and the list takes 2 + 2 + 6 = 10
  // bytes. The explicit size keeps the string from ending at its first zero byte.
  EXPECT_EQ(EncodeMaskList({"a.mFD"}), Bytes("\x01\x00\x06\x00"
                                             "a.mFD\x00",
                                             10));
  EXPECT_EQ(EncodeMaskList({}), Bytes("\x00\x00", 2));
  // Cyrillic names are stored in windows-1251 and come back as they were.
  const std::vector<std::string> names = {"маска АЧХ.mFD", "", "b.vma"};
  const Bytes b = EncodeMaskList(names);
  // Skips the 2-byte count and the 2-byte length to reach the first name.
  EXPECT_EQ(b.substr(4, 5), "\xEC\xE0\xF1\xEA\xE0");
  size_t used = 0;
  MaskListRead r = DecodeMaskList(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &used);
  EXPECT_TRUE(r.Complete);
  EXPECT_EQ(r.Names, names);
  EXPECT_EQ(used, b.size());
}

TEST(MaskList, FileWriterCountsItsBytesAndReadsBack) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  int32_t count = 7;
  ASSERT_TRUE(WriteMaskList(f, {"a.mFD", "сумма.mFD"}, count));
  // The writer adds to the running count instead of setting it. The Cyrillic name takes 9 bytes in
  // windows-1251 plus its NUL, so 22 bytes are added to 7.
  EXPECT_EQ(count, 7 + 2 + 2 + 6 + 2 + 10);
  // Besides going back to the start, this is the repositioning C requires between writing and
  // reading one stream.
  std::rewind(f);
  MaskListRead r = ReadMaskListFrom(f);
  EXPECT_TRUE(r.Complete);
  EXPECT_EQ(r.Names, (std::vector<std::string>{"a.mFD", "сумма.mFD"}));
  std::fclose(f);

  // A file open for reading only refuses the first write; nothing is counted.
  std::FILE* ro = std::fopen("/dev/null", "rb");
  ASSERT_NE(ro, nullptr);
  count = 0;
  EXPECT_FALSE(WriteMaskList(ro, {"a"}, count));
  EXPECT_EQ(count, 0);
  std::fclose(ro);
}

TEST(MaskList, CutAndHostileRecords) {
  // A readable count and a complete list are reported separately. The literals are split after
  // some escapes because a hex escape would otherwise swallow following letters such as "b" or
  // "a".
  struct Case {
    const char* what;
    Bytes bytes;
    bool haveCount, complete;
    std::vector<std::string> names;
  } cases[] = {
      {"empty input", Bytes(), false, false, {}},
      {"one byte", Bytes("\x01", 1), false, false, {}},
      {"negative count", Bytes("\xFF\xFF", 2), false, false, {}},
      {"cut after the count", Bytes("\x02\x00", 2), true, false, {}},
      {"cut in a name",
       Bytes("\x02\x00\x02\x00"
             "a\x00"
             "\x05\x00"
             "bc",
             10),
       true,
       false,
       {"a"}},
      {"zero length", Bytes("\x01\x00\x00\x00", 4), true, false, {}},
      {"negative length", Bytes("\x01\x00\x00\x80", 4), true, false, {}},
      {"text up to the first NUL",
       Bytes("\x01\x00\x04\x00"
             "ab\x00z",
             8),
       true,
       true,
       {"ab"}},
      {"no NUL at all",
       Bytes("\x01\x00\x02\x00"
             "ab",
             6),
       true,
       true,
       {"ab"}},
  };
  for (const Case& c : cases) {
    MaskListRead r =
        DecodeMaskList(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(r.HaveCount, c.haveCount) << c.what;
    EXPECT_EQ(r.Complete, c.complete) << c.what;
    EXPECT_EQ(r.Names, c.names) << c.what;
  }
}

TEST(MaskList, NamesThatMayBeOpened) {
  // Two dots are refused anywhere, even inside "a..mFD", and so are both kinds of slash.
  for (const char* bad : {"", "../a.mFD", "a/b.mFD", "..\\a.mFD", "/etc/passwd", "a..mFD"})
    EXPECT_FALSE(IsSafeMaskName(bad)) << bad;
  for (const char* good : {"a.mFD", "маска 1.vma", ".mFD"}) EXPECT_TRUE(IsSafeMaskName(good));
}

}  // namespace
}  // namespace vrk
