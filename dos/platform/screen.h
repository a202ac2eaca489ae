// The service programs' display: the framebuffer and the text-cell grid, shown in an SDL2
// window or kept headless (VRK_SCREEN=headless), with the window's keys delivered as DOS key
// codes. Waits and key polls pump it; a picture is presented at most 60 times a second.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dos/platform/vga.h"

namespace vrk::dos {

// Shows the framebuffer and turns window events into keys.
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void Present(const Framebuffer& fb) = 0;
  // Handles waiting window events; keys go to the sink, a close request to onBreak.
  virtual void Poll(const std::function<void(uint8_t)>& keySink,
                    const std::function<void()>& onBreak) = 0;
};

std::unique_ptr<Presenter> MakeHeadlessPresenter();
// An SDL2 window of the screen's size times an integer scale; nullptr with the reason when
// SDL's video cannot start.
std::unique_ptr<Presenter> MakeSdlPresenter(int lines, std::string& error);

// Ctrl+Break and a closed window: SIGINT, which ends the program unless it handles SIGINT.
void BreakProgram();

class Screen {
 public:
  static Screen& Get();

  Framebuffer& Fb() { return fb_; }
  ShadowGrid& Grid() { return grid_; }

  // Starts the presenter that VRK_SCREEN names ("headless", else a window). Returns an empty
  // string, or a message saying why no window opened and how to run headless.
  std::string Open(int lines);
  // Writes the PNG that VRK_SCREEN_PNG names, the last text dump, and ends the presenter.
  void Close();
  bool IsOpen() const { return presenter_ != nullptr; }
  // For tests: a presenter of the caller's.
  void OpenWith(std::unique_ptr<Presenter> presenter, int lines);

  // Window events, the text dump (VRK_SCREEN_TEXT) when the grid changed, and a new picture
  // when one is due.
  void Pump();

  // Where window keys go (the DOS key queue); what a closed window does (Ctrl+Break).
  void SetKeySink(std::function<void(uint8_t)> sink) { keySink_ = std::move(sink); }
  void SetBreakHandler(std::function<void()> handler) { onBreak_ = std::move(handler); }

  std::string WritePng(const std::string& path) const { return WriteScreenPng(fb_, path); }

 private:
  Screen();
  void WriteTextDump();

  Framebuffer fb_;
  ShadowGrid grid_;
  std::unique_ptr<Presenter> presenter_;
  std::function<void(uint8_t)> keySink_;
  std::function<void()> onBreak_;
  uint64_t presentedGeneration_ = ~0ull;
  uint64_t dumpedGeneration_ = ~0ull;
  int64_t lastPresentUs_ = 0;
  int64_t lastDumpUs_ = 0;
};

// DOS key codes of a window key (0 then the scan code for the extended keys), or nothing.
struct KeyCodes {
  uint8_t count = 0;
  uint8_t codes[2] = {0, 0};
};
// An SDL key press (key code and modifier state) as DOS key codes: Esc 27, Enter 13,
// Backspace 8, Tab 9, the cursor and editing keys and F1-F10 as 0 + scan code, Alt+Left and
// Alt+Right as 0 + 155 and 0 + 157. Printable keys come as text input instead.
KeyCodes SdlKeyToDos(int keycode, unsigned modifiers);

}  // namespace vrk::dos
