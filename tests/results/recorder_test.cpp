// Recording live frames into the temporary pair, the session's resets of it, and saving it.
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QToolButton>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "controls/string_table.h"
#include "platform/clock.h"
#include "platform/system_error.h"
#include "results/core/byte_io.h"
#include "results/form_save.h"
#include "results_fixture.h"

// Every wait for the disk a file's data makes, with the thread that makes it: this binary's
// fdatasync stands in for the C library's (the program's libraries are linked into it) and
// passes the call on to the kernel, or fails it with EIO while a test asks so.
namespace disk {
std::mutex lock;
std::condition_variable failed;
std::vector<std::pair<std::thread::id, std::string>> waits;  // thread, file name
bool failing = false;
int failures = 0;
}  // namespace disk

extern "C" int fdatasync(int fd) {
  char path[PATH_MAX] = {};
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, PATH_MAX - 1);
  std::lock_guard<std::mutex> guard(disk::lock);
  disk::waits.emplace_back(std::this_thread::get_id(), n > 0 ? std::string(path, n) : "");
  if (disk::failing) {
    ++disk::failures;
    disk::failed.notify_all();
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace vrk {
namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every entry of the pair points at a whole record inside the data.
void ExpectEveryEntryReplays(const std::string& index, const std::string& data,
                             size_t trailer = 0) {
  std::ifstream in(index, std::ios::binary);
  const std::vector<uint8_t> idx{std::istreambuf_iterator<char>(in), {}};
  const std::vector<uint8_t> dat = ReadAll(data);
  ASSERT_EQ(idx.size() % 12, 0u);
  for (size_t k = 0; k < idx.size(); k += 12) {
    const ResultIndexEntry e = DecodeIndexEntry(&idx[k]);
    ASSERT_GE(e.offset, 51);
    ASSERT_LE(static_cast<size_t>(e.offset), dat.size() - trailer);
    MemorySource src(dat.data() + e.offset, dat.size() - trailer - e.offset);
    TResultsBlock b{};
    b.SignalType = e.resultCode == -10 ? -999 : e.resultCode;
    DeviceSettings ui{};
    RecordItemSet items{};
    RecordExtras x;
    RecordSeen seen;
    EXPECT_TRUE(DecodeWinRecord(src, e.flags, e.resultCode, false, items, b, ui, x, seen))
        << "entry " << k / 12;
  }
}

using RecorderTest = ResultsFixture;

TEST_F(RecorderTest, TheFirstRecordStartsAfterTheHeaderWithTheRecordersFlags) {
  EXPECT_TRUE(form->Save_Button->isEnabled());
  EXPECT_TRUE(form->N14->isEnabled());
  Frame(5, -12.5f);
  EXPECT_TRUE(Record());
  EXPECT_FALSE(FileExists(files->TempData()));  // recording is off: no pair at all

  form->Save_Button->click();
  EXPECT_EQ(form->SessionState.Recording, 1);
  form->SessionState.ContentFlags = kHasMeterWarning;  // a warning shown before the first record
  ASSERT_TRUE(Record());
  form->SessionState.MeterState = 3;
  form->SessionState.ContentFlags |= kHasMeterWarning;
  Frame(6, -13.0f, -10);
  ASSERT_TRUE(Record());
  EXPECT_EQ(form->SessionState.ContentFlags, 0);
  EXPECT_EQ(form->SessionState.RecordingStarted, 1);

  const auto entries = Entries(files->TempIndex());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].offset, 51);
  EXPECT_EQ(entries[0].flags, 0x0033);
  EXPECT_EQ(entries[0].timeSec, 5);
  EXPECT_EQ(entries[1].flags, 0x0133);
  EXPECT_EQ(entries[1].offset, 51 + 9607);
  EXPECT_EQ(entries[1].resultCode, -10);
  const auto data = ReadAll(files->TempData());
  EXPECT_EQ(data.size(), 51u + 9607 + 284);  // -10: the common part and the warning byte
  EXPECT_EQ(data[0], 0x80);
  EXPECT_EQ(data[51 + 9607 + 3], 3);  // the warning byte
  ExpectEveryEntryReplays(files->TempIndex(), files->TempData());
}

TEST_F(RecorderTest, TheScheduleSwitchesRecordingOnAndOff) {
  ManualClock clock;
  ScopedClock scoped(clock);
  clock.SetCalendar(1798286400000LL);  // 26.12.2026 12:00:00
  std::vector<ScheduleWindow> windows = {{true, "26.12.2026; 11:00:00", "26.12.2026; 12:00:00"}};
  files->ScheduleWindows = [&] { return windows; };
  Frame(1, -1);
  ASSERT_TRUE(Record());
  EXPECT_EQ(form->SessionState.Recording, 1);
  EXPECT_TRUE(form->Save_Button->isChecked());
  EXPECT_TRUE(form->N14->isChecked());
  EXPECT_EQ(Entries(files->TempIndex()).size(), 1u);

  clock.Advance(1000);  // past the window's end: off, whatever the user pressed
  ASSERT_TRUE(Record());
  EXPECT_EQ(form->SessionState.Recording, 0);
  EXPECT_FALSE(form->Save_Button->isChecked());
  EXPECT_EQ(Entries(files->TempIndex()).size(), 1u);

  windows[0].checked = false;  // no window enabled: the user's switch stands
  form->Save_Button->click();
  ASSERT_TRUE(Record());
  EXPECT_EQ(form->SessionState.Recording, 1);
  EXPECT_EQ(Entries(files->TempIndex()).size(), 2u);
}

TEST_F(RecorderTest, ClearingTheSessionStartsANewPairWithItsHeader) {
  form->Save_Button->click();
  Frame(1, -1);
  ASSERT_TRUE(Record());
  dialogs.messageAnswers = {IdNo};  // the unsaved pair is offered; not wanted
  form->ClearSessionData();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(TResultFiles::kUnsavedPairText));
  EXPECT_FALSE(FileExists(files->TempIndex()));
  EXPECT_EQ(files->ResultHeaderWritten, 0);
  EXPECT_EQ(form->SessionState.RecordingStarted, 0);
  form->Shared().StartTimeKnown = 1;
  ASSERT_TRUE(Record());
  EXPECT_EQ(Entries(files->TempIndex())[0].offset, 51);
  EXPECT_EQ(ReadAll(files->TempData())[0], 0x80);
}

// The recorder never waits for the disk itself: the window that presents the frame would wait
// with it. Another thread brings the pair to the disk, the data before the index, and the end
// of the session waits for it before the pair is saved; a disk that fails there stops the
// recording at the next frame with the box.
TEST_F(RecorderTest, TheDiskIsWaitedForBehindTheRecorderAndItsFailureStopsRecording) {
  form->Save_Button->click();
  {
    std::lock_guard<std::mutex> guard(disk::lock);
    disk::waits.clear();
  }
  for (int k = 1; k <= 5; ++k) {
    Frame(k, -1.0f * k);
    ASSERT_TRUE(Record());
  }
  const std::string index = files->TempIndex(), data = files->TempData();
  const std::string indexName = FileNamePart(index), dataName = FileNamePart(data);
  dialogs.fileAnswers = {dir.path() + "/DATA/synced"};
  form->Hooks.SaveResults();
  EXPECT_EQ(Entries(dir.path().toStdString() + "/DATA/synced.vwd").size(), 5u);
  std::vector<std::pair<std::thread::id, std::string>> waits;
  {
    std::lock_guard<std::mutex> guard(disk::lock);
    waits = disk::waits;
  }
  int dataSynced = -1, indexSynced = -1;
  for (size_t i = 0; i < waits.size(); ++i) {
    EXPECT_NE(waits[i].first, std::this_thread::get_id()) << waits[i].second;
    if (FileNamePart(waits[i].second) == dataName) dataSynced = static_cast<int>(i);
    if (FileNamePart(waits[i].second) == indexName) indexSynced = static_cast<int>(i);
  }
  ASSERT_GE(dataSynced, 0);
  EXPECT_GT(indexSynced, dataSynced);

  // The disk fails under the next recording: a frame after the failure stops it, and the
  // frames before stay in the pair.
  dialogs.shown.clear();
  form->Save_Button->click();
  DeviceSettings ui{};
  {
    std::lock_guard<std::mutex> guard(disk::lock);
    disk::failing = true;
    disk::failures = 0;
  }
  int frames = 0, failures = 0;
  while (form->SessionState.Recording && frames < 10) {
    ++frames;
    Frame(10 + frames, -1);
    form->ShowFrame(r(), ui, true, 0, 0);
    if (!form->SessionState.Recording) break;
    // The disk's thread fails this frame's sync; the failure before it is known by the next.
    std::unique_lock<std::mutex> guard(disk::lock);
    ASSERT_TRUE(disk::failed.wait_for(guard, std::chrono::seconds(60),
                                      [&] { return disk::failures > failures; }));
    failures = disk::failures;
  }
  {
    std::lock_guard<std::mutex> guard(disk::lock);
    disk::failing = false;
  }
  EXPECT_EQ(form->SessionState.Recording, 0);
  EXPECT_GE(frames, 2);  // the first frame was written: only its sync failed
  EXPECT_LE(frames, 3);
  EXPECT_FALSE(form->Save_Button->isChecked());
  ASSERT_FALSE(dialogs.shown.empty());
  // The box names the file whose sync failed (the data file goes first) and the reason.
  EXPECT_EQ(dialogs.shown.back().text,
            QString::fromUtf8(TMainForm::kRecordFailedText) + "\n" +
                QString::fromStdString(SystemErrorMessage(files->TempData(), EIO)));
  EXPECT_EQ(Entries(files->TempIndex()).size(), static_cast<size_t>(frames - 1));
  ExpectEveryEntryReplays(files->TempIndex(), files->TempData());
}

TEST_F(RecorderTest, AFullDiskStopsRecordingWithTheBoxAndLeavesAPairThatReplays) {
  Tmpfs disk(Dir() + "DATA", "size=64k");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  form->Save_Button->click();
  DeviceSettings ui{};
  int frames = 0;
  while (form->SessionState.Recording && frames < 100) {
    ++frames;
    Frame(frames, -1.0f * frames);
    form->ShowFrame(r(), ui, true, 0, 0);
  }
  EXPECT_LT(frames, 100);
  EXPECT_EQ(form->SessionState.Recording, 0);
  EXPECT_FALSE(form->Save_Button->isChecked());
  ASSERT_FALSE(dialogs.shown.empty());
  EXPECT_EQ(dialogs.shown.back().text,
            QString::fromUtf8(TMainForm::kRecordFailedText) + "\n" +
                QString::fromStdString(
                    SystemErrorMessage("Ошибка записи '" + files->TempData() + "'", ENOSPC)));
  const auto entries = Entries(files->TempIndex());
  EXPECT_EQ(static_cast<int>(entries.size()), frames - 1);
  EXPECT_EQ(FileSize(files->TempData()), 51 + 9607LL * (frames - 1));
  ExpectEveryEntryReplays(files->TempIndex(), files->TempData());
}

TEST_F(RecorderTest, AKilledRecorderLeavesAPairTheNextStartOffersForSaving) {
  QDir().mkpath(dir.path() + "/DATA");
  const std::string index = files->TempIndex(), data = files->TempData();
  Frame(1, -1);
  RecordItemSet items;
  items.fill(1);
  const std::vector<uint8_t> record = EncodeWinRecord(0x33, items, r(), DeviceSettings{}, {});
  // Killed fifty times at as many moments of its recording: the pair it leaves holds every
  // frame it had acknowledged (a byte down the pipe after each), and every entry replays.
  size_t entries = 0;
  for (int round = 0; round < 50; ++round) {
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(acks[0]);
      ResultHeader h;
      const auto header = EncodeHeader(h);
      std::string error;
      for (int k = 0;; ++k) {
        ResultIndexEntry e{k, 80, 0x33, 0};
        if (!AppendFrame(index, data, k == 0 ? &header : nullptr, e, record, error)) ::_exit(1);
        if (::write(acks[1], "a", 1) != 1) ::_exit(1);
      }
    }
    ::close(acks[1]);
    char byte;
    int acknowledged = 0;
    while (acknowledged < 1 + round % 25 && ::read(acks[0], &byte, 1) == 1) ++acknowledged;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << round;
    while (::read(acks[0], &byte, 1) == 1) ++acknowledged;  // sent before it died
    ::close(acks[0]);
    const auto kept = Entries(index);
    ASSERT_GE(kept.size(), static_cast<size_t>(acknowledged)) << round;
    for (int k = 0; k < acknowledged; ++k) ASSERT_EQ(kept[k].timeSec, k) << round;
    ExpectEveryEntryReplays(index, data);
    entries = kept.size();
  }

  // This process never recorded, yet the next start offers the pair.
  dialogs.messageAnswers = {IdYes};
  dialogs.fileAnswers = {dir.path() + "/DATA/killed"};
  comment = "after a kill";
  form->ClearSessionData();
  ASSERT_GE(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(TResultFiles::kUnsavedPairText));
  const std::string saved = dir.path().toStdString() + "/DATA/killed";
  EXPECT_EQ(Entries(saved + ".vwd").size(), entries);
  ExpectEveryEntryReplays(saved + ".vwd", saved + ".vwr", 32);
  const auto bytes = ReadAll(saved + ".vwr");
  EXPECT_EQ(DecodeComment(&bytes[bytes.size() - 32]), "after a kill");
  EXPECT_FALSE(FileExists(index));
}

class SaveTest : public ResultsFixture {
 protected:
  void RecordTwo() {
    form->Save_Button->click();
    Frame(1, -1);
    ASSERT_TRUE(Record());
    Frame(2, -2);
    ASSERT_TRUE(Record());
  }
  std::string Saved(const char* name) const { return Dir() + "DATA/" + name; }
};

TEST_F(SaveTest, EitherExtensionOrNoneGivesOnePair) {
  for (const char* chosen : {"a.vwr", "b.vwd", "c", "d.e.vwr"}) {
    RecordTwo();
    dialogs.fileAnswers = {QString::fromStdString(Saved(chosen))};
    form->Hooks.SaveResults();
    const PairNames names = SavedPairNames(Saved(chosen));
    EXPECT_EQ(Entries(names.index).size(), 2u) << chosen;
    EXPECT_EQ(FileSize(names.data), 51 + 2 * 9607 + 32) << chosen;
    EXPECT_FALSE(FileExists(files->TempIndex()));
    EXPECT_EQ(files->ResultHeaderWritten, 0);
    EXPECT_EQ(form->SessionState.Recording, 0);
  }
  const auto& request = dialogs.shown.back().request;
  EXPECT_EQ(request.title, LoadStr(275));
  EXPECT_EQ(request.fileName, "noname");
}

TEST_F(SaveTest, AnExistingFileOfThePairIsAskedAboutAndNoAsksForAnotherName) {
  // Only the data file exists: it is asked about as well.
  std::ofstream(Saved("old.vwr")) << "old";
  RecordTwo();
  dialogs.fileAnswers = {QString::fromStdString(Saved("old")),
                         QString::fromStdString(Saved("new"))};
  dialogs.messageAnswers = {IdNo};
  comment = std::string(31, 'k');
  form->Hooks.SaveResults();
  ASSERT_EQ(dialogs.shown.size(), 3u);  // save, question, save
  EXPECT_EQ(dialogs.shown[1].text,
            LoadStr(174) + " '" + QString::fromStdString(Saved("old")) + "' " + LoadStr(175));
  EXPECT_EQ(FileSize(Saved("old.vwr")), 3);
  EXPECT_FALSE(FileExists(Saved("old.vwd")));
  const auto bytes = ReadAll(Saved("new.vwr"));
  ASSERT_GE(bytes.size(), 32u);
  EXPECT_EQ(bytes[bytes.size() - 2], 'k');
  EXPECT_EQ(bytes.back(), 0);

  // Yes replaces the old pair with the whole new one.
  RecordTwo();
  dialogs.shown.clear();
  dialogs.fileAnswers = {QString::fromStdString(Saved("old"))};
  dialogs.messageAnswers = {IdYes};
  form->Hooks.SaveResults();
  EXPECT_EQ(FileSize(Saved("old.vwr")), 51 + 2 * 9607 + 32);
  EXPECT_EQ(Entries(Saved("old.vwd")).size(), 2u);
}

TEST_F(SaveTest, CancelKeepsTheTemporaryPairAndNothingRecordedAsksNothing) {
  form->Hooks.SaveResults();
  EXPECT_TRUE(dialogs.shown.empty());
  bool asked = false;
  files->AskComment = [&] {
    asked = true;
    return std::string();
  };
  form->Hooks.SaveResults();
  EXPECT_FALSE(asked);

  RecordTwo();
  form->Hooks.SaveResults();  // the save dialog is cancelled
  EXPECT_TRUE(asked);
  EXPECT_EQ(Entries(files->TempIndex()).size(), 2u);
  EXPECT_EQ(FileSize(files->TempData()), 51 + 2 * 9607 + 32);  // with its trailer
}

TEST_F(SaveTest, ASaveOntoAnotherFileSystemCopiesThePair) {
  Tmpfs other(Dir() + "stick", "size=1m");
  if (!other.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  RecordTwo();
  dialogs.fileAnswers = {dir.path() + "/stick/run"};
  form->Hooks.SaveResults();
  const std::string base = dir.path().toStdString() + "/stick/run";
  EXPECT_EQ(Entries(base + ".vwd").size(), 2u);
  EXPECT_EQ(FileSize(base + ".vwr"), 51 + 2 * 9607 + 32);
  EXPECT_FALSE(FileExists(files->TempIndex()));
  EXPECT_FALSE(FileExists(base + ".vwr.part"));
}

TEST_F(SaveTest, TheCloseBoxOfTheCommentDialogAppendsTheTrailerToo) {
  TFormSave dialog;
  std::string got = "none";
  dialog.AppendTrailer = [&](const std::string& text) { got = text; };
  dialog.CommentEdit->setText(QString::fromUtf8("Проба"));
  dialog.reject();  // the close box and Escape end here
  EXPECT_EQ(got, "\xCF\xF0\xEE\xE1\xE0");
  EXPECT_EQ(dialog.CommentEdit->maxLength(), 31);
}

}  // namespace
}  // namespace vrk
