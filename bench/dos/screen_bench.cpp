// What the service programs' screen costs: a frame of the calibration program's kind (1280
// spectrum bars, 40 text lines, a present) and one pass of a main loop (a key poll through the
// display and the running time), each with the headless presenter and the SDL2 window (SDL's
// dummy video driver unless SDL_VIDEODRIVER says otherwise). A pass is set against the 11 520
// polls a second that a byte-at-a-time receiver needs at 115200 bit/s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "dos/lib/graphics.h"
#include "dos/lib/text_ui.h"
#include "dos/platform/screen.h"

namespace {

using namespace vrk::dos;

constexpr double kPollsNeeded = 11520;

bool OpenScreen(benchmark::State& state, bool window) {
  CloseGraphics();
  setenv("VRK_SCREEN", window ? "window" : "headless", 1);
  if (window && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (InitGraphics(1) < 0) {
    state.SkipWithError(GraphicsError().c_str());
    return false;
  }
  GrSetRomFont(8, true);
  SetScreenOutput(true);
  return true;
}

void Frame(benchmark::State& state) {
  if (!OpenScreen(state, state.range(0) != 0)) return;
  const std::string line = Cp866("Гц=1020.00 дБм=+10.00 Z=600 Сек=0 Ген Изм Уст Esc   ");
  int frame = 0;
  for (auto _ : state) {
    SetDrawColor(0);
    GrFillRectXY(0, 288, 639, 479);
    SetDrawColor(10);
    for (int i = 0; i < 1280; ++i) {
      const int h = (i * 7 + frame) % 180;
      GrFillRectXY(i / 2, 479 - h, i / 2, 479);
    }
    for (int r = 0; r < 40; ++r) PutLine(r + 1, 1, 15, line, 0);
    Screen::Get().Pump();
    ++frame;
  }
  CloseGraphics();
}
BENCHMARK(Frame)->Arg(0)->Arg(1)->ArgName("window")->Unit(benchmark::kMillisecond);

class Idle : public Keyboard {
 public:
  bool KeyWaiting() override {
    Screen::Get().Pump();
    return false;
  }
  int ReadKey() override { return 13; }
};

void MainLoopPass(benchmark::State& state) {
  if (!OpenScreen(state, state.range(0) != 0)) return;
  Idle keys;
  SetKeyboard(&keys);
  for (auto _ : state) {
    benchmark::DoNotOptimize(keys.KeyWaiting());
    ShowElapsed(60, 70, 14);
  }
  state.counters["passes_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_needed"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / kPollsNeeded, benchmark::Counter::kIsRate);
  SetKeyboard(nullptr);
  CloseGraphics();
}
BENCHMARK(MainLoopPass)->Arg(0)->Arg(1)->ArgName("window");

}  // namespace
