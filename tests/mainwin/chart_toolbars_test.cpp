// The chart toolbars bound to the active window: which controls are enabled, what the colour
// buttons say, and what the buttons do to the active chart.
#include "mainwin/chart_toolbars.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "controls/dialogs.h"
#include "controls/nvqxc_spin_edit.h"
#include "mainwin/main_form.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "mainwin_test_util.h"
#include "views/distortion_diagram.h"
#include "views/frequency_diagram.h"
#include "views/keys.h"
#include "views/level_diagram.h"
#include "views/mask_table.h"
#include "views/oscillogram_form.h"
#include "views/rand_form.h"
#include "views/result_form.h"
#include "views/spectrum_form.h"
#include "views/table_graph.h"

namespace vrk {
namespace {

// Builds a main form with its chart windows, makes one window active in a chosen signal mode, and
// checks how the toolbars bind to it and what their buttons then do. Activate is the common path:
// it stores the mode, activates the window and calls CheckBar, so the states, captions and colours
// read afterwards belong to that pair. The mask table is shared with the form through SetMasks, so
// tests can change it directly and see what the form writes to it. Dialogs take their answers from
// scripted lists and record what they showed.
QString U(const char* s) {
  return QString::fromUtf8(s);
}

class ChartToolbarsTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    // The mask table is filled and published before the form and its windows are built, so none of
    // them is created without it.
    InitMaskTable(masks);
    SetMasks(&masks);
    form = MakeForm();
    for (auto create : {CreateResultWindow, CreateRandWindow, CreateBarWindow, CreateTrendWindow,
                        CreateOscillogramWindow, CreateDiagLevWindow, CreateKgDiagWindow,
                        CreateFreqDiagWindow, CreateTableWindow})
      create(form.get());
    form->resize(1200, 900);
    form->show();
    // The four chart toolbars shown, as their popup toggles show them.
    for (QAction* a : {form->N30, form->N31, form->N32, form->N45}) a->trigger();
    // Handles the pending show and layout events, so that tests start from a form that is already
    // laid out.
    QApplication::processEvents();
  }
  void TearDown() override {
    // The form goes first, while the mask table is still published; the pointer is withdrawn once
    // no window is left to use it.
    form.reset();
    SetMasks(nullptr);
  }
  // The mode is stored before the window is activated because the binding depends on both.
  // CheckBar is called explicitly so that the bars are bound again even if the window was already
  // active and only the mode changed, as with the level diagram going from 40 to -2.
  void Activate(QWidget* view, int mode) {
    form->Link().ResultsBlock.SignalType = static_cast<int16_t>(mode);
    auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    // A fatal assertion leaves only this helper, so after a failure here the calling test runs on
    // with the previous binding.
    ASSERT_TRUE(sub);
    sub->showNormal();
    form->MdiArea->setActiveSubWindow(sub);
    QApplication::processEvents();
    form->CheckBar(view);
  }
  // The enabled state of a control as the operator meets it (its toolbar included).
  static bool On(const QWidget* w) { return w->isEnabled(); }

  MaskTable masks;
  ScriptedDialogs dialogs;
  // Declared last, so that the form is destroyed before the dialogs and masks even if TearDown has
  // not reset it.
  std::unique_ptr<TMainForm> form;
};

TEST_F(ChartToolbarsTest, BindingByWindowAndMode) {
  TMainForm& f = *form;
  // Every control sits once on its bar, in the order given.
  struct Bar {
    QToolBar* bar;
    QStringList names;
  } bars[] = {
      {f.Scale_ToolBar2,
       {"Restore_ToolButton", "Zoom_ToolButton", "UndoZoom_ToolButton", "ZoomY_ToolButton",
        "ZoomX_ToolButton", "StepUp_ToolButton", "StepDown_ToolButton", "StepLeft_ToolButton",
        "StepRight_ToolButton", "SavePict_ToolButton", "Clear_ToolButton", "Freq_Spectr"}},
      {f.SelSignal_ToolBar5,
       {"dB_Button", "dBm_Button", "Hz_Button", "Procent_Button", "Cht_Button", "Gr_Button",
        "Otn_Button", "ms_Button", "Om_Button", "Farad_Button", "mGn_Button", "Interval_Sel_Par",
        "Interval_Edit", "ComboBox1"}},
      {f.Color_ToolBar7,
       {"LeftScale_Button", "RightScale_Button", "Graph_Button1", "Graph_Button2", "Graph_Button3",
        "Graph_Button4", "Graph_Button5", "Graph_Button6", "Graph_Button7"}},
      {f.Cursor_ToolBar12,
       {"Curs1", "CursSer1", "Curs1x", "Curs1y", "", "Curs2", "CursSer2", "Curs2x", "Curs2y", "",
        "CursDelx", "CursDely"}},
  };
  for (const Bar& b : bars) {
    QStringList names;
    for (QAction* a : b.bar->actions()) {
      QWidget* w = b.bar->widgetForAction(a);
      // An action without a widget and a widget without a name both give an empty string, which is
      // what the "" entries of the cursor bar match.
      names << (w ? w->objectName() : QString());
    }
    EXPECT_EQ(names, b.names);
  }
  struct Case {
    const char* what;
    // Windows and captions are given as functions, so they are looked up when a case runs, not
    // when the table is built.
    std::function<QWidget*()> window;
    int mode;
    // Each flag is checked on sample controls: scale on Restore and Clear, units on Hz and the
    // removal list, colour on the whole bar, cursor on the first readout.
    bool scale, units, colour, cursor;
    // Captions of Graph_Button1..7 (empty: the button is disabled) and Freq_Spectr's state.
    std::function<QStringList()> captions;
    int freqSpectr;  // 1 on, 0 off, -1 not checked
  };
  auto titles = [](const std::array<chart::ChartSeries*, 3>& p) {
    QStringList t;
    // A missing series gives an empty title, which the comparison below reads as a disabled
    // button.
    for (const chart::ChartSeries* s : p) t << (s ? s->Title() : QString());
    return t;
  };
  const Case cases[] = {
      {"main parameters",
       [&] { return form->Forms.Form_Result; },
       40,
       false,
       false,
       false,
       false,
       {},
       -1},
      {"random events",
       [&] { return form->Forms.Rand_Form; },
       40,
       false,
       false,
       false,
       false,
       {},
       -1},
      {"spectrum of a sine", [&] { return form->Forms.Form_Bar; }, 40, true, false, true, true,
       [] { return QStringList{U("Спектр"), "", "", "", "", "", ""}; }, 1},
      {"spectrum in echo", [&] { return form->Forms.Form_Bar; }, -6, true, false, true, true,
       [] { return QStringList{U("Эхо"), "", "", "", "", "", ""}; }, 0},
      {"trends", [&] { return form->Forms.Form_Signal; }, 40, true, true, false, true, {}, 0},
      {"oscillogram", [&] { return form->Forms.Form_Spectr_Signal; }, 0, true, false, true, true,
       [] { return QStringList{U("Сигнал"), "", "", "", "", "", ""}; }, 0},
      {"level diagram of a sine", [&] { return form->Forms.Form_DiagLev; }, 40, true, false, true,
       true,
       [&] {
         const auto t = titles(form->Forms.Form_DiagLev->Points);
         // Buttons 1 to 4 stand for series and 5 to 7 for masks, so two series with a mask each
         // fill 1, 2, 5 and 6.
         return QStringList{t[0], t[1], "", "", "M: " + t[0], "M: " + t[1], ""};
       },
       0},
      {"level diagram of O.131", [&] { return form->Forms.Form_DiagLev; }, -2, true, false, true,
       true,
       [&] {
         const auto t = titles(form->Forms.Form_DiagLev->Points);
         return QStringList{t[0], "", "", "", "M: " + t[0], "", ""};
       },
       0},
      {"level diagram of noise",
       [&] { return form->Forms.Form_DiagLev; },
       0,
       true,
       false,
       false,
       true,
       {},
       0},
      {"distortion diagram of O.42", [&] { return form->Forms.Form_KgDiag; }, -3, true, false, true,
       true,
       [&] {
         const auto t = titles(form->Forms.Form_KgDiag->Points);
         // A mask button's place does not follow its series: the single mask here belongs to the
         // third series but sits on button 5.
         return QStringList{t[0], t[1], t[2], "", "M: " + t[2], "", ""};
       },
       0},
      {"distortion diagram of noise",
       [&] { return form->Forms.Form_KgDiag; },
       0,
       true,
       false,
       false,
       true,
       {},
       0},
      {"frequency diagram of a sine", [&] { return form->Forms.Form_FreqDiag; }, 40, true, false,
       true, true,
       [&] {
         const auto t = titles(form->Forms.Form_FreqDiag->Points);
         return QStringList{t[0], t[1], t[2], "", "M: " + t[0], "M: " + t[1], "M: " + t[2]};
       },
       0},
      {"frequency diagram of echo",
       [&] { return form->Forms.Form_FreqDiag; },
       -6,
       true,
       false,
       false,
       true,
       {},
       0},
  };
  QToolButton* const graph[] = {f.Graph_Button1, f.Graph_Button2, f.Graph_Button3, f.Graph_Button4,
                                f.Graph_Button5, f.Graph_Button6, f.Graph_Button7};
  // The cases share one form and run in order, so each also shows that nothing is left over from
  // the one before: the units enabled for the trends must be off again for the oscillogram.
  for (const Case& c : cases) {
    Activate(c.window(), c.mode);
    EXPECT_EQ(On(f.Restore_ToolButton), c.scale) << c.what;
    EXPECT_EQ(On(f.Clear_ToolButton), c.scale) << c.what;
    EXPECT_EQ(On(f.Hz_Button), c.units) << c.what;
    EXPECT_EQ(On(f.ComboBox1), c.units) << c.what;
    EXPECT_EQ(On(f.Color_ToolBar7), c.colour) << c.what;
    EXPECT_EQ(On(f.Curs1x), c.cursor) << c.what;
    if (c.freqSpectr >= 0) {
      EXPECT_EQ(On(f.Freq_Spectr), c.freqSpectr == 1) << c.what;
    }
    // Cases without captions have the whole colour bar off, which was checked above, so the button
    // and hint checks are skipped for them.
    if (!c.captions) continue;
    // Called after Activate, so that the titles are read as they stand for the window and mode
    // just bound.
    const QStringList expected = c.captions();
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(On(graph[i]), !expected[i].isEmpty()) << c.what << " button " << i + 1;
      if (!expected[i].isEmpty()) {
        EXPECT_EQ(graph[i]->text(), expected[i]) << c.what << i + 1;
      }
    }
    EXPECT_FALSE(On(f.LeftScale_Button)) << c.what;
    // Step 7: the hints follow the captions.
    EXPECT_EQ(f.Graph_Button1->toolTip(), U("Цвет графика: ") + f.Graph_Button1->text());
    EXPECT_EQ(f.Graph_Button5->toolTip(), U("Цвет маски: ") + f.Graph_Button5->text());
  }
  // A mask button shows its kind's colour, a series button its series' colour.
  masks[7].Color = clFuchsia;
  // The colour was written straight into the table, not through a button, so the window has to be
  // bound again before button 7 can show it.
  Activate(form->Forms.Form_FreqDiag, 40);
  EXPECT_EQ(f.Graph_Button7->palette().color(QPalette::ButtonText), QColor(255, 0, 255));
  EXPECT_EQ(f.Graph_Button2->palette().color(QPalette::ButtonText),
            ColorFromTColor(form->Forms.Form_FreqDiag->Points[1]->Color()));
}

TEST_F(ChartToolbarsTest, TableWindowRowsByMode) {
  TMainForm& f = *form;
  ASSERT_TRUE(form->Forms.Table_Graph);
  // These titles are read while the case array is built, before the first Activate, so switching
  // the table's mode must leave them unchanged.
  auto title = [&](int n) { return TableToolbar().Series(n)->Title(); };
  struct Case {
    int mode;
    // An asterisk means that the button must be enabled but its caption is not compared.
    QStringList captions;  // Graph_Button1..7, empty: disabled
    bool axisButtons;
  } cases[] = {
      {-9, {title(4), "", title(6), "", "M: " + title(4), "M: " + title(6), ""}, true},
      {-1, {title(4), title(5), title(6), "", "M: " + title(4), "M: " + title(6), ""}, true},
      {-7, {title(4), title(5), title(6), "*", "M: " + title(4), "", ""}, true},
      {0, {U("Сел.Пом."), U("Сел.Пом.Пс"), "", "", "", "", ""}, false},
      {40, {U("Пар.Мод."), "", "", "", "", "", ""}, false},
  };
  QToolButton* const graph[] = {f.Graph_Button1, f.Graph_Button2, f.Graph_Button3, f.Graph_Button4,
                                f.Graph_Button5, f.Graph_Button6, f.Graph_Button7};
  for (const Case& c : cases) {
    Activate(form->Forms.Table_Graph, c.mode);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(On(graph[i]), !c.captions[i].isEmpty()) << c.mode << " button " << i + 1;
      if (!c.captions[i].isEmpty() && c.captions[i] != "*") {
        EXPECT_EQ(graph[i]->text(), c.captions[i]) << c.mode << i;
      }
    }
    EXPECT_EQ(On(f.LeftScale_Button), c.axisButtons) << c.mode;
    EXPECT_EQ(On(f.RightScale_Button), c.axisButtons) << c.mode;
  }
  // Impedance: the axis buttons take the cursors to their axis, Graph_Button4 switches the
  // right axis between capacitance and inductance.
  form->Forms.Table_Graph->SetupImpedance();
  Activate(form->Forms.Table_Graph, -7);
  // click() does nothing on a disabled button, so without this check the first cursor expectation
  // could pass without the button having acted.
  ASSERT_TRUE(f.LeftScale_Button->isEnabled());
  f.LeftScale_Button->click();
  EXPECT_FALSE(form->Forms.Table_Graph->CursorsOnRight());
  f.RightScale_Button->click();
  EXPECT_TRUE(form->Forms.Table_Graph->CursorsOnRight());
  // The content is compared with its value before the click, so the test does not depend on which
  // of the two the setup chose.
  const auto content = form->Forms.Table_Graph->RightContent;
  f.Graph_Button4->click();
  EXPECT_NE(form->Forms.Table_Graph->RightContent, content);
  EXPECT_EQ(f.Graph_Button4->text().isEmpty(), false);
}

// A disabled colour button names nothing and shows no colour, so that it cannot pass for a
// button of the window bound before; its caption comes back when a binding enables it again.
TEST_F(ChartToolbarsTest, DisabledColourButtonsShowNoCaptionOrColourOfAnotherWindow) {
  TMainForm& f = *form;
  // All mask kinds get one striking colour, so a leftover from any of them can be found by looking
  // for a single value.
  for (TMASK& m : masks) m.Color = clFuchsia;
  const QColor fuchsia(255, 0, 255);
  QToolButton* const bar[] = {f.LeftScale_Button, f.RightScale_Button, f.Graph_Button1,
                              f.Graph_Button2,    f.Graph_Button3,     f.Graph_Button4,
                              f.Graph_Button5,    f.Graph_Button6,     f.Graph_Button7};
  // Looks at what is really painted, because the palette alone does not tell what a disabled
  // button shows. The match is exact and one pixel is enough; edge pixels blended with the
  // background do not count.
  auto showsColour = [](QToolButton* b, const QColor& c) {
    const QImage image = b->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == c) return true;
    return false;
  };
  // Every other window's captions first: the distortion diagram, the impedance table, the
  // frequency diagram with its three mask buttons in the mask colour.
  Activate(form->Forms.Form_KgDiag, 40);
  form->Forms.Table_Graph->SetupImpedance();
  Activate(form->Forms.Table_Graph, -7);
  // Kept for the end of the test, where the same binding must bring the same captions back; the
  // two assertions below rule out comparing empty with empty.
  const QString graph4 = f.Graph_Button4->text(), left = f.LeftScale_Button->text();
  ASSERT_FALSE(graph4.isEmpty());
  ASSERT_FALSE(left.isEmpty());
  Activate(form->Forms.Form_FreqDiag, 40);
  // Shows that the pixel search does find the colour on an enabled mask button, so that its
  // absence later means something.
  ASSERT_TRUE(showsColour(f.Graph_Button7, fuchsia));
  const QString mask7 = f.Graph_Button7->text();

  struct Case {
    const char* what;
    std::function<QWidget*()> window;
    int mode;
    // The buttons that stay on; every other button of the bar must be off, blank and without the
    // mask colour.
    std::vector<QToolButton*> enabled;
  } cases[] = {
      {"spectrum", [&] { return form->Forms.Form_Bar; }, 40, {f.Graph_Button1}},
      {"oscillogram", [&] { return form->Forms.Form_Spectr_Signal; }, 40, {f.Graph_Button1}},
      {"trends", [&] { return form->Forms.Form_Signal; }, 40, {}},
      {"distortion diagram of noise", [&] { return form->Forms.Form_KgDiag; }, 0, {}},
      // Modes without a row of their own: only the buttons that act in them stay on.
      {"table in O.42",
       [&] { return form->Forms.Table_Graph; },
       -3,
       {f.LeftScale_Button, f.RightScale_Button, f.Graph_Button4, f.Graph_Button5}},
  };
  for (const Case& c : cases) {
    Activate(c.window(), c.mode);
    for (QToolButton* b : bar) {
      const bool on = std::find(c.enabled.begin(), c.enabled.end(), b) != c.enabled.end();
      EXPECT_EQ(b->isEnabled(), on) << c.what << " " << b->objectName().toStdString();
      // For enabled buttons this loop checks the state alone; a caption or colour is expected on
      // them.
      if (on) continue;
      EXPECT_EQ(b->text(), QString()) << c.what << " " << b->objectName().toStdString();
      EXPECT_FALSE(showsColour(b, fuchsia)) << c.what << " " << b->objectName().toStdString();
    }
  }
  // Bound again, the buttons show their captions and colours.
  Activate(form->Forms.Form_FreqDiag, 40);
  EXPECT_EQ(f.Graph_Button7->text(), mask7);
  EXPECT_TRUE(showsColour(f.Graph_Button7, fuchsia));
  EXPECT_EQ(f.Graph_Button7->toolTip(), U("Цвет маски: ") + mask7);
  // The table was set up for impedance before the cases ran, so returning to mode -7 needs no new
  // setup.
  Activate(form->Forms.Table_Graph, -7);
  EXPECT_EQ(f.Graph_Button4->text(), graph4);
  EXPECT_EQ(f.LeftScale_Button->text(), left);
}

TEST_F(ChartToolbarsTest, ZoomAndShiftButtonsActOnTheActiveChart) {
  TMainForm& f = *form;
  Activate(form->Forms.Form_DiagLev, 40);
  chart::Chart& chart = form->Forms.Form_DiagLev->Chart1;
  // Drawn once first, so that the limits read next come from a finished layout.
  chart.Repaint();
  chart::ChartAxis& left = chart.LeftAxis();
  const double span = left.Maximum() - left.Minimum();
  f.ZoomY_ToolButton->click();  // 10 % of the plot off at the top and at the bottom
  // A tenth off at both ends leaves 0.8 of the span: with limits -10 and 80, 90 becomes 72. The 2
  // % margin, here 1.8, allows for rounding to whole pixels.
  EXPECT_NEAR(left.Maximum() - left.Minimum(), span * 0.8, span * 0.02);
  const double top = left.Maximum();
  f.StepDown_ToolButton->click();
  // Only the direction is checked, because the size of a step is not part of this test.
  EXPECT_LT(left.Maximum(), top);
  f.Restore_ToolButton->click();
  // Restore must undo the zoom and the step together and return to the exact limits.
  EXPECT_EQ(left.Minimum(), -10);
  EXPECT_EQ(left.Maximum(), 80);
  // The table window's parasitic-modulation bars narrow the rectangle by half the bar width on
  // each side.
  form->Forms.Table_Graph->SetupParasiticModulation();
  Activate(form->Forms.Table_Graph, 40);
  chart::Chart& t = form->Forms.Table_Graph->Chart1;
  t.Repaint();
  ASSERT_TRUE(form->Forms.Table_Graph->Series3->Active());
  form->Forms.Table_Graph->BarWidth = 100;
  const QRect plot = t.PlotRect();
  // The expected edge is a tenth of the plot plus half of BarWidth = 100: with the plot at 60 and
  // 800 wide, pixel 60 + 80 + 50 = 190. It is converted before the click, since zooming changes
  // what value a pixel stands for.
  const double expected =
      t.BottomAxis().ValueAtPixel(plot.left() + static_cast<int>(plot.width() * 0.1) + 50);
  f.ZoomX_ToolButton->click();
  // The margin is 2 % of the range left visible to the right of the expected edge.
  EXPECT_NEAR(t.BottomAxis().Minimum(), expected, 0.02 * (t.BottomAxis().Maximum() - expected));
}

TEST_F(ChartToolbarsTest, ClearEmptiesTheChartAndMarksItsMasksForRetesting) {
  struct Case {
    std::function<DiagramWindow*()> window;
    // The mask kinds that belong to the window's chart. Kind 1 is in no row, so no Clear here may
    // mark it.
    std::vector<int> kinds;
  } cases[] = {
      {[&] { return form->Forms.Form_DiagLev; }, {2, 3, 4}},
      {[&] { return form->Forms.Form_KgDiag; }, {5}},
      {[&] { return form->Forms.Form_FreqDiag; }, {0, 6, 7}},
  };
  for (const Case& c : cases) {
    DiagramWindow* w = c.window();
    // Reset for each window, otherwise the marks made by the previous Clear would count against
    // this one.
    for (TMASK& m : masks) m.Recheck = false;
    // Gives Clear something to remove, so that the zero count below is a result and not the
    // starting state.
    w->Points[0]->Add(-10, 30);
    Activate(w, 40);
    form->Clear_ToolButton->click();
    EXPECT_EQ(w->Points[0]->Count(), 0);
    // Goes through all kinds, so a mark on another window's mask fails just as a missing one does.
    for (int k = 0; k < kMaskKinds; ++k) {
      const bool marked = std::find(c.kinds.begin(), c.kinds.end(), k) != c.kinds.end();
      EXPECT_EQ(masks[k].Recheck, marked) << w->windowTitle().toStdString() << " kind " << k;
    }
  }
}

TEST_F(ChartToolbarsTest, UnitButtonsActOnTheTrendWindowOnly) {
  TMainForm& f = *form;
  chart::ChartAxis& left = form->Forms.Form_Signal->Chart1.LeftAxis();
  Activate(form->Forms.Form_Bar, 40);
  // Hz is disabled while the spectrum is active, so click() would not reach the handler; calling
  // CheckBar with the button tests that the handler itself leaves the trend axis alone.
  form->CheckBar(f.Hz_Button);  // as if clicked: the spectrum is active
  EXPECT_EQ(left.Title(), U("дБм"));
  Activate(form->Forms.Form_Signal, 40);
  struct Case {
    QToolButton* button;
    const char* title;
    float increment;
    double min, max;
    // True for the "1E" row alone; the row after it checks that the upright title is switched off
    // again.
    bool upright;
  } cases[] = {
      {f.Hz_Button, "Гц", 0.2f, -100, 3400, false},
      {f.Otn_Button, "1E", 1, -9, 0, true},
      {f.Farad_Button, "мкФ", 0.0002f, 0, 3, false},
      {f.ms_Button, "мс", 0.002f, -25, 25, false},
  };
  for (const Case& c : cases) {
    // The buttons are clicked one after another on the same window, so each has to replace the
    // title, step, limits and title direction left by the previous one.
    c.button->click();
    EXPECT_EQ(left.Title(), U(c.title));
    EXPECT_EQ(form->Forms.Form_Signal->ValueResolution,
              c.increment);  // single precision, as stored
    EXPECT_EQ(form->Forms.Form_Signal->ValueMin, c.min);
    EXPECT_EQ(form->Forms.Form_Signal->ValueMax, c.max);
    EXPECT_EQ(left.TitleUpright(), c.upright);
    EXPECT_TRUE(c.button->isChecked());
  }
}

TEST_F(ChartToolbarsTest, SeriesColourDialogsAreCaptionedLetterForLetter) {
  TMainForm& f = *form;
  struct Case {
    std::function<QWidget*()> window;
    int mode;
    QToolButton* button;
    const char* caption;
  } cases[] = {
      // Latin K in K2 and in the sine's K3, Cyrillic К in O.42's К3 and in К+.
      {[&] { return form->Forms.Form_KgDiag; }, -3, f.Graph_Button1,
       "Продукты нелинейных искажений 2-го  порядка K2(L)"},
      {[&] { return form->Forms.Form_KgDiag; }, -3, f.Graph_Button2,
       "Продукты нелинейных искажений 3-го  порядка \u041a3(L)"},
      {[&] { return form->Forms.Form_KgDiag; }, 40, f.Graph_Button2,
       "Коэффициент 3-й гармоники K3(L)"},
      {[&] { return form->Forms.Form_KgDiag; }, 40, f.Graph_Button3,
       "Коэффициент 2-й и 3-й гармоник \u041a+(L)"},
      {[&] { return form->Forms.Form_Bar; }, -6, f.Graph_Button1, "Эхограмма"},
      {[&] { return form->Forms.Form_DiagLev; }, 40, f.Graph_Button2, "С/ШумПс(L)"},
      {[&] { return form->Forms.Form_FreqDiag; }, 40, f.Graph_Button1, "Затухание A(f)"},
  };
  for (const Case& c : cases) {
    Activate(c.window(), c.mode);
    // Emptied for each case, so the size check below counts the dialogs of this click alone.
    dialogs.shown.clear();
    dialogs.colorAnswers = {QColor(255, 255, 0)};
    c.button->click();
    // Stops before shown[0] is read if no dialog came, and fails if one click opened more than
    // one.
    ASSERT_EQ(dialogs.shown.size(), 1u) << c.caption;
    EXPECT_EQ(dialogs.shown[0].text, U(c.caption));
    EXPECT_EQ(c.button->palette().color(QPalette::ButtonText), QColor(255, 255, 0)) << c.caption;
  }
  // The colour is kept by the series, not just the button: it was chosen in the fourth row, and
  // three other windows have been bound since.
  EXPECT_EQ(form->Forms.Form_KgDiag->Points[2]->Color(), clYellow);
  // The spectrum's line takes the colour too.
  EXPECT_EQ(form->Forms.Form_Bar->Series1->LinePenColor(), clYellow);
}

TEST_F(ChartToolbarsTest, MaskColourButtonsRecolourTheirKind) {
  TMainForm& f = *form;
  Activate(form->Forms.Form_FreqDiag, 40);
  dialogs.colorAnswers = {QColor(0, 0, 255)};
  f.Graph_Button7->click();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // The mask dialog is captioned with the button's own text, unlike the series dialogs, which have
  // longer captions.
  EXPECT_EQ(dialogs.shown[0].text, f.Graph_Button7->text());
  // The choice goes into the shared mask table, not only onto the button.
  EXPECT_EQ(masks[7].Color, clBlue);
  EXPECT_EQ(f.Graph_Button7->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
  // Level diagram of a sine: button 6 is kind 3, button 7 has none.
  Activate(form->Forms.Form_DiagLev, 40);
  dialogs.shown.clear();
  dialogs.colorAnswers = {QColor(0, 255, 0)};
  f.Graph_Button6->click();
  // The same button stands for different kinds in different windows, so the kind has to come from
  // the current binding.
  EXPECT_EQ(masks[3].Color, clLime);
  // Called directly because click() does nothing on the disabled button. The count stays at the
  // one dialog of button 6, so the handler itself ignores a button without a mask.
  form->Graph_Button7Click();
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(ChartToolbarsTest, SavePictureAsksAgainOnNoAndKeepsTheOldFileForAnotherExtension) {
  TMainForm& f = *form;
  Activate(form->Forms.Form_FreqDiag, 40);
  const QString wmf = dir.path() + "/graphic.wmf", txt = dir.path() + "/graphic.txt";
  // Both files exist beforehand with known contents, so saving has to ask about overwriting and a
  // kept file can be told from a replaced one.
  for (const QString& name : {wmf, txt}) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }
  auto contents = [](const QString& name) {
    QFile file(name);
    // A file that cannot be opened reads as empty, so a missing picture fails the size check
    // below.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  // No: the dialog comes again; Yes: the metafile replaces the old file.
  dialogs.fileAnswers = {wmf, wmf};
  dialogs.messageAnswers = {IdNo, IdYes};
  f.SavePict_ToolButton->click();
  // Save, question, save, question: the No at index 1 leads to the second save dialog at index 2.
  ASSERT_EQ(dialogs.shown.size(), 4u);
  EXPECT_EQ(dialogs.shown[0].request.fileName, QString("graphic"));
  EXPECT_EQ(dialogs.shown[0].request.defaultExt, QString("wmf"));
  EXPECT_EQ(dialogs.shown[0].caption, form->ProgramDir + "PICTURE");
  EXPECT_EQ(dialogs.shown[1].text, U("Имя '") + wmf + U("' уже существует! Перезаписать?"));
  EXPECT_EQ(dialogs.shown[1].caption, U("Внимание!"));
  EXPECT_EQ(dialogs.shown[2].kind, ScriptedDialogs::Kind::Save);
  const QByteArray picture = contents(wmf);
  EXPECT_GT(picture.size(), 100);
  // The byte is cast because a plain char may be signed, and 0xD7 would then compare as a negative
  // number.
  EXPECT_EQ(static_cast<uint8_t>(picture[0]), 0xD7);  // a placeable metafile
  // Another extension writes nothing, keeps the old file and says so.
  dialogs.shown.clear();
  dialogs.fileAnswers = {txt};
  // Yes answers the overwrite question and Ok the notice that follows, which makes three dialogs
  // with the save dialog.
  dialogs.messageAnswers = {IdYes, IdOk};
  f.SavePict_ToolButton->click();
  EXPECT_EQ(contents(txt), QByteArray("old"));
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_TRUE(dialogs.shown[2].text.contains(U("не записан")))
      << dialogs.shown[2].text.toStdString();
  EXPECT_TRUE(dialogs.shown[2].text.contains(U("Прежний файл сохранён")));
  // Cancelled: nothing more.
  dialogs.shown.clear();
  // An empty name stands for a cancelled dialog; no question or notice may follow it.
  dialogs.fileAnswers = {QString()};
  f.SavePict_ToolButton->click();
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(ChartToolbarsTest, TrendWindowCursorsReadOutAndToolbarsSwitchOnDoubleClick) {
  TMainForm& f = *form;
  // Hidden again, then a double click on the trend chart shows the scale, cursor and units
  // toolbars; on another chart the colour toolbar instead of the units toolbar.
  for (QAction* a : {f.N30, f.N31, f.N32, f.N45}) a->trigger();
  Activate(form->Forms.Form_Signal, 40);
  // The handler is called directly, so no mouse event has to be aimed at the chart.
  form->Forms.Form_Signal->Chart1DblClick();
  EXPECT_FALSE(f.Scale_ToolBar2->isHidden());
  EXPECT_FALSE(f.Cursor_ToolBar12->isHidden());
  EXPECT_FALSE(f.SelSignal_ToolBar5->isHidden());
  EXPECT_TRUE(f.Color_ToolBar7->isHidden());
  EXPECT_TRUE(f.N31->isChecked());
  // Showing a bar is not enough: its buttons must also be bound to the active window.
  EXPECT_TRUE(On(f.Hz_Button));
  Activate(form->Forms.Form_Bar, 40);
  form->Forms.Form_Bar->Chart1DblClick();
  EXPECT_TRUE(f.SelSignal_ToolBar5->isHidden());
  EXPECT_FALSE(f.Color_ToolBar7->isHidden());
  EXPECT_TRUE(On(f.Graph_Button1));
  // Enter places cursor 1 on the trend chart: its time and value appear.
  Activate(form->Forms.Form_Signal, 40);
  form->Forms.Form_Signal->Chart1.Repaint();
  // Replaces the pointer position with the centre of the plot, so that the test does not depend on
  // where the real mouse is. It is worked out at each call and follows the current layout.
  form->Forms.Form_Signal->Cursors->MousePos = [&] {
    const QRect p = form->Forms.Form_Signal->Chart1.PlotRect();
    return p.center();
  };
  form->Forms.Form_Signal->FormKeyDown(VK_RETURN, 0);
  const CursorRecord& r = form->Forms.Form_Signal->Cursors->Records[0];
  // The readouts below are compared with this record, which means something only once the cursor
  // has been placed.
  ASSERT_TRUE(r.Placed);
  EXPECT_EQ(f.Curs1y->text(), QString::asprintf("%5.3f", r.YValue));
  // Accepts one or two digits for the hour, as in 9:05:07, because the time itself depends on when
  // the test runs.
  EXPECT_TRUE(QRegularExpression("^\\d{1,2}:\\d\\d:\\d\\d$").match(f.Curs1x->text()).hasMatch())
      << f.Curs1x->text().toStdString();
  // Cursor 2 has not been placed yet, so its field must stay blank and not show a zero.
  EXPECT_TRUE(f.Curs2x->text().isEmpty());
  // Curs2 takes the keys; Enter then places cursor 2 and the differences show.
  f.Curs2->click();
  EXPECT_FALSE(f.Curs1->isChecked());
  form->Forms.Form_Signal->FormKeyDown(VK_RETURN, 0);
  EXPECT_FALSE(f.Curs2y->text().isEmpty());
  // Both cursors were placed at the same point, so the difference is zero and reads 0.000.
  EXPECT_EQ(f.CursDely->text(), QString::asprintf("%5.3f", 0.0));
  f.Curs1->click();
  // The two cursor buttons exclude each other in both directions: choosing one releases the other.
  EXPECT_FALSE(f.Curs2->isChecked());
}

TEST_F(ChartToolbarsTest, RemovalListTakesTheShownTrends) {
  TMainForm& f = *form;
  SelectTrendParam(form->Shared(), 4, 0x0000FF);
  SelectTrendParam(form->Shared(), 2, 0x00FF00);
  ASSERT_EQ(f.ComboBox1->count(), 2);
  const QString title = form->Forms.Form_Signal->ParamSeries[4]->Title();
  // Parameter 4 was chosen first and stands first, although 2 is the lower number.
  EXPECT_EQ(f.ComboBox1->itemText(0), title);
  // Filling the list must not preselect a title, since picking one is what removes a trend.
  EXPECT_TRUE(f.ComboBox1->currentText().isEmpty());
  // The operator picks a title: its graph goes, and so does the title.
  f.ComboBox1->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the user, so
  // the signal is raised by hand.
  emit f.ComboBox1->activated(0);
  EXPECT_FALSE(form->Forms.Form_Signal->ParamSelected[4]);
  // Removal must go by the title picked and leave the other trend shown; it then moves up to the
  // first place in the list.
  EXPECT_TRUE(form->Forms.Form_Signal->ParamSelected[2]);
  ASSERT_EQ(f.ComboBox1->count(), 1);
  EXPECT_EQ(f.ComboBox1->itemText(0), form->Forms.Form_Signal->ParamSeries[2]->Title());
  // Picked again from a main-parameter label, the graph is back in the list.
  SelectTrendParam(form->Shared(), 4, 0x0000FF);
  EXPECT_EQ(f.ComboBox1->count(), 2);
}

}  // namespace
}  // namespace vrk
