// The main parameters and random events windows: which fields a mode enables, the parameter
// pickers on their labels, the jitter charts and the sine panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest/QTest>
#include <cmath>

#include "controls/dialogs.h"
#include "view_fixture.h"
#include "views/rand_form.h"
#include "views/result_form.h"
#include "views/trend_window.h"

namespace vrk {
namespace {

TEST(ResultForm, EnableByModeAndTheHintsOfTheKFields) {
  TForm_Result w;
  struct Case {
    int type;
    std::vector<int> enabled;
    const char* k2Hint;  // null: left as it was
  };
  const std::vector<int> sine = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Case cases[] = {
      {0, {2, 4}, nullptr},
      {-1, {0, 2, 3}, nullptr},
      {-2, {0, 2, 3}, nullptr},
      {-3, {0, 2, 3, 8, 9, 10}, "Продукты нелинейных искажений 2-го  порядка"},
      {-6, {11}, nullptr},
      {326, sine, "Коэффициент 2-й гармоники"},
      {-7, {}, nullptr},
      {-9, {}, nullptr},
  };
  for (const Case& c : cases) {
    w.Label13->setToolTip("before");
    w.freq->setText("12.5");
    w.EnableByMode(c.type);
    for (int n = 0; n < 12; ++n) {
      const bool on = std::find(c.enabled.begin(), c.enabled.end(), n) != c.enabled.end();
      EXPECT_EQ(w.LabelOf(n)->isEnabled(), on) << c.type << " label " << n;
      EXPECT_EQ(w.EditOf(n)->isEnabled(), on) << c.type << " edit " << n;
    }
    EXPECT_EQ(w.Label13->toolTip(), c.k2Hint ? QString(c.k2Hint) : QString("before")) << c.type;
    EXPECT_EQ(w.freq->text(), QString("12.5"));  // values keep their text
  }
  w.EnableByMode(-3);
  EXPECT_EQ(w.Label14->toolTip(), QString("Продукты нелинейных искажений 3-го  порядка"));
  EXPECT_EQ(w.Label31->toolTip(), QString("Продукты нелинейных искажений 2-го и 3-го порядка"));
  w.EnableByMode(1);
  EXPECT_EQ(w.Label14->toolTip(), QString("Коэффициент 3-й гармоники"));
  EXPECT_EQ(w.Label31->toolTip(), QString("Коэффициент 2-й и 3-й гармоник"));
  EXPECT_EQ(w.signal->objectName(), QString("signal"));
  EXPECT_EQ(w.Att_ECHO->objectName(), QString("Att_ECHO"));
}

// The pickers wired to a real trend window; the large digits recorded.
struct Pickers : ::testing::Test {
  SessionHost host;
  ScriptedDialogs dialogs;
  TForm_Signal trend;
  std::vector<int> scaled;
  Pickers() {
    ParamPick().SelectParameter = [this](QWidget* s, int n, int a) {
      trend.SelectParameter(s, n, a);
    };
    ParamPick().ShowScaleLabel = [this](int n) { scaled.push_back(n); };
  }
  ~Pickers() override { ParamPick() = {}; }
  static QColor TextColor(QWidget* w) { return w->palette().color(QPalette::WindowText); }
};

TEST_F(Pickers, GesturesOnTheRandomEventsLabels) {
  TRand_Form w;
  w.show();
  QWidget* phCnt = w.SourceOf(20);
  ASSERT_NE(phCnt, nullptr);
  EXPECT_EQ(phCnt->objectName(), QString("Label17"));
  EXPECT_EQ(qobject_cast<QLabel*>(phCnt)->text(), QString("фсч"));

  // Shift + left: the trend of 20 is toggled on (its colour asked), then off again.
  dialogs.colorAnswers = {QColor(255, 255, 0)};
  QTest::mouseClick(phCnt, Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_TRUE(trend.ParamSelected[20]);
  EXPECT_EQ(TextColor(phCnt), QColor(255, 255, 0));  // the label takes the trend's colour
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, QString("Количество скачков фазы на интервале счета"));
  QTest::mouseClick(phCnt, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_FALSE(trend.ParamSelected[20]);
  EXPECT_EQ(TextColor(phCnt), QColor(0, 0, 0));

  // A plain left click opens the colour dialog; cancelled, the trend stays off.
  dialogs.colorAnswers = {QColor()};
  QTest::mouseClick(phCnt, Qt::LeftButton);
  EXPECT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown.back().kind, ScriptedDialogs::Kind::Color);
  EXPECT_FALSE(trend.ParamSelected[20]);

  // Shift + right on the counter edit iCnp3: the large digits of 47; right alone: nothing.
  QWidget* iCnp3 = w.SourceOf(47);
  ASSERT_NE(iCnp3, nullptr);
  EXPECT_EQ(iCnp3->objectName(), QString("iCnp3"));
  QTest::mouseClick(iCnp3, Qt::RightButton, Qt::ShiftModifier);
  EXPECT_EQ(scaled, std::vector<int>{47});
  QTest::mouseClick(iCnp3, Qt::RightButton);
  QTest::mouseClick(phCnt, Qt::RightButton);
  EXPECT_EQ(scaled, std::vector<int>{47});
  EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(Pickers, EveryRandomEventsNumberHasItsControl) {
  TRand_Form w;
  for (int n = 12; n < 50; ++n) {
    ASSERT_NE(w.SourceOf(n), nullptr) << n;
    ASSERT_NE(w.EditOf(n), nullptr) << n;
    EXPECT_FALSE(w.SourceOf(n)->toolTip().isEmpty()) << n;
  }
  EXPECT_EQ(w.SourceOf(11), nullptr);
  EXPECT_EQ(w.SourceOf(50), nullptr);
}

TEST_F(Pickers, MainParametersLabelsPickTheirNumber) {
  TForm_Result w;
  w.show();
  w.EnableByMode(1);
  dialogs.colorAnswers = {QColor(0, 255, 255)};
  QTest::mouseClick(w.Label5, Qt::LeftButton, Qt::ShiftModifier);  // "Частота,Гц"
  EXPECT_TRUE(trend.ParamSelected[6]);
  QTest::mouseClick(w.Label5, Qt::RightButton, Qt::ShiftModifier);
  EXPECT_EQ(scaled, std::vector<int>{6});
  // A disabled label takes no click.
  w.EnableByMode(-6);
  QTest::mouseClick(w.Label5, Qt::RightButton, Qt::ShiftModifier);
  EXPECT_EQ(scaled, std::vector<int>{6});
}

// The label keeps the trend's colour; a colour the light form would swallow (the start-up
// white of "Сигнал, дБм", lime) is drawn on a dark swatch, a readable one on the form itself.
TEST_F(Pickers, ALabelInALightTrendColourStaysReadable) {
  TForm_Result w;
  w.show();
  w.EnableByMode(1);
  const QColor form = w.Panel5->palette().color(QPalette::Window);
  ASSERT_GT(form.lightness(), 180);  // the light form the default colours meet
  auto background = [](QWidget* label) { return label->grab().toImage().pixelColor(1, 1); };
  struct Case {
    TColor colour;
    QColor text, back;
  } cases[] = {
      {clWhite, Qt::white, Qt::black},
      {clLime, QColor(0, 255, 0), Qt::black},
      {clRed, Qt::red, form},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.name().toStdString());
    trend.SelectParameter(w.Label25, 0, c.colour);
    EXPECT_EQ(TextColor(w.Label25), c.text);
    EXPECT_EQ(background(w.Label25), c.back);
  }
  // Removed, the label is black on the form again.
  trend.SelectParameter(w.Label25, 0, -1);
  EXPECT_FALSE(trend.ParamSelected[0]);
  EXPECT_EQ(TextColor(w.Label25), QColor(Qt::black));
  EXPECT_EQ(background(w.Label25), form);
}

TEST(RandForm, JitterSpectraFromTheFrameAndTheirNoDataMarks) {
  SessionHost host;
  TRand_Form w;
  w.show();
  QApplication::processEvents();
  float phase[98] = {}, ampl[98] = {};
  phase[2] = 45;   // y = 1
  phase[4] = 4.5;  // y = 0.5
  phase[5] = -1;   // no point
  ampl[96] = 700;  // y = 1.333
  ampl[97] = 70;   // beyond 96: not drawn
  w.ShowJitterSpectra(phase, ampl, true, true);
  ASSERT_EQ(w.Series2->Count(), 2);
  EXPECT_DOUBLE_EQ(w.Series2->X(0), 6.25);
  EXPECT_DOUBLE_EQ(w.Series2->Y(0), 1);
  EXPECT_DOUBLE_EQ(w.Series2->X(1), 12.5);
  EXPECT_DOUBLE_EQ(w.Series2->Y(1), 0.5);
  ASSERT_EQ(w.Series1->Count(), 1);
  EXPECT_DOUBLE_EQ(w.Series1->X(0), 300);
  EXPECT_NEAR(w.Series1->Y(0), 1.333, 1e-9);
  EXPECT_EQ(w.Series1->Kind(), chart::SeriesKind::StairsArea);
  EXPECT_EQ(w.Series1->Color(), clLime);
  EXPECT_EQ(w.Series1->Title(), QString("Jitter_Ampl"));
  EXPECT_EQ(w.Jitter_Am->BottomAxis().Minimum(), 4);
  EXPECT_EQ(w.Jitter_Am->BottomAxis().Maximum(), 300);
  EXPECT_FALSE(w.Jitter_Am->LeftAxis().Visible());

  // A replayed file without the phase jitter: that chart is emptied and marked.
  host.replay = true;
  host.unrecorded = {kItemPhaseJitter};
  w.ShowJitterSpectra(phase, ampl, false, true);
  EXPECT_EQ(w.Series2->Count(), 0);
  EXPECT_EQ(w.Series1->Count(), 1);
  EXPECT_GT(RedNearCentre(*w.Jitter_Phase), 20);
  EXPECT_EQ(RedNearCentre(*w.Jitter_Am), 0);
  host.unrecorded = {kItemPhaseJitter, kItemAmJitter};
  EXPECT_GT(RedNearCentre(*w.Jitter_Am), 20);
}

TEST(RandForm, ChartClickChoosesTheSeriesColourAndButtonRunsTheCounterReset) {
  SessionHost host;
  ScriptedDialogs dialogs;
  TRand_Form w;
  dialogs.colorAnswers = {QColor(255, 0, 255)};
  w.Jitter_PhaseClick();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, QString("Дрожание фазы"));
  EXPECT_EQ(w.Series2->Color(), clFuchsia);

  EXPECT_FALSE(w.Button1->isEnabled());  // nothing to run yet
  int resets = 0;
  w.SetZeroButtonClick([&] { ++resets; });
  EXPECT_TRUE(w.Button1->isEnabled());
  w.Button1->click();
  EXPECT_EQ(resets, 1);
}

TEST(RandForm, SinePanelShownWithATone) {
  SessionHost host;
  TRand_Form w;
  w.show();
  QApplication::processEvents();
  const int full = w.height();
  const int topRow = w.GroupBox3->geometry().bottom() + 1;
  w.ShowSinePanel(false);
  EXPECT_TRUE(w.Panel1->isHidden());
  EXPECT_LE(w.height(), topRow + 10);  // the window shrinks to the groups above the panel
  w.ShowSinePanel(true);
  QApplication::processEvents();
  EXPECT_FALSE(w.Panel1->isHidden());
  const int panelBottom = w.Panel1->geometry().bottom() + 1;
  EXPECT_LE(panelBottom, w.height());
  EXPECT_LE(w.height() - panelBottom, 5);
  EXPECT_GE(w.height(), full - 10);
}

TEST(RandForm, AMinimisedWindowKeepsItsIconSize) {
  SessionHost host;
  QMdiArea area;
  area.resize(1000, 800);
  auto* w = new TRand_Form;
  QMdiSubWindow* sub = area.addSubWindow(w);
  area.show();
  sub->showMinimized();
  QApplication::processEvents();
  const QSize icon = sub->size();
  w->ShowSinePanel(false);
  EXPECT_TRUE(sub->isMinimized());
  EXPECT_EQ(sub->size(), icon);
  EXPECT_TRUE(w->Panel1->isHidden());
}

TEST(RandForm, PlacementSlotsNoiseAndSineOnly) {
  SessionHost host;
  TRand_Form w;
  w.FormCreate();
  for (int slot = 0; slot < 8; ++slot)
    EXPECT_EQ(w.Placements[slot].Enabled, slot == 0 || slot == 7) << slot;
  TForm_Result r;
  r.FormCreate(1000);
  EXPECT_EQ(r.x(), 1000 - r.width() - 5);
  for (int slot = 0; slot < 8; ++slot)
    EXPECT_EQ(r.Placements[slot].Enabled, slot != 5 && slot != 6) << slot;
  EXPECT_EQ(r.Placements[7].Left, r.x());
}

}  // namespace
}  // namespace vrk

namespace vrk {
namespace {

TEST(PanelWindows, ActivationBindsTheToolbarsAndCtrlCInAnEditCopiesTheWindow) {
  SessionHost host;
  QMdiArea area;
  area.resize(1000, 800);
  auto* result = new TForm_Result;
  auto* rand = new TRand_Form;
  QMdiSubWindow* subResult = area.addSubWindow(result);
  QMdiSubWindow* subRand = area.addSubWindow(rand);
  area.show();
  area.setActiveSubWindow(subResult);
  QApplication::processEvents();
  const int before = host.checkBars;
  area.setActiveSubWindow(subRand);
  QApplication::processEvents();
  EXPECT_GT(host.checkBars, before);

  QApplication::clipboard()->clear();
  result->noise->setFocus();
  QTest::keyClick(result->noise, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), result->size());  // the window, not the edit's text
}

}  // namespace
}  // namespace vrk
