/*
 * Tests the read-out formatting and the main window's session control: status line, meter
 * warnings, clock, pause, recording, the end of a session, exit and the commutator's channel list.
 * SessionTest builds a real form but gives it FakeThreads as workers, scripted dialog answers and
 * a manual clock, so a test decides when the link ends and reads waiting times off that clock. An
 * ending session stops the link, saves the results, lets the display thread end and then saves the
 * protocol; hooks and logs check that order. Operator commands are followed into the shared
 * settings and their flags.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <limits>

#include "controls/beep.h"
#include "controls/dialogs.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "controls/string_table.h"
#include "link/device_settings.h"
#include "link/link_shared.h"
#include "mainwin/commutator_names.h"
#include "mainwin/globals.h"
#include "mainwin/rename_num_form.h"
#include "mainwin_test_util.h"
#include "platform/clock.h"
#include "session/session_state.h"
#include "session/session_threads.h"
#include "tests/platform/sparse_file.h"
#include "views/show_value.h"
#include "views/trend_window.h"

namespace vrk {
namespace {

QString U(const char* s) {
  return QString::fromUtf8(s);
}

TEST(ReadoutText, ValuesRatiosTimesAndNames) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The got column is computed while the table is built, so a new case is a single row with a call
  // and its expected text.
  struct Case {
    QString got;
    QString want;
  };
  // The value -999 means "none" and is matched before rounding: -998.999 also prints as -999.00
  // but remains a number. "%d" cuts towards zero, so -3.9 gives -3, while NaN and 1e12 fit no int
  // and give the overflow text. In TimeText, 90061 s is 25 h, 1 min and 1 s, and the flag true
  // puts a blank in front.
  const Case cases[] = {
      {FormatValue("%1.2f", -999), U("нет")},
      {FormatValue("%1.2f", -998.999), "-999.00"},
      {FormatValue("%6.2f", 12.5), " 12.50"},
      {FormatValue("%d", 3.9), "3"},
      {FormatValue("%d", -3.9), "-3"},
      {FormatValue("%d", nan), kOverflowText},
      {FormatValue("%d", 1e12), kOverflowText},
      {FormatValue("%1.2f", 1e300), kOverflowText},  // would not fit the read-out
      {FormatValue("%1.1f", -std::numeric_limits<double>::infinity()), kOverflowText},
      {ExponentForm(1.2e-5), "1.2e-5"},
      {ExponentForm(0), "0.0e+0"},
      {ExponentForm(1e-11), "0.0e+0"},
      {ExponentForm(nan), "0.0e+0"},
      {ExponentForm(0.25), "2.5e-1"},
      {TimeText(90061, true), " 25:01:01"},  // hours pass 23
      {TimeText(-5, true), " 00:00:00"},
      {TimeText(59, false), "00:00:59"},
      {TimeText(9999.0 * 3600 + 3599, true), " 9999:59:59"},
      {TimeText(1e12, true), kOverflowText},
      {ShowSignalTypeName(40), "SIN"},
      {ShowSignalTypeName(0), U("Шум")},
      {ShowSignalTypeName(-1), U("МЧС")},
      {ShowSignalTypeName(-2), "O.131"},
      {ShowSignalTypeName(-6), U("Эхо")},
      {ShowSignalTypeName(-7), U("Импеданс")},
      {ShowSignalTypeName(-9), "O.81"},
      {ShowSignalTypeName(-999), "     "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(SessionRecord, StartTimeIsTwelveLittleEndianBytes) {
  // The negative zone shows the sign handling: -180 is 0xFF4C in 16 bits, stored as 4c ff.
  const TimeB t{0x01020304, 0x0506, -180, 1};
  std::uint8_t raw[kTimeBSize];
  StoreTimeB(t, raw);
  // The fields fill 4 + 2 + 2 + 2 bytes. The last two must be written as zeros, since raw starts
  // uninitialised.
  const std::uint8_t want[kTimeBSize] = {4, 3, 2, 1, 6, 5, 0x4c, 0xff, 1, 0, 0, 0};
  for (int i = 0; i < kTimeBSize; ++i) EXPECT_EQ(raw[i], want[i]) << i;
  const TimeB back = LoadTimeB(raw);
  EXPECT_EQ(back.time, t.time);
  EXPECT_EQ(back.millitm, t.millitm);
  EXPECT_EQ(back.timezone, t.timezone);
  EXPECT_EQ(back.dstflag, t.dstflag);
}

// Worker threads as the session control sees them: the link ends after a number of stop
// requests (never, with -1), and every call is logged.
class FakeThreads : public SessionThreads {
 public:
  // The number of stop requests refused before the link ends; 0 lets the first one succeed.
  int stopsUntilEnd = 0;
  bool link = true, display = true;
  int remote = 0;
  std::vector<std::string> log;
  // Runs at the start of each stop request, which lets a test act in the middle of the form's wait
  // for the link.
  std::function<void()> onStop;

  // The link thread's last steps once its link has ended: it is still there for this many looks.
  int lingering = 0;

  bool LinkThreadExists() override {
    // Each look uses up one count, so with 3 the thread is reported three more times after its
    // link has ended and is gone at the fourth look.
    if (!link && lingering > 0) {
      --lingering;
      return true;
    }
    return link;
  }
  bool DisplayThreadExists() override { return display; }
  void SuspendLink(bool s) override { log.push_back(s ? "suspend link" : "resume link"); }
  void SuspendDisplay(bool s) override { log.push_back(s ? "suspend display" : "resume display"); }
  bool StopObrThread() override {
    if (onStop) onStop();
    if (stopsUntilEnd < 0) return false;
    // The comparison sees the value before it is lowered: starting from 3, three calls return
    // false and the fourth ends the link and returns true.
    if (stopsUntilEnd-- == 0) link = false;
    return !link;
  }
  void ResumeDisplay() override {
    log.push_back("wake display");
    display = false;  // it sees the stop request and ends
  }
  int RemoteReply() override { return remote; }
};

class SessionTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    form = MakeForm();
    // The form gets a plain pointer to the fixture's fake, so the fake has to outlive it.
    form->Threads = &threads;
  }
  void TearDown() override {
    // Switches off the modes a test may have left on, before the form is destroyed with the
    // fixture.
    form->SessionState.ReplayMode = 0;
    form->SessionState.Stop = 0;
    form->SessionState.Pause = 0;
  }
  ManualClock clock{0, 0};
  ScopedClock scoped{clock};
  ScriptedDialogs dialogs;
  FakeThreads threads;
  // The last member is destroyed first, so the form goes while its fake threads, dialogs and clock
  // still exist.
  std::unique_ptr<TMainForm> form;
};

TEST_F(SessionTest, StatusTableWritesItsPanelAndColoursTheBar) {
  form->ShowStatus(1);
  EXPECT_EQ(form->StatusPanel(2)->Caption(), U("Режим работы с анализатором "));
  // The extra text is appended to the table's own text, which already ends in a blank.
  form->ShowStatus(5, U("Шлейф 0 дБ"));
  EXPECT_EQ(form->StatusPanel(2)->Caption(), U("Команда выполнена Шлейф 0 дБ"));
  form->ShowStatus(13, {}, Qt::red);
  EXPECT_EQ(form->StatusPanel(3)->Caption(), U("Перегрузка измерителя "));
  EXPECT_EQ(form->statusBar()->palette().color(QPalette::Window), QColor(Qt::red));
  form->ShowStatus(17);
  EXPECT_EQ(form->StatusPanel(3)->Caption(), " ");
  form->ShowStatus(21);
  EXPECT_EQ(form->StatusPanel(2)->Caption(), U("Нет данных от анализатора! "));
  // An unknown index blanks panel 2 and also takes back the red that status 13 put on the bar.
  form->ShowStatus(99);  // any other index
  EXPECT_EQ(form->StatusPanel(2)->Caption(), "  ");
  EXPECT_EQ(form->statusBar()->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
  // The speed comes first in the call but lands in panel 1; the port number goes to panel 0.
  form->ShowPortStatus(115200, 1);
  EXPECT_EQ(form->StatusPanel(0)->Caption(), U(" Порт:1"));
  EXPECT_EQ(form->StatusPanel(1)->Caption(), "115200");
}

TEST_F(SessionTest, MeterWarningsWithTheirStatesAndBeeps) {
  std::vector<std::pair<int, int>> tones;
  // The handler refers to the local vector, so it has to be removed again before the test returns.
  SetToneHandler([&](int f, int ms) { tones.emplace_back(f, ms); });
  struct Case {
    int code, lineType, resultCode;
    bool precision;
    const char* panel;  // nullptr: nothing changes
    int state;
    std::vector<std::pair<int, int>> tones;
  };
  // Code 1003 with precision messages off blanks the panel yet still sets state 3 and sounds its
  // tones. Line type 0 and the unknown code 1234 must leave panel, state and sound untouched.
  const Case cases[] = {
      {1002, 1, 40, true, "Перегрузка измерителя ", 2, {{100, 20}, {4040, 10}}},
      {1001, 1, 40, true, "Потеря точности измерения уровня сигнала ", 1, {{100, 90}, {40, 60}}},
      {1003, 1, 40, false, " ", 3, {{100, 90}, {40, 60}}},  // precision messages off
      {1004, 2, 0, true, "Потеря точности измерения сигнал/шум ", 4, {{100, 90}, {40, 60}}},
      {1000, 1, 40, true, " ", 5, {}},
      {1002, 0, 40, true, nullptr, 0, {}},  // generator alone on the line
      {1002, 3, -6, true, "Перегрузка измерителя ", 2, {{100, 20}, {4040, 10}}},  // echo
      {1234, 1, 40, true, nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    tones.clear();
    ClearToneLog();
    // State 0 and caption "x" are set before each case, so a warning that should do nothing can be
    // told from one that wrote a blank.
    form->SessionState.MeterState = 0;
    form->StatusPanel(3)->SetCaption("x");
    form->ShowMeterWarning(c.code, c.lineType, c.resultCode, c.precision, true);
    EXPECT_EQ(form->StatusPanel(3)->Caption(), c.panel ? U(c.panel) : QString("x")) << c.code;
    EXPECT_EQ(form->SessionState.MeterState, c.state) << c.code;
    EXPECT_EQ(tones, c.tones) << c.code;
    // Tones are checked twice, through the handler and in the log, and both must agree with the
    // table.
    std::vector<std::pair<int, int>> logged;
    for (const ToneRecord& t : ToneLog()) logged.emplace_back(t.frequency, t.ms);
    EXPECT_EQ(logged, c.tones) << c.code;
  }
  SetToneHandler({});
}

TEST_F(SessionTest, ClockShowsTheLocalDateAndTimeOnlyWithoutASession) {
  clock.SetCalendar(1120000000000LL, 0);  // 28.06.2005 23:06:40 UTC
  threads.link = threads.display = false;
  form->Timer1Timer();
  EXPECT_EQ(form->Time_Panel->Caption(), " 23:06:40");
  EXPECT_EQ(form->Date_Panel->Caption(), " 28.06.2005");
  threads.display = true;
  // If the timer still wrote the time, the panel would now read 23:06:45.
  clock.Advance(5000);
  form->Timer1Timer();
  EXPECT_EQ(form->Time_Panel->Caption(), " 23:06:40");  // the display thread drives it now
}

TEST_F(SessionTest, PauseStopAndRecordToggle) {
  // The button and the menu item N3 are two ways to one state, so each must move the other's check
  // mark.
  form->Pause_Button->click();
  EXPECT_TRUE(form->SessionState.Pause);
  EXPECT_TRUE(form->Pause_Button->isChecked());
  EXPECT_TRUE(form->N3->isChecked());
  form->N3->trigger();
  EXPECT_FALSE(form->SessionState.Pause);
  EXPECT_FALSE(form->Pause_Button->isChecked());

  // Two clicks make a full stop and resume. The display comes before the link in both directions.
  form->Stop_Button->click();
  form->Stop_Button->click();
  EXPECT_EQ(threads.log, (std::vector<std::string>{"suspend display", "suspend link",
                                                   "resume display", "resume link"}));
  EXPECT_FALSE(form->SessionState.Stop);

  // This hook accepts a frame without writing it, so recording can be switched on with no file
  // behind it.
  form->Hooks.RecordFrame = [](QString&) { return true; };
  form->Save_Button->click();
  EXPECT_TRUE(form->SessionState.Recording);
  EXPECT_TRUE(form->N14->isChecked());
  form->N14->trigger();
  EXPECT_FALSE(form->SessionState.Recording);
  EXPECT_FALSE(form->Save_Button->isChecked());
}

TEST_F(SessionTest, EndAsksAndThenStopsTheLinkAndTheDisplay) {
  dialogs.messageAnswers = {IdNo};
  form->End_Button->click();
  // The first entry is read next, so an empty list has to end the test here.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, LoadStr(153));
  EXPECT_EQ(dialogs.shown[0].caption, LoadStr(7));
  EXPECT_TRUE(threads.link);  // No: nothing happened

  // Brings the form into the look of a running session, so that the end has something to restore.
  form->Start_Button->setEnabled(false);
  form->setWindowTitle("Vrkwin: x");
  threads.stopsUntilEnd = 3;
  std::vector<std::string> saves;
  // Each hook notes whether its thread was still there when it ran; a save made too soon shows up
  // as "early" in the list.
  form->Hooks.SaveResults = [&] { saves.push_back(threads.link ? "results early" : "results"); };
  form->Hooks.SaveProtocol = [&] {
    saves.push_back(threads.display ? "protocol early" : "protocol");
  };
  TrendStarted = 1;
  // The scripted No was used up by the first click; this question has no scripted answer and must
  // count as consent.
  form->End_Button->click();
  EXPECT_EQ(TrendStarted, 0);  // the next session starts its trends afresh
  // The results after the link has ended, the protocol after the display thread.
  EXPECT_EQ(saves, (std::vector<std::string>{"results", "protocol"}));
  EXPECT_FALSE(threads.link);
  EXPECT_FALSE(threads.display);
  EXPECT_TRUE(form->Start_Button->isEnabled());
  EXPECT_FALSE(form->Start_Button->isChecked());
  EXPECT_EQ(form->windowTitle(), "Vrkwin");
  EXPECT_EQ(form->N2->text(), LoadStr(154));
  // The request stays set after the end, where the link's side can still read it.
  EXPECT_EQ(form->Shared().EndRequested.load(), 1);
  const DeviceSettings& s = form->Link().UiSettings;  // the sweep defaults are back
  EXPECT_EQ(s.AUTO_F2, 3400.0f);
  EXPECT_EQ(s.O42_AUTO_L1, -30.0f);
  EXPECT_EQ(s.SIN_AUTO_DT2, 30.0f);
  EXPECT_EQ(s.CommandFlags, 0);
}

TEST_F(SessionTest, LinkThatDoesNotEndKeepsStartDisabledAndTheWaitIsBounded) {
  threads.stopsUntilEnd = -1;
  threads.remote = 20;  // the remote generator engaged: 30 s
  form->Start_Button->setEnabled(false);
  // The wait is measured on the manual clock, so the bounds are about the form's own waiting and
  // not about how fast the test runs.
  const std::uint64_t before = clock.Milliseconds();
  form->End_Button->click();
  const std::uint64_t waited = clock.Milliseconds() - before;
  EXPECT_GE(waited, 30000u);
  EXPECT_LT(waited, 32000u + 30000u);  // the link wait, the 1 s pause and the display wait
  EXPECT_FALSE(form->Start_Button->isEnabled());  // the old link still holds the port
  EXPECT_FALSE(form->N2->isEnabled());
}

TEST_F(SessionTest, StartComesBackOnlyOnceTheEndedLinksThreadHasGone) {
  form->Start_Button->setEnabled(false);
  form->N2->setEnabled(false);
  threads.lingering = 3;
  // Reproduces the awkward order: the run's end arrives inside the stop request, when EndOfRun
  // could offer Start too soon.
  threads.onStop = [&] {
    form->Link().LinkEnded = 1;
    form->EndOfRun();  // the display thread's end comes while the end still waits
  };
  // Starts as true, so the test also fails if the protocol hook never runs.
  bool offeredDuringEnd = true;
  form->Hooks.SaveProtocol = [&] {
    offeredDuringEnd = form->Start_Button->isEnabled() || form->N2->isEnabled();
  };
  dialogs.messageAnswers = {IdYes};
  form->End_Button->click();
  EXPECT_FALSE(offeredDuringEnd);
  EXPECT_FALSE(form->Start_Button->isEnabled());  // its thread still holds the port
  // Start comes back from later events and not from the click itself, so messages have to be
  // pumped until the thread has been seen to go.
  EXPECT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }, 2000));
  EXPECT_EQ(threads.lingering, 0);
  EXPECT_TRUE(form->N2->isEnabled());
}

TEST_F(SessionTest, EndAndExitCannotRunAgainWhileTheyWait) {
  threads.stopsUntilEnd = 5;
  int reentries = 0;
  threads.onStop = [&] {
    // Only the first stop request re-enters; the nested calls must return without asking or
    // stopping anything a second time.
    if (reentries++ == 0) {
      form->End_ButtonClick();
      form->close();
    }
  };
  form->End_Button->click();
  EXPECT_EQ(dialogs.shown.size(), 1u);  // only the first question
  EXPECT_TRUE(form->Start_Button->isEnabled());
}

TEST_F(SessionTest, ExitAnsweredNoKeepsTheWindowAndYesEndsWorkersThatHang) {
  form->show();
  dialogs.messageAnswers = {IdNo};
  form->close();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(dialogs.shown.back().text, LoadStr(126));

  // A link that never ends forces the exit's last resort.
  threads.stopsUntilEnd = -1;
  bool ended = false;
  // Replaces the real end of the process, which would take the test program with it.
  form->EndProcess = [&] { ended = true; };
  std::vector<std::string> saves;
  form->Hooks.SaveResults = [&] { saves.push_back("results"); };
  form->Hooks.SaveProtocol = [&] { saves.push_back("protocol"); };
  form->close();
  // The reverse of the End command, which saves the results before the protocol.
  EXPECT_EQ(saves, (std::vector<std::string>{"protocol", "results"}));  // the exit's order
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(ended);  // the link did not end: the process ends rather than free its mutex
}

TEST_F(SessionTest, ReplayEndClosesTheFilesAndRestoresTheTrendSpan) {
  form->SessionState.ReplayMode = 1;
  // The form takes over both files: ending the replay has to close them and clear the pointers.
  form->SessionState.IndexFile = std::tmpfile();
  form->SessionState.DataFile = std::tmpfile();
  // A replay may need a far longer span than a live session; 144000 must fall back to 30 at the
  // end.
  form->Interval_Sel_Par->SetMaxValue(144000);
  threads.link = false;
  form->End_Button->click();
  EXPECT_EQ(form->SessionState.IndexFile, nullptr);
  EXPECT_EQ(form->SessionState.DataFile, nullptr);
  EXPECT_EQ(form->SessionState.ReplayMode.load(), 0);
  EXPECT_EQ(form->Interval_Sel_Par->GetMaxValue(), 30);
}

class CommutatorTest : public SessionTest {
 protected:
  void WriteNames(const QByteArray& bytes) {
    QFile f(ProgramDir() + "commutat.vrk");
    // WriteOnly truncates, so each call replaces the names written before it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < form->Commutator->count(); ++i) items << form->Commutator->itemText(i);
    return items;
  }
};

TEST_F(CommutatorTest, ChannelListFromTheCountAndTheNameFile) {
  const QString off = " " + LoadStr(155);
  const QString undefined = " " + LoadStr(348);
  // No name file exists yet. Four channels give five entries: "off" at item 0 and channel n at
  // item n + 1 under its number and the default text.
  form->SetupCommutator(4);
  EXPECT_EQ(Items(),
            (QStringList{off, "0" + undefined, "1" + undefined, "2" + undefined, "3" + undefined}));
  EXPECT_EQ(form->SessionState.CommutatorPresent, 1);

  // Skipped lines, a windows-1251 name, line ends of both kinds.
  WriteNames("=header\r\n\r\n\tindented\r\nLine A\r\n\xCA\xE0\xED\xE0\xEB 2\nextra\n");
  form->SetupCommutator(4);
  // The header, the empty line and the line starting with a tab are skipped. Three names remain
  // for four channels, so the last one, number 3, keeps its default.
  EXPECT_EQ(Items(), (QStringList{off, "Line A", U("Канал 2"), "extra", "3" + undefined}));
  form->SetupCommutator(2);  // more names than channels
  EXPECT_EQ(Items(), (QStringList{off, "Line A", U("Канал 2")}));
  EXPECT_EQ(form->Commutator->currentIndex(), 0);

  WriteNames("one\ntwo\n");
  form->SetupCommutator(4);
  EXPECT_EQ(Items().size(), 5);
  EXPECT_EQ(Items().last(), "3" + undefined);

  form->SetupCommutator(0);  // no commutator
  // The form is not shown, so isVisible() would be false in any case; isVisibleTo() tells whether
  // the combo itself was hidden.
  EXPECT_FALSE(form->Commutator->isVisibleTo(form.get()));
}

TEST_F(CommutatorTest, LongLinesCountOnce) {
  WriteNames(QByteArray(100, 'x') + "\nnext\n");
  const QStringList names = ReadCommutatorNames(ProgramDir() + "commutat.vrk", 5);
  ASSERT_EQ(names.size(), 2);
  // Of the 100 characters 79 are kept. The other 21 are dropped and must not turn up as a second
  // name, which would shift the channels after it.
  EXPECT_EQ(names[0], QString(79, 'x'));
  EXPECT_EQ(names[1], "next");
  EXPECT_TRUE(ReadCommutatorNames(ProgramDir() + "missing.vrk", 5).isEmpty());
}

// A name file far larger than any commutator's names: said, not read, the default names given.
TEST_F(CommutatorTest, AHugeNameFileIsNamedAndNotRead) {
  const QString path = ProgramDir() + "commutat.vrk";
  // The file begins with a valid name, so "Line A" in the list would betray that it was read after
  // all.
  ASSERT_TRUE(test::MakeSparseFile(path.toStdString(), "Line A\r\n"));
  dialogs.shown.clear();
  // The counter is cumulative, so only the difference across the call says what SetupCommutator
  // read.
  const long long before = test::BytesReadSoFar();
  form->SetupCommutator(2);
  EXPECT_LT(test::BytesReadSoFar() - before, test::kReadNothingMuch);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text,
            "Файл имён каналов '" + path +
                "' не прочитан: файл слишком велик (1024 МБ при допустимых 1 МБ). Каналы "
                "коммутатора названы по умолчанию.");
  const QString undefined = " " + LoadStr(348);
  EXPECT_EQ(Items(), (QStringList{" " + LoadStr(155), "0" + undefined, "1" + undefined}));
}

TEST_F(CommutatorTest, RenamingAChannelQueuesItAgain) {
  form->SetupCommutator(3);
  // Item 0 is the "off" entry and no channel, so there is nothing to rename.
  form->Commut_LabelDblClick();  // item 0: nothing
  EXPECT_TRUE(form->FormNum.isNull());

  form->Commutator->setCurrentIndex(2);
  // The double click below returns only after its dialog has closed. The timer is set beforehand
  // and fires in the dialog's own event loop, where it fills in the name and accepts.
  QTimer::singleShot(0, [&] {
    ASSERT_FALSE(form->FormNum.isNull());
    form->FormNum->Edit1->setText("Moscow 2");
    form->FormNum->accept();
  });
  form->Commut_LabelDblClick();
  EXPECT_EQ(form->Commutator->itemText(2), "Moscow 2");
  // The setting holds the combo's item index: item 2 is sent as 2, though its default name starts
  // with 1.
  EXPECT_EQ(form->Link().UiSettings.CommutatorChannel, 2);
  EXPECT_EQ(form->Link().UiSettings.CommandFlags & kCmdMeter, kCmdMeter);
  EXPECT_EQ(form->Link().UiSettings.MeterFlags & kMeterCommutator, kMeterCommutator);
  EXPECT_EQ(form->Link().SettingsChanged.load(), 1);
  EXPECT_TRUE(form->SessionState.ContentFlags & 0x0004);
  EXPECT_TRUE(form->FormNum.isNull());
}

TEST_F(SessionTest, LineTypeAndGeneratorCommandsReachTheSharedSettings) {
  LinkShared& link = form->Link();
  // QComboBox emits activated() only for a user's choice, so setting the index from code must
  // leave the settings unchanged.
  form->TypeLine->setCurrentIndex(3);  // from code: no command
  EXPECT_EQ(link.SettingsChanged.load(), 0);
  emit form->TypeLine->activated(3);  // the operator's choice
  // The combo's index is not the line type itself: entry 3 stands for type 9.
  EXPECT_EQ(link.UiSettings.LineType, 9);
  EXPECT_TRUE(link.UiSettings.CommandFlags & kCmdLineType);
  EXPECT_EQ(link.SettingsChanged.load(), 1);
  EXPECT_TRUE(form->SessionState.ContentFlags & 0x0002);

  // Under an echo measurement the combo goes back and nothing is sent.
  link.SettingsChanged = 0;
  link.UiSettings.CommandFlags = 0;
  link.ResultsBlock.SignalType = -6;
  form->TypeLine->setCurrentIndex(0);
  emit form->TypeLine->activated(0);
  // Entry 3 is the last choice that was accepted, so the refused 0 has to give way to it.
  EXPECT_EQ(form->TypeLine->currentIndex(), 3);
  EXPECT_EQ(link.UiSettings.CommandFlags, 0);
  EXPECT_EQ(link.SettingsChanged.load(), 0);
  link.ResultsBlock.SignalType = 40;

  form->Blok_Button->click();
  // An exact comparison is possible because the flags were cleared above and the refused choice
  // added none; one click must set both.
  EXPECT_EQ(link.UiSettings.CommandFlags, kCmdOwnGenerator | kCmdNextGenerator);
}

}  // namespace
}  // namespace vrk
