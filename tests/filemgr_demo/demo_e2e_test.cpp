// The two-pane file manager driven through its commands: a local folder on the left, the
// simulated instrument as COM3 on the right, its line dropping, spoiling and repeating frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <random>

#include "controls/dialogs.h"
#include "filemgr/demo/demo_window.h"
#include "filemgr/lcd_fs.h"
#include "platform/serial_port.h"
#include "tests/filemgr/sim_fixture.h"

namespace vrk::fm {
namespace {

namespace fs = std::filesystem;
using Demo = TFileManagerDemo;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
QString U(const char* s) {
  return QString::fromUtf8(s);
}
std::string Noise(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g());
  return s;
}

// The simulator serves root_ (the flash disk) as COM3; the demo itself connects.
class DemoOnInstrument : public test::SimFixture {
 protected:
  void Start(const std::function<void(sim::FsSimOptions&)>& adjust = {}) {
    AbortAll = false;
    SimFixture::Start(adjust, false);
    if (HasFatalFailure()) return;
    std::ofstream(net_.Path() + "/mounts") << "";
    for (Demo::Pane* p : {&demo_.Left(), &demo_.Right()}) {
      p->Combo->SetMountSource([this] {
        return std::vector<TMountEntry>{{Q(local_.Path()), "LOCAL", kDriveFixed}};
      });
      p->Combo->SetPortProbe([](int n) { return n == 3 && ProbeComPort(3); });
      p->Combo->SetNetworkSources({Q(net_.Path() + "/mounts"), Q(net_.Path() + "/gvfs")});
    }
    demo_.AskText = [this](const QString&, const QString&, QString& text) {
      if (texts_.empty()) return false;
      text = texts_.front();
      texts_.pop_front();
      return true;
    };
    demo_.ChooseItem = [this](const QString&, const QStringList& items, QString& chosen) {
      offered_ = items;
      if (choices_.empty()) return false;
      chosen = choices_.front();
      choices_.pop_front();
      return true;
    };
    demo_.Start(Q(local_.Path()), U("Порт:3"));
    ASSERT_EQ(demo_.Right().Combo->currentText(), U("Порт:3"));
    ASSERT_NE(demo_.Right().Fs(), nullptr);
    ASSERT_EQ(demo_.Right().Fs()->GetPath(), "Z3:");
    ASSERT_EQ(demo_.Left().Fs()->GetPath(), Q(local_.Path()));
  }
  void TearDown() override {
    SimFixture::TearDown();
    AbortAll = false;
  }
  // Focuses the item of that caption in a pane and makes the pane active.
  void Focus(int pane, const QString& caption) {
    Demo::Pane& p = pane == 0 ? demo_.Left() : demo_.Right();
    demo_.SetActive(pane);
    const int i = p.View->FindCaption(caption);
    ASSERT_GE(i, 0) << caption.toStdString();
    p.View->SetPrevDirPosition(caption);
  }
  void Open(int pane, const QString& path) {
    Demo::Pane& p = pane == 0 ? demo_.Left() : demo_.Right();
    p.View->UpdateDir(path);
  }
  QStringList Texts() const {
    QStringList out;
    for (const auto& s : dialogs_.shown) out << s.text;
    return out;
  }

  // Every file and folder under a, with its content, matches b's (names compared without case:
  // the instrument keeps the case it was given, but matches names without it).
  static void ExpectSameTree(const fs::path& a, const fs::path& b) {
    std::map<std::string, std::string> ta, tb;
    auto collect = [](const fs::path& root, std::map<std::string, std::string>& out) {
      for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        for (char& c : rel) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out[rel] = e.is_directory() ? "<DIR>" : Slurp(e.path());
      }
    };
    collect(a, ta);
    collect(b, tb);
    ASSERT_EQ(ta.size(), tb.size());
    for (const auto& [name, data] : ta) {
      ASSERT_TRUE(tb.count(name)) << name;
      EXPECT_TRUE(tb[name] == data) << name << " differs";
    }
  }

  QApplication& app_ = *static_cast<QApplication*>(qApp);
  const vrk::test::TempFolder& flash_ = root_;
  vrk::test::TempFolder net_;
  ScriptedDialogs dialogs_;
  Demo demo_;
  std::deque<QString> texts_, choices_;
  QStringList offered_;
};

TEST_F(DemoOnInstrument, TreeThereAndBackRenameDeleteRestoreAndEmpty) {
  Start([](sim::FsSimOptions& o) {
    o.faults.corruptI = {3, 14, 40};
    o.faults.dropI = {6, 25, 61};
    o.faults.repeatI = {9, 33, 80};
  });
  const fs::path src = fs::path(local_.Path()) / "T";
  fs::create_directories(src / "SUB" / "EMPTY");
  Spit(src / "A.TXT", "first line\r\nsecond line\r\n");
  Spit(src / "SUB" / "B.BIN", Noise(150000, 7));
  Spit(src / "C.DAT", std::string(1, '\0'));
  demo_.Left().View->UpdateDir(Q(local_.Path()));

  // In: the left tree onto the instrument.
  Focus(0, "T");
  demo_.Run(Demo::kCopy);
  EXPECT_TRUE(dialogs_.shown.empty()) << Texts().join(" | ").toStdString();
  EXPECT_GE(demo_.Right().View->FindCaption("T"), 0);
  ExpectSameTree(src, fs::path(flash_.Path()) / "T");
  EXPECT_GT(sim_->FaultsApplied(), 0);

  // Back: into another local folder.
  fs::create_directory(fs::path(local_.Path()) / "BACK");
  Open(0, Q(local_.Path() + "/BACK"));
  Focus(1, "T");
  demo_.Run(Demo::kCopy);
  EXPECT_TRUE(dialogs_.shown.empty()) << Texts().join(" | ").toStdString();
  ExpectSameTree(src, fs::path(local_.Path()) / "BACK" / "T");

  // Rename on the instrument.
  Open(1, "Z3:\\T");
  Focus(1, "A");
  texts_ = {"RENAMED.TXT"};
  demo_.Run(Demo::kRename);
  EXPECT_EQ(demo_.Right().View->FindCaption("A"), -1);
  ASSERT_GE(demo_.Right().View->FindCaption("RENAMED"), 0);
  EXPECT_EQ(demo_.Right().View->currentItem()->text(0), "RENAMED");
  EXPECT_EQ(Slurp(fs::path(flash_.Path()) / "T" / "RENAMED.TXT"), Slurp(src / "A.TXT"));

  // Delete after the question, then the trash lists it and gives it back.
  Focus(1, "RENAMED");
  dialogs_.messageAnswers = {IdYes};
  demo_.Run(Demo::kDelete);
  ASSERT_FALSE(dialogs_.shown.empty());
  EXPECT_EQ(dialogs_.shown[0].text, U("Удалить файл RENAMED.TXT из Z3:\\T?"));
  EXPECT_EQ(demo_.Right().View->FindCaption("RENAMED"), -1);
  dialogs_.shown.clear();
  demo_.Run(Demo::kTrashList);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_TRUE(dialogs_.shown[0].text.contains("Z3:\\T\\RENAMED.TXT"))
      << dialogs_.shown[0].text.toStdString();
  choices_ = {"Z3:\\T\\RENAMED.TXT"};
  demo_.Run(Demo::kRestore);
  EXPECT_TRUE(offered_.contains("Z3:\\T\\RENAMED.TXT"));
  EXPECT_GE(demo_.Right().View->FindCaption("RENAMED"), 0);
  EXPECT_EQ(Slurp(fs::path(flash_.Path()) / "T" / "RENAMED.TXT"), Slurp(src / "A.TXT"));

  // Deleted again; emptying asks first, and a No keeps it.
  Focus(1, "RENAMED");
  dialogs_.shown.clear();
  dialogs_.messageAnswers = {IdYes, IdNo};
  demo_.Run(Demo::kDelete);
  demo_.Run(Demo::kEmptyTrash);
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_TRUE(dialogs_.shown[1].text.startsWith(U("После очистки корзины")));
  dialogs_.shown.clear();
  dialogs_.messageAnswers = {IdYes};
  demo_.Run(Demo::kEmptyTrash);
  EXPECT_TRUE(Texts().contains(U("Очистка корзины успешно завершена.")))
      << Texts().join(" | ").toStdString();
  dialogs_.shown.clear();
  demo_.Run(Demo::kTrashList);
  EXPECT_EQ(Texts(), QStringList({U("Корзина диска Z3: пуста.")}));

  // What stayed on the instrument is whole.
  fs::remove(src / "A.TXT");
  ExpectSameTree(src, fs::path(flash_.Path()) / "T");
}

// A name the instrument refuses ends the copy of a folder (its error stops everything), and
// what was left untried is counted for the user.
TEST_F(DemoOnInstrument, AnAbortedCopyTellsHowManyItemsWereNotCopied) {
  Start();
  const fs::path src = fs::path(local_.Path()) / "T";
  fs::create_directories(src / "sub");
  Spit(src / "sub" / "IN.TXT", "in");
  Spit(src / ".hidden", "h");
  for (int i = 0; i < 11; ++i) Spit(src / ("F" + std::to_string(i) + ".TXT"), "f");
  demo_.Left().View->UpdateDir(Q(local_.Path()));
  Focus(0, "T");
  demo_.Run(Demo::kCopy);
  const QStringList texts = Texts();
  ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts[0].contains(U("Код ошибки=103"))) << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains(".hidden"));
  EXPECT_EQ(texts[1], U("Копирование прервано. Не скопировано объектов: 12."));
  EXPECT_TRUE(fs::is_empty(fs::path(flash_.Path()) / "T"));
}

// A listed name that is no single name (a '/' in it, or "..") would put the copy outside the
// destination folder: it is refused, also at the top of a copy.
TEST_F(DemoOnInstrument, InstrumentNamesThatLeaveTheFolderAreRefused) {
  Start([](sim::FsSimOptions& o) { o.bogusNames = {"../ESCAPE.TXT", "a/b"}; });
  const fs::path dest = fs::path(local_.Path()) / "IN";
  fs::create_directory(dest);
  Open(0, Q(dest.string()));
  const std::pair<const char*, const char*> names[] = {{"../ESCAPE", "../ESCAPE.TXT"},
                                                       {"a/b", "a/b"}};
  for (const auto& [caption, name] : names) {
    dialogs_.shown.clear();
    Focus(1, U(caption));
    demo_.Run(Demo::kCopy);
    EXPECT_EQ(Texts(), QStringList{U("Недопустимое имя Z3:\\") + U(name)});
  }
  EXPECT_FALSE(fs::exists(fs::path(local_.Path()) / "ESCAPE.TXT"));
  EXPECT_TRUE(fs::is_empty(dest));
  EXPECT_EQ(std::distance(fs::directory_iterator(local_.Path()), {}), 1) << "IN alone";
}

TEST_F(DemoOnInstrument, CancelEndsALongCopy) {
  Start([](sim::FsSimOptions& o) {
    o.paceBps = 2000000;
    o.faults.randomPerMille = o.faults.randomAckPerMille = 20;
    o.faults.seed = 33;
  });
  const std::string big = Noise(1500000, 3);
  Spit(fs::path(local_.Path()) / "BIG.BIN", big);
  Spit(fs::path(local_.Path()) / "SMALL.TXT", "small");
  demo_.Left().View->UpdateDir(Q(local_.Path()));
  int reports = 0;
  bool cancelEnabled = false, copyEnabled = true;
  demo_.OnProgress = [&](const QString&, int pos) {
    if (pos <= 0 || pos >= 100 || ++reports != 3) return;
    cancelEnabled = demo_.Button(Demo::kCancel)->isEnabled();
    copyEnabled = demo_.Button(Demo::kCopy)->isEnabled();
    demo_.Button(Demo::kCancel)->click();
  };
  Focus(0, "BIG");
  demo_.Run(Demo::kCopy);
  EXPECT_GE(reports, 3);
  EXPECT_TRUE(cancelEnabled);
  EXPECT_FALSE(copyEnabled) << "no second command while one runs";
  EXPECT_FALSE(demo_.Busy());
  EXPECT_FALSE(demo_.Button(Demo::kCancel)->isEnabled());
  EXPECT_EQ(Slurp(fs::path(local_.Path()) / "BIG.BIN"), big) << "the source is untouched";
  EXPECT_FALSE(fs::exists(fs::path(flash_.Path()) / "BIG.BIN")) << "no cut copy is left";
  EXPECT_EQ(demo_.Right().View->FindCaption("BIG"), -1);
  EXPECT_GT(sim_->FaultsApplied(), 0);

  // The next command starts afresh on the same connection.
  demo_.OnProgress = {};
  dialogs_.shown.clear();
  Focus(0, "SMALL");
  demo_.Run(Demo::kCopy);
  EXPECT_EQ(Slurp(fs::path(flash_.Path()) / "SMALL.TXT"), "small");
  EXPECT_GE(demo_.Right().View->FindCaption("SMALL"), 0);
}

// The program's start-up loads Qt's own texts in Russian: its questions' buttons are not English.
TEST(DemoStartUp, QtButtonsSpeakRussian) {
  PrepareDemoApplication();
  EXPECT_EQ(QApplication::applicationName(), "vrkfm-demo");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), U("&Да"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), U("Отмена"));
}

}  // namespace
}  // namespace vrk::fm
