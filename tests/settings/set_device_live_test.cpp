// The settings dialog in a live session against the simulated analyser on a pseudo-terminal:
// what reaches the analyser, as its command log shows it, and what comes back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "controls/dialogs.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "link/identification.h"
#include "mainwin/live_session.h"
#include "mainwin/settings_setup.h"
#include "platform/pty.h"
#include "platform/qt/qt_dispatcher.h"
#include "platform/serial_port.h"
#include "session/session_state.h"
#include "set_device_fixture.h"
#include "settings/set_device_controls.h"
#include "sim/engine/streams.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"

namespace vrk {
namespace {

using Words = std::vector<std::uint16_t>;

std::string Show(const std::vector<Words>& log) {
  std::ostringstream out;
  for (const Words& w : log) {
    out << "{";
    for (size_t i = 0; i < w.size(); ++i) out << (i ? ", " : "") << w[i];
    out << "} ";
  }
  return out.str();
}

class SetDeviceLiveTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Open());
    form = MakeForm();
    dialog = static_cast<TForm_SetDevice*>(CreateSetDeviceForm(form.get()));
    dialog->PortProber = [](int n) { return n == 1; };  // whatever this machine's ports are
    form->LiveSession()->Control().SetPortOpener(
        [this](int, int* err) { return OpenSerialDevice(pty.SlavePath(), err); });
  }
  void TearDown() override {
    form.reset();  // ends a link that is still running
    sim.Stop();
    sim.SetStreamSource(nullptr);
  }
  void StartOn(const char* scenario) {
    std::string error;
    ASSERT_TRUE(sim::ParseScenario(scenario, line, error)) << error;
    streams = std::make_unique<sim::EngineStreamSource>(line);
    sim.SetStreamSource(streams.get());
    sim.Start(pty.MasterFd());
    form->Start_Button->click();
    ASSERT_TRUE(WaitPumping([&] { return form->FlowSignal->Caption().trimmed() != ""; }));
  }
  // "PSTN 2  G  600", chosen by the operator; the generators come on with its report.
  void ChooseGeneratorLine() {
    form->TypeLine->setCurrentIndex(0);
    emit form->TypeLine->activated(0);
    ASSERT_TRUE(WaitPumping([&] { return dialog->SIN->isEnabled(); }));
  }
  // The commands logged from index `from` on, without their prefix frames.
  std::vector<Words> Commands(size_t from = 0) {
    std::vector<Words> out;
    const auto log = sim.Commands();
    for (size_t i = from; i < log.size(); ++i)
      if (log[i].words != Words{10}) out.push_back(log[i].words);
    return out;
  }
  size_t Mark() { return sim.Commands().size(); }
  Words Codes(size_t from) {
    Words codes;
    for (const Words& w : Commands(from)) codes.push_back(w.empty() ? 0xFFFF : w[0]);
    return codes;
  }
  static bool Has(const std::vector<Words>& log, const Words& w) {
    return std::find(log.begin(), log.end(), w) != log.end();
  }
  // Waits until the log from `from` on holds every one of `wanted`.
  bool WaitForCommands(size_t from, const std::vector<Words>& wanted, int ms = 15000) {
    return WaitPumping(
        [&] {
          const auto log = Commands(from);
          for (const Words& w : wanted)
            if (!Has(log, w)) return false;
          return true;
        },
        ms);
  }
  void End() {
    dialogs.messageAnswers = {IdYes};
    form->End_Button->click();
    EXPECT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }));
  }

  // The display thread's calls into the windows run on this thread, as in the program: without
  // it they would run on the display thread, beside the test's own reads of the same widgets.
  QtDispatcher dispatcher;
  PtyPair pty;
  sim::AnalyserSim sim{kDefaultIdentificationText};
  sim::Scenario line;
  std::unique_ptr<sim::EngineStreamSource> streams;
  ScriptedDialogs dialogs;
  std::unique_ptr<TMainForm> form;
  TForm_SetDevice* dialog = nullptr;
};

TEST_F(SetDeviceLiveTest, AFreshStartMeasuresWithTheDefaultsAndTheGeneratorCommandsGoOut) {
  StartOn("loss=6 noise=-60");
  EXPECT_TRUE(Has(Commands(), Words({11, 6, 0}))) << Show(Commands());
  ChooseGeneratorLine();

  size_t mark = Mark();
  dialog->SIN->click();
  EXPECT_EQ(ControlColor(dialog->Sin_Panel), QColor(Qt::yellow));
  EXPECT_TRUE(WaitForCommands(mark, {{15, 297}, {1, 2920, 13107, 2611, 1280, 8}}))
      << Show(Commands(mark));
  EXPECT_TRUE(WaitPumping([&] { return ControlColor(dialog->Sin_Panel) == QColor(Qt::green); }));
  EXPECT_EQ(form->GenState_Panel->Caption(), "SIN");

  mark = Mark();
  dialog->Block_Gen_Button->click();
  EXPECT_TRUE(WaitForCommands(mark, {{1, 0, 13107, 2611, 1280, 16}})) << Show(Commands(mark));

  // An edit is held back, not sent at once, and goes out on its own (its 2 s after the last
  // change, on the process clock, are SetDeviceSendTest's: a wall-clock wait here misses them on
  // a loaded machine).
  mark = Mark();
  dialog->Maxsig->SetValue(0);
  EXPECT_TRUE(dialog->SendPending);
  EXPECT_TRUE(WaitForCommands(mark, {{11, 58, 0}})) << Show(Commands(mark));
  EXPECT_FALSE(dialog->SendPending);

  mark = Mark();
  dialog->Zero_Button->click();
  EXPECT_TRUE(WaitForCommands(mark, {{6}})) << Show(Commands(mark));
  mark = Mark();
  dialog->Restart_Button->click();
  // The restart and the meter set-up after it, by their codes.
  EXPECT_TRUE(WaitPumping([&] {
    return Codes(mark) == Words({0, 5, 8, 7});
  })) << Show(Commands(mark));
  End();
}

TEST_F(SetDeviceLiveTest, ClampedValuesComeBackAndTheEchoSettlesAfterOneMoreSend) {
  StartOn("loss=6 noise=-60");
  ChooseGeneratorLine();
  dialog->SIN->click();
  ASSERT_TRUE(WaitPumping([&] { return form->GenState_Panel->Caption() == "SIN"; }));

  const size_t mark = Mark();
  dialog->P_Porog->SetValue(50);
  dialog->StateAPC->SetValue(150);
  dialog->SIN_FREQ_Edit->SetValue(1020.3);
  form->Freq_Spectr->SetValue(26);
  EXPECT_TRUE(WaitPumping([&] {
    return dialog->P_Porog->GetValue() == 10 && dialog->StateAPC->GetValue() == 0 &&
           dialog->SIN_FREQ_Edit->text() == "1020.28" && form->Freq_Spectr->GetValue() == 25;
  })) << dialog->P_Porog->text().toStdString()
      << " " << dialog->StateAPC->text().toStdString() << " "
      << dialog->SIN_FREQ_Edit->text().toStdString() << " "
      << form->Freq_Spectr->text().toStdString();
  // Quiet at last: no command for longer than an edit's delay and two hand-overs.
  size_t seen = 0;
  EXPECT_TRUE(WaitPumping(
      [&] {
        const size_t now = Mark();
        if (now != seen) {
          seen = now;
          return false;
        }
        return WaitPumping([&] { return Mark() != seen; }, 4000) == false;
      },
      30000))
      << Show(Commands(mark));
  int sines = 0;
  for (const Words& w : Commands(mark)) sines += !w.empty() && w[0] == 1;
  EXPECT_GE(sines, 1);
  EXPECT_LE(sines, 2) << Show(Commands(mark));
  End();
}

TEST_F(SetDeviceLiveTest, TheAutomaticRangeStepsDownToTheNoiseAndHolds) {
  StartOn("loss=6 noise=-50");
  const int item = TMainForm::TypeLineItemOf(4);
  form->TypeLine->setCurrentIndex(item);
  emit form->TypeLine->activated(item);
  ASSERT_TRUE(WaitPumping([&] {
    return LockedResults(*form, [](const TResultsBlock& r) { return r.LineType; }) == 4;
  }));
  const size_t mark = Mark();
  dialog->Meter_CheckBox->setChecked(true);
  EXPECT_TRUE(WaitPumping([&] {
    std::vector<Words> ranges;
    for (const Words& w : Commands(mark))
      if (!w.empty() && w[0] == 11) ranges.push_back(w);
    return ranges == std::vector<Words>{{11, 3, 0}, {11, 3, 13}};
  })) << Show(Commands(mark));
  WaitPumping([] { return false; }, 3000);
  int ranges = 0;
  for (const Words& w : Commands(mark)) ranges += !w.empty() && w[0] == 11;
  EXPECT_EQ(ranges, 2) << Show(Commands(mark));
  EXPECT_EQ(form->Panel2->Caption(), "-20");
  EXPECT_EQ(dialog->Maxsig_Edit->text(), "-20");
  End();
}

TEST_F(SetDeviceLiveTest, ASecondStartShowsTheGeneratorOff) {
  StartOn("loss=6 noise=-60");
  ChooseGeneratorLine();
  dialog->SIN->click();
  ASSERT_TRUE(WaitPumping([&] { return form->GenState_Panel->Caption() == "SIN"; }));
  End();
  form->Start_Button->click();
  EXPECT_TRUE(WaitPumping([&] { return form->GenState_Panel->Caption() == U("Блок"); }))
      << form->GenState_Panel->Caption().toStdString() << " type "
      << form->Link().ResultsBlock.GeneratorType << " changed "
      << int(form->SessionState.OwnGenChanged) << " shared " << int(form->Link().OwnGenChanged);
  End();
}

TEST_F(SetDeviceLiveTest, ThePortThatOpensIsListedAndTheSessionRunsAtTheChosenSpeed) {
  // The pseudo-terminal is COM3; every other port leads nowhere.
  for (int n = 1; n <= 16; ++n) {
    const QByteArray path = n == 3 ? QByteArray::fromStdString(pty.SlavePath())
                                   : "/nonexistent/i14-com" + QByteArray::number(n);
    qputenv(("VRK_COM" + QByteArray::number(n)).constData(), path);
  }
  form->LiveSession()->Control().SetPortOpener({});  // the session opens COM n itself
  dialog->PortProber = [](int n) { return ProbeComPort(n); };
  dialog->FormActivate();
  EXPECT_EQ(dialog->Port->count(), 1);
  EXPECT_EQ(dialog->Port->currentText(), QString("3 (%1)").arg(pty.SlavePath().c_str()));
  EXPECT_EQ(dialog->PortNumber, 3);
  dialog->Speed->setCurrentIndex(dialog->Speed->findText("57600"));
  StartOn("loss=6 noise=-60");
  EXPECT_EQ(form->StatusPanel(0)->Caption(), U(" Порт:3"));
  EXPECT_EQ(form->StatusPanel(1)->Caption(), "57600");
  EXPECT_EQ(sim.State().baud, 57600u);
  EXPECT_TRUE(dialog->findChild<QLabel*>("SerNum_Label")->isEnabled());
  // The session holds the port: the list stays as it was.
  dialog->FormActivate();
  EXPECT_EQ(dialog->Port->count(), 1);
  End();
  EXPECT_FALSE(dialog->findChild<QLabel*>("SerNum_Label")->isEnabled());
  for (int n = 1; n <= 16; ++n) qunsetenv(("VRK_COM" + QByteArray::number(n)).constData());
}

// COM1 chosen and no port of the sixteen opens: the start names COM1, not a port the program
// lacks, and ends with one box that gives the device and the system's reason; the window goes
// back to its idle caption.
TEST_F(SetDeviceLiveTest, APortThatDoesNotOpenEndsTheStartWithOneBoxNamingItsDeviceAndReason) {
  PtyPair other;  // a device another program holds
  ASSERT_TRUE(other.Open());
  std::unique_ptr<SerialPort> holder = OpenSerialDevice(other.SlavePath());
  ASSERT_NE(holder, nullptr);
  struct Case {
    const char* what;
    std::string path;
    int injected;  // an errno the opener gives instead of opening, 0: the real open
    const char* reason;
  };
  const Case cases[] = {
      {"missing", "/nonexistent/i42-ttyS0", 0, "устройство не найдено"},
      {"busy", other.SlavePath(), 0, "занято другой программой"},
      {"forbidden", other.SlavePath(), EACCES,
       "нет прав доступа: пользователь не в группе dialout"},
  };
  for (int n = 2; n <= 16; ++n)
    qputenv(("VRK_COM" + QByteArray::number(n)).constData(),
            "/nonexistent/i42-com" + QByteArray::number(n));
  dialog->PortProber = [](int n) { return ProbeComPort(n); };  // as the program probes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qputenv("VRK_COM1", QByteArray::fromStdString(c.path));
    if (c.injected)
      form->LiveSession()->Control().SetPortOpener([&c](int, int* err) {
        if (err) *err = c.injected;
        return std::unique_ptr<SerialPort>();
      });
    else
      form->LiveSession()->Control().SetPortOpener({});  // the session opens COM n itself
    dialogs.shown.clear();
    dialog->PortNumber = 1;  // the operator's choice
    form->Start_Button->click();
    EXPECT_EQ(dialog->PortNumber, 1);
    ASSERT_TRUE(WaitPumping([&] {
      return form->Start_Button->isEnabled() && !form->LiveSession()->LinkThreadExists() &&
             !form->LiveSession()->DisplayThreadExists();
    }));
    QApplication::processEvents();  // a box the ending link may still queue
    ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.shown.back().text.toStdString();
    const QString text = dialogs.shown[0].text;
    EXPECT_TRUE(text.startsWith("COM1: ")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(c.path) + ": " + QString::fromUtf8(c.reason)))
        << text.toStdString();
    EXPECT_EQ(form->StatusPanel(0)->Caption(), QString::fromUtf8(" Порт:1"));
    EXPECT_EQ(form->windowTitle(), "Vrkwin");
  }
  for (int n = 1; n <= 16; ++n) qunsetenv(("VRK_COM" + QByteArray::number(n)).constData());
}

TEST_F(SetDeviceLiveTest, TheRemoteSineGoesOutWithItsCommandTonesAndTheEndFreesTheLine) {
  StartOn("loss=6 noise=-60");
  ChooseGeneratorLine();
  ASSERT_TRUE(WaitPumping([&] { return dialog->SIN_REMOTE_Button->isEnabled(); }));
  size_t mark = Mark();
  dialog->SIN_REMOTE_Button->click();
  EXPECT_EQ(ControlColor(dialog->SIN_REMOTE_Panel), QColor(Qt::yellow));
  EXPECT_TRUE(WaitForCommands(
      mark,
      {{15, 297}, {1, 0, 13107, 2611, 1280, 16}, {15, 43}, {21, 1462, 8}, {20, 33, 770, 10200}}))
      << Show(Commands(mark));
  EXPECT_TRUE(
      WaitPumping([&] { return ControlColor(dialog->SIN_REMOTE_Panel) == QColor(Qt::green); }));
  EXPECT_TRUE(form->StatusPanel(2)->Caption().startsWith(U("Команда выполнена SIN/")))
      << form->StatusPanel(2)->Caption().toStdString();
  mark = Mark();
  End();
  const std::vector<Words> end = Commands(mark);
  ASSERT_GE(end.size(), 2u) << Show(end);
  EXPECT_EQ(end[0][0], 21) << Show(end);
  EXPECT_EQ(end[1], Words({20, 32})) << Show(end);
}

TEST_F(SetDeviceLiveTest, ARemoteCommandNotExecutedStaysYellow) {
  sim::Faults faults;
  faults.remoteNotExecuted = true;
  sim.SetFaults(faults);
  StartOn("loss=6 noise=-60");
  ChooseGeneratorLine();
  ASSERT_TRUE(WaitPumping([&] { return dialog->O131_REMOTE_Button->isEnabled(); }));
  dialog->O131_REMOTE_Button->click();
  EXPECT_TRUE(WaitPumping([&] {
    return form->StatusPanel(2)->Caption().startsWith(U("Команда не выполнена"));
  })) << form->StatusPanel(2)->Caption().toStdString();
  EXPECT_EQ(ControlColor(dialog->O131_REMOTE_Panel), QColor(Qt::yellow));
  End();
}

}  // namespace
}  // namespace vrk
