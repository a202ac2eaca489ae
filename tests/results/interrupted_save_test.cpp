// Saving the session's pair over an old one when the process is killed at any instant, and
// saves that fail for the folder they go to.
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "controls/string_table.h"
#include "results_fixture.h"
#include "tests/platform/file_permissions.h"

namespace vrk {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// CI's long mode asks for many more kills than a developer's run.
bool LongMode() {
  const char* v = std::getenv("VRK_LONG_TESTS");
  return v && std::string(v) == "1";
}

// Runs fn in a child process traced system call by system call and kills it at the stop-th
// stop (each call stops on entry and on exit): every state the file system can be left in
// is some stop. Returns the stops the child made (all of them when it ended first), or -1
// when tracing is not permitted here.
template <class Fn>
int RunKilledAt(int stop, Fn fn) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(99);
    ::raise(SIGSTOP);
    ::_exit(fn() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) return -1;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_EXITKILL | PTRACE_O_TRACESYSGOOD);
  int stops = 0;
  for (;;) {
    if (stops == stop) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return stops;
    }
    ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) return stops;
    ++stops;
  }
}

class InterruptedSaveTest : public ResultsFixture {
 protected:
  // Each file is told by its whole content.
  const std::string oldIndex = std::string(12, 'i');
  const std::string oldData = std::string(51, 'h') + std::string(9000, 'o') + std::string(32, 0);
  const std::string newIndex = std::string(36, 'I');
  const std::string newData = std::string(51, 'H') + std::string(300000, 'N') + "comment";

  // The program as it starts again in the same folder, with its start-up check.
  void Restart() {
    files = nullptr;
    form.reset();
    form = MakeForm();
    files = InstallResultFiles(form.get());
    files->AskComment = [this] { return comment; };
  }

  enum Content { Missing, Old, New, Other };
  Content Of(const std::string& path, const std::string& oldBytes, const std::string& newBytes) {
    if (!FileExists(path)) return Missing;
    const std::string bytes = ReadAll(path);
    return bytes == oldBytes ? Old : bytes == newBytes ? New : Other;
  }

  void Prepare(const PairNames& target) {
    for (const std::string& f : {target.index, target.data, target.index + ".part",
                                 target.data + ".part", files->SaveJournal()})
      ::unlink(f.c_str());
    WriteAll(target.index, oldIndex);
    WriteAll(target.data, oldData);
    WriteAll(files->TempIndex(), newIndex);
    WriteAll(files->TempData(), newData);
  }

  // One save killed at stop; returns the stops the save made.
  int KillOne(const PairNames& target, int stop, const std::string& where) {
    SCOPED_TRACE(where + " killed at stop " + std::to_string(stop));
    Prepare(target);
    const std::string index = files->TempIndex(), data = files->TempData();
    const std::string journal = files->SaveJournal();
    const int stops = RunKilledAt(stop, [&] {
      std::string error;
      return SavePairFiles(index, data, target, journal, error);
    });
    if (stops < 0) return stops;

    // What the kill left: never an old file beside a new one, never a file cut short.
    const Content i = Of(target.index, oldIndex, newIndex);
    const Content d = Of(target.data, oldData, newData);
    EXPECT_NE(i, Other);
    EXPECT_NE(d, Other);
    EXPECT_FALSE(i == Old && d == New) << "the old index over the new data";
    EXPECT_FALSE(i == New && d == Old) << "the new index over the old data";

    dialogs.shown.clear();
    Restart();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
    const Content ia = Of(target.index, oldIndex, newIndex);
    const Content da = Of(target.data, oldData, newData);
    EXPECT_TRUE((ia == Old && da == Old) || (ia == New && da == New))
        << "after the start: index " << ia << ", data " << da;
    EXPECT_FALSE(FileExists(target.index + ".part"));
    EXPECT_FALSE(FileExists(target.data + ".part"));
    EXPECT_FALSE(FileExists(journal));
    if (ia == New) {
      EXPECT_FALSE(FileExists(index));
      EXPECT_FALSE(FileExists(data));
    } else {
      // The session's pair is whole and is offered at the next run.
      EXPECT_TRUE(ReadAll(index) == newIndex);
      EXPECT_TRUE(ReadAll(data) == newData);
      dialogs.messageAnswers = {IdNo};
      form->ClearSessionData();
      EXPECT_FALSE(dialogs.shown.empty()) << "the session's pair is not offered";
      if (!dialogs.shown.empty()) {
        EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(TResultFiles::kUnsavedPairText));
      }
    }
    return stops;
  }
};

TEST_F(InterruptedSaveTest, AKillAtAnyInstantLeavesTheOldPairOrTheNewOneAfterTheNextStart) {
  QDir().mkpath(dir.path() + "/DATA");
  struct Place {
    std::string where;
    std::string folder;
  };
  std::vector<Place> places = {{"the same file system", Dir() + "DATA/"}};
  Tmpfs other(Dir() + "stick", "size=4m");
  if (other.Mounted()) places.push_back({"another file system", Dir() + "stick/"});

  std::random_device seed;
  std::mt19937 random(seed());
  const int kills = LongMode() ? 240 : 8;
  for (const Place& place : places) {
    const PairNames target = SavedPairNames(place.folder + "run.vwd");
    // A save that runs to its end counts its stops; the kills fall among them.
    const int stops = KillOne(target, -1, place.where);
    if (stops < 0) GTEST_SKIP() << "tracing a child process is not permitted here";
    ASSERT_GT(stops, 0);
    const int rounds = kills / static_cast<int>(places.size()) + 1;
    for (int k = 0; k < rounds && !HasFailure(); ++k)
      KillOne(target, std::uniform_int_distribution<int>(0, stops)(random), place.where);
  }
}

// A journal that a kill left in each of its steps, found by the start.
TEST_F(InterruptedSaveTest, TheStartCompletesACommittedSaveAndUndoesAStagedOne) {
  QDir().mkpath(dir.path() + "/DATA");
  const PairNames target = SavedPairNames(Dir() + "DATA/run");
  auto journal = [&](const char* step) {
    std::string bytes = step;
    bytes += '\0' + target.index + '\0' + target.data + '\0';
    WriteAll(files->SaveJournal(), bytes);
  };
  struct Case {
    const char* name;
    const char* step;
    bool indexPart, dataPart, oldIndex, dataIsNew;
    Content index, data;  // after the start
    bool tempKept;
  };
  const Case cases[] = {
      {"staged halfway", "stage", true, false, true, false, Old, Old, true},
      {"committed, nothing renamed", "commit", true, true, true, false, New, New, false},
      {"committed, old index gone", "commit", true, true, false, false, New, New, false},
      {"committed, data renamed", "commit", true, false, false, true, New, New, false},
      {"committed, all renamed", "commit", false, false, false, true, New, New, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(target);
    if (!c.oldIndex) ::unlink(target.index.c_str());
    if (c.dataIsNew) WriteAll(target.data, newData);
    if (!c.indexPart && !c.oldIndex) WriteAll(target.index, newIndex);
    if (c.indexPart) WriteAll(target.index + ".part", newIndex);
    if (c.dataPart) WriteAll(target.data + ".part", newData);
    journal(c.step);
    dialogs.shown.clear();
    Restart();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Of(target.index, oldIndex, newIndex), c.index);
    EXPECT_EQ(Of(target.data, oldData, newData), c.data);
    EXPECT_EQ(FileExists(files->TempIndex()), c.tempKept);
    EXPECT_EQ(FileExists(files->TempData()), c.tempKept);
    EXPECT_FALSE(FileExists(target.index + ".part"));
    EXPECT_FALSE(FileExists(files->SaveJournal()));
  }

  // A committed save whose data went missing meanwhile cannot be completed: said, naming the
  // user's file, and the session's pair stays for the offer.
  Prepare(target);
  ::unlink(target.index.c_str());
  ::unlink(target.data.c_str());
  WriteAll(target.index + ".part", newIndex);
  journal("commit");
  dialogs.shown.clear();
  Restart();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  const std::string text = dialogs.shown[0].text.toStdString();
  EXPECT_NE(text.find(target.data + ": файл или папка не найдены"), std::string::npos) << text;
  EXPECT_EQ(text.find(".part"), std::string::npos) << text;
  EXPECT_TRUE(ReadAll(files->TempData()) == newData);
  EXPECT_FALSE(FileExists(target.index));
  EXPECT_FALSE(FileExists(files->SaveJournal()));
}

// Saves that the folder refuses: the box names the file the user chose and the system's reason
// in Russian, the old pair and the session's pair stay, and the dialog comes back.
TEST_F(InterruptedSaveTest, AFolderThatRefusesTheSaveIsNamedWithTheReason) {
  QDir().mkpath(dir.path() + "/DATA");
  struct Case {
    const char* name;
    std::string folder;
    const char* reason;
    bool oldPair;  // an old pair is there and is to be replaced
  };
  std::vector<Case> cases;
  Tmpfs readOnly(Dir() + "ro", "size=1m", MS_RDONLY);
  if (readOnly.Mounted())
    cases.push_back({"read-only file system", Dir() + "ro/", "только для чтения", false});
  Tmpfs full(Dir() + "full", "size=64k");
  if (full.Mounted()) cases.push_back({"full disk", Dir() + "full/", "нет места на диске", true});
  // Without mounting, a folder without write permission, which binds root too.
  QDir().mkpath(dir.path() + "/locked");
  ::chmod((Dir() + "locked").c_str(), 0555);
  test::ScopedFilePermissions permissions;
  if (permissions.Active() || ::geteuid() != 0)
    cases.push_back(
        {"folder without write permission", Dir() + "locked/", "нет прав доступа", false});
  ASSERT_FALSE(cases.empty());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PairNames target = SavedPairNames(c.folder + "run2.vwd");
    WriteAll(files->TempIndex(), newIndex);
    WriteAll(files->TempData(), newData);
    if (c.oldPair) {
      WriteAll(target.index, oldIndex);
      WriteAll(target.data, oldData);
      dialogs.messageAnswers = {IdYes};
    }
    form->SessionState.RecordingStarted = 1;
    dialogs.shown.clear();
    dialogs.fileAnswers = {QString::fromStdString(c.folder + "run2")};
    form->Hooks.SaveResults();
    std::vector<std::string> boxes;
    for (const auto& s : dialogs.shown)
      if (s.kind == ScriptedDialogs::Kind::Message && s.icon == MsgIcon::Error)
        boxes.push_back(s.text.toStdString());
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& box = boxes[0];
    EXPECT_TRUE(box.find("'" + target.index + "': " + c.reason) != std::string::npos ||
                box.find("'" + target.data + "': " + c.reason) != std::string::npos)
        << box;
    EXPECT_EQ(box.find(".part"), std::string::npos) << box;
    // The save dialog came back after the box (and was cancelled).
    EXPECT_EQ(dialogs.shown.back().kind, ScriptedDialogs::Kind::Save);
    EXPECT_TRUE(ReadAll(files->TempIndex()) == newIndex);
    EXPECT_TRUE(ReadAll(files->TempData()).substr(0, newData.size()) == newData);
    if (c.oldPair) {
      EXPECT_TRUE(ReadAll(target.index) == oldIndex);
      EXPECT_TRUE(ReadAll(target.data) == oldData);
    }
    EXPECT_FALSE(FileExists(target.index + ".part"));
    EXPECT_FALSE(FileExists(target.data + ".part"));
    EXPECT_FALSE(FileExists(files->SaveJournal()));
  }
}

}  // namespace
}  // namespace vrk
