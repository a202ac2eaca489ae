// The drive and port combo boxes offscreen: entries from a fixture mount list and port probe,
// the binding of each kind of choice, and the instrument's session against the simulated file
// server.
#include "filemgr/combo_box_connect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <filesystem>
#include <fstream>

#include "controls/dialogs.h"
#include "filemgr/lcd_fs.h"
#include "filemgr/navigate_view.h"
#include "platform/serial_port.h"
#include "sim/vrkfs-sim/core/file_server_sim.h"
#include "tests/filemgr_qt/widget_app.h"
#include "tests/platform/temp_folder.h"

namespace vrk::fm {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
QString U(const char* s) {
  return QString::fromUtf8(s);
}

// The rows show which rule wins. iso9660 under /media with the removable flag set is still a CD,
// so the type comes before place and flag. vfat under /media/u is removable with the flag false,
// while ext4 at /mnt/usb needs the flag. tmpfs is a RAM disk at /tmp but excluded at
// /run/user/1000 and /dev/shm.
TEST(MountKind, ByTypeAndPlace) {
  struct Case {
    const char* type;
    const char* root;
    bool removable;
    int kind;
  } cases[] = {
      {"ext4", "/", false, kDriveFixed},
      {"ext4", "/home", false, kDriveFixed},
      {"vfat", "/media/u/STICK", false, kDriveRemovable},
      {"exfat", "/run/media/u/CARD", false, kDriveRemovable},
      {"ext4", "/mnt/usb", true, kDriveRemovable},
      {"iso9660", "/media/u/DISC", true, kDriveCd},
      {"udf", "/mnt/dvd", false, kDriveCd},
      {"cifs", "/mnt/share", false, kDriveRemote},
      {"nfs4", "/srv/nfs", false, kDriveRemote},
      {"fuse.sshfs", "/home/u/remote", false, kDriveRemote},
      {"tmpfs", "/tmp", false, kDriveRam},
      {"tmpfs", "/run/user/1000", false, kDriveExcluded},
      {"tmpfs", "/dev/shm", false, kDriveExcluded},
      {"proc", "/proc", false, kDriveExcluded},
      {"cgroup2", "/sys/fs/cgroup", false, kDriveExcluded},
      {"devpts", "/dev/pts", false, kDriveExcluded},
      {"squashfs", "/snap/core/1", false, kDriveExcluded},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MountKind(c.type, c.root, c.removable), c.kind) << c.type << " " << c.root;
}

// Feeds a box with mounts, ports and network sources the test controls, so the entries don't
// depend on the machine. Folders a_ and b_ really exist and can be read; c_ holds the network
// mount table.
class ComboBox : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(a_.Path() + "/sub");
    std::ofstream(b_.Path() + "/f.txt") << "x";
    // The CD's path does not exist, so it serves only as a listed entry. The empty label of the
    // RAM disk still gives a pair of brackets in its text, "path []".
    mounts_ = {{Q(a_.Path()), "DATA", kDriveFixed},
               {"/nonexistent-i33/cd", "CD1", kDriveCd},
               {Q(b_.Path()), "", kDriveRam}};
    // One line in the layout of a system mount table: source, mount point, type, options and two
    // numbers. Its host part is what the test later finds as HOST at the top of the network.
    std::ofstream(c_.Path() + "/mounts") << "//HOST/DATA " << a_.Path() << "/sub cifs rw 0 0\n";
  }
  // The working directory belongs to the whole process. It goes back before the temp folders are
  // destroyed, so the next test does not start inside one of them.
  void TearDown() override { QDir::setCurrent(cwd_); }
  // Call it before CreateWnd, which builds the entries from these sources.
  template <class Box>
  void Prepare(Box& box) {
    // The lambda reads mounts_ at each call, so a mount pushed later appears when the entries are
    // next built.
    box.SetMountSource([this] { return mounts_; });
    // freePort_ counts as free without touching a device, while simPort_ must also pass the real
    // probe. With both left at 0 no port gets listed.
    box.SetPortProbe(
        [this](int n) { return n == freePort_ || (n == simPort_ && ProbeComPort(n)); });
    // The second path is never created, so the gvfs source adds nothing and the user's own network
    // folders stay out of the list.
    box.SetNetworkSources({Q(c_.Path() + "/mounts"), Q(c_.Path() + "/no-gvfs")});
    box.SetNavigateView(&view_);
  }
  QStringList Entries(const QComboBox& box) const {
    QStringList out;
    for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
    return out;
  }
  // Setting the index from code does not send the signal Qt keeps for a user's choice, so
  // SelectDrive is called to bind the view.
  void Choose(TComboBoxConnect& box, const QString& text) {
    const int i = box.findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box.setCurrentIndex(i);
    box.SelectDrive();
  }

  // The application object has to exist before view_, which is a widget, so it is declared first.
  QApplication& app_ = test::WidgetApp();
  const QString cwd_ = QDir::currentPath();
  vrk::test::TempFolder a_, b_, c_;
  std::vector<TMountEntry> mounts_;
  int freePort_ = 0, simPort_ = 0;
  ScriptedDialogs dialogs_;
  TNavigateView view_;
};

TEST_F(ComboBox, DrivesAndNetwork) {
  QDir::setCurrent(Q(a_.Path() + "/sub"));
  freePort_ = 2;  // a drive box lists no ports
  TDriveComboBoxConnect box;
  EXPECT_EQ(box.IconMask(), 0x1F);
  Prepare(box);
  box.CreateWnd();
  const QString aText = Q(a_.Path()) + " [DATA]", bText = Q(b_.Path()) + " []";
  // Entries keep the order of the mount list, and the network comes last. The free port 2 is
  // absent.
  EXPECT_EQ(Entries(box),
            QStringList({aText, "/nonexistent-i33/cd [CD1]", bText, "Microsoft Windows Network"}));
  EXPECT_EQ(box.EntryPath(0), Q(a_.Path()));
  EXPECT_FALSE(box.itemIcon(1).isNull());
  EXPECT_TRUE(box.itemIcon(2).isNull()) << "a RAM disk has no picture";
  EXPECT_FALSE(box.itemIcon(3).isNull());

  // The current directory's mount is chosen and read.
  EXPECT_EQ(box.currentText(), aText);
  // Drive() is the bare path; the label in brackets belongs to the entry's text only.
  EXPECT_EQ(box.Drive(), Q(a_.Path()));
  ASSERT_NE(box.WinFS(), nullptr);
  EXPECT_EQ(view_.FileSystem(), box.WinFS());
  EXPECT_EQ(view_.FindCaption("sub"), 1);  // after ".."
  EXPECT_EQ(view_.currentItem(), view_.topLevelItem(0));

  Choose(box, bText);
  EXPECT_EQ(box.Drive(), Q(b_.Path()));
  EXPECT_EQ(view_.FileSystem(), box.WinFS()) << "the local file system is kept";
  EXPECT_GE(view_.FindCaption("f"), 0);

  // A folder is read itself, under its mount's entry.
  box.SetDrive(Q(a_.Path() + "/sub"));
  EXPECT_EQ(box.currentText(), aText);
  EXPECT_EQ(box.WinFS()->GetPath(), Q(a_.Path() + "/sub"));

  Choose(box, "Microsoft Windows Network");
  EXPECT_EQ(box.Drive(), "Microsoft Windows Network");
  ASSERT_NE(box.NetworkFS(), nullptr);
  EXPECT_EQ(view_.FileSystem(), box.NetworkFS());
  EXPECT_EQ(view_.FindCaption("HOST"), 0) << "the top of the neighbourhood is read";

  // A prefix that names no mount selects its entry and binds nothing.
  Choose(box, bText);
  box.SetDrive("Micro");
  EXPECT_EQ(box.currentText(), "Microsoft Windows Network");
  EXPECT_EQ(view_.FileSystem(), box.WinFS());
  EXPECT_EQ(box.WinFS()->GetPath(), Q(b_.Path()));
  EXPECT_TRUE(dialogs_.shown.empty());

  // A font change builds the entries anew and chooses the current drive again.
  mounts_.push_back({Q(c_.Path()), "NEW", kDriveRemovable});
  QFont big = box.font();
  big.setPointSize(big.pointSize() + 8);
  box.setFont(big);
  // Three first mounts, the new one and the network make 5, so NEW stands at index 3, ahead of the
  // network.
  EXPECT_EQ(box.count(), 5);
  EXPECT_EQ(box.itemText(3), Q(c_.Path()) + " [NEW]");
  // Before the font change the view showed b_. Afterwards the box is back on a_, at its root and
  // not in the sub folder read earlier.
  EXPECT_EQ(box.Drive(), Q(a_.Path()));
  EXPECT_EQ(box.WinFS()->GetPath(), Q(a_.Path()));
}

// An empty port box is a normal state: no index, no drive, an unbound view and no message.
TEST_F(ComboBox, NoFreePortNoEntries) {
  TPortComboBoxConnect box;
  EXPECT_EQ(box.IconMask(), 0x20);
  Prepare(box);
  box.CreateWnd();
  EXPECT_EQ(box.count(), 0);
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_TRUE(box.Drive().isEmpty());
  EXPECT_EQ(view_.FileSystem(), nullptr);
  EXPECT_TRUE(dialogs_.shown.empty());
}

// "Порт:" is five characters long and the number starts at the sixth, so "Порт:12" must give 12
// and not 1.
TEST_F(ComboBox, PortNumberAfterFiveCharacters) {
  // The variable is set before CreateWnd, as the entry's device is taken from it. The path does
  // not exist: the port is listed because the probe calls it free, and then fails to open.
  const vrk::test::ScopedEnv com12("VRK_COM12", "/nonexistent-i33/com12");
  freePort_ = 12;
  TPortComboBoxConnect box;
  Prepare(box);
  box.CreateWnd();
  EXPECT_EQ(Entries(box), QStringList({U("Порт:12")}));
  EXPECT_EQ(box.EntryDevice(0), "/nonexistent-i33/com12");
  Choose(box, U("Порт:12"));
  // The choice stays on the port although the connection failed; only the file system is missing.
  EXPECT_EQ(box.Drive(), U("Порт:12"));
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, U("Порт:12 COM-порт недоступен или отсутствует в системе "));
  EXPECT_EQ(box.LcdFS(), nullptr);
  EXPECT_EQ(view_.FileSystem(), nullptr);

  dialogs_.shown.clear();
  // No number, a letter in place of the number, and no colon: each leaves the view unbound without
  // a message, unlike a numbered port that fails to open.
  for (const char* value : {"Порт:", "Порт:x", "Порт"}) {
    box.SetDrive(U(value));
    EXPECT_EQ(view_.FileSystem(), nullptr) << value;
  }
  EXPECT_TRUE(dialogs_.shown.empty());
}

// Adds a running simulator reached as COM3 through VRK_COM3. The probe for port 3 goes to the real
// ProbeComPort, so the simulator has to run before a box is created.
class ComboBoxOnInstrument : public ComboBox {
 protected:
  void SetUp() override {
    ComboBox::SetUp();
    // The process id keeps test programs running side by side from sharing one link.
    link_ = "/tmp/i33-combo-" + std::to_string(getpid());
    env_ = std::make_unique<vrk::test::ScopedEnv>("VRK_COM3", link_);
    std::ofstream(root_.Path() + "/HELLO.TXT") << "hello";
    sim::FsSimOptions o;
    o.root = root_.Path();
    o.linkPath = link_;
    sim_ = std::make_unique<sim::FileServerSim>(o);
    // sim_ is already set here, so TearDown can call Stop even when the start fails.
    ASSERT_TRUE(sim_->Start()) << sim_->LastError();
    simPort_ = 3;
  }
  void TearDown() override {
    sim_->Stop();
    ComboBox::TearDown();
  }
  vrk::test::TempFolder root_;
  std::string link_;
  std::unique_ptr<vrk::test::ScopedEnv> env_;
  std::unique_ptr<sim::FileServerSim> sim_;
};

TEST_F(ComboBoxOnInstrument, DriveChangeEndsTheSession) {
  QDir::setCurrent("/");  // on no listed mount: nothing is chosen at first
  TPortDriveComboBoxConnect box;
  // 0x3F is the drive box's 0x1F and the port box's 0x20 together.
  EXPECT_EQ(box.IconMask(), 0x3F);
  Prepare(box);
  box.CreateWnd();
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(view_.FileSystem(), nullptr);
  EXPECT_EQ(box.itemText(box.count() - 1), U("Порт:3"));

  // The second round passes only if the first one let go of the port.
  for (int round = 0; round < 2; ++round) {
    Choose(box, U("Порт:3"));
    // Fetched anew in each round: the pointer from the round before belongs to a session that has
    // ended.
    TLCD_FS* lcd = box.LcdFS();
    ASSERT_NE(lcd, nullptr) << "round " << round;
    // Choosing the port returns only after the identification is over, so the test needs no wait
    // of its own.
    EXPECT_FALSE(lcd->IdentPending());
    EXPECT_EQ(view_.FileSystem(), lcd);
    EXPECT_EQ(lcd->GetPath(), "Z3:");
    EXPECT_GE(view_.FindCaption("HELLO"), 0);

    // Another drive ends the session; the view is bound to the local disk, not to the old link.
    Choose(box, Q(a_.Path()) + " [DATA]");
    EXPECT_EQ(box.LcdFS(), nullptr);
    EXPECT_EQ(view_.FileSystem(), box.WinFS());
    EXPECT_EQ(view_.FindCaption("HELLO"), -1);
    EXPECT_GE(view_.FindCaption("sub"), 0);
  }
  EXPECT_EQ(sim_->Connections(), 2) << "the second choice got the port again";

  // An unnumbered port ends the session too and leaves the view unbound.
  Choose(box, U("Порт:3"));
  ASSERT_NE(box.LcdFS(), nullptr);
  box.SetDrive(U("Порт:"));
  EXPECT_EQ(box.LcdFS(), nullptr);
  EXPECT_EQ(view_.FileSystem(), nullptr);
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.shown[0].text.toStdString();
}

// Entries shown raised or lowered stand for the same mounts and ports as before.
TEST_F(ComboBoxOnInstrument, CharCaseChangesTheTextsNotTheChoices) {
  QDir::setCurrent("/");
  TPortDriveComboBoxConnect box;
  Prepare(box);
  EXPECT_EQ(box.CharCase(), TEditCharCase::ecNormal);
  // Set before CreateWnd, so the entries are built raised from the start; the later change to
  // lower case works on a box already filled.
  box.SetCharCase(TEditCharCase::ecUpperCase);
  box.CreateWnd();
  const QString aText = Q(a_.Path()) + " [DATA]";
  EXPECT_EQ(Entries(box), QStringList({aText.toUpper(), "/NONEXISTENT-I33/CD [CD1]",
                                       (Q(b_.Path()) + " []").toUpper(),
                                       "MICROSOFT WINDOWS NETWORK", U("ПОРТ:3")}));
  Choose(box, U("ПОРТ:3"));
  // The choice keeps its own spelling. Were the path taken from the raised text, a_ would not be
  // found on a file system that tells case apart.
  EXPECT_EQ(box.Drive(), U("Порт:3"));
  ASSERT_NE(box.LcdFS(), nullptr);
  EXPECT_EQ(view_.FileSystem(), box.LcdFS());
  EXPECT_GE(view_.FindCaption("HELLO"), 0);

  Choose(box, aText.toUpper());
  EXPECT_EQ(box.Drive(), Q(a_.Path()));
  EXPECT_EQ(view_.FileSystem(), box.WinFS());
  EXPECT_GE(view_.FindCaption("sub"), 0);

  box.SetCharCase(TEditCharCase::ecLowerCase);
  EXPECT_EQ(box.currentText(), aText.toLower());
  EXPECT_EQ(box.itemText(box.count() - 1), U("порт:3"));
  // The drive is given in its normal spelling and still finds the lowered entry.
  box.SetDrive(U("Порт:3"));
  EXPECT_EQ(box.currentText(), U("порт:3"));
  EXPECT_NE(box.LcdFS(), nullptr);
  EXPECT_TRUE(dialogs_.shown.empty());
}

}  // namespace
}  // namespace vrk::fm
