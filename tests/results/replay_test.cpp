// Replaying a saved pair: opening it, the steps of the replay window's position, its clock,
// scrolling, damaged pairs, and the command line that opens one.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>

#include "controls/panel.h"
#include "controls/string_table.h"
#include "mainwin/globals.h"
#include "mainwin/settings_setup.h"
#include "results/play_form.h"
#include "results_fixture.h"
#include "session/session_threads.h"
#include "settings/settings_form.h"

namespace vrk {
namespace {

class StubThreads : public SessionThreads {
 public:
  bool display = true, suspended = false;
  bool LinkThreadExists() override { return false; }
  bool DisplayThreadExists() override { return display; }
  void SuspendLink(bool) override {}
  void SuspendDisplay(bool s) override { suspended = s; }
  bool StopObrThread() override { return true; }
  void ResumeDisplay() override {}
  int RemoteReply() override { return 0; }
  bool DisplaySuspended() override { return suspended; }
};

// The process zone for one test; the replay reads the local zone of the machine.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

class ReplayTest : public ResultsFixture {
 protected:
  void SetUp() override {
    ResultsFixture::SetUp();
    form->Save_Button->click();
    for (int k = 0; k < 3; ++k) {
      Frame(10 + k, -1.0f - k);
      ASSERT_TRUE(Record());
    }
    dialogs.fileAnswers = {QString::fromStdString(Dir() + "DATA/run")};
    comment = "\xCF\xF0\xEE\xE1\xE0";  // windows-1251
    form->Hooks.SaveResults();
    dialogs.shown.clear();
    ResetSessionState(form->SessionState);
    r() = TResultsBlock{};
  }
  void TearDown() override {
    form->Threads = nullptr;
    ResultsFixture::TearDown();
  }
  // Opens the pair and starts it as Start does, without a display thread of its own.
  TPlayForm* Open(const std::string& name = "DATA/run.vwr") {
    files->OpenResultFile(QString::fromStdString(Dir() + name));
    form->Threads = &threads;
    form->Start_Button->setEnabled(false);
    files->ReplayStarted();
    return files->PlayForm();
  }
  QString Time() const { return form->Time_Panel->Caption(); }

  StubThreads threads;
};

TEST_F(ReplayTest, OpeningSetsTheWindowUpAndStepsWalkTheEntries) {
  ScopedTz tz("MSK-3");
  RecordItems[3] = 0;  // the user's options before the replay
  TPlayForm* play = Open();
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(form->SessionState.ReplayMode, 1);
  EXPECT_EQ(play->windowTitle(), QString::fromStdString(Dir() + "DATA/run.vwr"));
  EXPECT_EQ(play->PlayLabel->text(), QString::fromUtf8("Проба"));
  EXPECT_EQ(play->Play_Bar->maximum(), 3);
  EXPECT_TRUE(play->Play_Bar->isEnabled());
  EXPECT_TRUE(play->ToolButton1->isChecked());
  EXPECT_FALSE(form->Save_Button->isEnabled());
  EXPECT_FALSE(form->N14->isEnabled());
  EXPECT_EQ(form->Start_Button->toolTip(), LoadStr(281));

  ASSERT_EQ(files->ReadRecord(), 1);
  EXPECT_EQ(r().TimeSec, 10);
  EXPECT_EQ(r().SineMain.SignalLevel, -1.0f);
  EXPECT_EQ(r().SignalType, 80);
  EXPECT_EQ(RecordItems[3], 1);  // the record's options while replaying
  EXPECT_EQ(play->Play_Bar->value(), 1);
  form->ShowClock();
  EXPECT_EQ(Time(), "03:00:11");  // 946684800 s + 500 ms + 10 s, rounded
  EXPECT_EQ(form->Date_Panel->Caption(), "01.01.2000");
  EXPECT_EQ(play->Play_Panel->Caption(), "03:00:11");
  form->SessionState.StartTime.millitm = 499;
  form->ShowClock();
  EXPECT_EQ(Time(), "03:00:10");
  form->SessionState.StartTime.millitm = 500;

  ASSERT_EQ(files->ReadRecord(), 1);
  ASSERT_EQ(files->ReadRecord(), 1);
  EXPECT_EQ(r().SineMain.SignalLevel, -3.0f);
  EXPECT_EQ(play->Play_Bar->value(), 0);  // past the last entry: from the start again
  r().SineMain.SignalLevel = 99;
  ASSERT_EQ(files->ReadRecord(), 1);
  EXPECT_EQ(r().SineMain.SignalLevel, -1.0f);

  // The end of the session: the user's options and the window go.
  threads.display = false;
  dialogs.messageAnswers = {IdYes};
  form->End_ButtonClick();
  EXPECT_EQ(form->SessionState.ReplayMode, 0);
  EXPECT_EQ(RecordItems[3], 0);
  EXPECT_EQ(files->PlayForm(), nullptr);
  EXPECT_EQ(form->SessionState.IndexFile, nullptr);
}

TEST_F(ReplayTest, TheEndOfAReplayTakesTheRecordedItemsFromTheSettingsBoxes) {
  auto* settings = static_cast<TForm_Settings*>(CreateSettingsForm(form.get()));
  settings->ItemBox[3]->setChecked(false);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(files->ReadRecord(), 1);
  EXPECT_EQ(RecordItems[3], 1);  // the record's
  // A box changed during the replay counts too, though the next record wrote over it.
  settings->ItemBox[5]->setChecked(false);
  ASSERT_EQ(files->ReadRecord(), 1);
  EXPECT_EQ(RecordItems[5], 1);
  threads.display = false;
  dialogs.messageAnswers = {IdYes};
  form->End_ButtonClick();
  EXPECT_EQ(form->SessionState.ReplayMode, 0);
  EXPECT_EQ(SaveFlagsToWord(), 0xFFFF & ~(1 << 3) & ~(1 << 5));
  delete settings;
  RecordItems.fill(1);
}

TEST_F(ReplayTest, ADragHoldsTheReplayAndItsReleaseStartsANewSignal) {
  ScopedTz tz("MSK-3");
  TPlayForm* play = Open();
  ASSERT_EQ(files->ReadRecord(), 1);
  ASSERT_EQ(play->Play_Bar->value(), 1);

  // Paused: each position passed shows its entry's time, without the start's milliseconds.
  threads.suspended = true;
  int position = 2;
  play->Play_BarScroll(5, position);
  EXPECT_EQ(play->Play_Panel->Caption(), "03:00:12");
  EXPECT_EQ(Time(), "03:00:12");
  play->Play_Bar->setValue(position);
  const float shown = r().SineMain.SignalLevel;
  ASSERT_EQ(files->ReadRecord(), 1);  // held: the entry only
  EXPECT_EQ(r().TimeSec, 12);
  EXPECT_EQ(r().SineMain.SignalLevel, shown);
  EXPECT_EQ(play->Play_Bar->value(), 2);

  position = 3;  // at the maximum: the start
  play->Play_BarScroll(TPlayForm::kEndScroll, position);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(r().SignalType, -999);
  position = 2;
  play->Play_BarScroll(TPlayForm::kEndScroll, position);
  play->Play_Bar->setValue(position);
  ASSERT_EQ(files->ReadRecord(), 1);
  EXPECT_EQ(r().SineMain.SignalLevel, -3.0f);
  EXPECT_EQ(r().SignalType, 80);

  // Without a running replay the bar stays at the start.
  form->Start_Button->setEnabled(true);
  position = 2;
  play->Play_BarScroll(5, position);
  EXPECT_EQ(position, 0);
}

TEST_F(ReplayTest, PlayPauseAndFrameByFrameHoldAndReleaseTheDisplayThread) {
  TPlayForm* play = Open();
  play->ToolButton2Click();
  EXPECT_TRUE(threads.suspended);
  EXPECT_TRUE(play->ToolButton2->isChecked());
  play->ToolButton4MouseDown();
  EXPECT_FALSE(threads.suspended);
  EXPECT_EQ(form->Link().FrameStepHeld, 1);
  play->ToolButton4MouseUp();  // play is not down: paused on the last record
  EXPECT_TRUE(threads.suspended);
  EXPECT_EQ(form->Link().FrameStepHeld, 0);
  play->ToolButton1Click();
  EXPECT_FALSE(threads.suspended);
  play->ToolButton4MouseDown();
  play->ToolButton4MouseUp();  // play is down: it goes on
  EXPECT_FALSE(threads.suspended);
}

TEST_F(ReplayTest, ADamagedPairIsSaidOnceAndWhatIsReadableReplays) {
  {
    std::ofstream index(Dir() + "DATA/run.vwd", std::ios::binary | std::ios::app);
    const auto e = EncodeIndexEntry({20, 80, 0x33, 1 << 30});  // past the data
    index.write(reinterpret_cast<const char*>(e.data()), e.size());
    index.write("xyz", 3);  // and a cut entry
  }
  TPlayForm* play = Open();
  ASSERT_NE(play, nullptr);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(TResultFiles::kDamagedPairText));
  EXPECT_EQ(play->Play_Bar->maximum(), 4);
  for (int k = 0; k < 10; ++k) files->ReadRecord();  // wraps twice, no further box
  EXPECT_EQ(dialogs.shown.size(), 1u);
  play->Play_Bar->setValue(3);
  EXPECT_EQ(files->ReadRecord(), 0);

  // Shorter than its header.
  std::ofstream(Dir() + "DATA/tiny.vwr", std::ios::binary) << "short";
  std::ofstream(Dir() + "DATA/tiny.vwd", std::ios::binary) << std::string(12, '\0');
  threads.display = false;
  dialogs.messageAnswers = {IdYes};
  form->End_ButtonClick();
  dialogs.shown.clear();
  play = Open("DATA/tiny.vwr");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(files->ReadRecord(), 0);
}

TEST_F(ReplayTest, MissingPartnersAndForeignNamesAreRefused) {
  std::remove((Dir() + "DATA/run.vwd").c_str());
  files->OpenResultFile(QString::fromStdString(Dir() + "DATA/run.vwr"));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, LoadStr(282));
  EXPECT_EQ(dialogs.shown[0].caption, LoadStr(5));
  EXPECT_EQ(form->SessionState.ReplayMode, 0);
  EXPECT_EQ(files->PlayForm(), nullptr);
  files->OpenResultFile(QString::fromStdString(Dir() + "DATA/run.txt"));
  EXPECT_EQ(dialogs.shown.back().text, LoadStr(283));
}

// A pair of random bytes under the program's extensions: its header is none the recorder
// writes, so it is refused as a pair of another format instead of replaying its garbage (a
// comment of noise, a date of 1972, a commutator box for the rest of the run).
TEST_F(ReplayTest, APairWhoseHeaderTheRecorderDidNotWriteIsRefused) {
  std::mt19937 random(42);
  auto garbage = [&random](const std::string& path, size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    std::ofstream(path, std::ios::binary) << bytes;
  };
  garbage(Dir() + "DATA/noise.vwr", 8192);
  garbage(Dir() + "DATA/noise.vwd", 1200);
  const int channels = form->Commutator->count();
  files->OpenResultFile(QString::fromStdString(Dir() + "DATA/noise.vwr"));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, LoadStr(283));
  EXPECT_EQ(dialogs.shown[0].caption, LoadStr(5));
  EXPECT_EQ(form->SessionState.ReplayMode, 0);
  EXPECT_EQ(files->PlayForm(), nullptr);
  EXPECT_EQ(form->SessionState.IndexFile, nullptr);
  EXPECT_EQ(form->SessionState.DataFile, nullptr);
  EXPECT_EQ(form->Commutator->count(), channels);
  // The program's own pair opens as before.
  dialogs.shown.clear();
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ReplayTest, TheCommandLineOpensAPairAndSetsPortAndSpeed) {
  form->StartDir = dir.path() + "/DATA";
  struct Case {
    const char* line;
    int port, baud;
    const char* message;  // expected box text, empty for none
  } cases[] = {
      {"COM2", 1, 115200, ""},
      {"2 38400", 2, 38400, ""},
      {"9600", 1, 115200, "Недопустимая скорость ! - 9600"},
      {"2005.VWR", 1, 115200, "Недопустимая скорость ! - 2005"},
      {"12.VWR", 12, 115200, ""},
      {"gone.vwr /on", 1, 115200, "Файл %1/DATA/gone.vwr не найден!"},
  };
  for (const Case& c : cases) {
    form->StartPort = 1;
    form->StartBaud = 115200;
    dialogs.shown.clear();
    form->Shared().CommandLineText = QString(c.line).split(' ');
    files->ProcessCommandLine();
    EXPECT_EQ(form->StartPort, c.port) << c.line;
    EXPECT_EQ(form->StartBaud, c.baud) << c.line;
    if (*c.message) {
      ASSERT_EQ(dialogs.shown.size(), 1u) << c.line;
      EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(c.message).arg(dir.path())) << c.line;
    } else {
      EXPECT_TRUE(dialogs.shown.empty()) << c.line;
    }
    EXPECT_EQ(form->SessionState.ReplayMode, 0) << c.line;
  }

  // The typed name in another case still finds the pair.
  form->Shared().CommandLineText = {"RUN.VWR"};
  files->ProcessCommandLine();
  ASSERT_NE(files->PlayForm(), nullptr);
  EXPECT_EQ(form->SessionState.ReplayMode, 1);
  EXPECT_EQ(files->PlayForm()->Play_Bar->maximum(), 3);
}

}  // namespace
}  // namespace vrk
