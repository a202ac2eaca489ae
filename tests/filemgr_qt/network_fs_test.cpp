// The network neighbourhood over a fixture mount table and user-mount folder in a temporary
// tree.
#include "filemgr/network_fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <algorithm>
#include <fstream>

#include "controls/dialogs.h"
#include "filemgr/navigate_view.h"
#include "tests/filemgr_qt/recording_view.h"
#include "tests/filemgr_qt/widget_app.h"
#include "tests/platform/temp_folder.h"

namespace vrk::fm {
namespace {

using test::RecordingView;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Each test has its own temporary tree. The file system is built in the test body rather than
// here, so a test can first change sources_ or rewrite the mount table.
class NetworkFs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Parents come before their children because mkdir makes one level at a time. "mnt/missing" is
    // left out on purpose: the table names it, but no folder stands behind it.
    for (const char* d : {"mnt", "mnt/data", "mnt/data/Sub", "mnt/my docs", "mnt/other", "gvfs",
                          "gvfs/smb-share:server=beta,share=pub,user=u", "gvfs/unrelated"})
      ::mkdir(P(d).c_str(), 0755);
    std::ofstream(P("mnt/data/report.txt")) << "r";
    // The proc and nfs4 rows must be passed over, as neither shows up among the expected servers.
    // Blanks separate the fields of a mount table, so a space within a name is written as \040.
    std::ofstream(P("mounts")) << "proc /proc proc rw 0 0\n"
                               << "//alpha/DATA " << P("mnt/data") << " cifs rw,vers=3.0 0 0\n"
                               << "//alpha/my\\040docs " << P("mnt/my\\040docs") << " smb3 rw 0 0\n"
                               << "//gone/x " << P("mnt/missing") << " cifs rw 0 0\n"
                               << "host:/export " << P("mnt/other") << " nfs4 rw 0 0\n";
    sources_.MountTable = Q(P("mounts"));
    sources_.UserMounts = Q(P("gvfs"));
  }
  std::string P(const std::string& rel) const { return dir_.Path() + "/" + rel; }
  std::vector<QString> Captions() const {
    std::vector<QString> out;
    for (const auto& i : view_.items) out.push_back(i.caption);
    return out;
  }

  vrk::test::TempFolder dir_;
  ScriptedDialogs dialogs_;
  RecordingView view_;
  TNetworkSources sources_;
};

TEST_F(NetworkFs, ServersSharesFoldersAndBack) {
  TNetwork_FS fs(&view_, sources_);
  EXPECT_TRUE(dialogs_.shown.empty());

  ASSERT_TRUE(fs.ReadDir(""));
  // Two alpha shares give one server row, and "gone" is listed although its mount point does not
  // exist. "beta" comes from a folder name under gvfs, not from the table.
  EXPECT_EQ(Captions(), (std::vector<QString>{"alpha", "beta", "gone"}));
  EXPECT_EQ(view_.items[0].image, kImageDir);
  // The last column holds the path to pass to ReadDir to open the row; for ".." on a server it is
  // empty, which leads back to the server list.
  EXPECT_EQ(view_.items[0].sub, (QStringList{"<DIR>", "", "", "//alpha"}));

  ASSERT_TRUE(fs.ReadDir("//alpha"));
  EXPECT_EQ(Captions(), (std::vector<QString>{"..", "alpha/DATA", "alpha/my docs"}));
  EXPECT_EQ(view_.items[0].image, kImageParent);
  EXPECT_EQ(view_.items[0].sub[3], "");
  EXPECT_EQ(view_.items[1].sub[3], Q(P("mnt/data")));
  EXPECT_EQ(view_.items[2].sub[3], Q(P("mnt/my docs")));

  ASSERT_TRUE(fs.ReadDir(Q(P("mnt/data"))));
  EXPECT_TRUE(fs.GetDirValid());
  EXPECT_EQ(fs.GetPath(), Q(P("mnt/data")));
  ASSERT_EQ(view_.FindCaption(".."), 0);
  EXPECT_EQ(view_.items[0].image, kImageParent);
  // At the root of a share ".." leads to the server, not to the local parent folder "mnt".
  EXPECT_EQ(view_.items[0].sub[3], "//alpha");
  const auto listed = Captions();
  // Local folders bring a ".." of their own, so the share's root must not end up with two.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), QString("..")), 1);
  ASSERT_TRUE(view_.Find("report"));
  ASSERT_TRUE(view_.Find("Sub"));
  QString parent;
  fs.ParentDir(Q(P("mnt/data")), parent);
  EXPECT_EQ(parent, "//alpha");

  // Inside a share the folders are local ones, ".." leading up within the share.
  ASSERT_TRUE(fs.ReadDir(view_.Find("Sub")->sub[3]));
  ASSERT_TRUE(view_.Find(".."));
  EXPECT_EQ(view_.Find("..")->sub[3], Q(P("mnt/data")));

  // A user-space mount is a share like the others.
  ASSERT_TRUE(fs.ReadDir("//beta"));
  ASSERT_EQ(Captions(), (std::vector<QString>{"..", "beta/pub"}));
  EXPECT_TRUE(fs.ReadDir(view_.items[1].sub[3]));
  // The mounted folder is empty, yet it still gets a way back to its server.
  EXPECT_EQ(view_.Find("..")->sub[3], "//beta");
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(NetworkFs, UnreachableShareKeepsTheListing) {
  TNetwork_FS fs(&view_, sources_);
  ASSERT_TRUE(fs.ReadDir("//gone"));
  const auto before = Captions();
  // The share fails to open, but the rows of //gone stay and the directory still counts as valid,
  // so the user keeps a usable list.
  EXPECT_FALSE(fs.ReadDir(Q(P("mnt/missing"))));
  EXPECT_FALSE(fs.Reachable);
  EXPECT_TRUE(fs.GetDirValid());
  EXPECT_EQ(Captions(), before);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  // The message names the share as the table does, not the local mount point that was asked for.
  EXPECT_EQ(dialogs_.shown[0].text, QString::fromUtf8("Устройство по //gone/x недоступно!"));
  EXPECT_EQ(dialogs_.shown[0].caption, QString::fromUtf8("Ошибка!"));

  // A server with nothing mounted is unreachable too.
  EXPECT_FALSE(fs.ReadDir("//nobody"));
  // In contrast to the failed share above, an unknown server leaves an empty view and no valid
  // directory.
  EXPECT_FALSE(fs.GetDirValid());
  EXPECT_TRUE(view_.items.empty());
}

TEST_F(NetworkFs, NoMountTable) {
  sources_.MountTable = Q(P("no-such-table"));
  TNetwork_FS fs(&view_, sources_);
  // This first message comes from the constructor, before anything is read; the ReadDir below adds
  // the second.
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, QString::fromUtf8("Не могу определить провайдера сети!"));
  EXPECT_FALSE(fs.ReadDir(""));
  EXPECT_FALSE(fs.GetDirValid());
  EXPECT_EQ(dialogs_.shown.size(), 2u);
}

TEST_F(NetworkFs, NoShareMountedSaysWhatWasLookedFor) {
  // The temporary stream closes at the end of this statement, so the new table is on disk before
  // the constructor runs. The table can be read but holds no share, and "mnt" has no share folders
  // by name, so the only message comes from ReadDir.
  std::ofstream(P("mounts"), std::ios::trunc) << "proc /proc proc rw 0 0\n";
  sources_.UserMounts = Q(P("mnt"));
  TNetwork_FS fs(&view_, sources_);
  EXPECT_FALSE(fs.ReadDir(""));
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text,
            QString::fromUtf8("Сетевое окружение пусто: не подключено ни одной сетевой папки "
                              "(SMB/CIFS).\n\nПодключите общую папку (mount -t cifs или в "
                              "файловом менеджере рабочего стола), и она появится здесь."));
  EXPECT_EQ(dialogs_.shown[0].caption, QString::fromUtf8("Ошибка!"));
}

// Up out of a share the server's list shows the share just left as the current item.
TEST_F(NetworkFs, UpOutOfAShareSelectsIt) {
  // Qt needs the application object before the first widget is made.
  test::WidgetApp();
  TNavigateView view;
  TNetwork_FS fs(&view, sources_);
  view.SetFileSystem(&fs);
  view.UpdateDir("//alpha");
  // Makes the row with this caption current, so that the Return key below opens it.
  view.SetPrevDirPosition("alpha/my docs");
  QTest::keyClick(&view, Qt::Key_Return);
  ASSERT_EQ(fs.GetPath(), Q(P("mnt/my docs")));
  EXPECT_EQ(view.currentItem()->text(0), "..");
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(fs.GetPath(), "//alpha");
  EXPECT_EQ(view.currentItem()->text(0), "alpha/my docs");
  // The cursor stands on the share just left, and Return would enter it again; moving to ".."
  // makes the next key go up.
  view.SetPrevDirPosition("..");
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(fs.GetPath(), "");
  EXPECT_EQ(view.currentItem()->text(0), "alpha");
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST(MountTable, Unescape) {
  // Three octal digits make one byte: \040 is 4*8 = 32, a space; \011 is 9, a tab; \134 is 64+24+4
  // = 92, a backslash.
  EXPECT_EQ(UnescapeMountField("/a\\040b\\011c\\134d"), "/a b\tc\\d");
  // Two digits are too few for an escape, and 9 below is not octal; both texts stay as they are.
  EXPECT_EQ(UnescapeMountField("/x\\04"), "/x\\04");
  EXPECT_EQ(UnescapeMountField("/x\\999"), "/x\\999");
}

}  // namespace
}  // namespace vrk::fm
