// Configuration files against the simulated analyser with a four-channel commutator: a set-up
// saved in a live session and loaded after changes sends its generator, line and channel
// commands again and brings the windows back; the command line loads it, takes the port it
// names over the file's and starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <chrono>
#include <memory>
#include <thread>

#include "controls/dialogs.h"
#include "controls/panel.h"
#include "link/commands.h"
#include "link/identification.h"
#include "live_fixture.h"
#include "mainwin/globals.h"
#include "mainwin/live_session.h"
#include "mainwin/main_form.h"
#include "mainwin/results_setup.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "platform/pty.h"
#include "platform/qt/qt_dispatcher.h"
#include "platform/serial_port.h"
#include "results/config_files.h"
#include "results/core/config_codec.h"
#include "results/result_files.h"
#include "session/session_state.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "views/trend_window.h"

namespace vrk {
namespace {

class ConfigEndToEndTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    QDir(dir.path()).mkpath("CFG");
    ASSERT_TRUE(pty.Open());
    sim.SetCommutatorChannels(4);
    sim.SetStreamSource(&streams);
    sim.Start(pty.MasterFd());
    form = MakeForm();
    CreateProgramWindows(form.get());
    files = InstallResultFiles(form.get());
    config = InstallConfigFiles(form.get());
    form->Forms.Form_SetDevice->PortProber = [&](int) { return true; };
    // The simulated analyser answers on COM3 only when the test says so.
    form->LiveSession()->Control().SetPortOpener([this](int port, int* err) {
      if (onlyCom3 && port != 3) {
        if (err) *err = ENOENT;
        return std::unique_ptr<SerialPort>();
      }
      openedPort = port;
      return OpenSerialDevice(pty.SlavePath(), err);
    });
    form->show();
  }
  void TearDown() override {
    End();
    form.reset();
    sim.Stop();
    sim.SetStreamSource(nullptr);
  }
  void End() {
    if (form && !form->Start_Button->isEnabled()) {
      dialogs.messageAnswers = {IdNo, IdNo, IdNo};
      form->End_Button->click();
      WaitPumping([&] { return form->Start_Button->isEnabled(); });
    }
    // The link thread lets the port go last.
    if (form) WaitPumping([&] { return !form->LiveSession()->LinkThreadExists(); });
  }
  bool Sent(size_t from, const std::vector<uint16_t>& prefix) {
    const auto log = sim.Commands();
    for (size_t i = from; i < log.size(); ++i)
      if (log[i].words.size() >= prefix.size() &&
          std::equal(prefix.begin(), prefix.end(), log[i].words.begin()))
        return true;
    return false;
  }

  ScriptedDialogs dialogs;
  QtDispatcher dispatcher;
  sim::EngineStreamSource streams{LiveFixture::ScenarioOf("loss=6 noise=-60")};
  PtyPair pty;
  sim::AnalyserSim sim{kDefaultIdentificationText};
  std::unique_ptr<TMainForm> form;
  TResultFiles* files = nullptr;
  TConfigFiles* config = nullptr;
  bool onlyCom3 = false;
  int openedPort = 0;
};

TEST_F(ConfigEndToEndTest, ASetUpSavedInASessionIsSentAgainWhenLoaded) {
  form->Start_Button->click();
  ASSERT_TRUE(WaitPumping([&] { return form->Commutator->count() == 5; }));
  // The operator's set-up: a sine, a line that carries a generator (type 3), channel 2 (item
  // 3, after "off" and channels 0 and 1), the trend window shown.
  const int line = TMainForm::TypeLineItemOf(3);
  form->TypeLine->setCurrentIndex(line);
  form->TypeLineChange();
  form->Commutator->setCurrentIndex(3);
  form->CommutatorChange();
  ASSERT_TRUE(WaitPumping([&] { return Sent(0, {kCmdCommutatorChannel, 2}); }));
  // The generator buttons are enabled once the analyser reports a line that carries one.
  ASSERT_TRUE(WaitPumping([&] {
    return form->Forms.Form_SetDevice->SIN->isEnabled() &&
           LockedResults(*form, [](const TResultsBlock& r) { return r.LineType; }) == 3;
  }));
  form->Forms.Form_SetDevice->SIN->click();
  ASSERT_TRUE(WaitPumping([&] {
    return LockedResults(*form, [](const TResultsBlock& r) { return r.GeneratorType; }) == 0;
  }));
  dialogs.fileAnswers = {dir.path() + "/CFG/set"};
  form->SaveConfigButton->click();
  ASSERT_TRUE(QFile::exists(dir.path() + "/CFG/set.cfg"));

  // Changed: the generator blocked, another line type, no channel, the trend window minimised.
  form->Forms.Form_SetDevice->Block_Gen_Button->click();
  form->TypeLine->setCurrentIndex(5);
  form->TypeLineChange();
  form->Commutator->setCurrentIndex(0);
  form->CommutatorChange();
  form->Forms.Form_Signal->Frame()->showMinimized();
  ASSERT_TRUE(WaitPumping([&] { return Sent(0, {kCmdCommutatorChannel, 256}); }));
  const size_t before = sim.Commands().size();

  // Loaded during the session: the commands go out again and the window is back.
  dialogs.fileAnswers = {dir.path() + "/CFG/set.cfg"};
  form->OpenConfigButton->click();
  EXPECT_TRUE(WaitPumping([&] {
    return Sent(before, {kCmdGenSine}) && Sent(before, {kCmdLineMode}) &&
           Sent(before, {kCmdCommutatorChannel, 2});
  })) << "after "
      << before << " of " << sim.Commands().size();
  // The combo follows the line type the analyser reports, and a frame of the type changed before
  // the load may still come first.
  EXPECT_TRUE(WaitPumping([&] { return form->TypeLine->currentIndex() == line; }))
      << form->TypeLine->currentIndex();
  EXPECT_EQ(form->Commutator->currentIndex(), 3);
  EXPECT_FALSE(form->Forms.Form_Signal->Frame()->isMinimized());
  EXPECT_FALSE(form->Start_Button->isEnabled()) << "the session runs on";
}

TEST_F(ConfigEndToEndTest, TheCommandLineLoadsTheSetUpTakesItsPortAndStarts) {
  // A set-up as a session with the commutator saved it, on COM5.
  ConfigFile c;
  c.Port = 5;
  c.SpeedIndex = 3;
  c.LineTypeIndex = TMainForm::TypeLineItemOf(3);
  c.ChannelNames = {" off", "0", "1", "2", "3"};
  c.ChannelCount = 5;
  c.ChannelIndex = 3;  // channel 2
  c.GeneratorType = 0;
  c.WindowState = 0x1FF;
  c.WindowVisibility.fill(0x1FF);
  const std::vector<uint8_t> bytes = EncodeConfig(c);
  QFile f(dir.path() + "/CFG/SET.CFG");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  f.close();
  onlyCom3 = true;
  form->StartDir = dir.path() + "/CFG";
  form->Shared().CommandLineText = {"SET.CFG", "3", "/ON"};
  files->ProcessCommandLine();
  for (const auto& d : dialogs.shown) ADD_FAILURE() << d.text.toStdString();
  ASSERT_TRUE(WaitPumping([&] { return openedPort == 3; }));
  ASSERT_TRUE(WaitPumping([&] { return form->Commutator->count() == 5; }));
  EXPECT_EQ(openedPort, 3);
  EXPECT_EQ(form->StatusPanel(0)->Caption(), " Порт:3");
  EXPECT_TRUE(WaitPumping([&] {
    return Sent(0, {kCmdLineMode}) && Sent(0, {kCmdCommutatorChannel, 2});
  }));
  EXPECT_EQ(form->TypeLine->currentIndex(), TMainForm::TypeLineItemOf(3));
  EXPECT_FALSE(form->Start_Button->isEnabled()) << "the session runs";
}

}  // namespace
}  // namespace vrk
