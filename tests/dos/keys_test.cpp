// The DOS key queue and its sources: terminal bytes, key scripts with their waits, a script in
// a FIFO, and the console output in the terminal's encoding.
#include "dos/platform/keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/lib/queue_keyboard.h"
#include "dos/platform/console.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "tests/platform/temp_folder.h"

namespace vrk::dos {
namespace {

using Keys = std::vector<uint8_t>;

TEST(KeysTest, TerminalBytes) {
  struct Case {
    std::string in;
    Keys keys;
  };
  const Case cases[] = {
      {"w\r", {'w', 13}},
      {"\n\x1b", {13, 27}},
      {"\x7f\x08", {8, 8}},
      {"\x1b[D\x1b[C", {0, 75, 0, 77}},
      {"\x1b[2~\x1b[3~", {0, 82, 0, 83}},
      {"\x1bOD", {0, 75}},
      {"Зв", {0x87, 0xA2}},  // code page 866, so both layouts' letters arrive
      {"\x1b[A", {}},        // keys the programs do not know are dropped
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalBytesToKeys(c.in), c.keys) << c.in;
}

TEST(KeysTest, ScriptTypesAfterEachReadAndWaitsForTheScreen) {
  ManualClock clock{0};
  ScopedClock scoped{clock};
  bool shown = false;
  SetScreenTextProbe([&shown](const std::string& t) { return shown && t == "Меню"; });
  KeyQueue q;
  KeyScript script("type ab\\r\nwait Меню\next 77\nkey 27\npause 500\ntype З\n");
  q.AddSource(&script);
  EXPECT_EQ(q.ReadKey(), 'a');
  ASSERT_TRUE(q.KeyWaiting());
  // Keys typed ahead are dropped by the program; the script's next ones still come.
  q.Discard();
  EXPECT_EQ(q.ReadKey(), 13);
  EXPECT_FALSE(q.KeyWaiting());  // held until the screen shows the text
  shown = true;
  EXPECT_EQ(q.ReadKey(), 0);
  EXPECT_EQ(q.ReadKey(), 77);
  EXPECT_EQ(q.ReadKey(), 27);
  const uint64_t before = clock.Milliseconds();
  EXPECT_EQ(q.ReadKey(), 0x87);
  EXPECT_GE(clock.Milliseconds() - before, 500u);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(script.Error().empty());
  SetScreenTextProbe({});
  KeyScript bad("press any\n");
  EXPECT_EQ(bad.Error(), "press any");
}

// A key the program is not ready for is typed again, a period apart, until the prompt shows.
TEST(KeysTest, ScriptTypesAgainUntilTheScreenShows) {
  ManualClock clock{0};
  ScopedClock scoped{clock};
  bool shown = false;
  SetScreenTextProbe([&shown](const std::string& t) { return shown && t == "Номинал"; });
  KeyQueue q;
  KeyScript script("type b\nuntil 1000 Номинал\ntype 1\n");
  q.AddSource(&script);
  EXPECT_EQ(q.ReadKey(), 'b');
  EXPECT_FALSE(q.KeyWaiting());
  clock.Advance(999);
  EXPECT_FALSE(q.KeyWaiting());
  clock.Advance(1);
  EXPECT_EQ(q.ReadKey(), 'b');
  clock.Advance(1000);
  shown = true;  // the prompt came: no more b, the next line goes on
  EXPECT_EQ(q.ReadKey(), '1');
  EXPECT_TRUE(script.Finished());
  SetScreenTextProbe({});
  EXPECT_EQ(KeyScript("until 1000 x\n").Error(), "until 1000 x");  // nothing to type again
  EXPECT_EQ(KeyScript("type b\nuntil x\n").Error(), "until x");
}

TEST(KeysTest, ScriptFromAFifo) {
  ManualClock clock{0};
  ScopedClock scoped{clock};
  test::TempFolder dir;
  const std::string fifo = dir.File("i26-keys");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  test::ScopedEnv env("VRK_KEYS", fifo);
  auto source = FileKeyScript::FromEnvironment();
  ASSERT_TRUE(source && source->IsOpen());
  KeyQueue q;
  q.AddSource(source.get());
  EXPECT_FALSE(q.KeyWaiting());
  const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(w, 0);
  const std::string lines = "type x\nkey 1";  // the second line has no newline yet
  ASSERT_EQ(::write(w, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  EXPECT_EQ(q.ReadKey(), 'x');
  EXPECT_FALSE(q.KeyWaiting());
  ASSERT_EQ(::write(w, "3\n", 2), 2);
  EXPECT_EQ(q.ReadKey(), 13);
  ::close(w);
}

TEST(KeysTest, ProgramKeysFeedTheTextInterfaceFromTheScript) {
  test::TempFolder dir;
  const std::string path = dir.File("keys.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("type q\n", f);
  std::fclose(f);
  test::ScopedEnv env("VRK_KEYS", path);
  {
    ProgramKeys keys;
    EXPECT_TRUE(CurrentKeyboard().KeyWaiting());
    EXPECT_EQ(CurrentKeyboard().ReadKey(), 'q');
  }
  EXPECT_FALSE(CurrentKeyboard().KeyWaiting());  // back to no keyboard
}

TEST(ConsoleTest, CapturedAndShownForScriptWaits) {
  Console& c = Console::Get();
  c.StartCapture();
  const std::string text = FromUtf8("Vrkcal: нет связи\n", CodePage::Cp866);
  c.Printf("%s%d", text.c_str(), 7);
  EXPECT_EQ(c.Captured(), text + "7");
  EXPECT_TRUE(c.Shows("нет связи"));
  EXPECT_TRUE(ScreenShows("Vrkcal:"));
  EXPECT_FALSE(c.Shows("есть связь"));
  c.StopCapture();
}

}  // namespace
}  // namespace vrk::dos
