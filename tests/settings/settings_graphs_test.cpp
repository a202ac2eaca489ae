/*
 * Checks how the settings dialog restyles the chart windows: colours by role and value marks or
 * point symbols by graph. A colour goes from the colour dialog through the checked role to the
 * axes or backgrounds of the charts, or to one of the cursors. For marks, choosing an item in
 * Graph_List loads the series' present style into the controls, and Button2 or SetMark writes the
 * controls back to the series. The chart windows are created before the dialog, and all of them
 * are reached through the main form's Forms.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "controls/dialogs.h"
#include "mainwin/main_form.h"
#include "mainwin/settings_setup.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "mainwin_test_util.h"
#include "settings/set_device_controls.h"
#include "settings/settings_form.h"
#include "views/cursor_on_graph.h"
#include "views/distortion_diagram.h"
#include "views/frequency_diagram.h"
#include "views/level_diagram.h"
#include "views/oscillogram_form.h"
#include "views/rand_form.h"
#include "views/spectrum_form.h"
#include "views/table_graph.h"

namespace vrk {
namespace {

using chart::AxisId;

// The chart windows made as start-up makes them, then the settings dialog.
class GraphsFixture : public MainFormFixture {
 public:
  GraphsFixture() {
    form = MakeForm();
    for (auto create :
         {CreateRandWindow, CreateBarWindow, CreateTrendWindow, CreateOscillogramWindow,
          CreateTableWindow, CreateDiagLevWindow, CreateKgDiagWindow, CreateFreqDiagWindow})
      create(form.get());
    dialog = static_cast<TForm_Settings*>(CreateSettingsForm(form.get()));
  }
  ~GraphsFixture() {
    // The form goes first. The cursor bar is a global pointer that a test may aim at its own local
    // object, so it is cleared for the next test.
    form.reset();
    SetCursorBar(nullptr);
  }
  // setCurrentIndex alone does not emit activated, the signal a user's choice would send, so both
  // steps are needed to imitate one.
  void Choose(int item) {
    dialog->Graph_List->setCurrentIndex(item);
    emit dialog->Graph_List->activated(item);
  }
  std::unique_ptr<TMainForm> form;
  TForm_Settings* dialog = nullptr;
};

TEST(ChartColours, EachRoleReachesItsAxesOnEveryChart) {
  GraphsFixture f;
  const TColor c = 0x123456;
  // Taken before the colour is set, because the jitter charts' left grid is expected to keep
  // whatever colour it had.
  const TColor jitterLeftGrid = f.form->Forms.Rand_Form->Jitter_Phase->LeftAxis().GridColor();
  // Roles used here are 1 for the background, 2 for the grid, 3 for the axis labels and 4 for the
  // axis titles.
  SetChartColor(f.form->Shared(), 2, c);
  EXPECT_EQ(f.form->Forms.Form_Bar->Chart1.LeftAxis().GridColor(), c);
  EXPECT_EQ(f.form->Forms.Form_Bar->Chart1.BottomAxis().GridColor(), c);
  EXPECT_EQ(f.form->Forms.Form_Signal->Chart1.RightAxis().GridColor(), c);
  EXPECT_EQ(f.form->Forms.Form_FreqDiag->Chart1.LeftAxis().GridColor(), c);
  EXPECT_EQ(f.form->Forms.Table_Graph->Chart1.RightAxis().GridColor(), c);
  for (chart::Chart* jitter :
       {f.form->Forms.Rand_Form->Jitter_Phase, f.form->Forms.Rand_Form->Jitter_Am}) {
    EXPECT_EQ(jitter->BottomAxis().GridColor(), c);
    EXPECT_EQ(jitter->LeftAxis().GridColor(), jitterLeftGrid);
  }
  // The labels and the titles are two roles.
  SetChartColor(f.form->Shared(), 3, clRed);
  SetChartColor(f.form->Shared(), 4, clBlue);
  EXPECT_EQ(f.form->Forms.Form_Signal->Chart1.RightAxis().LabelsFontColor(), clRed);
  EXPECT_EQ(f.form->Forms.Form_Signal->Chart1.RightAxis().TitleFontColor(), clBlue);
  EXPECT_EQ(f.form->Forms.Form_Bar->Chart1.BottomAxis().TitleFontColor(), clBlue);
  // A role does not cover every axis of every chart: the bar chart's right axis title is left out.
  EXPECT_NE(f.form->Forms.Form_Bar->Chart1.RightAxis().TitleFontColor(), clBlue);
  EXPECT_EQ(f.form->Forms.Rand_Form->Jitter_Am->BottomAxis().LabelsFontColor(), clRed);
  SetChartColor(f.form->Shared(), 1, clYellow);
  for (chart::Chart* ch :
       {&f.form->Forms.Form_Bar->Chart1, &f.form->Forms.Form_Signal->Chart1,
        &f.form->Forms.Form_Spectr_Signal->Chart1, &f.form->Forms.Table_Graph->Chart1,
        &f.form->Forms.Form_DiagLev->Chart1, &f.form->Forms.Form_KgDiag->Chart1,
        &f.form->Forms.Form_FreqDiag->Chart1, f.form->Forms.Rand_Form->Jitter_Phase,
        f.form->Forms.Rand_Form->Jitter_Am})
    EXPECT_EQ(ch->BackColor(), clYellow);
  SetChartColor(f.form->Shared(), 7, clGreen);  // no such role
  EXPECT_EQ(f.form->Forms.Form_Bar->Chart1.BackColor(), clYellow);
  // The colour sample reads the spectrum chart back.
  EXPECT_EQ(ChartRoleColor(f.form->Shared(), 2), c);
  f.dialog->GridColorRadioButton->setChecked(true);
  // Checking a role's button is enough to refresh the sample, with no colour dialog involved.
  EXPECT_EQ(f.dialog->Shape1Color(), ColorFromTColor(c));
}

TEST(ChartColours, TheColourButtonSetsTheCheckedRoleOnly) {
  GraphsFixture f;
  // The dialog writes cursor colours through the global bar, so one has to be installed before the
  // button is pressed.
  CursorBarState bar;
  SetCursorBar(&bar);
  QToolButton* cursor2 = f.form->CursSer2;
  ScriptedDialogs dialogs;
  const TColor back = f.form->Forms.Form_Bar->Chart1.BackColor();
  const TColor first = bar.colors[0];

  f.dialog->CursColor2->setChecked(true);
  // The scripted answer takes the place of the user's choice in the colour dialog, so it must be
  // queued before the click that asks for it.
  dialogs.colorAnswers.push_back(QColor(10, 20, 30));
  f.dialog->Button1->click();
  // The button numbered 2 belongs to index 1 of the colours. The same choice also has to reach the
  // cursor's tool button and the sample.
  EXPECT_EQ(bar.colors[1], TColorFromColor(QColor(10, 20, 30)));
  EXPECT_EQ(FontColor(cursor2), QColor(10, 20, 30));
  EXPECT_EQ(bar.colors[0], first);
  EXPECT_EQ(f.form->Forms.Form_Bar->Chart1.BackColor(), back);
  EXPECT_EQ(f.dialog->Shape1Color(), QColor(10, 20, 30));

  // Cancelled: nothing changes.
  f.dialog->BackColorRadioButton->setChecked(true);
  // An invalid QColor is what Qt's colour dialog returns when it is cancelled.
  dialogs.colorAnswers.push_back(QColor());
  f.dialog->Button1->click();
  EXPECT_EQ(f.form->Forms.Form_Bar->Chart1.BackColor(), back);
  dialogs.colorAnswers.push_back(QColor(255, 0, 0));
  f.dialog->Button1->click();
  EXPECT_EQ(f.form->Forms.Form_Bar->Chart1.BackColor(), clRed);
  EXPECT_EQ(f.form->Forms.Form_DiagLev->Chart1.BackColor(), clRed);
}

TEST(SeriesMarks, GraphListHoldsTheFixedItemsThenTheTrendTitles) {
  GraphsFixture f;
  QComboBox* list = f.dialog->Graph_List;
  ASSERT_EQ(list->count(), kFixedGraphItems);
  EXPECT_EQ(list->itemText(1), QString::fromUtf8("Спектр сигнала  и  Эхограмма"));
  EXPECT_EQ(list->itemText(3).at(17), QChar('c'));  // Latin
  for (int i = 10; i <= 12; ++i) EXPECT_TRUE(list->itemText(i).endsWith("L)  ")) << i;
  EXPECT_EQ(list->itemText(12), QString::fromUtf8("Нелинейные продукты суммарные К+(L)  "));

  // Two parameters of one title: an item each, both styled by either.
  f.form->Forms.Form_Signal->ParamNames[60] = f.form->Forms.Form_Signal->ParamNames[61] = "X";
  // Passing a colour adds the parameter and its list item, while the -1 used further down removes
  // both.
  f.form->Forms.Form_Signal->SelectParameter(nullptr, 60, clRed);
  f.form->Forms.Form_Signal->SelectParameter(nullptr, 61, clBlue);
  f.form->Forms.Form_Signal->SelectParameter(nullptr, 2, clGreen);
  ASSERT_EQ(list->count(), kFixedGraphItems + 3);
  EXPECT_EQ(list->itemText(16), "X");
  f.Choose(16);
  f.dialog->CheckBox34->setChecked(true);
  f.dialog->CheckBox35->setChecked(true);
  f.dialog->Point_ComboBox->setCurrentIndex(7);
  f.dialog->Button2->click();
  // Only one item was chosen, but styling goes by title, so both parameters called X take the
  // marks and the diamond, which is index 7 of the symbol list.
  for (int n : {60, 61}) {
    EXPECT_TRUE(f.form->Forms.Form_Signal->ParamSeries[n]->MarksVisible());
    EXPECT_EQ(f.form->Forms.Form_Signal->ParamSeries[n]->Pointer(), chart::PointerStyle::Diamond);
  }
  EXPECT_FALSE(f.form->Forms.Form_Signal->ParamSeries[2]->MarksVisible());
  f.form->Forms.Form_Signal->SelectParameter(nullptr, 60, -1);
  EXPECT_EQ(list->count(), kFixedGraphItems + 2);
  // One X item is gone and the other remains, so removing a parameter must not drop every item
  // with its title.
  EXPECT_EQ(list->itemText(16), "X");
}

TEST(SeriesMarks, ChoosingAGraphShowsItsSettings) {
  GraphsFixture f;
  TForm_Settings* d = f.dialog;
  f.Choose(1);
  EXPECT_TRUE(d->GroupBox6->isHidden());
  f.Choose(0);
  EXPECT_FALSE(d->GroupBox6->isHidden());

  // Percent marks read as value marks by merely choosing the graph.
  f.form->Forms.Form_Bar->Series1->SetMarksStyle(chart::MarkStyle::Percent);
  f.form->Forms.Form_Bar->Series1->SetMarksVisible(true);
  // Set to a different button on purpose, so that RadioButton3 being checked afterwards proves the
  // controls were loaded from the series.
  d->RadioButton6->setChecked(true);
  f.Choose(1);
  // Choosing the graph changes the series itself and not just the controls: its Percent style
  // becomes Value.
  EXPECT_EQ(f.form->Forms.Form_Bar->Series1->MarksStyle(), chart::MarkStyle::Value);
  EXPECT_TRUE(d->RadioButton3->isChecked());
  EXPECT_TRUE(d->CheckBox34->isChecked());

  // A diagram series takes x-value marks and a symbol, and shows them when chosen again.
  f.Choose(9);
  d->CheckBox34->setChecked(true);
  d->RadioButton6->setChecked(true);
  d->CheckBox35->setChecked(true);
  d->Point_ComboBox->setCurrentIndex(6);
  d->SetMark();
  // Item 9 is the second point series of the level diagram, index 1. The check on Points[0] below
  // makes sure its neighbour did not receive the star.
  chart::ChartSeries* s = f.form->Forms.Form_DiagLev->Points[1];
  EXPECT_EQ(s->MarksStyle(), chart::MarkStyle::XValue);
  EXPECT_EQ(s->Pointer(), chart::PointerStyle::Star);
  EXPECT_TRUE(s->PointerVisible());
  EXPECT_FALSE(f.form->Forms.Form_DiagLev->Points[0]->PointerVisible() &&
               f.form->Forms.Form_DiagLev->Points[0]->Pointer() == chart::PointerStyle::Star);
  f.Choose(0);
  // The symbol is moved to 0 while another graph is chosen, so the 6 seen on return must come from
  // the series and not from a leftover selection.
  d->Point_ComboBox->setCurrentIndex(0);
  f.Choose(9);
  EXPECT_TRUE(d->RadioButton6->isChecked());
  EXPECT_EQ(d->Point_ComboBox->currentIndex(), 6);

  // The table's graphs: item 5 is its Series4 and takes symbols as well.
  f.Choose(5);
  d->CheckBox34->setChecked(false);
  d->CheckBox35->setChecked(true);
  d->Point_ComboBox->setCurrentIndex(8);
  d->SetMark();
  EXPECT_EQ(f.form->Forms.Table_Graph->Series4->Pointer(), chart::PointerStyle::SmallDot);
  EXPECT_TRUE(f.form->Forms.Table_Graph->Series4->PointerVisible());
  EXPECT_NE(f.form->Forms.Table_Graph->Series3->Pointer(), chart::PointerStyle::SmallDot);

  // Marks-only graphs leave the symbols alone; the codes round-trip.
  f.Choose(1);
  d->CheckBox35->setChecked(true);
  d->SetMark();
  // The symbol box is ticked, yet SetMark must not apply it to this series, which takes marks
  // only.
  EXPECT_FALSE(f.form->Forms.Form_Bar->Series1->PointerVisible());
  for (chart::MarkStyle m :
       {chart::MarkStyle::Value, chart::MarkStyle::XValue, chart::MarkStyle::Percent})
    EXPECT_EQ(MarksStyleFromCode(MarksStyleCode(m)), m);
  // Code 3 lies outside the round trip above if the three styles use 0 to 2, and it is read as
  // Percent.
  EXPECT_EQ(MarksStyleFromCode(3), chart::MarkStyle::Percent);
}

}  // namespace
}  // namespace vrk
