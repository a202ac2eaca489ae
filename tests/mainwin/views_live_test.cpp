// The main parameters, random events, spectrum, oscillogram and large-digit windows in a live
// session against the simulated analyser on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "controls/nvqxc_spin_edit.h"
#include "live_fixture.h"
#include "mainwin/session_state.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "views/oscillogram_form.h"
#include "views/rand_form.h"
#include "views/result_form.h"
#include "views/scale_label.h"
#include "views/spectrum_form.h"

namespace vrk {
namespace {

class ViewsLiveTest : public ::testing::Test, public LiveFixture {
 protected:
  ViewsLiveTest() : LiveFixture(Line()) {}
  // A tone with harmonics and phase jitter, random events, an echo.
  static sim::Scenario Line() {
    sim::Scenario sc;
    sc.noiseDbm = -60;
    sc.h2Db = -40;
    sc.h3Db = -50;
    sc.phaseJitterDeg = 5;
    sc.phaseJitterHz = 50;
    sc.impulsesPerMin = 60;
    sc.interruptionsPerMin = 30;
    sc.phaseHitsPerMin = 30;
    sc.echoLossDb = 20;
    sc.echoDelayMs = 25;
    return sc;
  }
  void SetUp() override {
    ASSERT_TRUE(Open());
    for (auto create : {CreateResultWindow, CreateRandWindow, CreateBarWindow, CreateTrendWindow,
                        CreateOscillogramWindow, CreateScaleLabelWindow, CreateDiagLevWindow,
                        CreateKgDiagWindow, CreateFreqDiagWindow})
      create(form.get());
    DeviceSettings& s = form->Link().UiSettings;
    s.Rand_T = 900;
    s.ECHO_LEV = -10, s.ECHO_FREQ = 1000, s.ECHO_T1 = 20, s.ECHO_T2 = 1000;
    // The settings dialog is not built here: the button runs what its counter reset does.
    Rand_Form->SetZeroButtonClick([this] {
      EditUiSettings(form->Link(), [](DeviceSettings& d) { d.CommandFlags |= kCmdResetEvents; });
    });
  }
  void TearDown() override { Close(); }
  static double Value(QLineEdit* e) {
    bool ok = false;
    const double v = e->text().toDouble(&ok);
    return ok ? v : -1e9;
  }
  static int Seconds(QLineEdit* e) {
    const QStringList p = e->text().trimmed().split(':');
    return p.size() == 3 ? p[0].toInt() * 3600 + p[1].toInt() * 60 + p[2].toInt() : -1;
  }
  // The x of the highest point of the window's series within [lo, hi].
  static double PeakAt(const chart::ChartSeries& s, double lo, double hi) {
    double best = -1e9, at = -1;
    for (int i = 0; i < s.Count(); ++i)
      if (s.X(i) >= lo && s.X(i) <= hi && s.Y(i) > best) best = s.Y(i), at = s.X(i);
    return at;
  }
  // The level of the stair under x.
  static double StairAt(const chart::ChartSeries& s, double x) {
    double y = -1e9;
    for (int i = 0; i < s.Count() && s.X(i) <= x; ++i) y = s.Y(i);
    return y;
  }
  void DrawSoon() {
    // The windows are drawn once laid out; their plot widths then set the steps.
    for (QWidget* w : {static_cast<QWidget*>(Form_Bar), static_cast<QWidget*>(Form_Spectr_Signal)})
      w->parentWidget()->showNormal();
    form->show();
    QApplication::processEvents();
  }
};

TEST_F(ViewsLiveTest, SineThenEchoThroughEveryWindow) {
  DrawSoon();
  form->Start_Button->click();
  Command(kCmdLineType | kCmdOwnGenerator | kCmdSine);
  // The main parameters: the tone's level and frequency, the fields of a sine enabled.
  ASSERT_TRUE(WaitPumping([&] { return std::abs(Value(Form_Result->signal) + 10) <= 0.05; }))
      << Form_Result->signal->text().toStdString();
  EXPECT_NEAR(Value(Form_Result->freq), 1020, 0.05);
  EXPECT_TRUE(Form_Result->cHarm2->isEnabled());
  EXPECT_FALSE(Form_Result->Att_ECHO->isEnabled());
  EXPECT_NEAR(Value(Form_Result->cHarm2), 1, 0.1);  // -40 dB: 1 %
  EXPECT_GT(Value(Rand_Form->EditOf(14)), 1);       // the line's phase jitter, 4-300 Hz

  // The spectrum peaks at the tone; the oscillogram spans the block in strokes.
  // (A frame is presented first; the staged refresh draws the charts after it.)
  ASSERT_TRUE(
      WaitPumping([&] { return Form_Bar->LastMode > 0 && Form_Bar->Series1->Count() > 100; }));
  // The stair over the tone holds the highest level, the tone's.
  const chart::ChartSeries& spectrum = *Form_Bar->Series1;
  const double peak = *std::max_element(spectrum.Ys().begin(), spectrum.Ys().end());
  EXPECT_NEAR(peak, -10, 0.1);
  EXPECT_EQ(StairAt(spectrum, 1020), peak);
  EXPECT_LT(StairAt(spectrum, 1500), peak - 30);
  // The spectrum window active with the scale and colour toolbars shown: the colour button
  // names the spectrum and the display step can be set.
  form->N30->trigger();
  form->N32->trigger();
  auto* spectrumFrame = qobject_cast<QMdiSubWindow*>(Form_Bar->parentWidget());
  ASSERT_TRUE(spectrumFrame);
  spectrumFrame->showNormal();
  form->MdiArea->setActiveSubWindow(spectrumFrame);
  Form_Bar->FormActivate();  // the offscreen platform does not activate MDI children itself
  EXPECT_EQ(form->Graph_Button1->text(), QString::fromUtf8("Спектр"));
  EXPECT_TRUE(form->Freq_Spectr->isEnabled());
  const chart::ChartSeries& osc = *Form_Spectr_Signal->Series1;
  const auto top = [&] {
    return osc.Count() ? *std::max_element(osc.Ys().begin(), osc.Ys().end()) : 0.0;
  };
  // A -10 dBm tone: 0.35 V at its peaks.
  ASSERT_TRUE(WaitPumping([&] { return top() > 0.3; })) << top();
  EXPECT_LT(top(), 0.4);
  EXPECT_GT(Form_Spectr_Signal->DecimationStep, 1);
  EXPECT_NEAR(osc.X(osc.Count() - 1), 320, 2);

  // Random events: the counters rise; "Сброс счета" starts them again.
  QLineEdit* impulses = Rand_Form->EditOf(34);
  ASSERT_TRUE(WaitPumping([&] {
    return Value(impulses) >= 3 && Seconds(Rand_Form->TimeRand) >= 3;
  })) << impulses->text().toStdString()
      << " " << Rand_Form->TimeRand->text().toStdString();
  EXPECT_EQ(Seconds(Rand_Form->Rand_Timer), 900);
  ASSERT_TRUE(WaitPumping([&] { return Value(Rand_Form->EditOf(20)) >= 1; }));  // phase hits
  EXPECT_GT(Rand_Form->Series2->Count(), 0);  // the phase jitter's spectrum
  const int before = static_cast<int>(Value(impulses));
  ASSERT_TRUE(Rand_Form->Button1->isEnabled());
  Rand_Form->Button1->click();
  EXPECT_TRUE(WaitPumping([&] {
    return Value(impulses) < before && Seconds(Rand_Form->TimeRand) < 3;
  })) << impulses->text().toStdString();

  // The large digits follow the level.
  FormScaleLabel->ShowScaleLabel(0);
  EXPECT_TRUE(FormScaleLabel->Label2->text().endsWith(QString::fromUtf8(" дБм")));
  EXPECT_NEAR(FormScaleLabel->Label2->text().split(' ')[0].toDouble(), -10, 0.05);

  // Echo: the echogram shows the echo after the 20 ms pulse at its delay.
  EditUiSettings(form->Link(),
                 [](DeviceSettings& d) { d.CommandFlags |= kCmdOwnGenerator | kCmdEcho; });
  ASSERT_TRUE(WaitPumping(
      [&] { return Form_Bar->LastMode == -6 && Form_Bar->Series1->Count() > 0; }, 30000));
  EXPECT_EQ(Form_Bar->windowTitle(), QString::fromUtf8("Эхограмма"));
  EXPECT_EQ(form->Spectr_Item->text(), QString::fromUtf8("Эхограмма"));
  EXPECT_EQ(form->Graph_Button1->text(), QString::fromUtf8("Эхо"));
  EXPECT_FALSE(form->Freq_Spectr->isEnabled());
  EXPECT_TRUE(Form_Result->Att_ECHO->isEnabled());
  EXPECT_FALSE(Form_Result->signal->isEnabled());
  const double echoAt = PeakAt(*Form_Bar->Series1, 30, 2560);
  EXPECT_GE(echoAt, 20 + 25 - 2);
  EXPECT_LE(echoAt, 20 + 25 + 20);
  EXPECT_TRUE(WaitPumping([&] { return Value(Form_Result->Att_ECHO) > 0; }))
      << Form_Result->Att_ECHO->text().toStdString();
}

}  // namespace
}  // namespace vrk
