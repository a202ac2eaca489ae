/*
 * Hands made-up result frames to a main window with no session running and checks what the window
 * makes of them: panels, status bar, line-type combo, results window, hooks and beeps. The fixture
 * fills one record and Show() passes it to ShowFrame with the ui settings, so a test changes a
 * field and calls Show() again. What the window remembers between frames is kept in
 * form->SessionState, and several tests first set it to differ from the next frame. The clock and
 * the message boxes are scripted, so nothing waits for real time or for an operator.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <memory>

#include "controls/beep.h"
#include "controls/dialogs.h"
#include "controls/panel.h"
#include "controls/string_table.h"
#include "mainwin_test_util.h"
#include "platform/clock.h"
#include "session/session_state.h"
#include "views/result_form.h"

namespace vrk {
namespace {

QString U(const char* s) {
  return QString::fromUtf8(s);
}

class FrameTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    form = MakeForm();
    record = std::make_unique<TResultsBlock>();
    r().SignalType = 40;
    r().ResultCode = 40;
    r().LineType = 1;
    r().GenFreq = 1020;
    r().GenLevel = -10;
    r().GeneratorType = 0;
    // None of these remembered values equals the record's, so the first frame counts as a change
    // of signal, line and generator. -998 also differs from -999, which marks a missing value and
    // is displayed as "нет".
    form->SessionState.LastSignalType = -999;
    form->SessionState.LastLineType = 10;
    form->SessionState.ShownGenFreq = form->SessionState.ShownGenLevel = -998;
    form->SessionState.ContentFlags = 0;
    // With the start time marked as known, frames do not derive it from the clock; the start time
    // test clears the mark to get that step.
    form->Shared().StartTimeKnown = 1;
    // The results window, which shows the frame's values itself.
    results = new TForm_Result;
    form->Forms.Form_Result = results;
    form->SetViewWindow(ViewWindow::Result, results);
  }
  void TearDown() override {
    form->SessionState.Pause = 0;
    form->SessionState.Recording = 0;
    delete results;
  }
  TResultsBlock& r() { return *record; }
  QString Text(const QLineEdit* edit) { return edit->text(); }
  // The two counts come back in BadBlock and BadAnswer as 3 and 4. With newFrame false the same
  // record is presented again without counting as a new frame.
  void Show(bool newFrame = true) { form->ShowFrame(r(), ui, newFrame, 3, 4); }

  // The order of these members matters: they are destroyed from last to first, so the window goes
  // before the dialogs and the clock set up for it.
  ManualClock clock{0, 0};
  ScopedClock scoped{clock};
  ScriptedDialogs dialogs;
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TResultsBlock> record;
  DeviceSettings ui{};
  TForm_Result* results = nullptr;
};

TEST_F(FrameTest, RemoteRepliesBecomeStatusTexts) {
  ui.SIN_REMOTE_LEV = -10;
  ui.SIN_REMOTE_FREQ = 1020;
  ui.AUTO_REMOTE = 5;
  std::vector<std::pair<RemotePanel, QColor>> lit;
  form->Hooks.HighlightRemote = [&](RemotePanel panel, QColor c) { lit.push_back({panel, c}); };
  struct Case {
    int reply;
    const char* text;
    QColor bar;
  };
  const QColor face = form->palette().color(QPalette::Button);
  // The settings above fill the texts: reply 30 takes AUTO_REMOTE (5), reply 40 the remote level
  // and frequency. Only the replies 99 and -1 may follow the free-line reply 0, because they light
  // no control and the check after the loop expects the free line's entry to be the last.
  const Case cases[] = {
      {10, "Команда выполнена Шлейф 0 дБ", face},
      {20, "Команда выполнена Шлейф 17 дБ", Qt::white},
      {30, "Команда выполнена Автопрограмма 5", face},
      {40, "Команда выполнена SIN/-10 дБм/ 1020 Гц", face},
      {0, "Линия свободна ", face},
      {99, "Команда не выполнена ", Qt::red},
      {-1, "Подключите анализатор ", Qt::red},
  };
  for (const Case& c : cases) {
    r().RemoteReply = static_cast<std::int16_t>(c.reply);
    // Raised for each case, because ShowFrame takes the event down again once it has handled the
    // reply.
    form->SessionState.RemoteEvent = 1;
    Show();
    EXPECT_EQ(form->StatusPanel(2)->Caption(), U(c.text)) << c.reply;
    EXPECT_EQ(form->statusBar()->palette().color(QPalette::Window), c.bar) << c.reply;
    EXPECT_EQ(form->SessionState.RemoteEvent.load(), 0);
  }
  // "Not executed" and "sent" leave the ordered control's colour as it is.
  ASSERT_FALSE(lit.empty());
  EXPECT_EQ(lit.back().first, RemotePanel::FreeLine);
  EXPECT_EQ(lit.back().second, QColor(Qt::green));
}

TEST_F(FrameTest, CountersGeneratorAndClocks) {
  // 25 h, 1 min and 1 s (90000 + 60 + 1): the hours run on past 24 instead of starting again at
  // zero.
  r().TimeSec = 90061;
  form->SessionState.OwnGenChanged = 1;
  Show();
  EXPECT_EQ(form->BadBlock->Caption(), "3");
  EXPECT_EQ(form->BadAnswer->Caption(), "4");
  EXPECT_EQ(form->GenFreq_Panel->Caption(), "1020.00");
  EXPECT_EQ(form->GenLevel_Panel->Caption(), "-10.00");
  EXPECT_EQ(form->GenState_Panel->Caption(), "SIN");
  EXPECT_EQ(form->TimeCadr->Caption(), " 25:01:01");
  EXPECT_EQ(form->FlowSignal->Caption(), "SIN");

  struct Case {
    int type, sweepOwner;
    const char* text;
  };
  // The row with type 7 has sweep owner 2, which puts "Авто:" in front of the generator's name;
  // the other rows have no sweep.
  const Case cases[] = {{1, 0, "O.131"},      {2, 0, "МЧС"},  {6, 0, "Блок"},
                        {7, 2, "Авто:O.131"}, {8, 0, "O.81"}, {5, 0, "Эхо"}};
  for (const Case& c : cases) {
    r().GeneratorType = static_cast<std::int16_t>(c.type);
    ui.SweepOwner = static_cast<std::uint8_t>(c.sweepOwner);
    form->SessionState.OwnGenChanged = 1;
    Show(false);  // the generator panels change without a new frame too
    EXPECT_EQ(form->GenState_Panel->Caption(), U(c.text)) << c.type;
  }
  // The missing-value mark has to read "нет", not "-999.00".
  r().GenFreq = -999;
  Show(false);
  EXPECT_EQ(form->GenFreq_Panel->Caption(), U("нет"));
}

TEST_F(FrameTest, LineTypeDrivesTheComboAndTheProtocolButton) {
  r().LineType = 10;
  // Differs from the frame's type 10, so the frame counts as a change of line.
  form->SessionState.LastLineType = 1;
  Show();
  EXPECT_FALSE(form->Protocol_Button->isEnabled());
  EXPECT_EQ(form->TypeLine->currentIndex(), 10);
  r().LineType = 9;  // shown at item 3
  Show();
  // Enabled with a line.
  EXPECT_TRUE(form->Protocol_Button->isEnabled());
  EXPECT_TRUE(form->N24->isEnabled());
  EXPECT_EQ(form->TypeLine->currentIndex(), 3);
  EXPECT_EQ(form->SessionState.LastLineType, 9);
  // Items and codes are numbered differently (code 9 is item 3), so the two mappings must undo
  // each other for each code from 0 to 10.
  for (int code = 0; code <= 10; ++code)
    EXPECT_EQ(TMainForm::TypeLineCodeOf(TMainForm::TypeLineItemOf(code)), code);
}

TEST_F(FrameTest, ValuesAreWrittenOnlyWhenTheMeterIsOnTheLineAndNotPaused) {
  // Two decimals are written, so -10.004 becomes "-10.00".
  r().SineMain.SignalLevel = -10.004f;
  r().SineMain.Noise = -999;
  r().SineMain.SignalNoise = 45.5f;
  int changes = 0;
  form->Hooks.SignalChanged = [&](int) { ++changes; };
  Show();
  EXPECT_EQ(Text(results->signal), "-10.00");
  EXPECT_EQ(Text(results->noise), U("нет"));
  EXPECT_EQ(Text(results->ratio), "45.50");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(form->SessionState.ContentFlags & 0x20);
  EXPECT_EQ(form->SessionState.RefreshStage, 1);

  // Another sine frequency is no signal change; the 0.1 resolution shortens the values.
  r().SignalType = 41;
  form->Options.Resolution01 = true;
  Show();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Text(results->signal), "-10.0");

  form->SessionState.Pause = 1;
  // A writer that ran in spite of the pause would put "3.0" in place of the old "-10.0".
  r().SineMain.SignalLevel = 3;
  Show();
  EXPECT_EQ(Text(results->signal), "-10.0");  // paused: no writer runs
  form->SessionState.Pause = 0;

  // The record still holds the level 3, so an unchanged "-10.0" shows that the sine's writer was
  // skipped for this line type too.
  r().LineType = 0;  // the generator alone on the line
  Show();
  EXPECT_EQ(Text(results->signal), "-10.0");
  r().SignalType = -6;  // but echo is measured there
  r().ResultCode = -6;
  // 21.25 is exact in binary and lies halfway between two tenths; the 0.1 resolution gives "21.2",
  // not "21.3".
  r().EchoLoss = 21.25f;
  Show();
  EXPECT_EQ(Text(results->Att_ECHO), "21.2");
}

TEST_F(FrameTest, FailedRecordingStopsWithAMessage) {
  form->SessionState.Recording = 1;
  form->Save_Button->setChecked(true);
  int records = 0;
  // The recorder sees every live frame and writes only while recording is on.
  form->Hooks.RecordFrame = [&](QString&) {
    // The first frame makes records 1 and succeeds, the second makes it 2 and fails, which must
    // end the recording. After that the left side is true and the count stays at 2, so the last
    // check would notice a recording that went on.
    return !form->SessionState.Recording || ++records < 2;
  };
  Show();
  EXPECT_TRUE(form->SessionState.Recording);
  Show();
  EXPECT_FALSE(form->SessionState.Recording);
  EXPECT_FALSE(form->Save_Button->isChecked());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, LoadStr(5));
  Show();
  EXPECT_EQ(records, 2);  // recording stays off
}

TEST_F(FrameTest, StartTimeIsWhenTheAnalyserStarted) {
  // The calendar is in milliseconds, the frame's time in seconds: a frame 100 s into the
  // analyser's run puts the start at 1120000000 - 100. The offset of 180 minutes is stored with
  // the opposite sign, as minutes west of UTC.
  clock.SetCalendar(1120000000000LL, 180);
  form->Shared().StartTimeKnown = 0;
  form->SessionState.StartTime.time = 5;  // the previous session's
  // The protocol opened by the first frame already dates it from this session.
  form->Options.AutoProtocol = true;
  form->SessionState.ProtocolOpen = 0;
  std::vector<std::pair<int, std::int32_t>> written;  // kind, start time seen
  // Notes the start time as the protocol sees it, or -1 while it is unknown. The first entry
  // therefore proves the order inside ShowFrame: the start time is set before the protocol is
  // written.
  form->Hooks.WriteProtocol = [&](int kind) {
    written.emplace_back(kind,
                         form->Shared().StartTimeKnown ? form->SessionState.StartTime.time : -1);
  };
  r().TimeSec = 100;
  Show();
  EXPECT_EQ(form->Shared().StartTimeKnown, 1);
  EXPECT_EQ(form->SessionState.StartTime.time, 1120000000 - 100);
  EXPECT_EQ(form->SessionState.StartTime.timezone, -180);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written[0], std::make_pair(3, std::int32_t{1120000000 - 100}));
}

TEST_F(FrameTest, AlarmBeepsFollowTheirFlags) {
  std::vector<std::pair<int, int>> tones;
  // The handler refers to the local vector and outlives this scope unless it is reset, hence the
  // empty handler at the end. The checks in between are EXPECTs, which do not return early and
  // skip that reset.
  SetToneHandler([&](int f, int ms) { tones.emplace_back(f, ms); });
  form->Options.BeepFlags = {false, true, true, true, true, true};
  r().ResultCode = -10;
  r().PhaseHitIncrease = 1;
  // An increase of 2 still gives one tone: five causes are raised here and five different tones
  // are expected.
  r().GainHitIncrease = 2;
  r().InterruptionIncreases[4] = 1;
  r().Events.ImpulsesIncrease = 1;
  form->SoundAlarms(r());
  EXPECT_EQ(tones, (std::vector<std::pair<int, int>>{
                       {100, 40}, {400, 15}, {800, 15}, {6000, 10}, {3000, 10}}));
  tones.clear();
  // The result code and all increases stay as they were, so the three tones that disappear are
  // silenced by the signal type alone.
  r().SignalType = 0;  // noise: only the impulse-noise beep of the hit beeps
  form->SoundAlarms(r());
  EXPECT_EQ(tones, (std::vector<std::pair<int, int>>{{100, 40}, {3000, 10}}));
  tones.clear();
  form->Options.BeepFlags = {};
  form->SoundAlarms(r());
  EXPECT_TRUE(tones.empty());
  SetToneHandler({});
}

}  // namespace
}  // namespace vrk
