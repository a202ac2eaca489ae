// The file list view offscreen, over the local file system on a temporary tree.
#include "filemgr/navigate_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QTest>
#include <fstream>

#include "controls/dialogs.h"
#include "filemgr/local_fs.h"
#include "tests/filemgr_qt/widget_app.h"
#include "tests/platform/temp_folder.h"

namespace vrk::fm {
namespace {

class NavigateView : public ::testing::Test {
 protected:
  // fs_ already knows the view from its constructor; this closes the circle, and no test may
  // navigate before it.
  void SetUp() override { view_.SetFileSystem(&fs_); }
  std::string P(const std::string& rel) const { return dir_.Path() + "/" + rel; }
  QString Q(const std::string& rel) const { return QString::fromStdString(P(rel)); }
  std::vector<QString> Captions() const {
    std::vector<QString> out;
    for (int i = 0; i < view_.topLevelItemCount(); ++i)
      out.push_back(view_.topLevelItem(i)->text(0));
    return out;
  }
  // With no current row the result is an empty text, so a lost focus fails a comparison instead of
  // crashing the test.
  QString Focused() const { return view_.currentItem() ? view_.currentItem()->text(0) : ""; }

  QApplication& app_ = test::WidgetApp();  // before the widgets
  vrk::test::TempFolder dir_;
  ScriptedDialogs dialogs_;
  TNavigateView view_;
  TWin_FS fs_{&view_};
};

TEST_F(NavigateView, EnterWalksDownAndUp) {
  ::mkdir(P("A").c_str(), 0755);
  ::mkdir(P("A/B").c_str(), 0755);
  ::mkdir(P("A/C").c_str(), 0755);
  view_.UpdateDir(Q("A/B"));
  // Puts the focus on the row with this caption, which is the row the next key acts on.
  view_.SetPrevDirPosition("..");
  QTest::keyClick(&view_, Qt::Key_Return);
  EXPECT_EQ(fs_.GetPath(), Q("A"));
  // Going up puts the focus on the folder just left, B and not its neighbour C, so a second Return
  // leads straight back down.
  EXPECT_EQ(Focused(), "B");
  QTest::keyClick(&view_, Qt::Key_Return);
  EXPECT_EQ(fs_.GetPath(), Q("A/B"));
  EXPECT_EQ(Focused(), "..");
}

// A row as a listing would add it: the size is text, and "<DIR>" in the extension column marks a
// folder.
struct Row {
  const char* caption;
  const char* ext;
  const char* size;
  uint32_t stamp;
};

// The DOS date-time stamp of a day and time.
constexpr uint32_t Stamp(int year, int month, int day, int hour, int minute) {
  // The date fills the high 16 bits and the time the low 16, with seconds left at zero, so a later
  // moment is a larger number. Stamp(2030, 5, 1, 8, 0) has the date 50 << 9 | 5 << 5 | 1 = 0x64A1
  // and the time 8 << 11 = 0x4000, together 0x64A14000.
  return static_cast<uint32_t>(((year - 1980) << 9 | month << 5 | day) << 16 |
                               (hour << 11 | minute << 5));
}

void AddRows(TNavigateView& view, std::initializer_list<Row> rows) {
  // Folder rows get the file image as well, so it is the "<DIR>" text that the sort must go by to
  // keep them on top.
  for (const Row& r : rows)
    view.AddItem(kImageFile, r.caption, {r.ext, r.size, DosStampText(r.stamp), ""}, r.stamp);
}

TEST_F(NavigateView, SortKeepsDirectoriesOnTop) {
  AddRows(view_, {{"..", "<DIR>", "", Stamp(2020, 1, 1, 10, 0)},
                  {"zdir", "<DIR>", "", Stamp(2020, 1, 1, 10, 0)},
                  {"ten", "txt", "10", Stamp(2020, 1, 1, 23, 0)},
                  {"adir", "<DIR>", "", Stamp(2020, 1, 1, 10, 0)},
                  {"nine", "txt", "9", Stamp(2020, 1, 1, 10, 0)},
                  {"Big", "dat", "100", Stamp(2020, 1, 2, 10, 0)}});
  // The folders stay in the order they were added, whichever way the sizes run; a plain reversal
  // of the rows would turn them round too.
  const std::vector<QString> dirs = {"..", "zdir", "adir"};
  auto files = [&] {
    const auto all = Captions();
    return std::vector<QString>(all.begin() + 3, all.end());
  };
  auto top = [&] {
    const auto all = Captions();
    return std::vector<QString>(all.begin(), all.begin() + 3);
  };
  // Column 0 is sorted ascending from the start; a click on another column sorts it up.
  EXPECT_EQ(view_.SortColumn, 0);
  // A newly chosen column starts ascending, and choosing it again flips the direction.
  view_.ChangeSort(2);
  EXPECT_TRUE(view_.SortAscending);
  EXPECT_EQ(top(), dirs);
  // Sizes compare as numbers: 9, 10, 100. As text, "10" and "100" would come before "9".
  EXPECT_EQ(files(), (std::vector<QString>{"nine", "ten", "Big"}));
  // The arrow belongs to the sorted column alone, so it must leave column 0.
  EXPECT_FALSE(view_.headerItem()->icon(2).isNull());
  EXPECT_TRUE(view_.headerItem()->icon(0).isNull());
  view_.ChangeSort(2);
  EXPECT_FALSE(view_.SortAscending);
  EXPECT_EQ(top(), dirs);
  EXPECT_EQ(files(), (std::vector<QString>{"Big", "ten", "nine"}));
  view_.ChangeSort(2);
  EXPECT_TRUE(view_.SortAscending);
  // The same day compares equal: the listing order of ten and nine stays.
  view_.ChangeSort(3);
  // Compare takes no column and goes by the current one, so the sort by date must be set first.
  // The two rows are 13 hours apart on one day, which the date column treats as equal.
  EXPECT_EQ(view_.Compare(view_.topLevelItem(view_.FindCaption("ten")),
                          view_.topLevelItem(view_.FindCaption("nine"))),
            0);
  EXPECT_EQ(files().back(), "Big");
  view_.ChangeSort(0);
  EXPECT_EQ(files(), (std::vector<QString>{"Big", "nine", "ten"}));
}

// A click on a column's header sorts by it, a second one the other way, with the arrow in that
// header; dates compare by their stamps, so 2030 comes after 1995 and 2005.
TEST_F(NavigateView, HeaderClicksSortByDateAcrossCenturies) {
  // The date text has a two-digit year, so sorting by it would give 2005, 2030, 1995.
  AddRows(view_, {{"y2030", "dat", "1", Stamp(2030, 5, 1, 8, 0)},
                  {"y1995", "dat", "2", Stamp(1995, 5, 1, 8, 0)},
                  {"sub", "<DIR>", "", Stamp(2001, 1, 1, 0, 0)},
                  {"y2005", "dat", "3", Stamp(2005, 5, 1, 8, 0)}});
  view_.resize(800, 300);
  view_.show();
  // Section positions are reliable only after the window has been shown and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  QHeaderView* head = view_.header();
  auto click = [&](int column) {
    // The middle of the section is clicked, because a press near its edge would start resizing the
    // column.
    const QPoint at(head->sectionViewportPosition(column) + head->sectionSize(column) / 2,
                    head->height() / 2);
    QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
  };
  // QIcon has no comparison, so the arrows are drawn and compared as pixels.
  auto arrow = [&](int column) { return view_.headerItem()->icon(column).pixmap(16).toImage(); };
  ASSERT_EQ(view_.headerItem()->text(3), QString::fromUtf8("Дата"));
  click(3);
  EXPECT_EQ(Captions(), (std::vector<QString>{"sub", "y1995", "y2005", "y2030"}));
  EXPECT_TRUE(view_.headerItem()->icon(0).isNull());
  ASSERT_FALSE(view_.headerItem()->icon(3).isNull());
  // Kept as the reference for ascending: the second click must give another image, the third this
  // one again, and so must the first click on column 0.
  const QImage up = arrow(3);
  click(3);
  EXPECT_EQ(Captions(), (std::vector<QString>{"sub", "y2030", "y2005", "y1995"}));
  EXPECT_NE(arrow(3), up);
  click(3);
  EXPECT_EQ(Captions(), (std::vector<QString>{"sub", "y1995", "y2005", "y2030"}));
  EXPECT_EQ(arrow(3), up);
  click(0);
  EXPECT_TRUE(view_.headerItem()->icon(3).isNull());
  EXPECT_EQ(arrow(0), up);
}

TEST_F(NavigateView, CheckingAndSummary) {
  view_.AddItem(kImageParent, "..", {"<DIR>", "", "", ""}, 0);
  view_.AddItem(kImageFile, "a", {"txt", "600", "", ""}, 0);
  view_.AddItem(kImageFile, "b", {"TXT", "500", "", ""}, 0);
  view_.AddItem(kImageFile, "c", {"dat", "1000", "", ""}, 0);
  view_.AddItem(kImageDir, "d", {"<DIR>", "", "", ""}, 0);
  view_.SelectDeselect("*.txt", true);
  // The mask ignores case, so "TXT" counts as well. 600 + 500 = 1100 bytes are shown as 1 k
  // without the fraction, while the 1000 bytes below are still given in bytes.
  EXPECT_EQ(view_.CheckedText, QString::fromUtf8("1 k в 2 выделенных файлах"));
  view_.SelectDeselect("*.*", false);
  EXPECT_FALSE(view_.HasChecked);
  EXPECT_EQ(view_.CheckedText, "");
  view_.SelectDeselect("c.*", true);
  EXPECT_EQ(view_.CheckedText, QString::fromUtf8("1000 байт в 1 выделенных файлах"));

  // The key checks every row but "..", and doesn't invert: "c" is checked already from the step
  // before and must stay so.
  QTest::keyClick(&view_, Qt::Key_Asterisk, Qt::KeypadModifier);
  EXPECT_EQ(view_.topLevelItem(0)->checkState(0), Qt::Unchecked);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(view_.topLevelItem(i)->checkState(0), Qt::Checked) << i;
  EXPECT_EQ(view_.topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
  QTest::keyClick(&view_, Qt::Key_Slash, Qt::KeypadModifier);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(view_.topLevelItem(i)->checkState(0), Qt::Unchecked) << i;
  EXPECT_FALSE(view_.HasChecked);

  view_.SetPrevDirPosition("a");
  // Insert checks the focused row and steps to the next, so holding it down marks a run of files.
  QTest::keyClick(&view_, Qt::Key_Insert);
  EXPECT_EQ(view_.topLevelItem(view_.FindCaption("a"))->checkState(0), Qt::Checked);
  EXPECT_EQ(Focused(), "b");
}

TEST_F(NavigateView, DeleteCopyAndMove) {
  ::mkdir(P("A").c_str(), 0755);
  ::mkdir(P("A/B").c_str(), 0755);
  std::ofstream(P("A/f.txt")) << "data";
  view_.UpdateDir(Q("A"));

  // The parent entry can't be deleted; the call returns without even asking.
  view_.SetPrevDirPosition("..");
  view_.DeleteObj();
  EXPECT_TRUE(dialogs_.shown.empty());

  view_.CopyObj(view_.FindCaption("B"), Q("A/B/B"), &view_);
  // The copy is refused before it starts. Copying a folder into itself would keep finding the
  // entries it had just made.
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, QString::fromUtf8("Нельзя копировать каталог ") + Q("A/B") +
                                        QString::fromUtf8(" в собственный подкаталог ") +
                                        Q("A/B/B"));

  // A copy that cannot be made leaves the source of a move in place.
  view_.MoveRenameObj(view_.FindCaption("f"), Q("missing/f.txt"), &view_, 0);
  EXPECT_TRUE(std::filesystem::exists(P("A/f.txt")));

  // The refused copy and the failed move have left messages, and the count below is for the two
  // questions only.
  dialogs_.shown.clear();
  dialogs_.messageAnswers = {IdNo, IdYes};
  view_.SetPrevDirPosition("f");
  view_.DeleteObj();
  EXPECT_TRUE(std::filesystem::exists(P("A/f.txt")));
  // After No the focus is still on the file, so the same call asks about it again.
  view_.DeleteObj();
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(dialogs_.shown[1].caption, QString::fromUtf8("Удаление объекта"));
  // The row's caption is just "f"; the question joins it with the extension again.
  EXPECT_EQ(dialogs_.shown[1].text, QString::fromUtf8("Удалить файл f.txt из ") + Q("A") + "?");
  EXPECT_FALSE(std::filesystem::exists(P("A/f.txt")));
  EXPECT_EQ(view_.FindCaption("f"), -1);
}

TEST(NavigatePaths, SubPathByComponents) {
  // "/A" is the beginning of the text "/AB/A" but not of its components, so that pair is no match.
  // Equal paths count as inside, and a doubled or trailing slash changes nothing.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"/A", "/A/B", true},          {"/A", "/A", true},
      {"/A", "/AB/A", false},        {"/A", "/B/A", false},
      {"Z3:\\A", "Z3:\\A\\B", true}, {"/A/", "/A//B", true},
      {"/A", "/D/A", false}};
  for (const auto& [src, dst, sub] : cases)
    EXPECT_EQ(IsSubPath(src, dst), sub) << src << " " << dst;
}

TEST_F(NavigateView, PathShortenedFromTheFront) {
  const std::string deep = "very-long-folder-name/another-long-folder/Data/Sub";
  std::filesystem::create_directories(P(deep));
  view_.UpdateDir(Q(deep));
  const QFontMetrics fm(view_.font());
  // Room for the shortened path and two pixels more, which is too little for the long folder name
  // before "Data".
  view_.SetWidthStringPath(fm.horizontalAdvance("/.../Data/Sub") + 2);
  EXPECT_EQ(view_.PathText, "/.../Data/Sub");
  view_.SetWidthStringPath(100000);
  // The full path comes back, so shortening must start from the real path each time and not from
  // the text shown last.
  EXPECT_EQ(view_.PathText, Q(deep));

  // Measured with the title font, which the platform may size differently.
  const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
  view_.SetWidthStringPath(title.horizontalAdvance("/.../Data/Sub") + 2);
  // The width doesn't change here, only the font does, so switching to the caption has to shorten
  // the path anew.
  view_.SetPathInCaption(true);
  EXPECT_EQ(view_.PathText, "/.../Data/Sub");
}

TEST_F(NavigateView, EditorFileAndConversion) {
  ::mkdir(P("A").c_str(), 0755);
  ::mkdir(P("A/B").c_str(), 0755);
  ::mkdir(P("out").c_str(), 0755);
  std::ofstream(P("A/f.txt")) << "data";
  view_.UpdateDir(Q("A"));
  QString name = "untouched";
  for (const char* caption : {"..", "B"}) {
    view_.SetPrevDirPosition(caption);
    EXPECT_FALSE(view_.IsViewEditor(name)) << caption;
  }
  // When the answer is no, the caller's variable is left alone.
  EXPECT_EQ(name, "untouched");
  view_.SetPrevDirPosition("f");
  ASSERT_TRUE(view_.IsViewEditor(name));
  EXPECT_EQ(name, Q("A/f.txt"));

  TNavigateView other;
  TWin_FS otherFs(&other);
  other.SetFileSystem(&otherFs);
  other.UpdateDir(Q("out"));
  std::vector<std::pair<QString, QString>> calls;
  // The converter only records its call and writes nothing, so the f.cfg expected below has to be
  // put in place by ConvertObjCfg itself. The 7 shows that the parameter is passed on unchanged.
  const Converter upper = [&](int param, const QString& src, const QString& dst, QStringList*,
                              TFileSystem*) {
    calls.push_back({src, dst});
    EXPECT_EQ(param, 7);
    return true;
  };
  view_.ConvertObjCfg(view_.FindCaption("f"), Q("out/f.cfg"), &other, 7, upper, nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, Q("A/f.txt"));
  EXPECT_TRUE(std::filesystem::exists(P("out/f.cfg")));

  // A folder into its own subfolder is refused through the other view as well.
  view_.ConvertObjCfg(view_.FindCaption("B"), Q("A/B/C/B"), &other, 7, upper, nullptr);
  view_.CopyObj(view_.FindCaption("B"), Q("A/B/C/B"), &other);
  // One message from each of the two refused calls. The converter's count stays at one, so the
  // refusal comes before any conversion.
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_TRUE(dialogs_.shown[1].text.startsWith(QString::fromUtf8("Нельзя копировать каталог ")));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(P("A/B/C")));

  // A view with no file system and no rows: both calls must return without using either.
  TNavigateView unbound;
  unbound.ConvertObjCfg(0, "x", &other, 0, upper, nullptr);
  EXPECT_FALSE(unbound.IsViewEditor(name));
}

}  // namespace
}  // namespace vrk::fm
