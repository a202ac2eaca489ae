/*
 * Checks the conversion between UTF-8 and the two Cyrillic code pages, Windows-1251 and CP866. All
 * 256 bytes must survive the way to UTF-8 and back, known texts fix the actual mapping, and input
 * that a page cannot hold turns into question marks.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace vrk {
namespace {

std::string AllBytes() {
  std::string s;
  // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

TEST(CodePageTest, EveryByteRoundTripsThroughUtf8) {
  for (CodePage page : {CodePage::Windows1251, CodePage::Cp866}) {
    const std::string bytes = AllBytes();
    std::string utf8 = ToUtf8(bytes, page);
    EXPECT_EQ(FromUtf8(utf8, page), bytes) << static_cast<int>(page);
    // Each byte is exactly one character.
    size_t chars = 0;
    // UTF-8 continuation bytes look like 10xxxxxx, so counting the others counts characters: D0 81
    // adds one.
    for (unsigned char c : utf8) chars += (c & 0xC0) != 0x80;
    EXPECT_EQ(chars, 256u);
  }
}

TEST(CodePageTest, KnownLettersInBothPages) {
  struct Case {
    CodePage page;
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {CodePage::Windows1251, "\xcd\xe5\xf2 \xe4\xe0\xed\xed\xfb\xf5!", "Нет данных!"},
      {CodePage::Windows1251, "\xa8\xb8\xb9", "Ёё№"},
      {CodePage::Cp866, "\x8d\xa5\xe2 \xa4\xa0\xad\xad\xeb\xe5!", "Нет данных!"},
      {CodePage::Cp866, "\xf0\xf1\xb3\xc4", "Ёё│─"},
      {CodePage::Windows1251, "A\x98Z", "A\xc2\x98Z"},  // the one byte 1251 leaves undefined
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUtf8(c.bytes, c.page), c.utf8);
    EXPECT_EQ(FromUtf8(c.utf8, c.page), c.bytes);
  }
}

TEST(CodePageTest, UnencodableAndBrokenInputBecomesQuestionMarks) {
  // One mark stands for a whole character, not for each of the three bytes of the euro sign.
  EXPECT_EQ(FromUtf8("a€b", CodePage::Cp866), "a?b");
  EXPECT_EQ(FromUtf8("日本", CodePage::Windows1251), "??");
  EXPECT_EQ(FromUtf8("x\xd0", CodePage::Windows1251), "x?");     // cut sequence
  EXPECT_EQ(FromUtf8("\xff\xfe", CodePage::Windows1251), "??");  // never UTF-8
  EXPECT_EQ(FromUtf8("€", CodePage::Windows1251), "\x88");
}

}  // namespace
}  // namespace vrk
