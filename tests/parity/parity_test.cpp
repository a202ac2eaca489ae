// The files a session leaves, for scripts/check-parity to compare between two trees: a live
// session against the simulated analyser (a fixed line, a fixed count of recorded frames, the
// calendar held still), a replay of a given pair with the automatic protocol, and a recording
// of frames presented as the display thread presents them. Each writes its result pair, its
// protocol and a configuration to $PARITY_OUT/<case> (the replay's to $PARITY_NAME when set).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

#include "link/identification.h"
#include "mainwin/live_session.h"
#include "platform/clock.h"
#include "platform/pty.h"
#include "platform/serial_port.h"
#include "program_fixture.h"
#include "results/config_files.h"
#include "results/play_form.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "sim/engine/streams.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"

// The trees before and after the session moved below the windows reach the same things by
// different roads.
#if __has_include("session/session.h")
#define PARITY_SETTINGS (main->Forms.Form_Settings)
#define PARITY_SET_DEVICE (main->Forms.Form_SetDevice)
#define PARITY_STATE (main->SessionState)
#define PARITY_START_TIME_KNOWN (main->Shared().StartTimeKnown)
#else
#define PARITY_SETTINGS Form_Settings
#define PARITY_SET_DEVICE Form_SetDevice
#define PARITY_STATE SessionState
#define PARITY_START_TIME_KNOWN StartTimeKnown
#endif

namespace vrk {
namespace {

QString Out() {
  return QString::fromLocal8Bit(qgetenv("PARITY_OUT"));
}

void CopyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files)) {
    QFile::remove(to + "/" + f.fileName());
    QFile::copy(f.filePath(), to + "/" + f.fileName());
  }
}

// The system's clock with the calendar held at one moment: the times a session stamps are the
// same in every run.
class StillCalendarClock : public SystemClock {
 public:
  CalendarTime Now() override { return {2026, 12, 1, 10, 0, 0, 0, 2, 180}; }
};

class ParityTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Out().isEmpty()) << "PARITY_OUT names the folder for the outputs";
    ProgramFixture::SetUp();
  }
  void Keep(const QString& name) {
    for (const char* sub : {"DATA", "REPORT", "CFG"})
      CopyTree(ProgramDir() + sub, Out() + "/" + name + "/" + sub);
  }
  TConfigFiles* Config() { return main->findChild<TConfigFiles*>(); }

  StillCalendarClock calendar;
  ScopedClock still{calendar};
};

TEST_F(ParityTest, LiveSession) {
  PtyPair pty;
  ASSERT_TRUE(pty.Open());
  sim::AnalyserSim sim{kDefaultIdentificationText};
  sim::Scenario line;
  std::string error;
  ASSERT_TRUE(sim::ParseScenario("loss=6 noise=-60 seed=11 h2=-40 imp=6", line, error)) << error;
  sim::EngineStreamSource streams(line);
  sim.SetStreamSource(&streams);
  sim.Start(pty.MasterFd());
  main->LiveSession()->Control().SetPortOpener(
      [&](int, int* err) { return OpenSerialDevice(pty.SlavePath(), err); });
  // Exactly this many frames reach the recorder; those after them are not recorded.
  constexpr int kFrames = 10;
  int recorded = 0;
  auto record = main->Hooks.RecordFrame;
  main->Hooks.RecordFrame = [&](QString& reason) {
    if (recorded >= kFrames) return true;
    const bool ok = record(reason);
    if (PARITY_STATE.Recording && PARITY_START_TIME_KNOWN) ++recorded;
    return ok;
  };
  PARITY_SETTINGS->AutoRep_CheckBox->click();
  ASSERT_TRUE(main->Options.AutoProtocol);
  main->TypeLine->setCurrentIndex(4);
  main->TypeLineChange();
  PARITY_SET_DEVICE->SINClick(PARITY_SET_DEVICE->SIN);
  main->Save_Button->click();
  main->Start_Button->click();
  ASSERT_TRUE(Await([&] { return recorded >= kFrames; }));
  ASSERT_EQ(Config()->WriteConfig(ProgramDir() + "CFG/live.cfg"), 1);
  dialogs.messageAnswers = {IdYes, IdYes, IdYes};
  dialogs.fileAnswers = {ProgramDir() + "DATA/live", ProgramDir() + "REPORT/live.html"};
  AnswerCommentDialog("live");
  main->End_ButtonClick();
  ASSERT_TRUE(Await([&] { return main->Start_Button->isEnabled(); }));
  main->Hooks.RecordFrame = record;
  sim.Stop();
  sim.SetStreamSource(nullptr);
  Keep("live");
}

TEST_F(ParityTest, ReplayOfAGivenPair) {
  const QString given = QString::fromLocal8Bit(qgetenv("PARITY_PAIR"));
  ASSERT_FALSE(given.isEmpty()) << "PARITY_PAIR names the pair to replay, without its suffix";
  ASSERT_TRUE(QFile::copy(given + ".vwr", ProgramDir() + "DATA/given.vwr"));
  ASSERT_TRUE(QFile::copy(given + ".vwd", ProgramDir() + "DATA/given.vwd"));
  PARITY_SETTINGS->AutoRep_CheckBox->click();
  ASSERT_TRUE(main->Options.AutoProtocol);
  if (!PARITY_SETTINGS->CheckBox36->isChecked()) PARITY_SETTINGS->CheckBox36->click();
  dialogs.fileAnswers = {ProgramDir() + "DATA/given.vwr"};
  main->Open_Button->click();
  ASSERT_EQ(PARITY_STATE.ReplayMode, 1);
  // One pass and no more: once the bar is back at its start after the pass's last entry, no
  // further record is read. The pause comes once the display has shown the last frame and
  // cleared the session after it (a second read that finds nothing).
  QScrollBar* bar = files->PlayForm()->Play_Bar;
  auto read = main->Results.ReadRecord;
  int reads = 0, after = 0;
  bool done = false, passed = false;
  main->Results.ReadRecord = [&] {
    if (done) {
      passed = ++after >= 2;
      return 0;
    }
    const int r = read();
    done = ++reads > 1 && bar->value() == 0;
    return r;
  };
  main->Start_Button->click();
  ASSERT_TRUE(Await([&] { return passed; }));
  files->PlayForm()->ToolButton2->click();
  ASSERT_EQ(Config()->WriteConfig(ProgramDir() + "CFG/replay.cfg"), 1);
  dialogs.messageAnswers = {IdYes, IdYes, IdYes};
  dialogs.fileAnswers = {ProgramDir() + "REPORT/replay.html"};
  main->End_ButtonClick();
  ASSERT_EQ(PARITY_STATE.ReplayMode, 0);
  main->Results.ReadRecord = read;
  const QString name = QString::fromLocal8Bit(qgetenv("PARITY_NAME"));
  Keep(name.isEmpty() ? QStringLiteral("replay") : name);
}

TEST_F(ParityTest, PresentedFramesRecorded) {
  PARITY_SETTINGS->AutoRep_CheckBox->click();
  ASSERT_TRUE(main->Options.AutoProtocol);
  PARITY_SETTINGS->CheckBox36->click();
  PARITY_STATE.StartTime = {1700000000, 250, -180, 0};
  PARITY_START_TIME_KNOWN = 1;
  PARITY_STATE.FileMagic = kWinFileMagic;
  main->Save_Button->click();
  for (int k = 0; k < 12; ++k) {
    TResultsBlock f = Frame(10 + 3 * k, -10.0f - k, k % 3 == 1);
    f.LineType = static_cast<int16_t>(k < 6 ? 4 : 5);
    Present(f);
  }
  main->Protocol_ButtonClick();
  ASSERT_EQ(Config()->WriteConfig(ProgramDir() + "CFG/presented.cfg"), 1);
  dialogs.messageAnswers = {IdYes, IdYes, IdYes};
  dialogs.fileAnswers = {ProgramDir() + "DATA/presented", ProgramDir() + "REPORT/presented.html"};
  AnswerCommentDialog("presented");
  main->End_ButtonClick();
  Keep("presented");
}

}  // namespace
}  // namespace vrk
