// The instrument's flash disk through the simulated file server, with the message boxes
// scripted and the waits pumping the hidden window's queue.
#include "filemgr/lcd_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "controls/dialogs.h"
#include "filemgr/local_fs.h"
#include "sim/vrkfs-sim/core/file_server_sim.h"
#include "tests/filemgr_qt/recording_view.h"
#include "tests/platform/temp_folder.h"

namespace vrk::fm {
namespace {

using test::Item;
using View = test::RecordingView;

// A file that cannot be opened reads as an empty string, so an absent file has to be checked with
// exists().
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is a temporary: the file is closed, with its data written, when the statement ends.
void Spit(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
QString U(const char* s) {
  return QString::fromUtf8(s);
}

// The code picks the body. 91 has a fixed text and ignores the name, 102 puts the name on a line
// above its text, 98 and 200 have no text and repeat the number, and 0 leaves the body empty.
TEST(FsErrorText, Bodies) {
  EXPECT_EQ(FsErrorText(91, "x"), U("Код ошибки=91\n\nНедостаточный размер flash-диска."));
  EXPECT_EQ(FsErrorText(0, "x"), U("Код ошибки=0\n\n"));
  EXPECT_EQ(FsErrorText(98, "x"), U("Код ошибки=98\n\n98"));
  EXPECT_EQ(FsErrorText(102, "Z3:\\A"), U("Код ошибки=102\n\nZ3:\\A\nЗадан неправильный путь"));
  EXPECT_EQ(FsErrorText(-3, ""), U("Код ошибки=-3\n\nОшибка эмулятора диска,вызванная "
                                   "невозможностью\nчтения или записи данных flash-памяти."));
  EXPECT_EQ(FsErrorText(200, ""), U("Код ошибки=200\n\n200"));
  EXPECT_EQ(ConnectText(11), U("Устройство не отвечает "));
}

// Pairs two panes: view_ with the instrument's fs_ and local_ with localFs_. CopyObj is called on
// the source's file system and given the destination's view. AbortAll is global and stops later
// writes, so it is cleared at both ends of a test.
class LcdFs : public ::testing::Test {
 protected:
  void SetUp() override {
    AbortAll = false;
    local_.fs = &localFs_;
  }
  void TearDown() override {
    // The client goes first, while the simulator still answers; sim_ exists only once Start has
    // made it.
    fs_.reset();
    if (sim_) sim_->Stop();
    AbortAll = false;
  }
  // The order matters: the variable must name the link before TLCD_FS opens port 3, and the
  // simulator must already serve it. The adjust function changes the options before the simulator
  // is built from them.
  void Start(const std::function<void(sim::FsSimOptions&)>& adjust = {}) {
    // Together with the process id the counter gives each Start a link of its own, ending in -1,
    // -2 and so on.
    static int serial = 0;
    link_ = "/tmp/i31-lcd-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    env_ = std::make_unique<vrk::test::ScopedEnv>("VRK_COM3", link_);
    sim::FsSimOptions o;
    o.root = root_.Path();
    o.linkPath = link_;
    if (adjust) adjust(o);
    sim_ = std::make_unique<sim::FileServerSim>(o);
    ASSERT_TRUE(sim_->Start());
    bool connected = false;
    fs_ = std::make_unique<TLCD_FS>(&view_, 3, connected, loop_, [this] { loop_.PumpFor(200); });
    ASSERT_TRUE(connected);
    // The wait below ends in two ways. A refused server leaves IdentPending() true for good, so
    // without the check of Server() OldServerIsRefused would never return.
    view_.fs = fs_.get();
    // The combo box's wait for the identification.
    while (fs_->IdentPending() && fs_->Server()) loop_.PumpFor(200);
  }
  // Gives the host's path of an instrument file: Z3:\DIR\F1.TXT is H("DIR/F1.TXT"). L does the
  // same for the local folder.
  std::string H(const std::string& rel) const { return root_.Path() + "/" + rel; }
  std::string L(const std::string& rel) const { return localDir_.Path() + "/" + rel; }

  vrk::test::TempFolder root_, localDir_;
  std::string link_;
  std::unique_ptr<vrk::test::ScopedEnv> env_;
  std::unique_ptr<sim::FileServerSim> sim_;
  PumpedMessageLoop loop_;
  ScriptedDialogs dialogs_;
  View view_, local_;
  TWin_FS localFs_{&local_};
  // Declared last and so destroyed first, since it uses loop_ and view_.
  std::unique_ptr<TLCD_FS> fs_;
};

TEST_F(LcdFs, OldServerIsRefused) {
  Start([](sim::FsSimOptions& o) { o.version = 821; });
  EXPECT_EQ(fs_->Server(), nullptr);
  EXPECT_TRUE(fs_->IdentPending());
  ASSERT_FALSE(dialogs_.shown.empty());
  EXPECT_EQ(dialogs_.shown.back().text,
            U("Порт:3- Используется устаревшая версия программы Z3.bin"));
  dialogs_.shown.clear();
  // With the server gone a command fails at once with a single message and waits for no answer.
  EXPECT_FALSE(fs_->MakeDir("Z3:\\A"));
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, U("Устройство Порт:3 недоступно!"));
}

TEST_F(LcdFs, ListingTrashAndSpace) {
  Start();
  EXPECT_FALSE(fs_->IdentPending());
  std::filesystem::create_directory(H("DIR"));
  for (int i = 0; i < 200; ++i) Spit(H("DIR/F" + std::to_string(i) + ".TXT"), "abc");
  // A full 200 ms wait for each of the 200 entries would take 40 seconds; the limit shows that
  // entries are not waited for one by one.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(fs_->ReadDir("Z3:\\DIR"));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  // 200 files and "..", while "." is left out.
  EXPECT_EQ(view_.items.size(), 201u);
  EXPECT_EQ(view_.FindCaption("."), -1);
  const int up = view_.FindCaption("..");
  ASSERT_GE(up, 0);
  EXPECT_EQ(view_.items[static_cast<size_t>(up)].image, kImageParent);
  EXPECT_EQ(view_.items[static_cast<size_t>(up)].sub[3], "Z3:");
  // The caption has no extension: F0.TXT is found as F0, with TXT in the first column and the size
  // in the second.
  const int f0 = view_.FindCaption("F0");
  ASSERT_GE(f0, 0);
  EXPECT_EQ(view_.items[static_cast<size_t>(f0)].sub[0], "TXT");
  EXPECT_EQ(view_.items[static_cast<size_t>(f0)].sub[1], "3");
  EXPECT_TRUE(dialogs_.shown.empty()) << "a search ended with 127 shows nothing";

  ASSERT_TRUE(fs_->ReadDir("Z3:"));
  EXPECT_EQ(fs_->GetPath(), "Z3:");
  // Counting an empty trash also tells the user, hence the one message.
  EXPECT_EQ(fs_->GetTrashCount(), 0);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, U("Корзина диска Z3: пуста."));
  dialogs_.shown.clear();
  fs_->EmptyTrash();
  ASSERT_EQ(dialogs_.shown.size(), 1u) << "no question for an empty trash";

  dialogs_.shown.clear();
  EXPECT_TRUE(fs_->DeleteObj("Z3:\\DIR\\F1.TXT", 0));
  // The last argument is 0 for a file and 1 for a folder. This failure sets AbortAll, which the
  // test must clear by hand before it goes on.
  EXPECT_FALSE(fs_->DeleteObj("Z3:\\DIR\\NONE.TXT", 0));
  EXPECT_TRUE(AbortAll) << "a failed deletion stops the chain";
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_TRUE(dialogs_.shown[0].text.startsWith(U("Порт:3 Код ошибки=106")));
  AbortAll = false;
  QStringList trash;
  EXPECT_EQ(fs_->GetTrashCount(), 1);
  EXPECT_TRUE(fs_->FindTrash("Z3:", "*.*", &trash, 1));
  EXPECT_EQ(trash, QStringList{"Z3:\\DIR\\F1.TXT"});
  fs_->RestoreObj("Z3:\\DIR\\F1.TXT", false);
  EXPECT_EQ(fs_->GetTrashCount(), 0);
  EXPECT_TRUE(fs_->DeleteObj("Z3:\\DIR", 1));
  EXPECT_EQ(fs_->GetTrashCount(), 1) << "the folder, its files inside it";
  dialogs_.shown.clear();
  // One answer is enough: the first box is the question, the second reports the result.
  dialogs_.messageAnswers = {IdYes};
  fs_->EmptyTrash();
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(dialogs_.shown[1].text, U("Очистка корзины успешно завершена."));
  EXPECT_FALSE(std::filesystem::exists(H("DIR")));

  // 1500 bytes need three sectors of 512, as two hold only 1024. DIR is gone and the trash is
  // empty, so nothing else is counted.
  Spit(H("S"), std::string(1500, 's'));
  const TDiskSpace s = fs_->GetDiskSpace();
  EXPECT_EQ(s.DiskSize, 131072 * 512);
  EXPECT_EQ(s.DataSize, 3 * 512);
  EXPECT_EQ(s.TrashSize, 0);
}

TEST_F(LcdFs, TreesBothWaysAndTheOverwriteQuestion) {
  // With the instrument's side of the line spoiling, dropping and repeating frames.
  Start([](sim::FsSimOptions& o) {
    o.faults.randomPerMille = 20;
    o.faults.randomAckPerMille = 20;
    o.faults.losePollAnswers = 1;
  });
  std::filesystem::create_directories(L("src/sub"));
  // All bytes are equal, so a lost or doubled piece shows as a length other than 3000.
  Spit(L("src/a.bin"), std::string(3000, '\x16'));
  Spit(L("src/sub/b.txt"), "bee");
  // A fixed, even number of seconds: DOS stamps count in steps of two, so nothing is rounded. It
  // is set before the copy, which has to carry it to the instrument.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, L("src/a.bin").c_str(), times, 0);
  ASSERT_TRUE(localFs_.CopyObj(Q(L("src")), "Z3:\\T", &view_, 1));
  EXPECT_EQ(Slurp(H("T/a.bin")), std::string(3000, '\x16'));
  EXPECT_EQ(Slurp(H("T/sub/b.txt")), "bee");
  ASSERT_TRUE(fs_->ReadDir("Z3:\\T"));
  const int a = view_.FindCaption("a");
  ASSERT_GE(a, 0);
  EXPECT_EQ(view_.items[static_cast<size_t>(a)].sub[2], DosStampText(DosStampOf(1000000000)));

  ASSERT_TRUE(fs_->CopyObj("Z3:\\T", Q(L("back")), &local_, 1));
  EXPECT_EQ(Slurp(L("back/a.bin")), std::string(3000, '\x16'));
  EXPECT_EQ(Slurp(L("back/sub/b.txt")), "bee");

  // Onto an existing file: No keeps it, Cancel keeps it and stops, Yes overwrites.
  Spit(L("new.bin"), "new");
  dialogs_.shown.clear();
  // The three copies onto a.bin take these answers in turn. The copy to c.bin in between uses
  // none, so Yes is left for the last one.
  dialogs_.messageAnswers = {IdNo, IdCancel, IdYes};
  EXPECT_FALSE(localFs_.CopyObj(Q(L("new.bin")), "Z3:\\T\\a.bin", &view_, 0));
  EXPECT_EQ(Slurp(H("T/a.bin")).size(), 3000u);
  EXPECT_FALSE(AbortAll);
  EXPECT_FALSE(localFs_.CopyObj(Q(L("new.bin")), "Z3:\\T\\a.bin", &view_, 0));
  EXPECT_TRUE(AbortAll);
  EXPECT_EQ(dialogs_.shown[0].caption, U("Предупреждение!"));
  // With AbortAll set nothing is written.
  EXPECT_FALSE(localFs_.CopyObj(Q(L("new.bin")), "Z3:\\T\\c.bin", &view_, 0));
  EXPECT_FALSE(std::filesystem::exists(H("T/c.bin")));
  // Without this the next copy would be refused like the one to c.bin, before Yes could count.
  AbortAll = false;
  EXPECT_TRUE(localFs_.CopyObj(Q(L("new.bin")), "Z3:\\T\\a.bin", &view_, 0));
  EXPECT_EQ(Slurp(H("T/a.bin")), "new");
  EXPECT_FALSE(std::filesystem::exists(TempCopyPath().toStdString()));

  // A read the instrument ends with 101 shows nothing and leaves AbortAll clear.
  dialogs_.shown.clear();
  // The handlers are called directly, with no frame on the line. 101 adds no message; the search
  // ending with 0 adds the one counted below.
  fs_->Server()->OnRdFile(fs_->Server(), 0, 0, 0, 101);
  fs_->Server()->OnFindEnd(fs_->Server(), 0);
  ASSERT_EQ(dialogs_.shown.size(), 1u) << "a search that ends with 0 is an error";
  EXPECT_FALSE(AbortAll);
}

TEST_F(LcdFs, TextFilesNewFilesAndNamesWindows1251CannotHold) {
  Start();
  ASSERT_TRUE(fs_->ReadDir("Z3:"));
  // The text is stored in Windows-1251, one byte for each letter, and every line, the last
  // included, ends with CR LF.
  ASSERT_TRUE(fs_->WriteFromStrings(U("Z3:\\Т.TXT"), {U("Тест"), "b"}));
  EXPECT_EQ(Slurp(H("Т.TXT")), "\xD2\xE5\xF1\xF2\r\nb\r\n");
  // The length is given because a plain literal would end at the zero byte. Read back, that byte
  // becomes U+0402, the character at 0x80 in Windows-1251, and the b after it is kept.
  Spit(H("Z.BIN"), std::string("a\0b", 3));
  QStringList lines;
  ASSERT_TRUE(fs_->ReadToStrings("Z3:\\Z.BIN", lines));
  EXPECT_EQ(lines, QStringList{QString("a") + QChar(0x0402) + "b"});
  EXPECT_FALSE(fs_->ReadToStrings("Z3:\\NONE", lines));
  EXPECT_TRUE(AbortAll) << "a failed read stops the chain";
  AbortAll = false;

  // Only the last part of the path counts: the file lands in the current folder, Z3:, set by the
  // ReadDir above.
  EXPECT_TRUE(fs_->MakeFile("C:\\any\\EMPTY.DAT"));
  EXPECT_TRUE(std::filesystem::exists(H("EMPTY.DAT")));
  dialogs_.shown.clear();
  EXPECT_FALSE(fs_->MakeFile("Z.BIN")) << "an existing file is not emptied";
  EXPECT_EQ(Slurp(H("Z.BIN")).size(), 3u);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_TRUE(dialogs_.shown[0].text.contains(U("Файл уже существует.")));

  dialogs_.shown.clear();
  Spit(L("x"), "x");
  // The euro sign has a place in Windows-1251 but the two characters after it have none, and that
  // is enough to refuse the whole name.
  EXPECT_FALSE(localFs_.CopyObj(Q(L("x")), U("Z3:\\€日本"), &view_, 0));
  ASSERT_FALSE(dialogs_.shown.empty());
  EXPECT_TRUE(dialogs_.shown[0].text.startsWith(U("Недопустимое имя ")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_.Path()), {}), 4)
      << "nothing new on the disk (index, two text files, the empty file)";
}

TEST_F(LcdFs, InstrumentNamesNeverLeaveTheDestination) {
  Start([](sim::FsSimOptions& o) { o.bogusNames = {"..\\x", "a/b"}; });
  std::filesystem::create_directory(H("D"));
  Spit(H("D/ok.txt"), "ok");
  // The two bad names make the result false, yet the good file still arrives.
  EXPECT_FALSE(fs_->CopyObj("Z3:\\D", Q(L("out")), &local_, 1));
  EXPECT_EQ(Slurp(L("out/ok.txt")), "ok");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(L("out")), {}), 1);
  // Only "out" may be here; a followed "..\x" would have left a second entry beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(localDir_.Path()), {}), 1);
  int refused = 0;
  for (const auto& s : dialogs_.shown) refused += s.text.startsWith(U("Недопустимое имя "));
  EXPECT_EQ(refused, 2);
}

// A file that lost bytes on the way is no copy, though the instrument ended with "done": the
// user is told and the destination is not written. A whole one arrives with the mode of any
// new file.
TEST_F(LcdFs, DownloadsAreWholeOrTold) {
  Start();
  // 1048576 bytes, large enough for progress reports between 0 and 100, where the file is cut.
  Spit(H("BIG.BIN"), std::string(1 << 20, 'z'));
  Spit(H("SMALL.TXT"), "small");
  // The instrument's file shrinks while it is read: fewer bytes come than it announced.
  view_.onProgress = [&](const QString&, int pos) {
    // The first and last reports are passed over, so the cut comes after some data has arrived and
    // before the end.
    if (pos > 0 && pos < 100) ::truncate(H("BIG.BIN").c_str(), 0);
  };
  EXPECT_FALSE(fs_->CopyObj("Z3:\\BIG.BIN", Q(L("big.bin")), &local_, 0));
  view_.onProgress = nullptr;
  EXPECT_FALSE(std::filesystem::exists(L("big.bin")));
  EXPECT_FALSE(std::filesystem::exists(TempCopyPath().toStdString()));
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_TRUE(
      dialogs_.shown[0].text.startsWith(U("Порт:3 Файл Z3:\\BIG.BIN получен не полностью: ")))
      << dialogs_.shown[0].text.toStdString();
  // The total in the message is the size announced at the start, not what the file holds after the
  // cut.
  EXPECT_TRUE(dialogs_.shown[0].text.endsWith(U(" из 1048576 байт.")));

  dialogs_.shown.clear();
  // Mask 022 gives mode 0644 and mask 027 gives 0640.
  for (const mode_t mask : {mode_t{022}, mode_t{027}}) {
    // The mask belongs to the whole process, so it is put back right after the copy, before an
    // assertion can leave the test.
    const mode_t old = ::umask(mask);
    // The mask goes into the name in decimal, small-18 and small-23, so the second copy meets no
    // existing file and asks nothing.
    const std::string local = L("small-" + std::to_string(mask));
    EXPECT_TRUE(fs_->CopyObj("Z3:\\SMALL.TXT", Q(local), &local_, 0));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(local.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "umask " << mask;
    EXPECT_EQ(Slurp(local), "small");
  }
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(LcdFs, DisconnectLeavesTheDeviceUnavailable) {
  Start();
  sim_->SendDisconnect(1, 0);
  // Pumps for up to 5 seconds and stops as soon as the server object is gone.
  for (int i = 0; i < 50 && fs_->Server(); ++i) loop_.PumpFor(100);
  EXPECT_EQ(fs_->Server(), nullptr);
  ASSERT_FALSE(dialogs_.shown.empty());
  EXPECT_EQ(dialogs_.shown.back().text, U("Порт:3- DISCONNECT CTS = 0"));
  dialogs_.shown.clear();
  EXPECT_FALSE(fs_->ReadDir("Z3:"));
  EXPECT_EQ(dialogs_.shown.front().text, U("Устройство Порт:3 недоступно!"));
}

TEST_F(LcdFs, DisposedInsideItsOwnWaitGoesAfterIt) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  // The disposed object is freed from Qt's event queue, which needs an application. Qt keeps
  // references to argc and argv, so they are declared before it.
  QCoreApplication app(argc, argv);
  Start();
  std::filesystem::create_directory(H("D"));
  for (int i = 0; i < 50; ++i) Spit(H("D/F" + std::to_string(i)), "x");
  // Ownership passes to Dispose; left in fs_, the object would be freed a second time in TearDown.
  TLCD_FS* fs = fs_.release();
  bool disposed = false;
  // The user picks another drive while the listing waits.
  fs->Server()->OnFind = [&](TSrvIo*, const char*, int, int, int) {
    // The handler can run once for each of the 50 files, but the object may be disposed of only
    // once.
    if (!disposed) {
      disposed = true;
      TLCD_FS::Dispose(fs);
    }
  };
  EXPECT_TRUE(fs->ReadDir("Z3:\\D"));  // still alive here: the wait ended, nothing was freed
  EXPECT_TRUE(disposed);
  EXPECT_EQ(fs->Server(), nullptr);
  QCoreApplication::processEvents();  // now it goes
}

}  // namespace
}  // namespace vrk::fm
