// The level, distortion and frequency diagrams in a live session against the simulated
// analyser on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cmath>

#include "live_fixture.h"
#include "mainwin/main_form.h"
#include "mainwin/views_setup.h"
#include "mainwin/window_arrangement.h"
#include "mainwin_test_util.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "views/distortion_diagram.h"
#include "views/frequency_diagram.h"
#include "views/level_diagram.h"

namespace vrk {
namespace {

class DiagramsLiveTest : public ::testing::Test, public LiveFixture {
 protected:
  explicit DiagramsLiveTest(bool band = false) : LiveFixture(Line(band)) {}
  static sim::Scenario Line(bool band) {
    sim::Scenario sc;
    sc.bandLimited = band;
    sc.noiseDbm = -60;
    sc.h2Db = -40;
    sc.h3Db = -50;
    return sc;
  }
  void SetUp() override {
    ASSERT_TRUE(Open());
    for (auto create :
         {CreateResultWindow, CreateDiagLevWindow, CreateKgDiagWindow, CreateFreqDiagWindow})
      create(form.get());
    // No settings dialog here: every characteristic is built, the level counts as steady
    // within 0.05 dB.
    MainArrangement(form.get()).CheckBox = [](ArrangementHost::Check) { return true; };
    SetCharBuildSource([] {
      CharBuildValues v;
      v.DelLevAch = 0.05;
      return v;
    });
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override { Close(); }
  void Sine(float level, float freq) {
    EditUiSettings(form->Link(), [&](DeviceSettings& d) {
      d.LineType = lineType;
      d.SIN_LEV = level;
      d.SIN_FREQ = freq;
      d.CommandFlags |= kCmdLineType | kCmdOwnGenerator | kCmdSine;
    });
  }
  static int CountNear(const chart::ChartSeries* s, double x) {
    int n = 0;
    for (int i = 0; i < s->Count(); ++i) n += std::fabs(s->X(i) - x) <= 0.1;
    return n;
  }
  int lineType = 4;  // "LL 2  M  600"
};

TEST_F(DiagramsLiveTest, LevelStepGivesPointsOnlyFromSteadyFrames) {
  form->Start_Button->click();
  Sine(-10, 1020);
  const chart::ChartSeries* sn = form->Forms.Form_DiagLev->Points[0];
  // L = -10 dBm less the reference of 4 dBm.
  ASSERT_TRUE(WaitPumping([&] { return CountNear(sn, -14) >= 3; })) << sn->Count();
  Sine(-5, 1020);
  ASSERT_TRUE(WaitPumping([&] { return CountNear(sn, -9) >= 2; }, 30000)) << sn->Count();
  // Every point lies at one of the two steady levels: none from a frame in which it moved.
  EXPECT_EQ(CountNear(sn, -14) + CountNear(sn, -9), sn->Count());
  EXPECT_EQ(form->Forms.Form_DiagLev->Points[1]->Count(), sn->Count());
  EXPECT_EQ(form->SN_ToolButton->toolTip(), form->Forms.Form_DiagLev->windowTitle());
  EXPECT_TRUE(form->SN_ToolButton->isEnabled());
  // The harmonics: -40 dB is 1 % of K2.
  const chart::ChartSeries* k2 = form->Forms.Form_KgDiag->Points[0];
  ASSERT_GT(k2->Count(), 0);
  EXPECT_NEAR(k2->Y(k2->Count() - 1), 1, 0.1);
  // The frequency diagram collects every sine frame.
  EXPECT_GE(form->Forms.Form_FreqDiag->Points[0]->Count(), sn->Count());
  EXPECT_NEAR(form->Forms.Form_FreqDiag->Points[0]->X(0), 1020, 1);
}

class BandLineTest : public DiagramsLiveTest {
 protected:
  BandLineTest() : DiagramsLiveTest(true) {}
  // The last A(f) point within 5 Hz of f.
  static double AttenuationAt(const chart::ChartSeries* s, double f) {
    double a = -1e9;
    for (int i = 0; i < s->Count(); ++i)
      if (std::fabs(s->X(i) - f) <= 5) a = s->Y(i);
    return a;
  }
  void Sweep();
};

TEST_F(BandLineTest, SweepShowsTheBandEdgesInAOfF) {
  form->Start_Button->click();
  const chart::ChartSeries* a = form->Forms.Form_FreqDiag->Points[0];
  for (float f : {1020.0f, 300.0f, 1000.0f, 2000.0f, 3400.0f}) {
    Sine(-10, f);
    ASSERT_TRUE(WaitPumping([&] { return AttenuationAt(a, f) > -1e8; }, 30000)) << f;
    // The tone settles: its last point is the one kept.
    WaitPumping([] { return false; }, 1500);
  }
  // In the band the line loses little (the reference is 4 dBm, the tone -10 dBm: A = 14 dB
  // plus the loss); at its edges the filters take more.
  const double mid = AttenuationAt(a, 1000);
  EXPECT_NEAR(mid, 14, 3);
  EXPECT_NEAR(AttenuationAt(a, 2000), mid, 3);
  EXPECT_GT(AttenuationAt(a, 300), mid + 1);
  EXPECT_GT(AttenuationAt(a, 3400), mid + 1);
  // The characteristic kept every frame since the first sine, in the order measured.
  EXPECT_NEAR(a->X(0), 1020, 5);
  EXPECT_GT(form->Forms.Form_FreqDiag->Points[1]->Count(), 0);
}

// The own generator's frequency sweep as the settings dialog starts it: the link steps the
// tone every dwell and the simulator follows each step.
TEST_F(BandLineTest, FrequencySweepBuildsAOfFAndSnOfFWithTheBandEdges) {
  Sweep();
}

// With the generator and the bridging meter on one two-wire line the sweep sees the line as
// well (its mode word is also the impedance bridge's, which must not take its place).
TEST_F(BandLineTest, FrequencySweepShowsTheBandEdgesWithTheGeneratorAndMeterOnOneLine) {
  lineType = 8;  // "LL 2 G 600 M 40000"
  Sweep();
}

void BandLineTest::Sweep() {
  form->Start_Button->click();
  Sine(-10, 1020);
  const chart::ChartSeries* a = form->Forms.Form_FreqDiag->Points[0];
  const chart::ChartSeries* sn = form->Forms.Form_FreqDiag->Points[1];
  ASSERT_TRUE(WaitPumping([&] { return a->Count() > 0; }));
  EditUiSettings(form->Link(), [&](DeviceSettings& d) {
    d.SweepOwner = 1;
    d.SinSweepBits = 1;  // frequency only
    d.FreqLaw = 2;       // sawtooth: 300 Hz again after 3400 Hz
    d.AUTO_F1 = 300, d.AUTO_F2 = 3400, d.AUTO_DF = 775;
    d.AUTO_DT1 = 3;  // s: a frame or two per step
    d.CommandFlags |= kCmdOwnGenerator | kCmdSweep;
  });
  const double steps[] = {300, 1075, 1850, 2625, 3400};
  // A frame whose record spans a step loses level: the smallest A(f) near a step is its own.
  auto best = [](const chart::ChartSeries* s, double f, bool least) {
    double v = least ? 1e9 : -1e9;
    for (int i = 0; i < s->Count(); ++i)
      if (std::fabs(s->X(i) - f) <= 5) v = least ? std::min(v, s->Y(i)) : std::max(v, s->Y(i));
    return v;
  };
  auto measured = [&](double f) { return best(a, f, true) < 1e8; };
  ASSERT_TRUE(
      WaitPumping([&] { return std::all_of(std::begin(steps), std::end(steps), measured); }, 60000))
      << a->Count();
  const double mid = best(a, 1850, true);
  EXPECT_NEAR(mid, 14, 3);
  EXPECT_NEAR(best(a, 1075, true), mid, 3);
  EXPECT_GT(best(a, 300, true), mid + 1);
  EXPECT_GT(best(a, 3400, true), mid + 1);
  // S/N(f) at every step; at the upper edge the tone the line loses is that much nearer the
  // noise.
  EXPECT_EQ(sn->Count(), a->Count());
  EXPECT_GT(best(sn, 1850, false), best(sn, 3400, false) + 1);
  // The sweep never left the sine: the characteristic was not emptied on the way.
  EXPECT_NEAR(a->X(0), 1020, 5);
}

}  // namespace
}  // namespace vrk
