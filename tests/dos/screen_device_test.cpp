// The screen's font, its picture file, its text dump and the window's keys.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "tests/dos/screen_fixture.h"

namespace vrk::dos::test {
namespace {

namespace fs = std::filesystem;

// A small console font: glyph 0 a blank, 1 a full block standing for U+0416, 2 a stripe for
// U+2192, every other character the code page needs mapped to glyph 0.
std::string SyntheticFont(bool withArrow) {
  // A PSF1 header: the two magic bytes, mode 2 for a Unicode table after the glyphs, and 8 bytes
  // per glyph. Glyph g therefore starts at g * 8 in the bitmap data.
  std::string d = {'\x36', '\x04', '\x02', '\x08'};
  std::string glyphs(256 * 8, '\0');
  for (int r = 0; r < 8; ++r) glyphs[8 + r] = '\xFF';
  glyphs[16 + 3] = '\x3C';
  d += glyphs;
  // Table entries are 16-bit, low byte first.
  auto put = [&](char32_t c) {
    d += static_cast<char>(c & 0xFF);
    d += static_cast<char>((c >> 8) & 0xFF);
  };
  std::vector<char32_t> others;
  for (int code = 1; code < 256; ++code) {
    char32_t cp = ControlGraphic(static_cast<uint8_t>(code));
    // Codes with a control picture take that character; 0 means there is none, and the code page
    // conversion supplies it.
    if (!cp) {
      const std::string u = ToUtf8(std::string(1, static_cast<char>(code)), CodePage::Cp866);
      // decode the one character
      const auto* p = reinterpret_cast<const unsigned char*>(u.data());
      // The length of the UTF-8 sequence picks the decoding; one to three bytes are enough for
      // this code page. Ж is D0 96, so (0x10 << 6) | 0x16 = 0x416.
      cp = u.size() == 1   ? p[0]
           : u.size() == 2 ? ((p[0] & 0x1F) << 6) | (p[1] & 0x3F)
                           : ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
    if (cp != 0x0416 && cp != 0x2192) others.push_back(cp);
  }
  // The table lists the characters of glyph 0, then of 1, then of 2 and so on, each list closed by
  // 0xFFFF. The order of these calls is what ties a character to its glyph.
  for (char32_t c : others) put(c);
  put(0xFFFF);
  put(0x0416);
  put(0xFFFF);
  // Without the arrow glyph 2 gets an empty list, but its terminator is still written, so later
  // glyphs keep their places.
  if (withArrow) put(0x2192);
  put(0xFFFF);
  for (int g = 3; g < 256; ++g) put(0xFFFF);
  return d;
}

std::string WriteGz(const fs::path& path, const std::string& data) {
  gzFile f = gzopen(path.c_str(), "wb");
  gzwrite(f, data.data(), static_cast<unsigned>(data.size()));
  gzclose(f);
  return path.string();
}

TEST(DosFont, BuiltThroughTheUnicodeTable) {
  const fs::path dir = fs::temp_directory_path() / ("dosfont-" + std::to_string(getpid()));
  fs::create_directories(dir);
  DosFont font;
  ASSERT_EQ(LoadCp866Font(WriteGz(dir / "f.psf.gz", SyntheticFont(true)), font), "");
  EXPECT_EQ(font.Glyph(0x86)[0], 0xFF);  // 'Ж' in code page 866
  EXPECT_EQ(font.Glyph(0x1A)[3], 0x3C);  // the right arrow
  EXPECT_EQ(font.Glyph('A')[0], 0x00);

  // One missing character is enough to refuse the font, and the message must name both the file
  // and the code, 0x1A for the arrow.
  const std::string missing = LoadCp866Font(WriteGz(dir / "g.psf.gz", SyntheticFont(false)), font);
  EXPECT_NE(missing.find("g.psf.gz"), std::string::npos);
  EXPECT_NE(missing.find("0x1A"), std::string::npos);
  EXPECT_NE(LoadCp866Font((dir / "none.psf.gz").string(), font).find("none.psf.gz"),
            std::string::npos);
  EXPECT_NE(LoadCp866Font(WriteGz(dir / "h.psf.gz", "not a font"), font).find("h.psf.gz"),
            std::string::npos);
  fs::remove_all(dir);
}

TEST(DosFont, TheSystemFontHasEveryCharacter) {
  std::string error;
  const DosFont* font = ScreenFont(8, &error);
  ASSERT_NE(font, nullptr) << error;
  for (int code = 1; code < 256; ++code) {
    if (code == ' ' || code == 0xFF) continue;  // space and the no-break space are blank
    bool any = false;
    for (int r = 0; r < 8; ++r) any |= font->Glyph(static_cast<uint8_t>(code))[r] != 0;
    EXPECT_TRUE(any) << "code 0x" << std::hex << code;
  }
  EXPECT_NE(ScreenFont(14), nullptr);
}

class ScreenDevice : public ScreenTest {};

TEST_F(ScreenDevice, PictureReadsBackAsTheScreen) {
  // One block for each of the 16 colours, stepped 40 by 30 so that they don't overlap and the
  // last, at (600, 450), still fits into 640 by 480.
  for (int i = 0; i < 16; ++i) {
    GrSetColor(i);
    GrMoveTo(i * 40, i * 30);
    GrFillRect(37, 29);
  }
  GrSetColor(14);
  GotoCell(40, 2);
  PutText(Cp866("Проба"));
  const std::string path =
      (fs::temp_directory_path() / ("screen-" + std::to_string(getpid()) + ".png")).string();
  ASSERT_EQ(Screen::Get().WritePng(path), "");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
  // Asking for a colour-mapped result gives one index byte per pixel and 3-byte colours in a
  // separate table. The format must be set before the size macros, which compute from it.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  std::vector<png_byte> colours(PNG_IMAGE_COLORMAP_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, colours.data()));
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const Rgb& want = StandardPalette()[Fb().At(x, y)];
      // The comparison is by colour, through the palette read from the file, so the indexes in the
      // file need not equal those in the framebuffer.
      const png_byte* c = &colours[3 * pixels[static_cast<size_t>(y) * 640 + x]];
      ASSERT_EQ((std::vector<int>{c[0], c[1], c[2]}), (std::vector<int>{want.r, want.g, want.b}))
          << x << "," << y;
    }
  fs::remove(path);
}

TEST_F(ScreenDevice, TextDumpFollowsTheGrid) {
  const std::string path =
      (fs::temp_directory_path() / ("grid-" + std::to_string(getpid()) + ".txt")).string();
  setenv("VRK_SCREEN_TEXT", path.c_str(), 1);
  GotoCell(3, 5);
  PutText(Cp866("Вход \x1A"));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // dumps are at most 50 a second
  Screen::Get().Pump();
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unsetenv("VRK_SCREEN_TEXT");
  int lines = 0;
  for (char c : text) lines += c == '\n';
  // 480 pixel rows in cells 8 high make 60 lines.
  EXPECT_EQ(lines, 60);
  EXPECT_NE(text.find("Вход →"), std::string::npos);
  // A fill empties the cells it covers.
  GrFillRectXY(32, 16, 40, 23);
  // Rows and columns count from 1, so the cell at row 3, column 5 starts at x = 4 * 8 = 32, y = 2
  // * 8 = 16. The fill takes away the first letter and the word is no longer found.
  EXPECT_FALSE(Grid().Contains("Вход"));
  fs::remove(path);
}

// A null new action makes sigaction report the current handler without changing it.
void (*Disposition(int sig))(int) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

TEST(SdlPresenter, WindowKeysArriveAsDosCodes) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // Read before the presenter exists, because SDL's start-up can install its own handlers for
  // these two signals.
  const auto term = Disposition(SIGTERM), intr = Disposition(SIGINT);
  std::string error;
  auto presenter = MakeSdlPresenter(480, error);
  ASSERT_NE(presenter, nullptr) << error;
  // The window leaves the program's signals alone: `kill` still ends it.
  EXPECT_EQ(Disposition(SIGTERM), term);
  EXPECT_EQ(Disposition(SIGINT), intr);
  Framebuffer fb;
  fb.Fill(4);
  presenter->Present(fb);

  auto text = [](const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    SDL_PushEvent(&e);
  };
  auto key = [](SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  text("Жж");  // the Russian layout
  text("q");   // the Latin one
  key(SDLK_ESCAPE, 0);
  key(SDLK_RETURN, 0);
  key(SDLK_BACKSPACE, 0);
  key(SDLK_LEFT, 0);
  // Keys without a character arrive as two codes, 0 first: Left gives 0, 75 and Right with Alt
  // gives 0, 157.
  key(SDLK_RIGHT, KMOD_LALT);
  key(SDLK_DELETE, 0);
  std::vector<int> codes;
  int breaks = 0;
  presenter->Poll([&](uint8_t c) { codes.push_back(c); }, [&] { ++breaks; });
  EXPECT_EQ(codes, (std::vector<int>{0x86, 0xA6, 'q', 27, 13, 8, 0, 75, 0, 157, 0, 83}));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  presenter->Poll([&](uint8_t c) { codes.push_back(c); }, [&] { ++breaks; });
  EXPECT_EQ(breaks, 1);  // closing the window acts as Ctrl+Break
  presenter.reset();
  unsetenv("SDL_VIDEODRIVER");
}

// If BreakProgram returned, exit(0) would end the child process normally and KilledBySignal would
// not match.
TEST(SdlPresenterDeathTest, ClosingTheWindowEndsEvenABackgroundJob) {
  // A shell's background job starts with SIGINT ignored; the close must still end the program.
  EXPECT_EXIT(
      {
        std::signal(SIGINT, SIG_IGN);
        BreakProgram();
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST(SdlPresenter, KeyTable) {
  struct Case {
    int key;
    unsigned mod;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {SDLK_LEFT, KMOD_RALT, {0, 155}},
      {SDLK_INSERT, 0, {0, 82}},
      {SDLK_F1, 0, {0, 59}},
      {SDLK_a, 0, {}},
  };
  // SDLK_a yields no codes because letters arrive as text input; a code here too would enter each
  // letter twice.
  for (const Case& c : cases) {
    const KeyCodes k = SdlKeyToDos(c.key, c.mod);
    EXPECT_EQ(std::vector<int>(k.codes, k.codes + k.count), c.codes) << c.key;
  }
}

}  // namespace
}  // namespace vrk::dos::test
