#include "views/oscillogram_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "view_fixture.h"

namespace vrk {
namespace {

constexpr int kPoints = 16384;

struct OscillogramTest : ::testing::Test {
  SessionHost host;
  TForm_Spectr_Signal w;
  OscillogramTest() {
    w.resize(800, 400);
    w.show();
    QApplication::processEvents();
    // A block as the link interpolates it: 51.2 points per ms, a 1 kHz tone of 1 V.
    host.osc.resize(2 * kPoints);
    for (int k = 0; k < kPoints; ++k) {
      const double t = k / 51.2;
      host.osc[2 * k] = static_cast<float>(t);
      host.osc[2 * k + 1] = static_cast<float>(std::sin(2 * M_PI * t));
    }
    host.record->SignalType = 326;
  }
};

TEST_F(OscillogramTest, OneStrokePerStepOverTheWholeBlock) {
  w.Chart1.SetPlotRect(QRect(40, 10, 400, 300));
  w.UpdateGraph();
  EXPECT_EQ(w.DecimationStep, 40);  // trunc(320 x 51.2) / 400
  const chart::ChartSeries& s = *w.Series1;
  ASSERT_EQ(s.Count(), 2 * ((kPoints + 39) / 40));
  for (int i = 0; i < s.Count(); i += 2) {
    ASSERT_EQ(s.X(i), s.X(i + 1));  // a vertical stroke: smallest, then largest
    ASSERT_LE(s.Y(i), s.Y(i + 1));
  }
  EXPECT_FLOAT_EQ(s.X(2), host.osc[2 * 40]);
  // 40 points span 0.78 ms of the 1 ms period: the first stroke covers both peaks.
  EXPECT_NEAR(s.Y(0), -1, 2e-3);
  EXPECT_NEAR(s.Y(1), 1, 2e-3);
}

TEST_F(OscillogramTest, ANarrowViewDrawsEverySampleAsAPointPair) {
  w.Chart1.BottomAxis().SetMinMax(100, 105);  // 256 samples on 400 pixels: step 0
  w.Chart1.SetPlotRect(QRect(40, 10, 400, 300));
  w.UpdateGraph();
  EXPECT_EQ(w.DecimationStep, 1);
  const chart::ChartSeries& s = *w.Series1;
  ASSERT_EQ(s.Count() % 2, 0);
  EXPECT_NEAR(s.Count(), 2 * 5 * 51.2, 4);
  for (int i = 0; i < s.Count(); i += 2) {
    ASSERT_EQ(s.X(i), s.X(i + 1));
    ASSERT_EQ(s.Y(i), s.Y(i + 1));
    ASSERT_GE(s.X(i), 100);
    ASSERT_LE(s.X(i), 105);
  }
  // A plot without width gives step 1 as well.
  w.Chart1.BottomAxis().SetMinMax(0, 320);
  w.Chart1.SetPlotRect(QRect());
  w.UpdateGraph();
  EXPECT_EQ(w.DecimationStep, 1);
  EXPECT_EQ(w.Series1->Count(), 2 * kPoints);
}

TEST_F(OscillogramTest, ReplayAndO81DrawNothing) {
  w.UpdateGraph();
  ASSERT_GT(w.Series1->Count(), 0);
  const QColor stroke = ColorFromTColor(w.Series1->Color());
  ASSERT_GT(ShownInPlot(w.Chart1, stroke), 100);
  host.record->SignalType = -9;
  w.UpdateGraph();
  EXPECT_EQ(w.Series1->Count(), 0);
  EXPECT_EQ(ShownInPlot(w.Chart1, stroke), 0);  // the window shows the empty chart

  host.record->SignalType = 326;
  w.UpdateGraph();
  ASSERT_GT(w.Series1->Count(), 0);
  host.replay = true;  // oscillograms are never recorded
  w.UpdateGraph();
  EXPECT_GT(w.Series1->Count(), 0);  // left as it was
  EXPECT_GT(RedNearCentre(w.Chart1), 200);
  host.replay = false;
  EXPECT_EQ(RedNearCentre(w.Chart1), 0);
}

TEST_F(OscillogramTest, NoOscillogramYetMeansNothingAtAll) {
  CursorBarState bar;
  SetCursorBar(&bar);
  w.Cursors->Records[0] = {0, 0, 100, 1, 1};
  host.active = &w;  // the active window redraws its cursors first
  host.osc.clear();
  w.UpdateGraph();
  EXPECT_EQ(w.Series2->Count(), 0);
  EXPECT_EQ(w.Series1->Count(), 0);
  host.osc.assign(2 * kPoints, 0.0f);
  host.running = false;
  w.UpdateGraph();
  EXPECT_GT(w.Series2->Count(), 0);  // cursor drawn; no session: no data
  EXPECT_EQ(w.Series1->Count(), 0);
  SetCursorBar(nullptr);
}

}  // namespace
}  // namespace vrk
