/*
 * Runs the display: a presenter shows the framebuffer and collects window events, while Screen
 * decides when there is something to show. Opening installs two hooks, one that lets key scripts
 * search the grid and one that lets waits call Pump; closing removes them. Pump handles events
 * first, then compares generation counters to see whether the picture or the text dump is out of
 * date, each with its own shortest interval. Window keys pass through SdlKeyToDos or text input
 * into the key sink, by default the DOS key queue.
 */
#include "dos/platform/screen.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dos/platform/event_pump.h"
#include "dos/platform/keys.h"
#include "platform/code_page.h"
#include "platform/replace_file.h"

namespace vrk::dos {
namespace {

// A steady clock keeps the intervals right when the system's time is changed.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Integer division gives 16666 microseconds between pictures.
constexpr int64_t kPresentIntervalUs = 1000000 / 60;
constexpr int64_t kDumpIntervalUs = 20000;

// Shows nothing and yields no keys; the grid, the text dump and the PNG do not depend on the
// presenter and work the same.
class HeadlessPresenter : public Presenter {
 public:
  void Present(const Framebuffer&) override {}
  void Poll(const std::function<void(uint8_t)>&, const std::function<void()>&) override {}
};

class SdlPresenter : public Presenter {
 public:
  // Goes in the reverse order of creation, as the texture belongs to the renderer and the renderer
  // to the window. The null tests matter when Start stopped halfway.
  ~SdlPresenter() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Start(int lines, std::string& error) {
    lines_ = lines;
    // SDL would turn SIGINT and SIGTERM into quit events; this program ends on them itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    // A usable VRK_SCREEN_SCALE wins, held to 8 at most; text that is no number reads as 0 and
    // falls to the automatic choice. That doubles the window only when the desktop has room with a
    // margin: 350 lines need a height of 2 * 350 + 96 = 796.
    int scale = 1;
    if (const char* s = std::getenv("VRK_SCREEN_SCALE"); s && std::atoi(s) >= 1) {
      scale = std::min(std::atoi(s), 8);
    } else {
      SDL_DisplayMode mode;
      if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w >= 2 * kScreenWidth + 64 &&
          mode.h >= 2 * lines + 96)
        scale = 2;
    }
    window_ = SDL_CreateWindow("VRK-5", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale, lines * scale, 0);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      error = SDL_GetError();
      return false;
    }
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, lines);
    if (!texture_) {
      error = SDL_GetError();
      return false;
    }
    // Packs the palette once, fully opaque, so that Present needs one table lookup per pixel.
    // Entry 1, blue 0xAA, becomes 0xFF0000AA.
    for (int i = 0; i < 16; ++i) {
      const Rgb& c = StandardPalette()[static_cast<size_t>(i)];
      argb_[i] =
          0xFF000000u | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
    }
    pixels_.resize(static_cast<size_t>(kScreenWidth) * lines);
    SDL_StartTextInput();
    return true;
  }

  void Present(const Framebuffer& fb) override {
    // The framebuffer can be resized after the window was made, so only lines that both have are
    // copied. The mask in the loop keeps each index inside the 16 colours.
    const int lines = std::min(lines_, fb.Lines());
    const auto& src = fb.Pixels();
    for (size_t i = 0; i < static_cast<size_t>(kScreenWidth) * lines; ++i)
      pixels_[i] = argb_[src[i] & 15];
    // The pitch is in bytes: four for each ARGB pixel.
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kScreenWidth * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void Poll(const std::function<void(uint8_t)>& keySink,
            const std::function<void()>& onBreak) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          if (onBreak) onBreak();
          break;
        case SDL_TEXTINPUT: {
          // With Ctrl or Alt held the character is dropped, so such combinations count only
          // through their key-down event.
          if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) break;
          const std::string bytes = FromUtf8(e.text.text, CodePage::Cp866);
          for (char b : bytes)
            if (keySink) keySink(static_cast<uint8_t>(b));
          break;
        }
        case SDL_KEYDOWN: {
          const unsigned mod = e.key.keysym.mod;
          // These end the program through the break handler and put no code in the queue.
          if ((mod & KMOD_CTRL) && (e.key.keysym.sym == SDLK_c || e.key.keysym.sym == SDLK_PAUSE)) {
            if (onBreak) onBreak();
            break;
          }
          // A printable key gives a count of 0 here, as its character comes with SDL_TEXTINPUT;
          // otherwise it would be typed twice.
          const KeyCodes k = SdlKeyToDos(e.key.keysym.sym, mod);
          for (int i = 0; i < k.count; ++i)
            if (keySink) keySink(k.codes[i]);
          break;
        }
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED) exposed_ = true;
          break;
        default:
          break;
      }
    }
  }

  // Reading the flag also clears it, so one exposure is reported once.
  bool TakeExposed() {
    const bool e = exposed_;
    exposed_ = false;
    return e;
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint32_t> pixels_;
  uint32_t argb_[16] = {};
  int lines_ = kScreenLines;
  bool exposed_ = false;
};

}  // namespace

// A count of 0 means that the key has no code here. Alt changes only Left and Right; the other
// keys give the same codes with or without it.
KeyCodes SdlKeyToDos(int keycode, unsigned modifiers) {
  const bool alt = modifiers & KMOD_ALT;
  auto plain = [](uint8_t c) { return KeyCodes{1, {c, 0}}; };
  auto extended = [](uint8_t scan) { return KeyCodes{2, {0, scan}}; };
  switch (keycode) {
    case SDLK_ESCAPE:
      return plain(27);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return plain(13);
    case SDLK_BACKSPACE:
      return plain(8);
    case SDLK_TAB:
      return plain(9);
    case SDLK_LEFT:
      return extended(alt ? 155 : 75);
    case SDLK_RIGHT:
      return extended(alt ? 157 : 77);
    case SDLK_UP:
      return extended(72);
    case SDLK_DOWN:
      return extended(80);
    case SDLK_HOME:
      return extended(71);
    case SDLK_END:
      return extended(79);
    case SDLK_PAGEUP:
      return extended(73);
    case SDLK_PAGEDOWN:
      return extended(81);
    case SDLK_INSERT:
      return extended(82);
    case SDLK_DELETE:
      return extended(83);
    default:
      break;
  }
  // SDL numbers F1 to F10 in sequence, so F1 gives 59 and F10 gives 59 + 9 = 68.
  if (keycode >= SDLK_F1 && keycode <= SDLK_F10)
    return extended(static_cast<uint8_t>(59 + (keycode - SDLK_F1)));
  return {};
}

std::unique_ptr<Presenter> MakeHeadlessPresenter() {
  return std::make_unique<HeadlessPresenter>();
}

// On failure the half-started presenter is destroyed on return, which releases whatever Start had
// already made.
std::unique_ptr<Presenter> MakeSdlPresenter(int lines, std::string& error) {
  auto p = std::make_unique<SdlPresenter>();
  if (!p->Start(lines, error)) return nullptr;
  return p;
}

// Both defaults can be replaced through the setters; Pump hands over whichever are current.
Screen::Screen()
    : keySink_([](uint8_t code) { KeyQueue::Get().Push(code); }), onBreak_(BreakProgram) {}

void BreakProgram() {
  // A starter that ignored SIGINT (a background job) must not make the window unclosable.
  struct sigaction now {};
  // Without a new action sigaction only reads the present one. A handler that the program
  // installed is left in place and gets the signal.
  if (sigaction(SIGINT, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
    std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
}

Screen& Screen::Get() {
  static Screen screen;
  return screen;
}

std::string Screen::Open(int lines) {
  // Opening twice is no error: the first presenter stays and lines is ignored.
  if (presenter_) return {};
  const char* kind = std::getenv("VRK_SCREEN");
  if (kind && std::string(kind) == "headless") {
    OpenWith(MakeHeadlessPresenter(), lines);
    return {};
  }
  std::string error;
  auto sdl = MakeSdlPresenter(lines, error);
  if (!sdl)
    return "cannot open the screen window (" + error +
           "); run with VRK_SCREEN=headless to work without a window";
  OpenWith(std::move(sdl), lines);
  return {};
}

void Screen::OpenWith(std::unique_ptr<Presenter> presenter, int lines) {
  presenter_ = std::move(presenter);
  // Key scripts that wait for a text look at the cells, and the display runs in every wait.
  SetScreenTextProbe([this](const std::string& utf8) { return grid_.Contains(utf8); });
  // Both hooks capture this object, so Close has to clear them. The presenter is set before them
  // because Pump does nothing without one.
  SetEventPump([this] { Pump(); });
  // An equal line count skips the resize, which would wipe what has already been drawn.
  if (fb_.Lines() != lines) fb_.Resize(lines);
  // Marks the picture as not yet shown, so a new presenter gets it even if the framebuffer has not
  // changed since the last one.
  presentedGeneration_ = ~0ull;
  Pump();
}

void Screen::Close() {
  if (!presenter_) return;
  if (const char* png = std::getenv("VRK_SCREEN_PNG"); png && *png) {
    const std::string error = WritePng(png);
    if (!error.empty()) std::fprintf(stderr, "screen picture not written: %s\n", error.c_str());
  }
  // Goes past the interval that Pump keeps, so changes made just before closing still reach the
  // file.
  WriteTextDump();
  SetEventPump({});
  SetScreenTextProbe({});
  presenter_.reset();
}

void Screen::WriteTextDump() {
  const char* path = std::getenv("VRK_SCREEN_TEXT");
  // The generation test avoids rewriting the file with the same text.
  if (!path || !*path || grid_.Generation() == dumpedGeneration_) return;
  dumpedGeneration_ = grid_.Generation();
  WriteFileReplacing(path, grid_.Text());
}

void Screen::Pump() {
  if (!presenter_) return;
  // Comes before the time checks, so keys and close requests are handled at every pump, even when
  // no picture is due.
  presenter_->Poll(keySink_, onBreak_);
  const int64_t now = NowUs();
  // Only the SDL presenter tracks exposure; for any other the cast gives null and exposed is
  // false.
  auto* sdl = dynamic_cast<SdlPresenter*>(presenter_.get());
  const bool exposed = sdl && sdl->TakeExposed();
  // Changes that come faster than the interval are merged: the generations stay different, and a
  // later pump presents the newest state.
  if ((fb_.Generation() != presentedGeneration_ || exposed) &&
      now - lastPresentUs_ >= kPresentIntervalUs) {
    presenter_->Present(fb_);
    presentedGeneration_ = fb_.Generation();
    lastPresentUs_ = now;
  }
  // Timed apart from the picture, so a script or test watching the file sees changes about every
  // 20 ms at most.
  if (grid_.Generation() != dumpedGeneration_ && now - lastDumpUs_ >= kDumpIntervalUs) {
    WriteTextDump();
    lastDumpUs_ = now;
  }
}

}  // namespace vrk::dos
