// The trend window in a live session against the simulated analyser on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <chrono>
#include <thread>

#include "controls/panel.h"
#include "live_fixture.h"
#include "mainwin/trend_catalogue.h"
#include "session/session_state.h"

namespace vrk {
namespace {

class TrendLiveTest : public ::testing::Test, public LiveFixture {
 protected:
  TrendLiveTest() : LiveFixture(NoiseOnly(-50)) {}
  void SetUp() override {
    ASSERT_TRUE(Open());
    CreateTrendWindow(form.get());
  }
  void TearDown() override { Close(); }
  // Command 15 with another line mode than the last one before command number from.
  bool LineModeChanged(size_t from) const {
    const auto log = sim.Commands();
    int last = -1;
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].words.size() != 2 || log[i].words[0] != 15) continue;
      if (i >= from && last >= 0 && log[i].words[1] != last) return true;
      last = log[i].words[1];
    }
    return false;
  }
  // The frame clock " hh:mm:ss" in seconds.
  int Clock() const {
    const QStringList parts = form->TimeCadr->Caption().trimmed().split(':');
    if (parts.size() != 3) return -1;
    return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
  }
  int Points(int n) const {
    const chart::ChartSeries* s =
        form->Forms.Form_Signal ? form->Forms.Form_Signal->ParamSeries[n] : nullptr;
    return s ? s->Count() : -1;
  }
};

TEST_F(TrendLiveTest, DefaultTrendsFollowTheLiveValuesAndAPickStartsASeries) {
  // The end of start-up selects these three.
  form->SelectTrendParam(4, 0x0000FF);
  form->SelectTrendParam(2, 0x00FF00);
  form->SelectTrendParam(0, 0xFFFFFF);
  form->Start_Button->click();
  // The operator connects the line and switches the own generator to the sine.
  Command(kCmdLineType | kCmdOwnGenerator | kCmdSine);
  ASSERT_TRUE(WaitPumping([&] { return Points(0) >= 3 && Points(2) >= 3 && Points(4) >= 3; }))
      << Points(0) << " " << Points(2) << " " << Points(4);
  const chart::ChartSeries* level = form->Forms.Form_Signal->ParamSeries[0];
  const double last = level->Y(level->Count() - 1);
  EXPECT_GT(last, -60);  // a measured level, not the not-measured mark
  EXPECT_LT(last, 10);
  // Frames come three a second; their times are whole seconds.
  EXPECT_TRUE(WaitPumping([&] { return level->X(level->Count() - 1) > level->X(0); }));

  SelectTrendParam(form->Shared(), 3, 0x00FFFF);  // signal to noise, picked from the catalogue
  ASSERT_NE(form->Forms.Form_Signal->ParamSeries[3], nullptr);
  EXPECT_EQ(Points(3), 0);
  EXPECT_TRUE(WaitPumping([&] { return Points(3) >= 2; }));

  // The generator off: noise frames. The signal level is not measured there and its line
  // breaks; the noise level goes on.
  EditUiSettings(form->Link(),
                 [](DeviceSettings& d) { d.CommandFlags |= kCmdOwnGenerator | kCmdGeneratorOff; });
  ASSERT_TRUE(WaitPumping([&] { return form->Forms.Form_Signal->LastTrendMode == 0; }));
  EXPECT_EQ(level->Y(level->Count() - 1), -999);
  const int noisePoints = Points(2);
  EXPECT_TRUE(WaitPumping([&] { return Points(2) > noisePoints; }));
  EXPECT_NE(form->Forms.Form_Signal->ParamSeries[2]->Y(Points(2) - 1), -999);
}

// The operator connects the line from the disconnected state a fresh start has: from then on
// every frame also feeds the trend window, and the frames must keep coming at the analyser's pace.
TEST_F(TrendLiveTest, FramesKeepComingAfterTheLineIsConnected) {
  form->Link().UiSettings.LineType = 10;  // "Отключ.анализатора"
  form->SelectTrendParam(4, 0x0000FF);
  form->SelectTrendParam(2, 0x00FF00);
  form->SelectTrendParam(0, 0xFFFFFF);
  form->Start_Button->click();
  ASSERT_TRUE(WaitPumping([&] { return Clock() >= 1; }));
  const size_t sent = sim.Commands().size();
  const int item = TMainForm::TypeLineItemOf(6);  // "VFC 4 G 600 M 600"
  form->TypeLine->setCurrentIndex(item);
  emit form->TypeLine->activated(item);
  ASSERT_TRUE(WaitPumping([&] { return LineModeChanged(sent); }));
  const int connectedAt = Clock();
  EXPECT_TRUE(WaitPumping([&] { return Clock() >= connectedAt + 3 && Points(2) >= 5; }))
      << "clock " << form->TimeCadr->Caption().toStdString() << " from " << connectedAt
      << ", noise points " << Points(2);
  EXPECT_EQ(form->BadBlock->Caption(), "0");
  EXPECT_EQ(form->BadAnswer->Caption(), "0");
  const chart::ChartSeries* noise = form->Forms.Form_Signal->ParamSeries[2];
  const double last = noise->Y(noise->Count() - 1);
  EXPECT_GT(last, -60);  // the line's -50 dBm of noise, measured in the channel's band
  EXPECT_LT(last, -45);
  // The time axis follows the newest frame.
  EXPECT_DOUBLE_EQ(form->Forms.Form_Signal->TrendTimeMax, noise->X(noise->Count() - 1));
}

}  // namespace
}  // namespace vrk
