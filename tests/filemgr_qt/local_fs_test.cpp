// The file-system interface's base and helpers, and the local file system on a temporary
// tree, with the message boxes scripted.
#include "filemgr/local_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "controls/dialogs.h"
#include "tests/filemgr_qt/recording_view.h"
#include "tests/platform/temp_folder.h"

namespace vrk::fm {
namespace {

using test::Item;
using test::RecordingView;

// Bytes come back exactly as stored, since binary mode converts nothing. A file that can't be
// opened gives an empty string, so a test that must tell a missing file from an empty one checks
// its existence as well.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is a temporary, closed at the end of the statement, so the data is on disk before the
// next call looks. Old contents are cut off first; a missing parent folder is not created.
void Spit(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}
// utimensat takes the access time first and the modification time second; both get t, with no
// nanoseconds.
void SetMtime(const std::string& path, time_t t) {
  const timespec times[2] = {{t, 0}, {t, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The base class works without a view: listing fails, while the calls that would change something
// report success.
TEST(FileSystemBase, PathsAndDefaults) {
  TFileSystem fs(nullptr);
  // One trailing separator goes, of either kind: "Z3:\\" becomes "Z3:" and "/a/" becomes "/a". A
  // lone "/" stays, since cutting it would leave no path at all.
  const std::pair<const char*, const char*> paths[] = {
      {"Z3:\\", "Z3:"}, {"", ""}, {"Z3:\\A", "Z3:\\A"}, {"/", "/"}, {"/a/", "/a"}, {"/a", "/a"}};
  for (const auto& [in, out] : paths) {
    fs.SetPath(in);
    EXPECT_EQ(fs.GetPath(), out) << in;
  }
  // The result comes through the second argument. A drive is its own parent, so a walk upwards
  // ends at "Z3:" and not at an empty path.
  QString parent;
  fs.ParentDir("Z3:\\A\\B", parent);
  EXPECT_EQ(parent, "Z3:\\A");
  fs.ParentDir("Z3:", parent);
  EXPECT_EQ(parent, "Z3:");
  // The separator is added just when the folder doesn't end in one, so both spellings of the drive
  // give the same path.
  EXPECT_EQ(fs.Join("Z3:", "A"), "Z3:\\A");
  EXPECT_EQ(fs.Join("Z3:\\", "A"), "Z3:\\A");
  QStringList lines;
  EXPECT_FALSE(fs.ReadDir("Z3:"));
  EXPECT_FALSE(fs.GetDirValid());
  EXPECT_TRUE(fs.MakeDir("x"));
  EXPECT_TRUE(fs.DeleteObj("x", 1));
  EXPECT_TRUE(fs.CopyObj("a", "b", nullptr, 0));
  EXPECT_TRUE(fs.MoveRenameObj("a", "b"));
  EXPECT_TRUE(fs.FindTrash("a", "*.*", &lines, 0));
  EXPECT_TRUE(fs.ConvertObj("a", "b", nullptr, 0, 0, {}, nullptr));
  EXPECT_EQ(fs.GetTrashCount(), -1);
  const TDiskSpace s = fs.GetDiskSpace();
  // The OR of the four sizes is zero only if each of them is zero.
  EXPECT_EQ(s.DiskSize | s.DataSize | s.FreeSize | s.TrashSize, 0);
  EXPECT_EQ(GetDriveOfPath("Z3:\\A"), "Z3:");
  EXPECT_EQ(GetDriveOfPath("/home/x"), "/");
}

// A hit as a search sees it: the mask cut at its first '.', the name at its last.
bool Hit(const QString& mask, const QString& name) {
  QString nameMask, extMask;
  SplitMask(mask, nameMask, extMask);
  // "a.b.txt" is tried as "a.b" and "txt", so "*.txt" hits it. A name with no dot is tried as two
  // empty texts, and "*.*" hits "readme" because a star matches empty text too.
  const int dot = name.lastIndexOf('.');
  return MatchesMask(nameMask, dot < 0 ? QString() : name.left(dot)) &&
         MatchesMask(extMask, dot < 0 ? QString() : name.mid(dot + 1));
}

TEST(FileSystemBase, MasksAndText) {
  struct Case {
    const char* mask;
    const char* name;
    bool hit;
  };
  const Case cases[] = {
      {"*.*", "readme", true},   {"*.*", "a.txt", true},     {"*.*", "my.dir", true},
      {"*.txt", "a.txt", true},  {"*.txt", "a.b.txt", true}, {"*.txt", "a.doc", false},
      {"*", "a.txt", false},     {"*", "readme", false},     {"??.*", "ab.x", true},
      {"??.*", "abc.x", false},  {"a*.*", "abc.x", true},    {"a*c.*", "abc.x", true},
      {"a*c.*", "acbc.x", true}, {"a*c.*", "abcd.x", false}, {"*bc.*", "bc.x", true},
      {"*bc.*", "xbc.x", true},  {"*.TXT", "a.txt", true},   {"a?*?.*", "ab.x", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Hit(c.mask, c.name), c.hit) << c.mask << " " << c.name;
  // An empty mask doesn't match even an empty text. That is why "*", which has no extension part,
  // misses "readme" as well as "a.txt".
  EXPECT_FALSE(MatchesMask("", ""));
  // A run of wildcards that holds a star shrinks to one star, while a run of question marks alone
  // keeps its length. So "a?*?.*" hits "ab.x" above, though two question marks would ask for two
  // letters after the "a".
  QString m = "a?*??**b";
  NormalizeMask(m);
  EXPECT_EQ(m, "a*b");
  m = "a??b";
  NormalizeMask(m);
  EXPECT_EQ(m, "a??b");
  // One pass turns "\r\r\n" into "\r\n", which is the pattern again; the expected result needs
  // replacing to go on until none is left.
  EXPECT_EQ(ReplaceAll("x\r\r\ny", "\r\n", "\n"), "x\ny");
  // The high word 0x0A21 holds the date: 5 years after 1980, month 1, day 1. The low word, the
  // time, is zero.
  EXPECT_EQ(DosStampText(0x0A210000), "01.01.85 00:00");
}

TEST(FileSystemBase, PlainNamesAreOneComponent) {
  // Dots are special only when they are the whole name, so "..x" and ".hidden" pass. Both slashes
  // are refused on this platform too, and so is a zero character, which would end a C path early.
  for (const QString& ok : {QString("A.TXT"), QString("..x"), QString(".hidden")})
    EXPECT_TRUE(PlainName(ok)) << ok.toStdString();
  for (const QString& bad : {QString(), QString("."), QString(".."), QString("a/b"),
                             QString("..\\x"), QString("a") + QChar(0) + "b"})
    EXPECT_FALSE(PlainName(bad)) << bad.toStdString();
}

// Two panes, as in a copy from one to the other: fs_ reports to view_ and dest_ to other_, and
// SetUp points each view back at its file system.
class LocalFs : public ::testing::Test {
 protected:
  void SetUp() override {
    // AbortAll lives outside the fixture, so a Cancel in one test would stop the copies of the
    // next if it were not cleared on both sides.
    AbortAll = false;
    view_.fs = &fs_;
    other_.fs = &dest_;
  }
  void TearDown() override { AbortAll = false; }
  std::string P(const std::string& rel) const { return dir_.Path() + "/" + rel; }

  vrk::test::TempFolder dir_;
  ScriptedDialogs dialogs_;
  RecordingView view_, other_;
  // Declared after the views, whose addresses they take, and so destroyed before them.
  TWin_FS fs_{&view_}, dest_{&other_};
};

TEST_F(LocalFs, ListingLayout) {
  Spit(P("readme"), "r");
  Spit(P("a.b.txt"), "ab");
  ::mkdir(P("my.dir").c_str(), 0755);
  Spit(P("old.dat"), "o");
  Spit(P(".profile"), "p");
  SetMtime(P("old.dat"), 315532800);  // 1 January 1980
  {
    // The size is above 2147483647, the top of a signed 32-bit number, so a size narrowed on its
    // way to the view would show. ftruncate leaves a hole and needs next to no disk space.
    const int fd = ::open(P("big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::ftruncate(fd, 3221225472LL), 0);  // 3 GiB, sparse
    ::close(fd);
  }
  ::mkdir(P("sub").c_str(), 0755);
  ASSERT_TRUE(fs_.ReadDir(Q(dir_.Path())));
  EXPECT_TRUE(fs_.GetDirValid());
  EXPECT_EQ(fs_.GetPath(), Q(dir_.Path()));
  ASSERT_TRUE(view_.Find("readme"));
  EXPECT_EQ(view_.Find("readme")->sub[0], "");
  // A file's name is cut at its last dot into caption and extension, so "a.b.txt" is found as
  // "a.b".
  ASSERT_TRUE(view_.Find("a.b"));
  EXPECT_EQ(view_.Find("a.b")->image, kImageFile);
  EXPECT_EQ(view_.Find("a.b")->sub[0], "txt");
  EXPECT_EQ(view_.Find("a.b")->sub[1], "2");
  // A folder's name is not cut: the caption is the whole "my.dir", the extension column says
  // "<DIR>" and the last column holds the full path.
  ASSERT_TRUE(view_.Find("my.dir"));
  EXPECT_EQ(view_.Find("my.dir")->image, kImageDir);
  EXPECT_EQ(view_.Find("my.dir")->sub[0], "<DIR>");
  EXPECT_EQ(view_.Find("my.dir")->sub[3], Q(P("my.dir")));
  ASSERT_TRUE(view_.Find(".."));
  EXPECT_EQ(view_.Find("..")->image, kImageParent);
  // section('/', 0, -2) drops the last component, so the ".." row carries the absolute path of the
  // parent.
  EXPECT_EQ(view_.Find("..")->sub[3], QDir(Q(dir_.Path())).absolutePath().section('/', 0, -2));
  EXPECT_FALSE(view_.Find("."));
  // A file dated 1980 is listed with the fixed date 1 January 1985, the same text that the stamp
  // 0x0A210000 gives in MasksAndText.
  EXPECT_EQ(view_.Find("old")->sub[2], "01.01.85 00:00");
  EXPECT_EQ(view_.Find("big")->sub[1], "3221225472");
  ASSERT_TRUE(view_.Find(".profile")) << "a leading dot makes a name hidden, not an extension";
  EXPECT_EQ(view_.Find(".profile")->sub[0], "");
  // Listed as a folder lists itself: ".." first, then by name whatever the case.
  for (const char* name : {"Zeta", "alpha", "Mid"}) ::mkdir(P(name).c_str(), 0755);
  // The second listing replaces the first; rows left over from it would show up twice in the exact
  // list below.
  ASSERT_TRUE(fs_.ReadDir(Q(dir_.Path())));
  QStringList order;
  for (const Item& item : view_.items) order << item.caption;
  // Folders and files are mixed here: "alpha" stands between the files "a.b" and "big". Putting
  // folders on top is left to the view's own sort.
  EXPECT_EQ(order, QStringList({"..", ".profile", "a.b", "alpha", "big", "Mid", "my.dir", "old",
                                "readme", "sub", "Zeta"}));

  ASSERT_TRUE(fs_.ReadDir("/"));
  EXPECT_FALSE(view_.Find("..")) << "the root has no parent entry";
  EXPECT_EQ(fs_.GetPath(), "/");

  // A failed listing clears both flags and tells the user once. The message gives the path only up
  // to its last slash, without "none".
  EXPECT_FALSE(fs_.ReadDir(Q(P("none"))));
  EXPECT_FALSE(fs_.GetDirValid());
  EXPECT_FALSE(fs_.Reachable);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, QString::fromUtf8("Устройство по ") + Q(dir_.Path()) + "/" +
                                        QString::fromUtf8(" недоступно!"));
  EXPECT_EQ(dialogs_.shown[0].caption, QString::fromUtf8("Ошибка!"));
}

TEST_F(LocalFs, DeletingATreeWithAReadOnlyFile) {
  ::mkdir(P("t").c_str(), 0755);
  ::mkdir(P("t/in").c_str(), 0755);
  Spit(P("t/in/ro"), "x");
  ::chmod(P("t/in/ro").c_str(), 0444);
  // The link inside the tree leads to this second folder. A delete that walked through links would
  // empty it.
  vrk::test::TempFolder outside;
  Spit(outside.File("keep"), "k");
  ::symlink(outside.Path().c_str(), P("t/link").c_str());
  EXPECT_TRUE(fs_.DeleteObj(Q(P("t")), 1));
  EXPECT_FALSE(std::filesystem::exists(P("t")));
  EXPECT_EQ(Slurp(outside.File("keep")), "k") << "a link is removed, not followed";
  // No question is asked at this level; TNavigateView::DeleteObj is what asks before deleting.
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(LocalFs, CopiesThroughTheTemporaryFile) {
  ::mkdir(P("src").c_str(), 0755);
  ::mkdir(P("src/d").c_str(), 0755);
  Spit(P("src/a.txt"), "alpha");
  Spit(P("src/d/b"), "beta");
  // A fixed date long past can't be mistaken for the moment of copying.
  SetMtime(P("src/a.txt"), 1000000000);
  ASSERT_TRUE(fs_.CopyObj(Q(P("src")), Q(P("dst")), &other_, 1));
  EXPECT_EQ(Slurp(P("dst/a.txt")), "alpha");
  EXPECT_EQ(Slurp(P("dst/d/b")), "beta");
  struct stat st {};
  ::stat(P("dst/a.txt").c_str(), &st);
  EXPECT_EQ(st.st_mtime, 1000000000) << "the copy keeps the date";
  EXPECT_FALSE(std::filesystem::exists(TempCopyPath().toStdString()));
  // The mask leaves out the set-id and sticky bits. What remains must be 0700, so that other users
  // can't reach file contents while they are staged.
  EXPECT_EQ(
      (std::filesystem::status(std::filesystem::path(TempCopyPath().toStdString()).parent_path())
           .permissions() &
       std::filesystem::perms::all),
      std::filesystem::perms::owner_all);

  // Onto a folder that exists: nothing is copied.
  EXPECT_FALSE(fs_.CopyObj(Q(P("src")), Q(P("dst")), &other_, 1));
  // One message for the whole tree: the copy stops at the folder it can't create instead of
  // complaining about each entry inside.
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_TRUE(dialogs_.shown[0].text.startsWith(QString::fromUtf8("Не могу создать каталог по ") +
                                                Q(P("dst"))));
  EXPECT_FALSE(fs_.CopyObj(Q(P("src/a.txt")), Q(P("x")), nullptr, 0)) << "no view, no copy";

  // The overwrite question: No keeps the file, Cancel keeps it and stops everything; the
  // temporary file goes in both cases, and neither counts as copied.
  Spit(P("dst/a.txt"), "old");
  // One answer for each question in turn. The copy made under AbortAll asks nothing, so Yes is
  // still there for the last overwrite.
  dialogs_.messageAnswers = {IdNo, IdCancel, IdYes};
  EXPECT_FALSE(fs_.CopyObj(Q(P("src/a.txt")), Q(P("dst/a.txt")), &other_, 0));
  EXPECT_EQ(Slurp(P("dst/a.txt")), "old");
  EXPECT_FALSE(std::filesystem::exists(TempCopyPath().toStdString()));
  // No refuses this one file only, so a longer operation may go on to the next.
  EXPECT_FALSE(AbortAll);
  EXPECT_FALSE(fs_.CopyObj(Q(P("src/a.txt")), Q(P("dst/a.txt")), &other_, 0));
  EXPECT_EQ(Slurp(P("dst/a.txt")), "old");
  EXPECT_FALSE(std::filesystem::exists(TempCopyPath().toStdString()));
  EXPECT_TRUE(AbortAll);
  EXPECT_EQ(dialogs_.shown.back().caption, QString::fromUtf8("Предупреждение!"));
  // With AbortAll set, nothing is written.
  EXPECT_FALSE(fs_.CopyObj(Q(P("src/a.txt")), Q(P("new.txt")), &other_, 0));
  EXPECT_FALSE(std::filesystem::exists(P("new.txt")));
  // A copy doesn't clear the flag itself; until the caller does, further copies are refused.
  AbortAll = false;
  EXPECT_TRUE(fs_.CopyObj(Q(P("src/a.txt")), Q(P("dst/a.txt")), &other_, 0));
  EXPECT_EQ(Slurp(P("dst/a.txt")), "alpha");
  // A move keeps its source when the copy failed.
  EXPECT_FALSE(fs_.CopyObj(Q(P("src/none")), Q(P("dst/none")), &other_, 0));
}

// Root reads any file: for one step this thread goes without that power, as a user would.
class WithoutReadOverride {
 public:
  // Someone other than root is already held back by the file's mode, so nothing is dropped then.
  // The same goes for a failed capget, and the destructor stays idle in both cases.
  WithoutReadOverride() {
    if (::geteuid() != 0 || ::syscall(SYS_capget, &head_, saved_) != 0) return;
    __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
    // Either capability alone lets root read a file of mode 0, so both must go. Only the effective
    // set is cut: the permitted set still holds them, and that lets the destructor raise them
    // again.
    less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = ::syscall(SYS_capset, &head_, less) == 0;
  }
  ~WithoutReadOverride() {
    if (dropped_) ::syscall(SYS_capset, &head_, saved_);
  }

 private:
  // Process id 0 means the calling thread. Version 3 of this interface passes its sets as two
  // 32-bit halves, hence the arrays of two.
  __user_cap_header_struct head_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool dropped_ = false;
};

// A destination that takes only so many bytes: this process may write no file past the limit.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. When it is ignored, the write fails with EFBIG instead,
    // which the code under test can report.
    old_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard limit
    // again.
    const rlimit small{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  // The limit goes back before the signal handler; in the other order a write in between could
  // kill the process.
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_);
  }

 private:
  rlimit saved_{};
  void (*old_)(int) = nullptr;
};

// Each failed step of a copy is told, naming the user's file and the reason; nothing is left
// at the destination, not even the copy's staging file.
TEST_F(LocalFs, FailedCopyStepsAreToldWithTheFileAndTheReason) {
  ::mkdir(P("dst").c_str(), 0755);
  Spit(P("locked"), "secret");
  ::chmod(P("locked").c_str(), 0);
  ::symlink(P("loop").c_str(), P("loop").c_str());
  ::mkfifo(P("pipe").c_str(), 0644);
  // More than four times the 65536 bytes that FullDisk allows below, so the write breaks off
  // partway and leaves something to clean up.
  Spit(P("big"), std::string(300000, 'b'));
  struct Case {
    const char* what;
    std::string src, dst;
    // Each step is a function so that its guards last for that call alone and are gone before the
    // results are checked.
    std::function<void()> step;
    QString text;
  };
  // The link points to itself, so opening it fails with ELOOP. Opening a pipe to read would
  // normally wait for a writer, so that case would hang if the copy didn't check the file's kind.
  const Case cases[] = {
      {"an unreadable source", P("locked"), P("dst/locked"),
       [&] {
         WithoutReadOverride asUser;
         EXPECT_FALSE(fs_.CopyObj(Q(P("locked")), Q(P("dst/locked")), &other_, 0));
       },
       QString::fromUtf8("Не могу прочитать файл ") + Q(P("locked")) +
           QString::fromUtf8(": нет прав доступа")},
      {"a symlink loop", P("loop"), P("dst/loop"),
       [&] { EXPECT_FALSE(fs_.CopyObj(Q(P("loop")), Q(P("dst/loop")), &other_, 0)); },
       QString::fromUtf8("Не могу прочитать файл ") + Q(P("loop")) +
           QString::fromUtf8(": слишком много символьных ссылок (ссылка на себя)")},
      {"a named pipe, which no writer feeds", P("pipe"), P("dst/pipe"),
       [&] { EXPECT_FALSE(fs_.CopyObj(Q(P("pipe")), Q(P("dst/pipe")), &other_, 0)); },
       QString::fromUtf8("Не могу прочитать файл ") + Q(P("pipe")) +
           QString::fromUtf8(": это не обычный файл")},
      {"a full destination", P("big"), P("dst/big"),
       [&] {
         // The private copy is made first; then the destination fills up.
         ASSERT_TRUE(fs_.GetTempCopy(Q(P("big"))));
         // Set after GetTempCopy, whose staging file would otherwise hit the limit itself, and the
         // message would no longer be about the destination.
         FullDisk full(64 * 1024);
         EXPECT_FALSE(dest_.PutTempCopy(Q(P("dst/big"))));
       },
       QString::fromUtf8("Не могу записать файл ") + Q(P("dst/big")) +
           QString::fromUtf8(": файл слишком велик")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.shown.clear();
    c.step();
    // Exactly one message: a failure must not be reported again by the outer call.
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].text, c.text);
    EXPECT_EQ(dialogs_.shown[0].caption, QString::fromUtf8("Ошибка!"));
    // An empty folder rules out both a half-written target and a staging file under another name
    // beside it.
    EXPECT_TRUE(std::filesystem::is_empty(P("dst")));
    EXPECT_FALSE(std::filesystem::exists(TempCopyPath().toStdString()));
  }
}

TEST_F(LocalFs, TextFilesAndNewFiles) {
  ASSERT_TRUE(fs_.WriteFromStrings(Q(P("t.txt")), {"a", "b"}));
  EXPECT_EQ(Slurp(P("t.txt")), "a\nb\n");
  // The length is given because the constructor would otherwise stop at the zero byte.
  Spit(P("z.txt"), std::string("a\0b", 3));
  QStringList lines;
  ASSERT_TRUE(fs_.ReadToStrings(Q(P("z.txt")), lines));
  ASSERT_EQ(lines.size(), 1);
  // The zero byte is replaced by 0x80 before decoding, so the text after it survives.
  EXPECT_EQ(lines[0], QString("a") + QChar(0x0402) + "b") << "byte 0x80 of windows-1251";
  // The buffer holds the bytes after that replacement, plus a closing zero. The literal is split
  // because "\x80b" would be read as one longer hex escape.
  EXPECT_EQ(fs_.TextBuffer, QByteArray("a\x80"
                                       "b",
                                       3) +
                                QByteArray(1, '\0'));
  ASSERT_TRUE(fs_.WriteFromStrings(Q(P("ru.txt")), {QString::fromUtf8("Тест")}));
  // Text is written in windows-1251, one byte for each Cyrillic letter; UTF-8 would take two.
  EXPECT_EQ(Slurp(P("ru.txt")), "\xD2\xE5\xF1\xF2\n");

  fs_.SetPath(Q(dir_.Path()));
  // Only the last component of the name is used, and the file is made in the folder given to
  // SetPath.
  EXPECT_TRUE(fs_.MakeFile("/elsewhere/new.dat"));
  EXPECT_TRUE(std::filesystem::exists(P("new.dat")));
  EXPECT_FALSE(fs_.MakeFile("t.txt")) << "an existing file is not emptied";
  EXPECT_EQ(Slurp(P("t.txt")), "a\nb\n");
}

TEST_F(LocalFs, SearchRenameTrashAndDiskSpace) {
  ::mkdir(P("s").c_str(), 0755);
  Spit(P("s/a.txt"), "1");
  Spit(P("b.txt"), "2");
  Spit(P("c.doc"), "3");
  QStringList hits;
  EXPECT_TRUE(fs_.FindTrash(Q(dir_.Path()), "*.txt", &hits, 0));
  // The hits come from two folders, and the test doesn't rely on which is searched first.
  hits.sort();
  EXPECT_EQ(hits, QStringList({Q(P("b.txt")), Q(P("s/a.txt"))}));
  EXPECT_TRUE(fs_.MoveRenameObj(Q(P("c.doc")), Q(P("s/c.doc"))));
  EXPECT_TRUE(std::filesystem::exists(P("s/c.doc")));

  EXPECT_EQ(fs_.GetTrashCount(), -1);
  // The last argument picks the trash instead of an ordinary search. That is refused here with a
  // message.
  EXPECT_FALSE(fs_.FindTrash(Q(dir_.Path()), "*.*", &hits, 1));
  EXPECT_TRUE(
      dialogs_.shown.back().text.startsWith(QString::fromUtf8("Работа с корзиной для диска ")));

  // Points the trash at the temporary tree, so the size doesn't depend on what the user has thrown
  // away.
  vrk::test::ScopedEnv home("XDG_DATA_HOME", P("data"));
  fs_.SetPath(Q(dir_.Path()));
  const QString cwd = QDir::currentPath();
  TDiskSpace s = fs_.GetDiskSpace();
  EXPECT_EQ(QDir::currentPath(), cwd) << "the current folder stays";
  EXPECT_GT(s.DiskSize, 0);
  // -1 means the trash size is not known and must not enter the sum; subtracting it would make the
  // data one byte too large.
  if (s.TrashSize == -1) {
    EXPECT_EQ(s.DataSize, s.DiskSize - s.FreeSize);
  }
  std::filesystem::create_directories(P("data/Trash/files"));
  Spit(P("data/Trash/files/gone"), std::string(5000, 'g'));
  s = fs_.GetDiskSpace();
  // File lengths are summed, not disk blocks, which would usually round 5000 up.
  EXPECT_EQ(s.TrashSize, 5000);
  EXPECT_EQ(s.DataSize, s.DiskSize - s.FreeSize - 5000);
}

}  // namespace
}  // namespace vrk::fm
