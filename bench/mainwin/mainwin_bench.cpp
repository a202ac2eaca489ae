// The whole program's main window offscreen, built as start-up builds it, with all nine views
// restored and tiled, fed a stream of frames recorded from the simulated analyser over a
// pseudo-terminal: sine, noise, multi-frequency, O.81, impedance and echo frames. Each frame
// is presented as the display thread presents it (the frame presentation, then the staged
// chart refresh) and the event loop then runs what it brings (the paints, the charts' draws).
// Timed: the UI thread's time per frame, from the presentation to the end of its paints, busy
// (its CPU time) and on the wall clock; the busy p50 and p99 against 5 ms and 16 ms, the wall
// clock's beside them, with the chart draws a frame, per kind and in all.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/load_average.h"
#include "chart/chart.h"
#include "controls/dialogs.h"
#include "link/identification.h"
#include "mainwin/live_session.h"
#include "mainwin/main_form.h"
#include "mainwin/winmain.h"
#include "platform/instance_slot.h"
#include "platform/pty.h"
#include "platform/qt/qt_dispatcher.h"
#include "platform/serial_port.h"
#include "session/session.h"
#include "settings/set_device_form.h"
#include "sim/engine/streams.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "vrkwin/program_parts.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kP50GoalMs = 5, kP99GoalMs = 16;
constexpr int kFramesPerKind = 12;
int passes = 5;  // the recorded stream is presented this many times (--passes=N)
constexpr QSize kMainSize(1600, 1000);

using vrk::bench::LoadAverage;

// Real-time pumping of the main thread's events until pred holds or ms pass.
bool Pump(const std::function<bool()>& pred, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    QApplication::processEvents();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

// A kind of frame and the button of the settings dialog with which the operator asks for it,
// on the line "VFC 4 G 600 M 600" (code 6: the own generator and the meter on the line).
struct Kind {
  const char* name;
  QPushButton* vrk::TForm_SetDevice::*button;
  std::function<bool(int)> is;
};

constexpr int16_t kLineType = 6;
const Kind kKinds[] = {
    {"sine", &vrk::TForm_SetDevice::SIN, [](int t) { return t > 0; }},
    {"noise", &vrk::TForm_SetDevice::Block_Gen_Button, [](int t) { return t == 0; }},
    {"multi-frequency", &vrk::TForm_SetDevice::MTTS, [](int t) { return t == -1; }},
    {"O.81", &vrk::TForm_SetDevice::O81_Button, [](int t) { return t == -9; }},
    {"impedance", &vrk::TForm_SetDevice::Imped, [](int t) { return t == -7; }},
    {"echo", &vrk::TForm_SetDevice::ECHO_Button, [](int t) { return t == -6; }},
};
constexpr int kKindCount = static_cast<int>(std::size(kKinds));

struct Frame {
  int kind;
  std::unique_ptr<vrk::TResultsBlock> results;
  vrk::DeviceSettings settings;
};

// The program, its session against the simulated analyser and the recorded frames.
struct Program {
  QTemporaryDir dir;
  vrk::ScriptedDialogs dialogs;
  vrk::InstanceSlot slot;
  vrk::Session session;  // as the program entry keeps it, for the main window's whole life
  vrk::TMainForm* main = nullptr;
  vrk::PtyPair pty;
  vrk::sim::EngineStreamSource streams{Line()};
  vrk::sim::AnalyserSim sim{vrk::kDefaultIdentificationText};
  std::vector<Frame> frames;
  std::string error;

  static vrk::sim::Scenario Line() {
    vrk::sim::Scenario sc;
    sc.lossDb = 6;
    sc.noiseDbm = -60;
    sc.h2Db = -40;
    sc.phaseJitterDeg = 3;
    sc.phaseJitterHz = 50;
    sc.impulsesPerMin = 30;
    sc.interruptionsPerMin = 10;
    sc.lineR = 600;
    sc.lineCuF = 1;
    sc.lineLmH = 10;
    sc.bandLimited = true;
    return sc;
  }

  bool Build() {
    qputenv("VRKWIN_HOME", dir.path().toUtf8());
    vrk::JoinProgramParts();
    main = vrk::StartUp(slot, session, dir.path() + "/", QStringList(), vrk::DefaultAutoForms());
    if (!main) return (error = "start-up failed", false);
    main->Options.AutoChangeForm = false;  // the nine views stay where they are put
    main->resize(kMainSize);
    main->show();
    main->StartIdle();
    QApplication::processEvents();
    Pump([] { return false; }, 300);  // the first idle moment: splash gone, default trends
    for (QMdiSubWindow* sub : main->MdiArea->subWindowList()) sub->showNormal();
    main->N50->trigger();  // "Расположить черепицей"
    QApplication::processEvents();
    if (main->MdiArea->subWindowList().size() != 9) return (error = "not nine views", false);
    return true;
  }

  bool Record() {
    if (!pty.Open()) return (error = "no pseudo-terminal", false);
    sim.SetStreamSource(&streams);
    sim.Start(pty.MasterFd());
    main->LiveSession()->Control().SetPortOpener(
        [this](int, int* err) { return vrk::OpenSerialDevice(pty.SlavePath(), err); });
    // Every new live frame passes the recorder: the frame is taken there, as presented.
    int want = -1, skip = 0;
    auto record = main->Hooks.RecordFrame;
    main->Hooks.RecordFrame = [this, record, &want, &skip](QString& reason) {
      const vrk::TResultsBlock& r = main->Link().ResultsBlock;
      if (want >= 0 && kKinds[want].is(r.SignalType)) {
        if (skip > 0) {
          --skip;
        } else {
          Frame f{want, std::make_unique<vrk::TResultsBlock>(r), {}};
          {
            std::lock_guard<std::mutex> guard(main->Link().SettingsLock);
            f.settings = main->Link().UiSettings;
          }
          frames.push_back(std::move(f));
        }
      }
      return record ? record(reason) : true;
    };
    main->Start_Button->click();
    auto* device = static_cast<vrk::TForm_SetDevice*>(main->SetDeviceDialog());
    main->Self_Gen_Button->click();  // the dialog on its own generator's page
    auto press = [&](QPushButton* vrk::TForm_SetDevice::*button) {
      QPushButton* b = device->*button;
      return Pump([&] { return b->isEnabled(); }, 30000) && (b->click(), true);
    };
    main->TypeLine->setCurrentIndex(vrk::TMainForm::TypeLineItemOf(kLineType));
    main->TypeLineChange();
    for (int k = 0; k < kKindCount; ++k) {
      const size_t before = frames.size();
      want = k;
      skip = 2;  // the frames while the generator settles
      std::fprintf(stderr, "recording %s frames...\n", kKinds[k].name);
      if (!press(kKinds[k].button))
        return (error = std::string("no button for ") + kKinds[k].name, false);
      if (!Pump([&] { return frames.size() - before >= kFramesPerKind; }, 90000))
        return (error = std::string("no ") + kKinds[k].name + " frames", false);
    }
    want = -1;
    main->Hooks.RecordFrame = record;
    device->BitBtn1->click();  // the dialog closed again
    // The link and the display rest; the frames are presented from here on this thread.
    main->LiveSession()->SuspendLink(true);
    main->LiveSession()->SuspendDisplay(true);
    Pump([] { return false; }, 500);
    return true;
  }
};

Program* program = nullptr;

// This thread's CPU time, ms: the time the UI thread is busy, whatever else the machine runs.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
  return v[i];
}

// Per frame: the UI thread's busy (CPU) time, its time on the wall clock, the chart draws.
struct Stats {
  std::vector<double> busy, wall, draws;
  double Busy(double q) const { return Quantile(busy, q); }
  double Wall(double q) const { return Quantile(wall, q); }
  double DrawsPerFrame() const {
    double s = 0;
    for (double d : draws) s += d;
    return draws.empty() ? 0 : s / static_cast<double>(draws.size());
  }
};
Stats all;
Stats byKind[kKindCount];

// One frame as the display thread brings it: presentation, staged refresh, then the paints.
void PresentFrame(const Frame& f) {
  vrk::TMainForm& main = *program->main;
  vrk::LinkShared& link = main.Link();
  link.ResultsBlock = *f.results;
  {
    std::lock_guard<std::mutex> guard(link.SettingsLock);
    link.UiSettings = f.settings;
  }
  link.NewFrame = 1;
  uint8_t newFrame = 1;
  main.LiveSession()->ShowFrame(newFrame, 0, 0);
  link.NewFrame = newFrame;
  while (link.RefreshStage != 0) {
    const int before = link.RefreshStage;
    main.LiveSession()->RefreshChartsStep();
    if (link.RefreshStage == before) link.RefreshStage = 0;
  }
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
}

void BM_MainWindowFrame(benchmark::State& state) {
  if (!program) {
    state.SkipWithError("no recorded frames");
    return;
  }
  const std::vector<Frame>& frames = program->frames;
  size_t i = 0;
  for (auto _ : state) {
    const Frame& f = frames[i % frames.size()];
    ++i;
    const uint64_t draws = vrk::chart::Chart::DrawCount();
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuMs();
    PresentFrame(f);
    const double busy = ThreadCpuMs() - c0;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const double drawn = static_cast<double>(vrk::chart::Chart::DrawCount() - draws);
    state.SetIterationTime(ms / 1000);
    for (Stats* s : {&all, &byKind[f.kind]}) {
      s->busy.push_back(busy);
      s->wall.push_back(ms);
      s->draws.push_back(drawn);
    }
  }
  state.counters["busy_p50_ms"] = all.Busy(0.5);
  state.counters["busy_p99_ms"] = all.Busy(0.99);
  state.counters["p50/goal"] = all.Busy(0.5) / kP50GoalMs;
  state.counters["p99/goal"] = all.Busy(0.99) / kP99GoalMs;
  state.counters["wall_p99_ms"] = all.Wall(0.99);
  state.counters["draws/frame"] = all.DrawsPerFrame();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  vrk::QtDispatcher dispatcher;
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--passes=", 0) == 0)
      passes = std::max(1, std::atoi(argv[i] + 9));
  auto p = std::make_unique<Program>();
  if (!p->Build() || !p->Record()) {
    std::fprintf(stderr, "bench_mainwin: %s\n", p->error.c_str());
    for (const auto& d : p->dialogs.shown)
      std::fprintf(stderr, "  box: %s\n", d.text.toStdString().c_str());
    return 1;
  }
  program = p.get();
  const std::string before = LoadAverage();
  benchmark::RegisterBenchmark("MainWindowFrame", BM_MainWindowFrame)
      ->Iterations(static_cast<int64_t>(program->frames.size()) * passes)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nload average before %s, after %s\n", before.c_str(), LoadAverage().c_str());
  std::printf(
      "main window %dx%d on the %s platform, the nine views restored and tiled; %d frames "
      "of each kind recorded from the simulated analyser at 115200 bit/s, presented %d "
      "times\n",
      kMainSize.width(), kMainSize.height(), QGuiApplication::platformName().toStdString().c_str(),
      kFramesPerKind, passes);
  std::printf(
      "UI-thread time per frame (presentation, staged refresh, paints), busy (CPU) and on "
      "the wall clock:\n");
  for (int k = 0; k < kKindCount; ++k) {
    const Stats& s = byKind[k];
    std::printf(
        "  %-16s busy p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms; wall p50 %6.2f ms  p99 "
        "%6.2f ms; %.1f chart draws a frame\n",
        kKinds[k].name, s.Busy(0.5), s.Busy(0.99), s.Busy(1), s.Wall(0.5), s.Wall(0.99),
        s.DrawsPerFrame());
  }
  std::printf(
      "  %-16s busy p50 %6.2f ms (%.2f of the %.0f ms goal)  p99 %6.2f ms (%.2f of the %.0f "
      "ms goal)  max %6.2f ms; wall p50 %6.2f ms (%.2f)  p99 %6.2f ms (%.2f); %.1f chart "
      "draws a frame\n",
      "all", all.Busy(0.5), all.Busy(0.5) / kP50GoalMs, kP50GoalMs, all.Busy(0.99),
      all.Busy(0.99) / kP99GoalMs, kP99GoalMs, all.Busy(1), all.Wall(0.5),
      all.Wall(0.5) / kP50GoalMs, all.Wall(0.99), all.Wall(0.99) / kP99GoalMs, all.DrawsPerFrame());
  benchmark::Shutdown();
  // The session's threads end with the window.
  program->dialogs.messageAnswers = {vrk::IdYes};
  program->main->LiveSession()->SuspendLink(false);
  program->main->LiveSession()->SuspendDisplay(false);
  program = nullptr;
  p->main->End_Button->click();
  Pump([&] { return p->main->Start_Button->isEnabled(); }, 20000);
  delete p->main;
  p->sim.Stop();
  return 0;
}
