// Configuration files over the live windows: a set-up written, changed, loaded and written again
// gives the same bytes; files cut short, foreign files and failed writes; what loading does in a
// session, in replay and without a commutator; the save and open commands with their dialogs
// and the worker threads held around a load.
#include "results/config_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>

#include "controls/dialogs.h"
#include "controls/nvqxc_spin_edit.h"
#include "mainwin/globals.h"
#include "mainwin/main_form.h"
#include "mainwin/results_setup.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "mainwin/window_arrangement.h"
#include "mainwin_test_util.h"
#include "results/core/result_codec.h"
#include "results/result_files.h"
#include "session/session_state.h"
#include "session/session_threads.h"
#include "settings/masks_page.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "tests/platform/sparse_file.h"
#include "views/level_diagram.h"
#include "views/spectrum_form.h"
#include "views/table_graph.h"
#include "views/trend_window.h"

namespace vrk {
namespace {

// Reads the raw bytes through the stream buffer, so no newline translation or whitespace skipping
// applies. A file that cannot be opened gives an empty vector rather than an error.
std::vector<uint8_t> FileBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file as a whole. An empty vector leaves a file of zero bytes, which is how the cut
// test makes its shortest case.
void WriteBytes(const QString& path, const std::vector<uint8_t>& b) {
  std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Runs the file code against a real main form in a temporary directory. Most tests go through the
// same cycle: RichState sets values that are easy to recognise, WriteConfig stores them,
// ChangeState sets different ones, and a load has to bring the first ones back or, for a refused
// file, leave the second ones alone. ScriptedDialogs supplies the answers and keeps a list of what
// was shown.
class ConfigFilesTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    RecordItems.fill(1);
    QDir(dir.path()).mkpath("MASKS");
    QDir(dir.path()).mkpath("CFG");
    // All three mask files are copies of one template and differ only in name, which is enough
    // because LoadedMasks compares names.
    for (const char* name : {"a.mFD", "b.mFD", "c.mFR"})
      QFile::copy(QString(VRK_TEST_DATA) + "/masks/template.mFD", dir.path() + "/MASKS/" + name);
    form = MakeForm();
    CreateProgramWindows(form.get());
    files = InstallResultFiles(form.get());
    config = InstallConfigFiles(form.get());
    // The prober accepts any port number, so ports 3, 5 and 7 used below do not depend on the
    // serial devices of the machine running the tests.
    form->Forms.Form_SetDevice->PortProber = [&](int) { return true; };
    form->show();
  }
  void TearDown() override {
    // Replay mode is ended before the form is destroyed, whatever state the test body left behind.
    form->SessionState.ReplayMode = 0;
    form.reset();
  }

  QString Path(const char* name) const { return dir.path() + "/CFG/" + name; }
  // Returns a copy made under the settings lock, so the caller can compare the fields at leisure
  // without holding the lock.
  DeviceSettings Ui() {
    std::lock_guard<std::mutex> lock(form->Link().SettingsLock);
    return form->Link().UiSettings;
  }
  // Makes the two calls of a load directly and returns the codec's result, where LoadConfig would
  // report by dialog. ApplyConfig runs whatever the result was, so a short file is applied as far
  // as it was read. The state word starts at 0 for files that end before it.
  ConfigReadResult Read(const QString& path) {
    std::uint16_t state = 0;
    const ConfigReadResult r = config->ReadConfig(path, state);
    config->ApplyConfig(state);
    return r;
  }
  // Names are returned in list order, so comparing the vectors also checks that a load keeps the
  // order of the masks.
  std::vector<std::string> LoadedMasks(int kind) {
    std::vector<std::string> names;
    for (const MaskFileRef& f : form->Forms.Form_SetDevice->Masks_Page->Masks[kind].Files)
      names.push_back(f.Name);
    return names;
  }
  // A set-up that touches every window field the program has.
  void RichState() {
    form->DeviceCalibr[24] = 3;  // the stored channel is taken only with a commutator
    form->Commutator->clear();
    form->Commutator->addItem(" Отключен");
    // The name field takes 29 bytes, and this name must come back whole, so a letter has to take
    // one byte in the file. As UTF-8 the same text would need 58 bytes and would be cut.
    form->Commutator->addItem(QString(29, QChar(0x0416)));  // 29 letters, no zero byte
    form->Commutator->addItem(QString(40, 'L'));            // comes back cut to 29
    form->Commutator->setCurrentIndex(2);
    form->CommutatorChange();  // as the operator's choice runs it
    std::vector<uint8_t> masks;
    for (auto [kind, names] : {std::pair{0, std::vector<std::string>{"a.mFD", "b.mFD"}},
                               std::pair{5, std::vector<std::string>{"c.mFR"}}}) {
      // The list is put in its file form and read back through a memory stream, so the masks page
      // is filled by its own reader. The stream works on the string's buffer and is therefore
      // closed while the string still exists.
      std::string list = EncodeMaskList(names);
      std::FILE* f = fmemopen(list.data(), list.size(), "rb");
      form->Forms.Form_SetDevice->Masks_Page->ReadMaskList(f, kind);
      std::fclose(f);
    }
    // The selection is stored as bits in 16-bit words: 0 and 15 are the two ends of word 0, 16
    // opens word 1, and 899 is bit 3 of word 56. Adding the number to the colour gives each trend
    // its own, for example 0x0010203F for 15, so swapped entries would show.
    for (int p : {0, 15, 16, 899}) SelectTrendParam(form->Shared(), p, 0x00102030 + p);
    form->Forms.Form_Signal->ParamSeries[16]->SetMarksVisible(true);
    form->Forms.Form_Signal->ParamSeries[899]->SetPointerVisible(true);
    form->Forms.Form_Signal->ParamSeries[899]->SetPointer(chart::PointerStyle::Diamond);
    // A system colour must survive as its symbolic value. Storing the resolved screen colour
    // instead would fail the comparison with clBtnFace after the load.
    form->Forms.Form_Bar->Series1->SetColor(clBtnFace);  // a system colour
    form->Forms.Form_DiagLev->Points[1]->SetColor(clFuchsia);
    form->Forms.Form_Bar->SetMode();  // fills its current slot, as any shown frame does
    form->Forms.Table_Graph->Series3->SetColor(clTeal);
    form->Forms.Table_Graph->Series5->SetPointerVisible(true);
    // The cut test tells by this 120 whether field 44 was applied, since it sets 33 before each
    // load.
    form->Forms.Form_Settings->TimeInterval_CSpinEdit->setValue(120);
    form->Forms.Form_Settings->WindowBox[2]->setChecked(true);
    form->Forms.Form_Settings->ProtocolPageKind = 3;
    form->Forms.Form_Bar->AxisRanges[1] = {-30, 20};
    for (int i : {0, 2, 5}) form->Forms.Form_Settings->BeepBox[i]->setChecked(true);
    form->Forms.Form_Settings->WindowVisibility[0] = 0x1FF;  // every window may show for kind 0
    form->ToolbarFlags[6] = true;
    form->Interval_Sel_Par->SetValue(12);
    // The level of -7 is what the load has to restore after ChangeState has stored -20.
    StoreUiSettings(form->Link(), [&](DeviceSettings& s) {
      s.SIN_LEV = -7;
      s.SIN_FREQ = 1500;
      s.SweepOwner = 0;
    });
    form->Link().ResultsBlock.GeneratorType = 0;
    form->Forms.Form_SetDevice->SettingsToDialog();
    form->TypeLine->setCurrentIndex(3);
    form->TypeLineChange();
  }
  // The commands the dialogs queued are the link's to take; the set-up is what is compared.
  void TakeCommands() {
    StoreUiSettings(form->Link(), [&](DeviceSettings& s) { s.CommandFlags = s.RemoteFlags = 0; });
  }
  // Everything RichState set, set otherwise.
  void ChangeState() {
    form->Commutator->clear();
    // A single item marks the changed state: the file of RichState brings three, so a count still
    // at 1 shows that the channel list was not touched.
    form->Commutator->addItem("x");
    // Passing -1 takes a trend off. Only trends selected at the moment are taken off, because the
    // cut test calls this after loads that restored just some of the four.
    for (int p : {0, 15, 16, 899})
      if (form->Forms.Form_Signal->ParamSelected[p] == 1) SelectTrendParam(form->Shared(), p, -1);
    // Parameter 100 is absent from the file of RichState and lies between 16 and 899, so it shows
    // whether a load also removes trends the file does not name.
    SelectTrendParam(form->Shared(), 100, 0x000000FF);
    form->Forms.Form_Bar->Series1->SetColor(clRed);
    form->Forms.Form_DiagLev->Points[1]->SetColor(clBlack);
    form->Forms.Table_Graph->Series3->SetColor(clRed);
    form->Forms.Table_Graph->Series5->SetPointerVisible(false);
    form->Forms.Form_Settings->WindowBox[2]->setChecked(false);
    form->Forms.Form_Settings->ProtocolPageKind = 0;
    form->Forms.Form_Bar->AxisRanges[1] = {-999, -999};
    // Item 7 against the file's item 3 lets a test see whether a load reached the line type.
    form->TypeLine->setCurrentIndex(7);
    for (int i : {0, 2, 5}) form->Forms.Form_Settings->BeepBox[i]->setChecked(false);
    form->ToolbarFlags[6] = false;
    form->Interval_Sel_Par->SetValue(3);
    StoreUiSettings(form->Link(), [&](DeviceSettings& s) { s.SIN_LEV = -20; });
    for (int k : {0, 5}) form->Forms.Form_SetDevice->Masks_Page->Masks[k].Files.clear();
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<TMainForm> form;
  TResultFiles* files = nullptr;
  TConfigFiles* config = nullptr;
};

// The byte comparison covers fields that have no check of their own: a value the load fails to
// restore keeps what ChangeState gave it and makes the second file differ. Queued commands are
// cleared before both writes, as they are not part of the set-up.
TEST_F(ConfigFilesTest, ASetUpWrittenChangedAndLoadedWritesTheSameBytes) {
  RichState();
  TakeCommands();
  ASSERT_EQ(config->WriteConfig(Path("rich.cfg")), 1);
  const std::vector<uint8_t> first = FileBytes(Path("rich.cfg"));
  ChangeState();
  EXPECT_EQ(Read(Path("rich.cfg")), ConfigReadResult::Complete);

  // The windows and records are back.
  ASSERT_EQ(form->Commutator->count(), 3);
  EXPECT_EQ(form->Commutator->itemText(1), QString(29, QChar(0x0416)));
  EXPECT_EQ(form->Commutator->itemText(2), QString(29, 'L'));
  for (int p : {0, 15, 16, 899}) EXPECT_EQ(form->Forms.Form_Signal->ParamSelected[p], 1) << p;
  EXPECT_EQ(form->Forms.Form_Signal->ParamSelected[100], 0)
      << "shown now, not in the file: removed";
  EXPECT_EQ(form->Forms.Form_Signal->ParamSeries[15]->Color(), 0x00102030 + 15);
  EXPECT_TRUE(form->Forms.Form_Signal->ParamSeries[16]->MarksVisible());
  EXPECT_EQ(form->Forms.Form_Signal->ParamSeries[899]->Pointer(), chart::PointerStyle::Diamond);
  EXPECT_EQ(form->Forms.Form_Bar->Series1->Color(), clBtnFace);
  // The line pen has to follow the series colour; restoring the fill alone would leave the outline
  // in the colour set by ChangeState.
  EXPECT_EQ(form->Forms.Form_Bar->Series1->LinePenColor(), clBtnFace);
  EXPECT_EQ(form->Forms.Form_DiagLev->Points[1]->Color(), clFuchsia);
  EXPECT_EQ(form->Forms.Form_Bar->AxisRanges[1].first, -30);
  EXPECT_EQ(form->TypeLine->currentIndex(), 3);
  // The beep choice lives both in the options and in the dialog's check box, and a load must bring
  // the two back together.
  EXPECT_TRUE(form->Options.BeepFlags[5]);
  EXPECT_TRUE(form->Forms.Form_Settings->BeepBox[5]->isChecked());
  EXPECT_TRUE(form->ToolbarFlags[6]);
  // The flag alone is not enough: the toolbar it stands for must be visible as well.
  EXPECT_FALSE(form->DockToolbar(6)->isHidden());
  EXPECT_EQ(form->Interval_Sel_Par->GetValue(), 12);
  EXPECT_EQ(Ui().SIN_LEV, -7.0f);
  EXPECT_EQ(LoadedMasks(0), (std::vector<std::string>{"a.mFD", "b.mFD"}));
  EXPECT_EQ(LoadedMasks(5), (std::vector<std::string>{"c.mFR"}));
  EXPECT_EQ(form->Forms.Table_Graph->Series3->Color(), clTeal);
  EXPECT_TRUE(form->Forms.Table_Graph->Series5->PointerVisible());
  EXPECT_TRUE(form->Forms.Form_Settings->WindowBox[2]->isChecked());
  EXPECT_EQ(form->Forms.Form_Settings->ProtocolPageKind, 3);
  EXPECT_TRUE(form->Forms.Form_Settings->GraphRep[3]->isChecked());

  TakeCommands();
  ASSERT_EQ(config->WriteConfig(Path("again.cfg")), 1);
  const std::vector<uint8_t> second = FileBytes(Path("again.cfg"));
  // Equal sizes are required first, which keeps the index below inside both vectors. The loop then
  // names the first offset that differs, where comparing whole vectors would print both.
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(second[i], first[i]) << "at byte " << i;
}

// Here the file comes from the codec and not from the windows, so the values are known exactly. It
// is loaded, written by the program and decoded again, and a field that the program drops on the
// way would come back with its default.
TEST_F(ConfigFilesTest, FieldsOfTheProgramSettingsAndTheUnitButtonComeBackAsRead) {
  // What the program settings dialog and the unit buttons hold comes back as the file says.
  ConfigFile c;
  c.UnitButtonCode = 11;  // mGn_Button
  c.ProtocolPageKind = 4;
  // Nine different values, so two kinds exchanged on the way would be noticed.
  c.WindowVisibility = {0x1F0, 1, 2, 3, 4, 5, 6, 7, 8};
  c.CursorFontColours = {clRed, clHighlight};
  c.ScheduleTexts[3] = "02.03.2004; 05:06:07";
  c.ProtocolInterval = 120;
  WriteBytes(Path("kept.cfg"), EncodeConfig(c));
  ASSERT_EQ(Read(Path("kept.cfg")), ConfigReadResult::Complete);
  ASSERT_EQ(config->WriteConfig(Path("out.cfg")), 1);
  ConfigFile back;
  const std::vector<uint8_t> bytes = FileBytes(Path("out.cfg"));
  MemorySource src(bytes);
  ASSERT_EQ(DecodeConfig(src, back), ConfigReadResult::Complete);
  EXPECT_EQ(back.UnitButtonCode, 11);
  EXPECT_TRUE(form->mGn_Button->isChecked());
  EXPECT_EQ(back.ProtocolPageKind, 4);
  EXPECT_EQ(back.WindowVisibility, c.WindowVisibility);
  EXPECT_EQ(back.CursorFontColours, c.CursorFontColours);
  EXPECT_EQ(back.ScheduleTexts[3], c.ScheduleTexts[3]);
  EXPECT_EQ(back.ProtocolInterval, 120.0f);
}

// Goes through LoadConfig, as the dialog belongs to what is checked. The expected state is
// computed from the length alone: the version text ends at 6, the trend entries start at trendsAt,
// and field 45 is the last 64 bytes.
TEST_F(ConfigFilesTest, AFileCutAnywhereIsAppliedUpToTheCutWithAWarning) {
  RichState();
  ASSERT_EQ(config->WriteConfig(Path("rich.cfg")), 1);
  const std::vector<uint8_t> full = FileBytes(Path("rich.cfg"));
  ASSERT_EQ(FileBytes(Path("rich.cfg")).size(), full.size());
  // Trends 0, 15, 16 and 899 are 14 bytes each from the end of field 22.
  ConfigFile parsed;
  MemorySource src(full);
  size_t trendsAt = 0;
  // The step function is called once a field has been read, so the position at that moment is the
  // field's end, which is where the first trend entry starts.
  DecodeConfig(src, parsed, [&](const ConfigStep& s) {
    if (s.field == kCfgTrendWords) trendsAt = src.Position();
  });
  ASSERT_GT(trendsAt, 0u);
  // Every length around the head and the trends, every 13th elsewhere.
  auto next = [&](size_t len) {
    // The dense stretch runs from 20 bytes before the trends to 60 after their start and so covers
    // all 56 bytes of the four entries. A stride of 13 cannot jump over a stretch of 80. Adding 20
    // to the length, and not subtracting it from trendsAt, avoids unsigned wrap-around.
    return len < 8 || (len + 20 >= trendsAt && len < trendsAt + 60) ? len + 1 : len + 13;
  };
  int complete44 = 0;
  for (size_t len = 0; len < full.size(); len = next(len)) {
    // A file lacking at most the last 64 bytes still holds field 44 whole. These are 64 lengths,
    // so the stride of 13 visits at least four of them.
    complete44 += len >= full.size() - 64;
    // ChangeState does not touch the interval, so it is set here; otherwise the 120 of an earlier,
    // longer file could pass for a value read from this one.
    form->Forms.Form_Settings->TimeInterval_CSpinEdit->setValue(33);
    ChangeState();
    WriteBytes(Path("cut.cfg"), std::vector<uint8_t>(full.begin(), full.begin() + long(len)));
    dialogs.shown.clear();
    config->LoadConfig(Path("cut.cfg"));
    ASSERT_EQ(dialogs.shown.size(), 1u) << len;  // refused or warned, never silent
    // Below 6 bytes the version text is incomplete and the file is refused with an error. From 6
    // bytes on the part that was read is applied and the user is warned.
    EXPECT_EQ(dialogs.shown[0].icon, len < 6 ? MsgIcon::Error : MsgIcon::Warning) << len;
    if (len < 6) continue;
    // A field 44 cut short is not applied.
    EXPECT_EQ(form->Forms.Form_Settings->TimeInterval_CSpinEdit->value(),
              len >= full.size() - 64 ? 120 : 33)
        << len;
    if (len >= trendsAt && len < trendsAt + 4 * 14) {
      // Cut inside the trends: those before the cut selected, the later ones as they were.
      const size_t whole = (len - trendsAt) / 14, rest = (len - trendsAt) % 14;
      const int params[] = {0, 15, 16, 899};
      for (size_t i = 0; i < 4; ++i) {
        // A trend is selected as soon as the 4 bytes of its colour are there, even if its marks
        // are cut. With 32 bytes of trends, two entries are whole and 4 bytes remain: 0, 15 and 16
        // are selected and 899 is not. With 31 bytes, 16 is not selected either.
        const bool colourRead = i < whole || (i == whole && rest >= 4);
        EXPECT_EQ(form->Forms.Form_Signal->ParamSelected[params[i]], colourRead ? 1 : 0)
            << len << " " << params[i];
      }
      // Parameter 100 is shown now and not in the file: it goes once the reader passes it.
      const bool passed = whole == 3 && rest >= 4;
      // Trends are taken in ascending order, so 100 is dropped only when the colour of 899 has
      // been read, that is from 3 * 14 + 4 = 46 bytes of trends on.
      EXPECT_EQ(form->Forms.Form_Signal->ParamSelected[100], passed ? 0 : 1) << len;
    }
  }
  // Makes sure the loop reached lengths where the interval is expected to be 120; without them
  // that branch would pass unchecked.
  EXPECT_GT(complete44, 0);
}

TEST_F(ConfigFilesTest, AFileWithoutAVersionTextIsRefusedBeforeAnythingIsApplied) {
  RichState();
  ASSERT_EQ(config->WriteConfig(Path("rich.cfg")), 1);
  std::vector<uint8_t> bytes = FileBytes(Path("rich.cfg"));
  // Only the first character is spoiled. The rest is a good configuration, so anything applied
  // from it would be visible in the checks below.
  bytes[0] = 'X';
  WriteBytes(Path("foreign.cfg"), bytes);
  ChangeState();
  // Taken after ChangeState, so the comparison is with the state just before the load.
  const DeviceSettings before = Ui();
  dialogs.shown.clear();
  config->LoadConfig(Path("foreign.cfg"));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(dialogs.shown[0].text.contains(TConfigFiles::kNotConfigText));
  EXPECT_EQ(form->Commutator->count(), 1);
  EXPECT_EQ(Ui().SIN_LEV, before.SIN_LEV);
  EXPECT_EQ(Ui().CommandFlags, before.CommandFlags) << "no command queued";
  EXPECT_EQ(form->TypeLine->currentIndex(), 7);
}

// A configuration far larger than any (a good one at its start) is refused by its size before
// a byte of it is read, and nothing is applied.
TEST_F(ConfigFilesTest, AHugeFileIsRefusedWithoutBeingRead) {
  RichState();
  ASSERT_EQ(config->WriteConfig(Path("rich.cfg")), 1);
  const std::vector<uint8_t> bytes = FileBytes(Path("rich.cfg"));
  ASSERT_TRUE(test::MakeSparseFile(Path("huge.cfg").toStdString(),
                                   std::string(bytes.begin(), bytes.end())));
  ChangeState();
  const DeviceSettings before = Ui();
  dialogs.shown.clear();
  // The counter is a running total, so its value just before the load is subtracted; what was read
  // while preparing the test does not count.
  const long long read = test::BytesReadSoFar();
  config->LoadConfig(Path("huge.cfg"));
  EXPECT_LT(test::BytesReadSoFar() - read, test::kReadNothingMuch);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Файл '" + Path("huge.cfg") +
                                       "' не является файлом конфигурации: файл слишком велик "
                                       "(1024 МБ при допустимых 16 МБ).");
  EXPECT_EQ(dialogs.shown[0].icon, MsgIcon::Error);
  EXPECT_EQ(Ui().SIN_LEV, before.SIN_LEV);
  EXPECT_EQ(form->TypeLine->currentIndex(), 7);
}

// Opening a named pipe waits for a writer: one opened before the check hangs this test.
TEST_F(ConfigFilesTest, OnlyARegularFileIsOpenedAndNothingElseWaitsForAWriter) {
  ASSERT_EQ(::mkfifo(Path("pipe.cfg").toLocal8Bit().constData(), 0600), 0);
  // A missing name, a pipe and a directory must all end in the same message.
  for (const QString& path : {Path("missing.cfg"), Path("pipe.cfg"), dir.path() + "/CFG"}) {
    SCOPED_TRACE(path.toStdString());
    dialogs.shown.clear();
    config->LoadConfig(path);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains(TConfigFiles::kCannotOpenText));
  }
}

TEST_F(ConfigFilesTest, AFailedWriteLeavesTheOldFileAndSaysSo) {
  RichState();
  ASSERT_EQ(config->WriteConfig(Path("keep.cfg")), 1);
  const std::vector<uint8_t> good = FileBytes(Path("keep.cfg"));
  ChangeState();
  dialogs.fileAnswers = {Path("keep.cfg")};
  dialogs.messageAnswers = {IdYes};  // overwrite
  // The disk fills up after 1000 bytes of the new file (root included).
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // By default this signal ends the process when a write passes the size limit. Ignored, it lets
  // the write fail with an error that the program can report.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, which allows it to be raised again without privileges. Even a
  // file with no channels takes 4028 bytes, so 1000 is certain to be passed.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  form->SaveConfigButton->click();
  // The limit holds for the whole process, so it is put back before the first assertion: one that
  // fails leaves the test at once and would leave later tests unable to write.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  ASSERT_EQ(dialogs.shown.size(), 3u);  // save dialog, overwrite question, failure
  EXPECT_EQ(dialogs.shown[2].icon, MsgIcon::Error);
  EXPECT_TRUE(dialogs.shown[2].text.contains(TConfigFiles::kWriteFailedText));
  EXPECT_TRUE(dialogs.shown[2].text.endsWith("'" + Path("keep.cfg") + "': файл слишком велик"))
      << dialogs.shown[2].text.toStdString();
  // The old contents must survive byte for byte, so the new file cannot have been written over the
  // old one in place.
  EXPECT_EQ(FileBytes(Path("keep.cfg")), good);
  EXPECT_EQ(QDir(dir.path() + "/CFG").entryList(QDir::Files), QStringList{"keep.cfg"})
      << "no temporary file left";
}

TEST_F(ConfigFilesTest, TheExtensionIsAddedOnlyWhenTheFileNameHasNoPoint) {
  // A point in a directory name does not count, as in my.data or .local; only one in the last part
  // of the path keeps the name as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/set", "/home/u/set.cfg"},
      {"/home/u/my.data/set", "/home/u/my.data/set.cfg"},
      {"/home/u/.local/set", "/home/u/.local/set.cfg"},
      {"/home/u/set.old", "/home/u/set.old"},
      {"/home/u/set.cfg", "/home/u/set.cfg"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ConfigFileName(in), out) << in;
}

TEST_F(ConfigFilesTest, TheSaveCommandAsksBeforeReplacingAndTheOpenCommandLoads) {
  EXPECT_TRUE(form->SaveConfigButton->isEnabled());
  EXPECT_TRUE(form->OpenConfigButton->isEnabled());
  EXPECT_TRUE(form->SaveConfig_Item->isEnabled());
  EXPECT_TRUE(form->OpenConfig_Item->isEnabled());
  RichState();
  // The answer has no extension, and the file is expected as menu.cfg, so the name is completed
  // before writing.
  dialogs.fileAnswers = {Path("menu")};
  form->SaveConfig_Item->trigger();
  ASSERT_TRUE(QFile::exists(Path("menu.cfg")));
  ASSERT_GE(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Save);
  EXPECT_EQ(dialogs.shown[0].text, "Сохранить конфигурацию");
  EXPECT_EQ(dialogs.shown[0].caption, dir.path() + "/CFG");
  EXPECT_EQ(dialogs.shown[0].request.filter,
            "Файл конфигурации ( *.cfg)|*.cfg|Все файлы (*.*)|*.*");

  // An existing name: No goes back to the dialog, which is then cancelled.
  dialogs.shown.clear();
  // The second answer is an empty name, which stands for a cancelled dialog. The three records are
  // the save dialog, the question and the save dialog again.
  dialogs.fileAnswers = {Path("menu"), QString()};
  dialogs.messageAnswers = {IdNo};
  const auto before = FileBytes(Path("menu.cfg"));
  // Changes the set-up so that a write made in spite of the No would alter the bytes of the file.
  ChangeState();
  form->SaveConfigButton->click();
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[1].text, "Имя '" + Path("menu.cfg") + "' уже существует! Перезаписать?");
  EXPECT_EQ(dialogs.shown[1].caption, "Внимание!");
  EXPECT_EQ(FileBytes(Path("menu.cfg")), before);

  dialogs.shown.clear();
  dialogs.fileAnswers = {Path("menu.cfg")};
  form->OpenConfig_Item->trigger();
  EXPECT_EQ(form->Commutator->count(), 3);
  EXPECT_EQ(form->TypeLine->currentIndex(), 3);
}

// Records each hold and release with the line type item shown at that moment.
class RecordingThreads : public SessionThreads {
 public:
  explicit RecordingThreads(TMainForm& f) : form(f) {}
  TMainForm& form;
  std::vector<std::string> calls;
  std::string At() const { return " at " + std::to_string(form.TypeLine->currentIndex()); }
  // Both threads are reported as present, though none runs here, so that a caller that asks first
  // still makes its suspend calls.
  bool LinkThreadExists() override { return true; }
  bool DisplayThreadExists() override { return true; }
  // True holds the thread and false lets it run; the line type item added to the text dates the
  // call as before or after the load.
  void SuspendLink(bool s) override { calls.push_back((s ? "link held" : "link runs") + At()); }
  void SuspendDisplay(bool s) override {
    calls.push_back((s ? "display held" : "display runs") + At());
  }
  bool StopObrThread() override { return true; }
  void ResumeDisplay() override {}
  int RemoteReply() override { return 0; }
};

TEST_F(ConfigFilesTest, BothThreadsWaitAtTheirGatesWhileAFileLoads) {
  RichState();
  ASSERT_EQ(config->WriteConfig(Path("t.cfg")), 1);
  RecordingThreads threads(*form);
  // The recorder is a local object, so the form's own pointer is kept and put back before the
  // recorder goes out of scope.
  SessionThreads* own = form->Threads;
  form->Threads = &threads;
  // With Stop set the session was already halted, so after the load both threads are held again
  // and not released.
  for (int stop : {0, 1}) {
    threads.calls.clear();
    form->SessionState.Stop = static_cast<std::uint8_t>(stop);
    dialogs.fileAnswers = {Path("t.cfg")};
    form->TypeLine->setCurrentIndex(7);  // the file has item 3
    form->OpenConfigButton->click();
    // Item 7 in the first two calls and item 3 in the last two prove that the file was applied
    // between them. The display comes before the link both times.
    const std::vector<std::string> expected = {"display held at 7", "link held at 7",
                                               stop ? "display held at 3" : "display runs at 3",
                                               stop ? "link held at 3" : "link runs at 3"};
    EXPECT_EQ(threads.calls, expected) << stop;
  }
  form->SessionState.Stop = 0;
  form->Threads = own;
}

// What loading does with the analyser's commands in the situations that change it.
TEST_F(ConfigFilesTest, LoadingQueuesTheCommandsOnlyWhereTheyBelong) {
  ConfigFile c;
  c.Port = 5;
  c.SpeedIndex = 1;
  c.LineTypeIndex = 2;
  c.ChannelNames = {" Отключен", "one", "two", "three"};
  c.ChannelCount = 4;
  c.ChannelIndex = 2;
  c.GeneratorType = 0;  // sine
  c.ToolbarWord = 0x8000;
  WriteBytes(Path("cmd.cfg"), EncodeConfig(c));
  auto clearCommands = [&] {
    StoreUiSettings(form->Link(), [&](DeviceSettings& s) { s.CommandFlags = 0; });
  };

  // During a session port and speed stay; the line, the channel and the sine are queued.
  form->DeviceCalibr[24] = 4;
  form->Forms.Form_SetDevice->PortNumber = 1;
  form->Forms.Form_SetDevice->Speed->setCurrentIndex(3);
  // A disabled start button is how a running session is recognised here; no session is really
  // started.
  form->Start_Button->setEnabled(false);
  clearCommands();
  ASSERT_EQ(Read(Path("cmd.cfg")), ConfigReadResult::Complete);
  EXPECT_EQ(form->Forms.Form_SetDevice->PortNumber, 1);
  EXPECT_EQ(form->Forms.Form_SetDevice->Speed->currentIndex(), 3);
  EXPECT_EQ(form->Commutator->currentIndex(), 2);
  DeviceSettings s = Ui();
  EXPECT_TRUE(s.CommandFlags & kCmdLineType);
  EXPECT_TRUE(s.CommandFlags & kCmdMeter);
  // The stored value is the item's index in the channel list, 2 in this file, and it becomes the
  // channel setting.
  EXPECT_EQ(s.CommutatorChannel, 2);
  EXPECT_TRUE(s.CommandFlags & kCmdSine);
  EXPECT_EQ(form->TypeLine->currentIndex(), 2);
  form->Start_Button->setEnabled(true);

  // Without a session the port and the speed are taken.
  Read(Path("cmd.cfg"));
  EXPECT_EQ(form->Forms.Form_SetDevice->PortNumber, 5);
  EXPECT_EQ(form->Forms.Form_SetDevice->Speed->currentIndex(), 1);

  // An analyser without a commutator ignores the stored channel.
  form->DeviceCalibr[24] = 0;
  form->Commutator->setCurrentIndex(0);
  clearCommands();
  Read(Path("cmd.cfg"));
  // The loads above left channel 2 in the settings, so 0 here shows that the file's channel was
  // not taken.
  EXPECT_EQ(Ui().CommutatorChannel, 0);
  EXPECT_EQ(form->Commutator->currentIndex(), 0);

  // In replay the line type and the channel list stay, and nothing is queued.
  form->DeviceCalibr[24] = 4;
  form->TypeLine->setCurrentIndex(9);
  form->SessionState.ReplayMode = 1;
  clearCommands();
  Read(Path("cmd.cfg"));
  EXPECT_EQ(form->TypeLine->currentIndex(), 9);
  EXPECT_EQ(form->Commutator->count(), 0);
  EXPECT_EQ(Ui().CommandFlags, 0);
  form->SessionState.ReplayMode = 0;

  // A sweep whose owner is 0 selects no generator mode.
  c.GeneratorType = 7;
  c.Settings.SweepOwner = 0;
  WriteBytes(Path("sweep.cfg"), EncodeConfig(c));
  // Starts from the blocked mode so that a mode chosen by the load would be seen. The flags are
  // checked as well, since a command could be queued without the mode changing.
  form->Forms.Form_SetDevice->OwnGenMode = kGenBlocked;
  clearCommands();
  Read(Path("sweep.cfg"));
  EXPECT_EQ(form->Forms.Form_SetDevice->OwnGenMode, kGenBlocked);
  EXPECT_FALSE(Ui().CommandFlags & (kCmdSine | kCmdO131 | kCmdO42 | kCmdOwnGenerator));
  // Owner 2 re-selects the O.131 sweep.
  c.Settings.SweepOwner = 2;
  WriteBytes(Path("sweep.cfg"), EncodeConfig(c));
  Read(Path("sweep.cfg"));
  EXPECT_EQ(form->Forms.Form_SetDevice->OwnGenMode, kGenO131);
}

TEST_F(ConfigFilesTest, WindowsFollowTheStateWordAndTheVisibilityOfKindZero) {
  ConfigFile c;
  c.WindowState = 0x1FF;                  // all shown when saved
  // Gives 0x1EF, with bit 4 clear. A window comes back only if both words have its bit, so the
  // level diagram stays minimised although the state word has it shown.
  c.WindowVisibility[0] = 0x1FF & ~0x10;  // but the level diagram is not visible for kind 0
  c.ToolbarWord = 0x8000;
  WriteBytes(Path("win.cfg"), EncodeConfig(c));
  // With every window minimised beforehand, one that is open afterwards must have been restored by
  // the load.
  for (QMdiSubWindow* w : form->MdiArea->subWindowList()) w->showMinimized();
  ASSERT_EQ(Read(Path("win.cfg")), ConfigReadResult::Complete);
  EXPECT_TRUE(form->Forms.Form_DiagLev->Frame()->isMinimized());
  EXPECT_FALSE(form->Forms.Form_Bar->Frame()->isMinimized());
  EXPECT_FALSE(form->Forms.Form_Signal->Frame()->isMinimized());

  // A file that ends before the state word leaves the windows as they are.
  std::vector<uint8_t> head = EncodeConfig(c);
  // The state word starts at offset 1446, so this file ends right before it.
  head.resize(1446);
  WriteBytes(Path("head.cfg"), head);
  // One window is minimised and another left open, so a load that treated the absent word as all
  // shown or as none shown would fail one of the two checks.
  form->Forms.Form_Bar->Frame()->showMinimized();
  Read(Path("head.cfg"));
  EXPECT_TRUE(form->Forms.Form_Bar->Frame()->isMinimized());
  EXPECT_FALSE(form->Forms.Form_Signal->Frame()->isMinimized());
}

TEST_F(ConfigFilesTest, TheJitterSaveOptionsKeepTheirItems) {
  ConfigFile c;
  RecordItemSet items{};
  items[14] = 1;  // amplitude jitter
  c.SaveFlags = SaveFlagsToWord(items);
  c.ToolbarWord = 0x8000;
  WriteBytes(Path("j.cfg"), EncodeConfig(c));
  // The starting state is the opposite of the file's for both items, so the load has to set 14 and
  // also clear 15.
  RecordItems.fill(0);
  RecordItems[15] = 1;
  Read(Path("j.cfg"));
  EXPECT_EQ(RecordItems[14], 1);
  EXPECT_EQ(RecordItems[15], 0);
}

TEST_F(ConfigFilesTest, TheCommandLineLoadsAConfigurationBeforeThePort) {
  ConfigFile c;
  c.Port = 7;
  c.ToolbarWord = 0x8000;
  WriteBytes(Path("SET.CFG"), EncodeConfig(c));
  // The name on the command line has no directory and is looked up in the start directory, as the
  // full path in the message below also shows.
  form->StartDir = dir.path() + "/CFG";
  form->Shared().CommandLineText = {"SET.CFG", "3"};
  files->ProcessCommandLine();
  EXPECT_EQ(form->Forms.Form_SetDevice->PortNumber, 3)
      << "the command line's port wins, applied after";
  form->Shared().CommandLineText = {"NONE.CFG"};
  dialogs.shown.clear();
  files->ProcessCommandLine();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Файл " + dir.path() + "/CFG/NONE.CFG не найден!");
  form->Shared().CommandLineText.clear();
}

}  // namespace
}  // namespace vrk
