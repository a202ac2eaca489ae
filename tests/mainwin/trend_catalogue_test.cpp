/*
 * Selects graphs of the trend window by number and checks the titles, colours, inputs and points
 * that come of it. The selection tests need no main form: a Session is given a trend window and a
 * results block directly, and the window's callbacks gather the titles in a list. The last test
 * builds the real form and presents frames that add points to the selected graphs. A name can
 * depend on what the block holds at that moment, so the block is filled before the selection.
 */
#include "mainwin/trend_catalogue.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>
#include <memory>

#include "controls/nvqxc_spin_edit.h"
#include "mainwin/main_form.h"
#include "mainwin_test_util.h"
#include "session/session.h"

namespace vrk {
namespace {

struct Catalogue {
  Session session;
  TForm_Signal window;
  TResultsBlock record{};
  QStringList titles;
  // The session is given the addresses of window and record, and the callbacks capture this, so a
  // Catalogue has to stay where it was built.
  Catalogue() {
    session.Forms.Form_Signal = &window;
    UseResultsBlock(session, &record);
    window.OnTitleAdded = [this](const QString& t) { titles << t; };
    // Takes out one entry per call, so two graphs of the same title need two removals.
    window.OnTitleRemoved = [this](const QString& t) { titles.removeOne(t); };
  }
  void ImpedanceFreq(int tone, float f) { record.ResponseRaw.Freq[tone] = f; }
};

TEST(TrendCatalogue, NamesComeFromTheMomentOfSelection) {
  Catalogue c;
  c.ImpedanceFreq(0, 300);
  SelectTrendParam(c.session, 728, clRed);
  EXPECT_EQ(c.window.ParamSeries[728]->Title(), QString::fromUtf8("Z 300Гц"));
  c.ImpedanceFreq(0, 312.5f);
  SelectTrendParam(c.session, 728, clBlue);  // recoloured: the shown graph keeps its title
  EXPECT_EQ(c.window.ParamSeries[728]->Title(), QString::fromUtf8("Z 300Гц"));
  EXPECT_EQ(c.window.ParamNames[728], QString::fromUtf8("Z 312.5Гц"));
  EXPECT_EQ(c.window.ParamSeries[728]->Color(), clBlue);
  SelectTrendParam(c.session, 50, clLime);
  // One entry stands for 728 although it was selected twice: the recolouring left no second title.
  EXPECT_EQ(c.titles,
            (QStringList{QString::fromUtf8("Z 300Гц"), QString::fromUtf8("Сел.Пом.25Гц")}));
}

// Inputs taken earlier keep their own record while later updates read newer ones.
TEST(TrendCatalogue, EachReadOfTheInputsKeepsItsOwnRecord) {
  std::vector<std::vector<uint8_t>> records;
  for (uint8_t fill : {0x11, 0x22, 0x33}) records.emplace_back(23896, fill);
  size_t next = 0;
  Session session;
  // The block dies as soon as f returns, so inputs that only pointed into it would dangle by the
  // time they are compared.
  session.WithCurrentResults = [&](const std::function<void(const TResultsBlock&)>& f) {
    auto r = std::make_unique<TResultsBlock>();
    LoadResultsBlock(records[next++].data(), *r);
    f(*r);
    return true;
  };
  const TrendInputs first = CurrentTrendInputs(session);
  const TrendInputs second = CurrentTrendInputs(session);
  const TrendInputs third = CurrentTrendInputs(session);
  size_t index = 0;
  // Compared only after the third read: a buffer shared by the reads would hold 0x33 throughout
  // and fail at index 0.
  for (const TrendInputs* in : {&first, &second, &third}) {
    ASSERT_EQ(in->size, records[index].size());
    EXPECT_EQ(std::vector<uint8_t>(in->results, in->results + in->size), records[index])
        << "read " << index;
    ++index;
  }
}

TEST(TrendCatalogue, RemovalByTitleDeselectsEveryMatch) {
  Catalogue c;
  SelectTrendParam(c.session, 0, clRed);
  SelectTrendParam(c.session, 576, clLime);
  c.window.ParamNames[2] = c.window.ParamNames[0];  // two graphs of one title
  SelectTrendParam(c.session, 2, clBlue);
  // Both 0 and 2 bear the chosen title, so the list shrinks from three entries to the one of 576.
  ComboBox1Change(c.session, QString::fromUtf8("Сигнал"));
  EXPECT_FALSE(c.window.ParamSelected[0]);
  EXPECT_FALSE(c.window.ParamSelected[2]);
  EXPECT_TRUE(c.window.ParamSelected[576]);
  EXPECT_EQ(c.titles, QStringList{QString::fromUtf8("МЧС ГВП 100Гц")});
}

TEST(TrendCatalogue, PresentedFramesFeedTheDefaultTrends) {
  MainFormFixture fixture;
  std::unique_ptr<TMainForm> form = fixture.MakeForm();
  Session& session = form->Shared();
  CreateTrendWindow(form.get());
  ASSERT_NE(session.Forms.Form_Signal, nullptr);
  TResultsBlock r{};
  r.SignalType = 326;
  r.LineType = 1;
  r.TimeSec = 5;
  r.SineMain.SignalLevel = -10;
  r.SineMain.Noise = -60;
  r.SineMain.NoisePs = -65;
  UseResultsBlock(session, &r);
  for (auto [n, color] : {std::pair{4, 0x0000FF}, {2, 0x00FF00}, {0, 0xFFFFFF}})
    form->SelectTrendParam(n, color);
  form->Start_Button->setEnabled(false);  // a session runs
  DeviceSettings ui{};
  form->ShowFrame(r, ui, true, 0, 0);
  r.TimeSec = 6;
  r.SineMain.SignalLevel = -12;
  form->ShowFrame(r, ui, true, 0, 0);
  const TForm_Signal& w = *session.Forms.Form_Signal;
  ASSERT_EQ(w.ParamSeries[0]->Count(), 2);
  EXPECT_EQ(w.ParamSeries[0]->Y(1), -12);
  EXPECT_EQ(w.ParamSeries[2]->Y(1), -60);
  EXPECT_EQ(w.ParamSeries[4]->Y(1), -65);
  // X counts days, so TimeSec 5 and 6 lie 1/86400 apart.
  EXPECT_NEAR((w.ParamSeries[0]->X(1) - w.ParamSeries[0]->X(0)) * 86400, 1, 1e-6);
  // Noise: the signal level is not measured there, so its line breaks.
  r.SignalType = 0;
  r.TimeSec = 7;
  r.NoiseMain.Noise = -70;
  form->ShowFrame(r, ui, true, 0, 0);
  EXPECT_EQ(w.ParamSeries[0]->Y(2), -999);
  // Three frames were presented, yet -70 is at index 3: graph 2 holds a point more than there were
  // frames.
  EXPECT_EQ(w.ParamSeries[2]->Y(3), -70);
  form->Interval_Sel_Par->SetValue(10);
  EXPECT_EQ(w.TimeWindowMinutes, 10.0f);
  EXPECT_EQ(form->Interval_Edit->text(), " 00:10:00");
  UseResultsBlock(session, nullptr);
  form.reset();
  EXPECT_EQ(session.Forms.Form_Signal, nullptr);
}

}  // namespace
}  // namespace vrk
