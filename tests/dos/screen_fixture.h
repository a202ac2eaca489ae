// A headless screen in the 640 x 480 mode with the programs' 8 x 8 font, a replaced clock, a
// scripted keyboard and an empty beep log, for the graphics and text-interface tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "dos/lib/graphics.h"
#include "dos/lib/text_ui.h"
#include "dos/platform/dos_font.h"
#include "dos/platform/screen.h"
#include "dos/platform/speaker.h"
#include "platform/clock.h"

namespace vrk::dos::test {

// Keys typed before the call under test (waiting at once) and keys that come later: each of those
// arrives when the program finds nothing waiting, as if typed while it waits.
class ScriptedKeyboard : public Keyboard {
 public:
  std::deque<int> typedAhead;
  std::deque<int> later;
  int reads = 0;

  bool KeyWaiting() override {
    if (!typedAhead.empty()) return true;
    if (!later.empty()) {
      typedAhead.push_back(later.front());
      later.pop_front();
    }
    return false;
  }
  int ReadKey() override {
    ++reads;
    std::deque<int>& from = typedAhead.empty() ? later : typedAhead;
    if (from.empty()) {
      ADD_FAILURE() << "the program read a key that was never typed";
      return 13;
    }
    const int k = from.front();
    from.pop_front();
    return k;
  }
  void Type(std::initializer_list<int> keys) { later.insert(later.end(), keys); }
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VRK_SCREEN", "headless", 1);
    setenv("VRK_SOUND", "off", 1);
    CloseGraphics();
    ASSERT_EQ(InitGraphics(1), 3) << GraphicsError();
    const DosFont* font = ScreenFont(8);
    ASSERT_NE(font, nullptr);
    SetFont(font->bitmaps.data(), 8, 0);
    ResetTextUi();
    SetScreenOutput(true);
    SetKeyboard(&keys);
    ClearBeepLog();
  }
  void TearDown() override {
    SetKeyboard(nullptr);
    CloseGraphics();
  }

  const Framebuffer& Fb() { return Screen::Get().Fb(); }
  const ShadowGrid& Grid() { return Screen::Get().Grid(); }
  int CountPixels(int colour) {
    int n = 0;
    for (uint8_t p : Fb().Pixels()) n += p == colour;
    return n;
  }
  // The row's text from a column (both from 1), as UTF-8.
  std::string RowFrom(int row, int column, size_t characters);

  ManualClock clock{0, 0};
  ScopedClock useClock{clock};
  ScriptedKeyboard keys;
};

inline std::string ScreenTest::RowFrom(int row, int column, size_t characters) {
  // The grid row is 80 characters of UTF-8 of varying width: cut by characters.
  const std::string text = Grid().RowText(row);
  size_t at = 0, index = 0;
  std::string out;
  while (at < text.size()) {
    size_t len = 1;
    const auto b = static_cast<unsigned char>(text[at]);
    if (b >= 0xF0)
      len = 4;
    else if (b >= 0xE0)
      len = 3;
    else if (b >= 0xC0)
      len = 2;
    if (index + 1 >= static_cast<size_t>(column) && index + 1 < column + characters)
      out += text.substr(at, len);
    at += len;
    ++index;
  }
  return out;
}

}  // namespace vrk::dos::test
