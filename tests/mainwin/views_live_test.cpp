// The main parameters, random events, spectrum, oscillogram and large-digit windows in a live
// session against the simulated analyser on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageLogContext>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "live_fixture.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "session/session_state.h"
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
    form->Forms.Rand_Form->SetZeroButtonClick([this] {
      EditUiSettings(form->Link(), [&](DeviceSettings& d) { d.CommandFlags |= kCmdResetEvents; });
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
    for (QWidget* w : {static_cast<QWidget*>(form->Forms.Form_Bar),
                       static_cast<QWidget*>(form->Forms.Form_Spectr_Signal)})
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
  ASSERT_TRUE(WaitPumping([&] {
    return std::abs(Value(form->Forms.Form_Result->signal) + 10) <= 0.05;
  })) << form->Forms.Form_Result->signal->text().toStdString();
  EXPECT_NEAR(Value(form->Forms.Form_Result->freq), 1020, 0.05);
  EXPECT_TRUE(form->Forms.Form_Result->cHarm2->isEnabled());
  EXPECT_FALSE(form->Forms.Form_Result->Att_ECHO->isEnabled());
  EXPECT_NEAR(Value(form->Forms.Form_Result->cHarm2), 1, 0.1);  // -40 dB: 1 %
  EXPECT_GT(Value(form->Forms.Rand_Form->EditOf(14)), 1);       // the line's phase jitter, 4-300 Hz

  // The spectrum peaks at the tone; the oscillogram spans the block in strokes.
  // (A frame is presented first; the staged refresh draws the charts after it.)
  ASSERT_TRUE(WaitPumping([&] {
    return form->Forms.Form_Bar->LastMode > 0 && form->Forms.Form_Bar->Series1->Count() > 100;
  }));
  // The stair over the tone holds the highest level, the tone's.
  const chart::ChartSeries& spectrum = *form->Forms.Form_Bar->Series1;
  const double peak = *std::max_element(spectrum.Ys().begin(), spectrum.Ys().end());
  EXPECT_NEAR(peak, -10, 0.1);
  EXPECT_EQ(StairAt(spectrum, 1020), peak);
  EXPECT_LT(StairAt(spectrum, 1500), peak - 30);
  // The spectrum window active with the scale and colour toolbars shown: the colour button
  // names the spectrum and the display step can be set.
  form->N30->trigger();
  form->N32->trigger();
  auto* spectrumFrame = qobject_cast<QMdiSubWindow*>(form->Forms.Form_Bar->parentWidget());
  ASSERT_TRUE(spectrumFrame);
  spectrumFrame->showNormal();
  form->MdiArea->setActiveSubWindow(spectrumFrame);
  form->Forms.Form_Bar
      ->FormActivate();  // the offscreen platform does not activate MDI children itself
  EXPECT_EQ(form->Graph_Button1->text(), QString::fromUtf8("Спектр"));
  EXPECT_TRUE(form->Freq_Spectr->isEnabled());
  const chart::ChartSeries& osc = *form->Forms.Form_Spectr_Signal->Series1;
  const auto top = [&] {
    return osc.Count() ? *std::max_element(osc.Ys().begin(), osc.Ys().end()) : 0.0;
  };
  // A -10 dBm tone: 0.35 V at its peaks.
  ASSERT_TRUE(WaitPumping([&] { return top() > 0.3; })) << top();
  EXPECT_LT(top(), 0.4);
  EXPECT_GT(form->Forms.Form_Spectr_Signal->DecimationStep, 1);
  EXPECT_NEAR(osc.X(osc.Count() - 1), 320, 2);

  // Random events: the counters rise; "Сброс счета" starts them again.
  QLineEdit* impulses = form->Forms.Rand_Form->EditOf(34);
  ASSERT_TRUE(WaitPumping([&] {
    return Value(impulses) >= 3 && Seconds(form->Forms.Rand_Form->TimeRand) >= 3;
  })) << impulses->text().toStdString()
      << " " << form->Forms.Rand_Form->TimeRand->text().toStdString();
  EXPECT_EQ(Seconds(form->Forms.Rand_Form->Rand_Timer), 900);
  ASSERT_TRUE(
      WaitPumping([&] { return Value(form->Forms.Rand_Form->EditOf(20)) >= 1; }));  // phase hits
  EXPECT_GT(form->Forms.Rand_Form->Series2->Count(), 0);  // the phase jitter's spectrum
  const int before = static_cast<int>(Value(impulses));
  ASSERT_TRUE(form->Forms.Rand_Form->Button1->isEnabled());
  form->Forms.Rand_Form->Button1->click();
  EXPECT_TRUE(WaitPumping([&] {
    return Value(impulses) < before && Seconds(form->Forms.Rand_Form->TimeRand) < 3;
  })) << impulses->text().toStdString();

  // The large digits follow the level.
  form->Forms.FormScaleLabel->ShowScaleLabel(0);
  EXPECT_TRUE(form->Forms.FormScaleLabel->Label2->text().endsWith(QString::fromUtf8(" дБм")));
  EXPECT_NEAR(form->Forms.FormScaleLabel->Label2->text().split(' ')[0].toDouble(), -10, 0.05);

  // Echo: the echogram shows the echo after the 20 ms pulse at its delay.
  EditUiSettings(form->Link(),
                 [](DeviceSettings& d) { d.CommandFlags |= kCmdOwnGenerator | kCmdEcho; });
  ASSERT_TRUE(WaitPumping(
      [&] {
        return form->Forms.Form_Bar->LastMode == -6 && form->Forms.Form_Bar->Series1->Count() > 0;
      },
      30000));
  EXPECT_EQ(form->Forms.Form_Bar->windowTitle(), QString::fromUtf8("Эхограмма"));
  EXPECT_EQ(form->Spectr_Item->text(), QString::fromUtf8("Эхограмма"));
  EXPECT_EQ(form->Graph_Button1->text(), QString::fromUtf8("Эхо"));
  EXPECT_FALSE(form->Freq_Spectr->isEnabled());
  EXPECT_TRUE(form->Forms.Form_Result->Att_ECHO->isEnabled());
  EXPECT_FALSE(form->Forms.Form_Result->signal->isEnabled());
  const double echoAt = PeakAt(*form->Forms.Form_Bar->Series1, 30, 2560);
  EXPECT_GE(echoAt, 20 + 25 - 2);
  EXPECT_LE(echoAt, 20 + 25 + 20);
  EXPECT_TRUE(WaitPumping([&] { return Value(form->Forms.Form_Result->Att_ECHO) > 0; }))
      << form->Forms.Form_Result->Att_ECHO->text().toStdString();
}

// What Qt and the chart library print while a session runs: nothing, also while every view
// is minimised.
QStringList printed;
void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  printed << text;
}

// Counts a chart's draws into its widget while the widget cannot be seen (hidden, or of no
// size) and the draws after a given moment, passing the event on to the view's own handler,
// which it gives back when it goes.
struct DrawWatch {
  explicit DrawWatch(chart::Chart* c) : chart(c), previous(c->OnAfterDraw) {
    chart->OnAfterDraw = [this](chart::ChartCanvas& canvas) {
      QWidget* w = chart->Widget();
      if (!w->isVisible() || w->size().isEmpty()) ++hidden;
      ++drawn;
      if (previous) previous(canvas);
    };
  }
  ~DrawWatch() { chart->OnAfterDraw = previous; }
  DrawWatch(const DrawWatch&) = delete;
  DrawWatch& operator=(const DrawWatch&) = delete;
  chart::Chart* chart;
  std::function<void(chart::ChartCanvas&)> previous;
  int hidden = 0, drawn = 0;
};

TEST_F(ViewsLiveTest, MinimisedChartsAreNotDrawnUntilShownAndPrintNothing) {
  CreateTableWindow(form.get());        // the ninth view
  form->SelectTrendParam(0, 0xFFFFFF);  // as the end of start-up does
  DrawSoon();
  std::vector<std::unique_ptr<DrawWatch>> watches;
  for (QMdiSubWindow* sub : form->MdiArea->subWindowList())
    if (auto* cw = dynamic_cast<ChartWindow*>(sub->widget()))
      watches.push_back(std::make_unique<DrawWatch>(&cw->Chart1));
  for (chart::Chart* c : {form->Forms.Rand_Form->Jitter_Phase, form->Forms.Rand_Form->Jitter_Am})
    watches.push_back(std::make_unique<DrawWatch>(c));
  printed.clear();
  const QtMessageHandler previous = qInstallMessageHandler(KeepMessage);
  // Every view brought to an icon's size, as a placement taken from a minimised child is,
  // then minimised.
  const QList<QMdiSubWindow*> frames = form->MdiArea->subWindowList();
  ASSERT_EQ(frames.size(), 9);
  for (QMdiSubWindow* sub : frames) {
    sub->setGeometry(QRect(sub->pos(), QSize(196, 24)));
    sub->showMinimized();
  }
  form->Start_Button->click();
  Command(kCmdLineType | kCmdOwnGenerator | kCmdSine);
  // Frames of a tone arrive and are presented (each has its own frame time).
  std::set<QString> times;
  const bool arrived = WaitPumping([&] {
    times.insert(form->TimeCadr->Caption());
    return times.size() >= 6 && std::abs(Value(form->Forms.Form_Result->signal) + 10) <= 0.05;
  });
  ASSERT_TRUE(arrived) << times.size();
  // The trend window takes every frame while minimised, and is drawn once shown again,
  // without waiting for the next frame.
  ASSERT_GT(form->Forms.Form_Signal->ParamSeries[0]
                ? form->Forms.Form_Signal->ParamSeries[0]->Count()
                : 0,
            2);
  form->LiveSession()->SuspendDisplay(true);
  QApplication::processEvents();
  for (auto& w : watches) w->drawn = 0;
  auto* trendFrame = qobject_cast<QMdiSubWindow*>(form->Forms.Form_Signal->parentWidget());
  ASSERT_TRUE(trendFrame);
  trendFrame->showNormal();
  trendFrame->resize(600, 400);
  QApplication::processEvents();
  qInstallMessageHandler(previous);
  form->LiveSession()->SuspendDisplay(false);
  for (auto& w : watches)
    EXPECT_EQ(w->hidden, 0) << w->chart->Widget()->parentWidget()->windowTitle().toStdString();
  EXPECT_TRUE(printed.isEmpty()) << printed.size()
                                 << " messages, the first: " << printed.value(0).toStdString();
  const DrawWatch& trend = *watches[static_cast<size_t>(
      std::find_if(watches.begin(), watches.end(),
                   [&](const auto& w) { return w->chart == &form->Forms.Form_Signal->Chart1; }) -
      watches.begin())];
  EXPECT_GE(trend.drawn, 1);
  QWidget* plot = form->Forms.Form_Signal->Chart1.Widget();
  EXPECT_TRUE(plot->rect().contains(form->Forms.Form_Signal->Chart1.PlotRect()));
  EXPECT_GT(form->Forms.Form_Signal->Chart1.PlotRect().height(), 200);
}

}  // namespace
}  // namespace vrk
