// A saved pair replayed in the program as it starts: charts of items the pair did not record say
// so instead of showing the last session's, opening the pair switches the generator sweeps off,
// and frame-by-frame stepping answers the keyboard as it answers the mouse.
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "mainwin/views_setup.h"
#include "program_fixture.h"
#include "results/play_form.h"
#include "session/session_threads.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "views/keys.h"
#include "views/rand_form.h"
#include "views/spectrum_form.h"
#include "views/table_graph.h"

namespace vrk {
namespace {

class ReplayViewsTest : public ProgramFixture {
 protected:
  TPlayForm* Open(const std::string& data) {
    dialogs.fileAnswers = {QString::fromStdString(data)};
    main->Open_Button->click();
    return files->PlayForm();
  }
  // The replay started and paused once it has presented a few records.
  TPlayForm* PlayAndPause(const std::string& data) {
    TPlayForm* play = Open(data);
    if (!play) return nullptr;
    main->Start_Button->click();
    if (!Await([&] { return play->Play_Bar->value() >= 2; })) return nullptr;
    play->ToolButton2->click();
    QApplication::processEvents();
    return play;
  }
  void End() {
    dialogs.messageAnswers = {IdYes};
    main->End_ButtonClick();
  }
  // The red box of "Нет данных!" in the middle of a chart as drawn (its queued replot done).
  static bool ShowsNoDataMark(chart::Chart& chart) {
    QApplication::processEvents();
    const QImage image = chart.Widget()->grab().toImage();
    const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2,
                       image.height() / 2);
    for (int y = middle.top(); y <= middle.bottom(); ++y)
      for (int x = middle.left(); x <= middle.right(); ++x)
        if (image.pixelColor(x, y) == QColor(255, 0, 0)) return true;
    return false;
  }
};

TEST_F(ReplayViewsTest, ChartsOfItemsThePairDidNotRecordShowNoDataNotTheLastSession) {
  // Recorded without the spectrum and the jitter spectra ("Спектр", "Спектр дрожания ...").
  TForm_Settings& settings = *main->Forms.Form_Settings;
  for (int k : {13, 14, 15}) settings.ItemBox[k]->setChecked(false);
  const std::string pair = RecordPair("bare", {Frame(1, -20), Frame(2, -21), Frame(3, -22)});
  for (int k : {13, 14, 15}) settings.ItemBox[k]->setChecked(true);
  for (float& s : Block().Spectrum) s = -5;  // what the last session left in the record

  ASSERT_NE(PlayAndPause(pair), nullptr);
  ASSERT_EQ(main->Forms.Form_Bar->LastMode, 80);
  main->Forms.Form_Bar->UpdateGraph();
  EXPECT_EQ(main->Forms.Form_Bar->Series1->Count(), 0);
  EXPECT_TRUE(ShowsNoDataMark(main->Forms.Form_Bar->Chart1));
  EXPECT_TRUE(ShowsNoDataMark(*main->Forms.Rand_Form->Jitter_Phase));
  EXPECT_TRUE(ShowsNoDataMark(*main->Forms.Rand_Form->Jitter_Am));
  End();

  // A pair with them shows them, unmarked.
  const std::string full = RecordPair("full", {Frame(1, -20), Frame(2, -21), Frame(3, -22)});
  ASSERT_NE(PlayAndPause(full), nullptr);
  main->Forms.Form_Bar->UpdateGraph();
  EXPECT_GT(main->Forms.Form_Bar->Series1->Count(), 0);
  EXPECT_FALSE(ShowsNoDataMark(main->Forms.Form_Bar->Chart1));
  EXPECT_FALSE(ShowsNoDataMark(*main->Forms.Rand_Form->Jitter_Phase));
  End();
}

TEST_F(ReplayViewsTest, OpeningAPairUnticksEverySweepBoxWithoutACommand) {
  const std::string pair = RecordPair("run", {Frame(1, -1), Frame(2, -2)});
  TForm_SetDevice& device = *main->Forms.Form_SetDevice;
  struct Case {
    const char* what;
    std::vector<QCheckBox*> boxes;
  };
  const Case cases[] = {
      {"sine level and frequency", {device.SINLEVCheckBox, device.SINFREQCheckBox}},
      {"O.131 level", {device.O131CheckBox}},
      {"O.42 level", {device.O42CheckBox}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (QCheckBox* box : c.boxes) box->setChecked(true);
    ASSERT_NE(device.SweepOwner, 0);
    std::uint16_t commands;
    {
      std::lock_guard<std::mutex> guard(main->Link().SettingsLock);
      commands = main->Link().UiSettings.CommandFlags;
    }
    ASSERT_NE(Open(pair), nullptr);
    for (QCheckBox* box :
         {device.SINLEVCheckBox, device.SINFREQCheckBox, device.O131CheckBox, device.O42CheckBox})
      EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(device.SweepOwner, 0);
    EXPECT_EQ(device.AutoLevelGroupBox->title().toStdString(), "Автомат уровня");
    EXPECT_EQ(device.AutoFreqGroupBox->title().toStdString(), "Автомат частоты");
    {
      std::lock_guard<std::mutex> guard(main->Link().SettingsLock);
      EXPECT_EQ(main->Link().UiSettings.SweepOwner, 0);
      EXPECT_EQ(main->Link().UiSettings.SinSweepBits, 0);
      EXPECT_EQ(main->Link().UiSettings.CommandFlags, commands);  // nothing more to send
    }
    End();
  }
}

TEST_F(ReplayViewsTest, FrameByFrameIsHeldBySpaceAsByTheLeftButton) {
  const std::string pair = RecordPair("run", {Frame(1, -1), Frame(2, -2), Frame(3, -3)});
  TPlayForm* play = PlayAndPause(pair);
  ASSERT_NE(play, nullptr);
  QToolButton* step = play->ToolButton4;
  struct Case {
    const char* what;
    void (*press)(QToolButton*);
    void (*release)(QToolButton*);
  };
  const Case cases[] = {
      {"left button", [](QToolButton* b) { QTest::mousePress(b, Qt::LeftButton); },
       [](QToolButton* b) { QTest::mouseRelease(b, Qt::LeftButton); }},
      {"space on the focused button",
       [](QToolButton* b) {
         b->setFocus(Qt::TabFocusReason);
         QTest::keyPress(b, Qt::Key_Space);
       },
       [](QToolButton* b) { QTest::keyRelease(b, Qt::Key_Space); }},
  };
  ASSERT_NE(step->focusPolicy() & Qt::TabFocus, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(main->Threads->DisplaySuspended());
    c.press(step);
    EXPECT_EQ(main->Link().FrameStepHeld, 1);
    EXPECT_FALSE(main->Threads->DisplaySuspended());
    c.release(step);
    EXPECT_EQ(main->Link().FrameStepHeld, 0);
    EXPECT_TRUE(main->Threads->DisplaySuspended());  // play is not down: paused again
  }
  End();
}

TEST_F(ReplayViewsTest, ItsNoDataMarksAndCursorReadOutsDoNotOutliveTheReplay) {
  // Noise recorded without the band noise.
  TForm_Settings& settings = *main->Forms.Form_Settings;
  settings.ItemBox[4]->setChecked(false);
  const std::string pair =
      RecordPair("bare", {Frame(1, -20, true), Frame(2, -21, true), Frame(3, -22, true)});
  settings.ItemBox[4]->setChecked(true);
  auto* table = dynamic_cast<TTable_Graph*>(main->GetViewWindow(ViewWindow::Modul));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(PlayAndPause(pair), nullptr);
  // Cursor 1 placed on the band noise chart and read out.
  auto* sub = qobject_cast<QMdiSubWindow*>(table->parentWidget());
  ASSERT_NE(sub, nullptr);
  sub->showNormal();
  main->MdiArea->setActiveSubWindow(sub);
  QApplication::processEvents();
  main->CheckBar(table);
  table->Chart1.Repaint();
  table->Cursors->MousePos = [table] { return table->Chart1.PlotRect().center(); };
  table->FormKeyDown(VK_RETURN, 0);
  ASSERT_FALSE(main->Curs1x->text().isEmpty());
  ASSERT_TRUE(ShowsNoDataMark(table->Chart1));
  End();

  // The charts keep what the replay drew, but not the mark of a replay.
  EXPECT_FALSE(ShowsNoDataMark(table->Chart1));
  // The next session begins without the read-outs of the last one's cursors.
  const std::string full = RecordPair("full", {Frame(1, -1), Frame(2, -2)});
  Open(full);
  main->Start_Button->click();
  for (QLineEdit* e :
       {main->Curs1x, main->Curs1y, main->Curs2x, main->Curs2y, main->CursDelx, main->CursDely})
    EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
  End();
}

}  // namespace
}  // namespace vrk
