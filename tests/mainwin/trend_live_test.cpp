// The trend window in a live session against the simulated analyser on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>
#include <chrono>
#include <thread>

#include "controls/dialogs.h"
#include "link/identification.h"
#include "mainwin/live_session.h"
#include "mainwin/main_form.h"
#include "mainwin/session_state.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin_test_util.h"
#include "platform/pty.h"
#include "platform/qt/qt_dispatcher.h"
#include "platform/serial_port.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"

namespace vrk {
namespace {

class TrendLiveTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    scenario.noiseDbm = -50;
    ASSERT_TRUE(pty.Open());
    sim.SetStreamSource(&streams);
    sim.Start(pty.MasterFd());
    form = MakeForm();
    CreateTrendWindow(form.get());
    form->LiveSession()->Control().SetPortOpener(
        [this](int, int* err) { return OpenSerialDevice(pty.SlavePath(), err); });
    DeviceSettings& s = form->Link().UiSettings;
    s.LineType = 4;
    s.Maxsig = 20, s.Minsig = -55, s.Freq_Spectr = 25, s.SIN_LEV = -10, s.SIN_FREQ = 1020;
  }
  void TearDown() override {
    dialogs.messageAnswers = {IdYes};
    if (!form->Start_Button->isEnabled()) {
      form->End_Button->click();
      WaitPumping([&] { return form->Start_Button->isEnabled(); });
    }
    form.reset();
    sim.Stop();
  }
  template <class Pred>
  bool WaitPumping(Pred pred, int ms = 20000) {
    for (int i = 0; i < ms / 5; ++i) {
      QApplication::processEvents();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
  }
  int Points(int n) const {
    const chart::ChartSeries* s = Form_Signal ? Form_Signal->ParamSeries[n] : nullptr;
    return s ? s->Count() : -1;
  }

  QtDispatcher dispatcher;  // the display thread's frames reach the windows on this thread
  sim::Scenario scenario;
  sim::EngineStreamSource streams{scenario};
  PtyPair pty;
  sim::AnalyserSim sim{kDefaultIdentificationText};
  ScriptedDialogs dialogs;
  std::unique_ptr<TMainForm> form;
};

TEST_F(TrendLiveTest, DefaultTrendsFollowTheLiveValuesAndAPickStartsASeries) {
  // The end of start-up selects these three.
  form->SelectTrendParam(4, 0x0000FF);
  form->SelectTrendParam(2, 0x00FF00);
  form->SelectTrendParam(0, 0xFFFFFF);
  form->Start_Button->click();
  // The operator connects the line and switches the own generator to the sine.
  EditUiSettings(form->Link(), [](DeviceSettings& d) {
    d.LineType = 4;
    d.CommandFlags |= kCmdLineType | kCmdOwnGenerator | kCmdSine;
  });
  ASSERT_TRUE(WaitPumping([&] { return Points(0) >= 3 && Points(2) >= 3 && Points(4) >= 3; }))
      << Points(0) << " " << Points(2) << " " << Points(4);
  const chart::ChartSeries* level = Form_Signal->ParamSeries[0];
  const double last = level->Y(level->Count() - 1);
  EXPECT_GT(last, -60);  // a measured level, not the not-measured mark
  EXPECT_LT(last, 10);
  // Frames come three a second; their times are whole seconds.
  EXPECT_TRUE(WaitPumping([&] { return level->X(level->Count() - 1) > level->X(0); }));

  SelectTrendParam(3, 0x00FFFF);  // signal to noise, picked from the catalogue
  ASSERT_NE(Form_Signal->ParamSeries[3], nullptr);
  EXPECT_EQ(Points(3), 0);
  EXPECT_TRUE(WaitPumping([&] { return Points(3) >= 2; }));

  // The generator off: noise frames. The signal level is not measured there and its line
  // breaks; the noise level goes on.
  EditUiSettings(form->Link(),
                 [](DeviceSettings& d) { d.CommandFlags |= kCmdOwnGenerator | kCmdGeneratorOff; });
  ASSERT_TRUE(WaitPumping([&] { return Form_Signal->LastTrendMode == 0; }));
  EXPECT_EQ(level->Y(level->Count() - 1), -999);
  const int noisePoints = Points(2);
  EXPECT_TRUE(WaitPumping([&] { return Points(2) > noisePoints; }));
  EXPECT_NE(Form_Signal->ParamSeries[2]->Y(Points(2) - 1), -999);
}

}  // namespace
}  // namespace vrk
