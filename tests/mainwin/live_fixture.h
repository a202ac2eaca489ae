#pragma once
// A main window whose live session runs against the simulated analyser on a pseudo-terminal,
// with a tone's settings ready and the sine's line connected.
#include <gtest/gtest.h>

#include <QToolButton>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/dialogs.h"
#include "link/identification.h"
#include "mainwin/live_session.h"
#include "mainwin/main_form.h"
#include "mainwin_test_util.h"
#include "platform/pty.h"
#include "platform/qt/qt_dispatcher.h"
#include "platform/serial_port.h"
#include "sim/engine/streams.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "views/diagram_window.h"

namespace vrk {

class LiveFixture : public MainFormFixture {
 public:
  explicit LiveFixture(const sim::Scenario& scenario) : streams(scenario) {}

  // The line a scenario text describes ("loss=6 noise=-60"); a text that does not parse fails
  // the test.
  static sim::Scenario ScenarioOf(const char* text) {
    sim::Scenario line;
    std::string error;
    EXPECT_TRUE(sim::ParseScenario(text, line, error)) << error;
    return line;
  }
  // A line with nothing on it but noise.
  static sim::Scenario NoiseOnly(double dbm) {
    sim::Scenario line;
    line.noiseDbm = dbm;
    return line;
  }

  // The simulator on the pty and a main window whose link opens it. False when no pty.
  bool Open() {
    if (!pty.Open()) return false;
    sim.SetStreamSource(&streams);
    sim.Start(pty.MasterFd());
    form = MakeForm();
    form->LiveSession()->Control().SetPortOpener(
        [this](int, int* err) { return OpenSerialDevice(pty.SlavePath(), err); });
    DeviceSettings& s = form->Link().UiSettings;
    s.LineType = 4;
    s.Maxsig = 20, s.Minsig = -55, s.Freq_Spectr = 25, s.SIN_LEV = -10, s.SIN_FREQ = 1020;
    return true;
  }
  // Ends a running session (confirmed), the window and the simulator; the characteristics'
  // build values go back to the settings dialog's.
  void Close() {
    dialogs.messageAnswers = {IdYes};
    if (form && !form->Start_Button->isEnabled()) {
      form->End_Button->click();
      WaitPumping([&] { return form->Start_Button->isEnabled(); });
    }
    form.reset();
    sim.Stop();
    SetCharBuildSource({});
  }
  // The commands in flags sent with the next hand-over, the line type set to lineType for the
  // line-type command among them.
  void Command(std::uint16_t flags, int lineType = 4) {
    EditUiSettings(form->Link(), [flags, lineType](DeviceSettings& d) {
      d.LineType = lineType;
      d.CommandFlags |= flags;
    });
  }

  QtDispatcher dispatcher;  // the display thread's frames reach the windows on this thread
  sim::EngineStreamSource streams;
  PtyPair pty;
  sim::AnalyserSim sim{kDefaultIdentificationText};
  ScriptedDialogs dialogs;
  std::unique_ptr<TMainForm> form;
};

}  // namespace vrk
