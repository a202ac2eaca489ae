// What the operator records stays: the protocol of a replay ended while it plays, a recording
// that reaches what the result pair can hold or cannot be written, the schedule of the settings
// dialog, a pair whose save was cancelled, and the trends and remote reply a new start begins
// without.
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <climits>
#include <filesystem>
#include <functional>

#include "controls/mask_edit.h"
#include "controls/nvqxc_spin_edit.h"
#include "mainwin/live_session.h"
#include "mainwin/trend_catalogue.h"
#include "platform/clock.h"
#include "platform/system_error.h"
#include "program_fixture.h"
#include "results/play_form.h"
#include "session/session_threads.h"
#include "settings/settings_form.h"
#include "tests/platform/file_permissions.h"

namespace vrk {
namespace {

class SessionFilesTest : public ProgramFixture {
 protected:
  // The pair opened with the Open command and its replay started with Start.
  void Replay(const std::string& data) {
    dialogs.fileAnswers = {QString::fromStdString(data)};
    main->Open_Button->click();
    ASSERT_EQ(main->SessionState.ReplayMode, 1);
    main->Start_Button->click();
  }
  std::string TempProtocol() const { return Dir() + "REPORT/protocol1.vrk"; }
};

TEST_F(SessionFilesTest, EndingAReplayKeepsEveryProtocolLineWhetherPlayingOrPaused) {
  // Tone and noise by turns: with the automatic protocol by event every frame writes an entry.
  std::vector<TResultsBlock> frames;
  for (int k = 0; k < 8; ++k) frames.push_back(Frame(10 + k, -10.0f - k, k % 2 == 1));
  const std::string pair = RecordPair("run", frames);
  main->Forms.Form_Settings->AutoRep_CheckBox->setChecked(true);
  ASSERT_TRUE(main->Options.AutoProtocol && main->Options.ProtocolByEvent);

  struct Case {
    bool paused;
    int runs;
  };
  for (const Case c : {Case{true, 3}, Case{false, 50}}) {
    for (int run = 0; run < c.runs; ++run) {
      SCOPED_TRACE((c.paused ? "paused, run " : "playing, run ") + std::to_string(run));
      Replay(pair);
      ASSERT_TRUE(Await([&] { return main->SessionState.ProtocolRecordNo >= 4; }));
      if (c.paused) {
        files->PlayForm()->ToolButton2->click();
        ASSERT_TRUE(main->Threads->DisplaySuspended());
      }
      // What the protocol holds at the moment of the end: the end keeps all of it.
      const std::string before = ReadAll(TempProtocol());
      ASSERT_FALSE(before.empty());
      const std::string saved = Dir() + "REPORT/run" + std::to_string(run) + ".html";
      dialogs.messageAnswers = {IdYes};
      dialogs.fileAnswers = {QString::fromStdString(saved)};
      main->End_Button->click();
      ASSERT_EQ(main->SessionState.ReplayMode, 0);
      ASSERT_FALSE(main->LiveSession()->DisplayThreadExists());
      const std::string after = ReadAll(saved);
      EXPECT_TRUE(after.compare(0, before.size(), before) == 0)
          << "the saved protocol has " << after.size() << " bytes, the session's held "
          << before.size() << " at its end";
      const std::string tail = "</BODY>\r\n</HTML>\r\n";
      ASSERT_GE(after.size(), before.size() + tail.size());
      EXPECT_EQ(after.substr(after.size() - tail.size()), tail);
    }
  }
}

TEST_F(SessionFilesTest, ARecordThatWouldStartPastA32BitOffsetStopsRecordingAndAllElseReplays) {
  main->SessionState.FileMagic = kWinFileMagic;
  main->Save_Button->click();
  Present(Frame(1, -1));
  Present(Frame(2, -2));
  const std::string index = files->TempIndex(), data = files->TempData();
  const auto first = Entries(index);
  ASSERT_EQ(first.size(), 2u);
  const long long record = first[1].offset - first[0].offset;
  // A day's recording without the gigabytes: the data file made sparse to just below the limit.
  const long long nearLimit = INT32_MAX - 100LL;
  ASSERT_EQ(::truncate(data.c_str(), nearLimit), 0);
  Present(Frame(3, -3));  // starts below the limit and ends past it
  EXPECT_EQ(main->SessionState.Recording, 1);
  EXPECT_TRUE(dialogs.shown.empty());
  Present(Frame(4, -4));  // would start past it
  EXPECT_EQ(main->SessionState.Recording, 0);
  EXPECT_FALSE(main->Save_Button->isChecked());
  EXPECT_FALSE(main->N14->isChecked());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // The file the recording stopped at, and why.
  EXPECT_EQ(dialogs.shown[0].text.toStdString(),
            std::string(TMainForm::kRecordFailedText) + "\n" +
                SystemErrorMessage("Ошибка записи '" + data + "'", EFBIG));
  const auto entries = Entries(index);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].offset, nearLimit);
  EXPECT_EQ(FileSize(data), nearLimit + record);

  // Saved and replayed, every entry comes back with its frame.
  EndSession(Dir() + "DATA/day");
  dialogs.shown.clear();
  files->OpenResultFile(QString::fromStdString(Dir() + "DATA/day.vwr"));
  ASSERT_EQ(main->SessionState.ReplayMode, 1);
  EXPECT_TRUE(dialogs.shown.empty());  // not damaged
  for (int k = 1; k <= 3; ++k) {
    ASSERT_EQ(files->ReadRecord(), 1) << k;
    EXPECT_EQ(Block().TimeSec, k);
    EXPECT_EQ(Block().SineMain.SignalLevel, -1.0f * k);
  }
  dialogs.messageAnswers = {IdYes};
  main->End_ButtonClick();
}

TEST_F(SessionFilesTest, ARecordThatCannotBeWrittenIsToldWithItsFileAndTheReason) {
  const std::string folder = Dir() + "DATA";
  const std::string index = files->TempIndex(), data = files->TempData();
  struct Case {
    const char* what;
    std::function<void()> spoil;  // makes the next record fail
    std::string file;             // the file the box names
    int err;
  };
  const Case cases[] = {
      {"a folder the user may not write", [&] { ::chmod(folder.c_str(), 0555); }, index, EACCES},
      {"a full disk", [&] { std::filesystem::create_symlink("/dev/full", data); }, data, ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(index.c_str());
    ::unlink(data.c_str());
    files->ResultHeaderWritten = 0;
    dialogs.shown.clear();
    main->SessionState.FileMagic = kWinFileMagic;
    if (!main->SessionState.Recording) main->Save_Button->click();
    c.spoil();
    {
      test::ScopedFilePermissions permissions;  // as the user, also when the tests run as root
      Present(Frame(1, -1));
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(main->SessionState.Recording, 0);
    EXPECT_FALSE(main->Save_Button->isChecked());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const QString text = dialogs.shown[0].text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(TMainForm::kRecordFailedText)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(c.file))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(SystemErrorText(c.err))))
        << text.toStdString();
  }
  ::unlink(data.c_str());
}

TEST_F(SessionFilesTest, TheRecordingWindowsOfTheSettingsDialogSwitchRecordingOnEveryFrame) {
  ManualClock clock(0, 0);
  clock.SetCalendar(1715774400000LL, 0);  // 15.05.2024 12:00:00
  ScopedClock scoped(clock);
  main->SessionState.FileMagic = kWinFileMagic;
  TForm_Settings& settings = *main->Forms.Form_Settings;
  struct Case {
    const char* what;
    bool windowOn;
    const char *start, *end;
    bool pressed;  // Save_Button as the user left it
    bool records;
  };
  const Case cases[] = {
      {"around now", true, "15.05.2024; 11:00:00", "15.05.2024; 13:00:00", false, true},
      {"both ends count", true, "15.05.2024; 12:00:00", "15.05.2024; 12:00:00", false, true},
      {"ended", true, "15.05.2024; 09:00:00", "15.05.2024; 10:00:00", true, false},
      {"not begun", true, "16.05.2024; 09:00:00", "16.05.2024; 10:00:00", true, false},
      {"window off: the button", false, "15.05.2024; 09:00:00", "15.05.2024; 10:00:00", true, true},
      {"window off: no button", false, "15.05.2024; 11:00:00", "15.05.2024; 13:00:00", false,
       false},
  };
  int time = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.WindowBox[0]->setChecked(c.windowOn);
    settings.MaskEdit(2)->SetText(QString::fromUtf8(c.start));
    settings.MaskEdit(3)->SetText(QString::fromUtf8(c.end));
    if (main->Save_Button->isChecked() != c.pressed) main->Save_Button->click();
    const size_t before = Entries(files->TempIndex()).size();
    Present(Frame(time++, -1));
    EXPECT_EQ(main->SessionState.Recording, c.records ? 1 : 0);
    EXPECT_EQ(main->Save_Button->isChecked(), c.records);
    EXPECT_EQ(main->N14->isChecked(), c.records);
    EXPECT_EQ(Entries(files->TempIndex()).size(), before + (c.records ? 1 : 0));
  }
}

TEST_F(SessionFilesTest, APairOfferedAgainAfterACancelledSaveEndsInItsOneComment) {
  main->SessionState.FileMagic = kWinFileMagic;
  main->Save_Button->click();
  Present(Frame(1, -1));
  Present(Frame(2, -2));
  const long long records = FileSize(files->TempData());
  // The end of the session: a comment typed, the save dialog cancelled.
  dialogs.messageAnswers = {IdYes};
  dialogs.fileAnswers = {QString()};
  AnswerCommentDialog("first");
  main->End_ButtonClick();
  ASSERT_TRUE(FileExists(files->TempData()));
  // The next start offers the pair, and it is saved.
  dialogs.messageAnswers = {IdYes};
  dialogs.fileAnswers = {ProgramDir() + "DATA/kept"};
  AnswerCommentDialog("second");
  main->ClearSessionData();  // as Start runs it
  ASSERT_FALSE(FileExists(files->TempData()));
  const std::string saved = ReadAll(Dir() + "DATA/kept.vwr");

  ASSERT_EQ(static_cast<long long>(saved.size()), records + 32);
  EXPECT_EQ(DecodeComment(reinterpret_cast<const uint8_t*>(saved.data()) + records), "second");
  files->OpenResultFile(ProgramDir() + "DATA/kept.vwr");
  EXPECT_EQ(files->PlayForm()->PlayLabel->text().toStdString(), "second");
  for (int k = 1; k <= 2; ++k) ASSERT_EQ(files->ReadRecord(), 1) << k;
  dialogs.messageAnswers = {IdYes};
  main->End_ButtonClick();
}

TEST_F(SessionFilesTest, StartEmptiesTheTrendsKeepingThemSelectedAndForgetsTheRemoteReply) {
  const std::string pair = RecordPair("run", {Frame(1, -1), Frame(2, -2), Frame(3, -3)});
  TForm_Signal& trends = *main->Forms.Form_Signal;
  std::vector<int> selected;
  for (int n = 0; n < kParamCount; ++n)
    if (trends.ParamSelected[n]) selected.push_back(n);
  ASSERT_FALSE(selected.empty());  // the graphs start-up selects
  Replay(pair);
  ASSERT_TRUE(Await([&] { return trends.ParamSeries[selected[0]]->Count() >= 3; }));
  dialogs.messageAnswers = {IdYes};
  main->End_Button->click();
  ASSERT_GE(trends.ParamSeries[selected[0]]->Count(), 3);  // the curve stays after the end
  Block().RemoteReply = 40;

  // The next start, within the trends' time span: the old curve goes, the graphs stay.
  Replay(pair);
  for (int n : selected) {
    EXPECT_EQ(trends.ParamSelected[n], 1) << n;
    ASSERT_NE(trends.ParamSeries[n], nullptr) << n;
    EXPECT_EQ(trends.ParamSeries[n]->Count(), 0) << n;
  }
  EXPECT_EQ(Block().RemoteReply, -999);
  dialogs.messageAnswers = {IdYes};
  main->End_Button->click();
}

TEST_F(SessionFilesTest, ALiveSessionAfterAReplayRecordsInItsOwnVersionWithinTheLiveTrendSpan) {
  // A pair of an older version: its records have no random events blocks.
  const std::string old = RecordPair("old", {Frame(1, -1), Frame(2, -2)});
  {
    std::FILE* f = std::fopen(old.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, 44, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite("6.06", 1, 5, f), 5u);
    std::fclose(f);
  }
  // Opened, and ended before its replay starts.
  dialogs.fileAnswers = {QString::fromStdString(old)};
  main->Open_Button->click();
  ASSERT_EQ(main->SessionState.ReplayMode, 1);
  main->Interval_Sel_Par->SetValue(600);  // a span a replay allows
  ASSERT_EQ(main->Forms.Form_Signal->TimeWindowMinutes, 600.0f);
  dialogs.messageAnswers = {IdYes};
  main->End_Button->click();

  EXPECT_LE(main->Interval_Sel_Par->GetValue(), 30);
  EXPECT_EQ(main->Forms.Form_Signal->TimeWindowMinutes, 30.0f);
  // The next live recording is of this program's version, so its records replay as written.
  const std::string next = RecordPair("next", {Frame(1, -7), Frame(2, -8), Frame(3, -9)});
  EXPECT_EQ(ReadAll(next).substr(44, 5), std::string("6.10", 5));
  Replay(next);
  ASSERT_TRUE(Await([&] { return files->PlayForm()->Play_Bar->value() >= 2; }));
  files->PlayForm()->ToolButton2->click();
  QApplication::processEvents();
  EXPECT_LE(Block().SineMain.SignalLevel, -7);
  EXPECT_GE(Block().SineMain.SignalLevel, -9);
  dialogs.messageAnswers = {IdYes};
  main->End_Button->click();
}

}  // namespace
}  // namespace vrk
