// A live session against the simulated analyser recorded, saved, and replayed from the command
// line: each replayed frame shows what the live one showed, at its time.
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "controls/panel.h"
#include "link/identification.h"
#include "mainwin/globals.h"
#include "mainwin/live_session.h"
#include "platform/pty.h"
#include "platform/qt/qt_dispatcher.h"
#include "platform/serial_port.h"
#include "results/core/zone_rule.h"
#include "results/play_form.h"
#include "results_fixture.h"
#include "sim/engine/streams.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"

namespace vrk {
namespace {

struct Shown {
  int code = 0;
  float value = 0;
  QString frameTime, signal, clock;
};

class EndToEndTest : public ResultsFixture {
 protected:
  void SetUp() override {
    ResultsFixture::SetUp();
    ASSERT_TRUE(pty.Open());
    sim.Start(pty.MasterFd());
    form->LiveSession()->Control().SetPortOpener(
        [this](int, int* err) { return OpenSerialDevice(pty.SlavePath(), err); });
    DeviceSettings& s = form->Link().UiSettings;
    s.LineType = 4;
    s.Maxsig = 20, s.Minsig = -55, s.Freq_Spectr = 25, s.SIN_LEV = -10, s.SIN_FREQ = 1020;
    s.CommandFlags = kCmdLineType;
    // What the main window shows of each presented frame, by its analyser time.
    form->Hooks.UpdateTrends = [this](const TrendInputs&) {
      const TResultsBlock& b = r();
      if (b.ResultCode < 0) return;  // events and levels carry no main values
      Shown v{b.ResultCode, b.ResultCode > 0 ? b.SineMain.SignalLevel : b.NoiseMain.Noise,
              form->TimeCadr->Caption(), form->FlowSignal->Caption(), form->Time_Panel->Caption()};
      (form->SessionState.ReplayMode ? replayShown : liveShown).push_back({b.TimeSec, v});
    };
  }
  void TearDown() override {
    form.reset();
    sim.Stop();
    sim.SetStreamSource(nullptr);
    ResultsFixture::TearDown();
  }

  QtDispatcher dispatcher;  // the display thread's calls run on this thread, as in the program
  PtyPair pty;
  sim::AnalyserSim sim{kDefaultIdentificationText};
  std::unique_ptr<sim::EngineStreamSource> streams;
  // Every frame shown, by its analyser time, in the order shown; the replay runs round again.
  std::vector<std::pair<int, Shown>> liveShown, replayShown;
};

TEST_F(EndToEndTest, ARecordedLiveSessionReplaysFromTheCommandLine) {
  sim::Scenario line;
  std::string error;
  ASSERT_TRUE(sim::ParseScenario("loss=6 noise=-60", line, error)) << error;
  // The simulator's thread reads it until TearDown stops the simulator.
  streams = std::make_unique<sim::EngineStreamSource>(line);
  sim.SetStreamSource(streams.get());
  form->Save_Button->click();
  form->Start_Button->click();
  ASSERT_TRUE(WaitPumping([&] {
    int frames = 0;
    for (const auto& e : Entries(files->TempIndex())) frames += e.resultCode >= 0;
    return frames >= 4;
  }));
  dialogs.messageAnswers = {IdYes};
  dialogs.fileAnswers = {QString::fromStdString(Dir() + "DATA/live")};
  comment = "live";
  form->End_Button->click();
  ASSERT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }));
  const std::vector<ResultIndexEntry> entries = Entries(Dir() + "DATA/live.vwd");
  ASSERT_GE(entries.size(), 5u);
  const auto start = form->SessionState.StartTime;

  // The next run: the pair named on the command line, started at once.
  form->StartDir = dir.path() + "/DATA";
  form->Shared().CommandLineText = {"LIVE.VWR", "/ON"};
  files->ProcessCommandLine();
  ASSERT_EQ(form->SessionState.ReplayMode, 1);
  ASSERT_NE(files->PlayForm(), nullptr);
  EXPECT_EQ(files->PlayForm()->PlayLabel->text(), "live");
  // The whole pair replayed once (and only that round compared): each second's last frame.
  const size_t frames = static_cast<size_t>(std::count_if(
      entries.begin(), entries.end(), [](const ResultIndexEntry& e) { return e.resultCode >= 0; }));
  ASSERT_TRUE(WaitPumping([&] { return replayShown.size() >= frames; }));
  std::map<int, Shown> live, replayed;
  for (const auto& [t, v] : liveShown) live[t] = v;
  for (size_t i = 0; i < frames; ++i) replayed[replayShown[i].first] = replayShown[i].second;
  int compared = 0;
  for (const auto& e : entries) {
    if (e.resultCode < 0 || !live.count(e.timeSec)) continue;
    const Shown& a = live[e.timeSec];
    const Shown& b = replayed[e.timeSec];
    EXPECT_EQ(b.code, a.code) << e.timeSec;
    EXPECT_EQ(b.value, a.value) << e.timeSec;
    EXPECT_EQ(b.frameTime, a.frameTime) << e.timeSec;
    EXPECT_EQ(b.signal, a.signal) << e.timeSec;
    const LocalTime t = ZoneRule().ToLocal(
        ReplayClockSeconds({start.time, start.millitm, start.timezone, start.dstflag}, e.timeSec));
    EXPECT_EQ(b.clock, QString::fromStdString(ClockTimeText(t))) << e.timeSec;
    ++compared;
  }
  EXPECT_GE(compared, 3);

  dialogs.messageAnswers = {IdYes};
  form->End_Button->click();
  EXPECT_TRUE(WaitPumping([&] { return !form->LiveSession()->DisplayThreadExists(); }));
  EXPECT_EQ(form->SessionState.ReplayMode, 0);
}

}  // namespace
}  // namespace vrk
