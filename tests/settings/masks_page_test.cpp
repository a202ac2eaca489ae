/*
 * Checks the masks page over a real folder of small mask files: choosing a kind, moving files
 * between the folder's list and the kind's own list, and the limits combined from them. Tests act
 * on the page's widgets and then compare what has to agree: the visible list, Masks[kind].Files
 * and the combined points. Later tests cover lists stored in a stream, masks loaded by name,
 * saving and changing folders. MaskWindowHooks is shared state, so the fixture clears it before
 * and after each test.
 */
#include "settings/masks_page.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "controls/dialogs.h"
#include "session/session.h"
#include "settings/core/mask.h"
#include "settings/masks.h"
#include "tests/platform/sparse_file.h"
#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// page reads it; an existing file is replaced.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A program folder with MASKS and a few A(f) masks in it, and the page over it.
struct PageFixture : ::testing::Test {
  test::TempFolder home;
  std::string masks = home.Path() + "/MASKS";
  Session session;
  std::unique_ptr<TMasksPage> page;
  int contentChanges = 0;

  void SetUp() override {
    std::filesystem::create_directory(masks);
    // The points after the first separator are the upper limit, those after the second the lower
    // one. Over 0 to 100 a.mFD rises from 10 to 20 above and falls from -10 to -20 below; the
    // other files have an upper limit only.
    Write(masks + "/a.mFD", "==\r\n0 10\r\n100 20\r\n==\r\n0 -10\r\n100 -20\r\n==\r\n");
    Write(masks + "/b.mFD", "==\r\n50 1\r\n150 3\r\n==\r\n==\r\n");
    Write(masks + "/c.MFD", "==\r\n0 1\r\n10 1\r\n==\r\n==\r\n");
    Write(masks + "/z.mFZ", "==\r\n0 100\r\n1000 100\r\n==\r\n==\r\n");
    MaskWindowHooks() = {};
    // Joined before the page is built; the count of 0 checked in ListButtons shows that building
    // it reports no change.
    MaskWindowHooks().ContentChanged = [this] { ++contentChanges; };
    page =
        std::make_unique<TMasksPage>(session, nullptr, QString::fromStdString(home.Path()) + "/");
  }
  // The hook holds a pointer to this fixture, so it must not outlive it. The page goes first,
  // while the hook can still be called.
  void TearDown() override {
    page.reset();
    MaskWindowHooks() = {};
  }
  QStringList Items(QListWidget* l) {
    QStringList s;
    for (int i = 0; i < l->count(); ++i) s << l->item(i)->text();
    return s;
  }
  // Clears first, so that exactly the given rows end up selected; each row has to exist in the
  // list.
  void Select(QListWidget* l, std::initializer_list<int> rows) {
    l->clearSelection();
    for (int r : rows) l->item(r)->setSelected(true);
  }
  std::vector<std::string> Names(int kind) {
    std::vector<std::string> n;
    for (const MaskFileRef& f : page->Masks[kind].Files) n.push_back(f.Name);
    return n;
  }
};

TEST_F(PageFixture, KindRadiosChooseThePatternAndTheChosenFiles) {
  EXPECT_EQ(page->MaskFolder(), QString::fromStdString(masks));
  EXPECT_EQ(page->SrcListMask(), "*.mFD");
  // Extensions match in any letter case.
  EXPECT_EQ(Items(page->SrcList), (QStringList{"a.mFD", "b.mFD", "c.MFD"}));
  page->RadioButton[9]->setChecked(true);
  // Radios count from 1 and kinds from 0, so radio 9 stands for kind 8.
  EXPECT_EQ(page->CurMaskKind, 8u);
  EXPECT_EQ(Items(page->SrcList), QStringList{"z.mFZ"});
  page->RadioButton[1]->setChecked(true);
  // Radio 11 changes the extension and leaves the kind at 0. The folder has no *.vma file, so the
  // list is empty and IncludeBtn goes off until radio 10 brings files back.
  page->RadioButton[11]->setChecked(true);
  EXPECT_EQ(page->CurMaskKind, 0u);
  EXPECT_EQ(page->SrcListMask(), "*.vma");
  EXPECT_EQ(page->SrcList->count(), 0);
  EXPECT_FALSE(page->IncludeBtn->isEnabled());
  page->RadioButton[10]->setChecked(true);
  EXPECT_TRUE(page->IncludeBtn->isEnabled());
}

TEST_F(PageFixture, ListButtons) {
  TMASK& m = page->Masks[0];
  EXPECT_FALSE(page->ExcludeBtn->isEnabled());
  EXPECT_FALSE(page->Button1->isEnabled());

  // Nothing selected: ">" does nothing.
  page->SrcList->clearSelection();
  page->IncludeBtn->click();
  EXPECT_EQ(page->DstList->count(), 0);
  EXPECT_EQ(contentChanges, 0);

  // Several selected enter in reverse order; they are combined at once.
  Select(page->SrcList, {0, 1});
  page->IncludeBtn->click();
  EXPECT_EQ(Items(page->DstList), (QStringList{"b.mFD", "a.mFD"}));
  EXPECT_EQ(Names(0), (std::vector<std::string>{"b.mFD", "a.mFD"}));
  EXPECT_TRUE(m.Active);
  EXPECT_TRUE(m.Recheck);
  EXPECT_EQ(contentChanges, 1);
  // Combining adds the limits at the x values of both files: 0, 50, 100 and 150 make 4 points. At
  // 50, a.mFD gives 15, halfway from 10 to 20, and b.mFD gives 1, hence 16.
  ASSERT_EQ(m.UpperCount, 4);
  EXPECT_EQ(m.Upper[1].x, 50);
  EXPECT_EQ(m.Upper[1].y, 16);
  for (QPushButton* b : {page->ExcludeBtn, page->ExcAllBtn, page->Button1})
    EXPECT_TRUE(b->isEnabled());

  // ">>" takes every file again: a.mFD now counts twice.
  page->ExcAllBtn->click();
  Select(page->SrcList, {});
  page->IncAllBtn->click();
  page->IncAllBtn->click();
  EXPECT_EQ(page->DstList->count(), 6);
  EXPECT_EQ(Names(0).size(), 6u);

  // "X" removes the selected entries of both lists in step.
  Select(page->DstList, {0, 2, 3, 4});
  page->ExcludeBtn->click();
  EXPECT_EQ(Items(page->DstList), (QStringList{"b.mFD", "c.MFD"}));
  EXPECT_EQ(Names(0), (std::vector<std::string>{"b.mFD", "c.MFD"}));

  // Removing the last file puts the kind out of force but keeps its curves.
  Select(page->DstList, {0, 1});
  page->ExcludeBtn->click();
  EXPECT_FALSE(m.Active);
  EXPECT_GT(m.UpperCount, 0);
  EXPECT_FALSE(page->ExcludeBtn->isEnabled());

  page->IncAllBtn->click();
  // Emptying the list this way clears the curves too, unlike taking out the last entries with
  // ExcludeBtn above.
  page->ExcAllBtn->click();
  EXPECT_FALSE(m.Active);
  EXPECT_EQ(m.UpperCount + m.LowerCount, 0);
  // One report for each click that changed the list: ">", "<<", ">>" twice, "X" twice, ">>" and
  // "<<". The click with nothing selected is not among them.
  EXPECT_EQ(contentChanges, 8);
  // The kind's list is still there when the kind is taken up again.
  page->IncAllBtn->click();
  page->RadioButton[9]->setChecked(true);
  // The list shows the current kind's files only; those of kind 0 stay in its own entry and return
  // with radio 1.
  EXPECT_EQ(page->DstList->count(), 0);
  page->RadioButton[1]->setChecked(true);
  EXPECT_EQ(page->DstList->count(), 3);
}

TEST_F(PageFixture, MaskViolatedReadsThePageTable) {
  EXPECT_FALSE(MaskViolated(0, 1000, 50));
  Select(page->SrcList, {0});
  page->IncludeBtn->click();
  // At 50 the upper limit of a.mFD is 15. Reaching a limit already counts as a violation, above
  // and below alike.
  EXPECT_TRUE(MaskViolated(0, 15, 50));
  EXPECT_FALSE(MaskViolated(0, 14.9f, 50));
  EXPECT_TRUE(MaskViolated(0, -15, 50));
  EXPECT_FALSE(MaskViolated(9, 1000, 50));
  // The page's destructor withdraws its table, so a check made afterwards finds none instead of
  // reading freed memory.
  page.reset();
  EXPECT_EQ(Masks(), nullptr);
  EXPECT_FALSE(MaskViolated(0, 1000, 50));
}

// A file far larger than a mask, chosen on the page: said with its name and why, not read, and
// the mask is what the other files give.
TEST_F(PageFixture, AHugeFileChosenAsAMaskIsNamedAndNotRead) {
  ScriptedDialogs dialogs;
  const std::string huge = masks + "/huge.mFD";
  ASSERT_TRUE(test::MakeSparseFile(huge, "==\r\n0 99\r\n100 99\r\n==\r\n==\r\n"));
  // The file was made after the page had listed the folder, so the list has to be read again
  // before the row can be found.
  page->UpdateSrcList();
  const int row = static_cast<int>(Items(page->SrcList).indexOf("huge.mFD"));
  ASSERT_GE(row, 0);
  const long long before = test::BytesReadSoFar();
  Select(page->SrcList, {row});
  page->IncludeBtn->click();
  EXPECT_LT(test::BytesReadSoFar() - before, test::kReadNothingMuch);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text.toStdString(),
            "Файл маски '" + huge +
                "' не прочитан: файл слишком велик (1024 МБ при допустимых 1 МБ). Маска "
                "считается пустой; выберите файл маски.");
  EXPECT_EQ(dialogs.shown[0].icon, MsgIcon::Warning);
  // With the huge file as the only one chosen, the combined limit has no points and nothing can
  // violate it.
  EXPECT_EQ(page->Masks[0].UpperCount, 0);
  EXPECT_FALSE(MaskViolated(0, 1000, 50));
}

TEST_F(PageFixture, RecombiningRefreshesTheWindowsOfTheKind) {
  int freqTable = 0, freqDiagram = 0;
  MaskWindowHooks().FreqTable = [&] { ++freqTable; };
  MaskWindowHooks().FreqDiagram = [&] { ++freqDiagram; };
  // For kind 0 the signal type decides which window is refreshed: -1 leads to the table, 40 to the
  // diagram. The last check shows that the second click left the table alone.
  MaskWindowHooks().SignalType = [] { return -1; };
  Select(page->SrcList, {0});
  page->IncludeBtn->click();
  EXPECT_EQ(freqTable, 1);
  MaskWindowHooks().SignalType = [] { return 40; };
  page->ExcAllBtn->click();
  EXPECT_EQ(freqDiagram, 1);
  EXPECT_EQ(freqTable, 1);
}

TEST_F(PageFixture, StoredListsRoundTripAndOpenOnlySafeNames) {
  Write(home.Path() + "/top.mFD", "==\r\n0 1\r\n10 1\r\n==\r\n==\r\n");
  // This file exists, so "../outside.mFD" is dropped for its name and not because nothing is
  // there.
  Write(home.Path() + "/../outside.mFD", "==\r\n0 1\r\n10 1\r\n==\r\n==\r\n");
  std::FILE* f = std::tmpfile();
  const std::string list =
      EncodeMaskList({"a.mFD", "gone.mFD", "top.mFD", "../outside.mFD", "/etc/passwd", "A.MFD"});
  std::fwrite(list.data(), 1, list.size(), f);
  // Kind 0's own list, written after it.
  std::rewind(f);
  // Makes kind 8 current, so that the change to kind 0 made by ReadMaskList can be seen.
  page->RadioButton[9]->setChecked(true);
  page->ReadMaskList(f, 0);
  // Found in MASKS, in the program folder, and case-blind; the rest dropped.
  EXPECT_EQ(Names(0), (std::vector<std::string>{"a.mFD", "top.mFD", "A.MFD"}));
  // Each entry keeps the folder it was found in, here the program folder and not MASKS.
  EXPECT_EQ(page->Masks[0].Files[1].Folder, home.Path());
  EXPECT_TRUE(page->Masks[0].Active);
  // The kind read became the current one, combined.
  EXPECT_EQ(page->CurMaskKind, 0u);
  // a.mFD and A.MFD both have points at 0 and 100, top.mFD at 0 and 10, which gives the three x
  // values 0, 10 and 100.
  EXPECT_EQ(page->Masks[0].UpperCount, 3);
  EXPECT_EQ(page->DstList->count(), 3);

  std::FILE* out = std::tmpfile();
  int32_t bytes = 0;
  ASSERT_TRUE(page->WriteMaskList(out, 0, bytes));
  // 2 bytes stand ahead of the list and 2 ahead of each name, and a name takes one byte more than
  // its characters: 6 for a.mFD, 8 for top.mFD. That makes 28 in all.
  EXPECT_EQ(bytes, 2 + (2 + 6) + (2 + 8) + (2 + 6));
  std::rewind(out);
  // Emptied first, so the names checked next can only come from the stream.
  page->ExcAllBtn->click();
  page->ReadMaskList(out, 0);
  EXPECT_EQ(Names(0), (std::vector<std::string>{"a.mFD", "top.mFD", "A.MFD"}));
  std::fclose(out);
  std::fclose(f);

  // An empty list puts the kind out of force.
  std::FILE* empty = std::tmpfile();
  std::fwrite("\0\0", 1, 2, empty);
  std::rewind(empty);
  page->ReadMaskList(empty, 0);
  EXPECT_FALSE(page->Masks[0].Active);
  std::fclose(empty);
}

TEST_F(PageFixture, CutListKeepsAndCombinesWhatWasTaken) {
  std::string list = EncodeMaskList({"a.mFD", "b.mFD"});
  // b.mFD takes 6 bytes at the end of the list, so losing 3 cuts into its name and leaves a.mFD
  // whole.
  list.resize(list.size() - 3);
  std::FILE* f = std::tmpfile();
  std::fwrite(list.data(), 1, list.size(), f);
  std::rewind(f);
  page->ReadMaskList(f, 0);
  std::fclose(f);
  EXPECT_EQ(Names(0), std::vector<std::string>{"a.mFD"});
  // These are the two points of a.mFD alone; with b.mFD there would be 4.
  EXPECT_EQ(page->Masks[0].UpperCount, 2);
  EXPECT_EQ(page->Masks[0].Upper[1].y, 20);
}

TEST_F(PageFixture, WithoutViewMaskStoredListsAreOnlyReadOver) {
  MaskWindowHooks().ViewMask = [] { return false; };
  Select(page->SrcList, {0});
  page->IncludeBtn->click();
  // The tail stands for whatever follows the list in a file. Reading it next proves that the
  // ignored list was still passed over to its exact end.
  const std::string list = EncodeMaskList({"b.mFD"}) + "tail";
  std::FILE* f = std::tmpfile();
  std::fwrite(list.data(), 1, list.size(), f);
  std::rewind(f);
  page->ReadMaskList(f, 0);
  EXPECT_EQ(Names(0), std::vector<std::string>{"a.mFD"});
  char tail[5] = {};
  EXPECT_EQ(std::fread(tail, 1, 4, f), 4u);
  EXPECT_STREQ(tail, "tail");
  std::fclose(f);
  QString last;
  // Loading by name is held back in the same way, though b.mFD exists.
  page->LoadDosMask("b", ".mFD", 0, last);
  EXPECT_EQ(Names(0), std::vector<std::string>{"a.mFD"});
}

TEST_F(PageFixture, DosMask) {
  Write(masks + "/dos.vma", "==\r\n0 5\r\n10 5\r\n==\r\n==\r\n");
  QString last;
  page->LoadDosMask("DOS", ".vma", 0, last);
  EXPECT_EQ(last, "DOS");
  // The file is found whatever its letter case, but the entry keeps the name as it was given.
  EXPECT_EQ(Names(0), std::vector<std::string>{"DOS.vma"});
  EXPECT_TRUE(page->Masks[0].Active);
  EXPECT_EQ(page->Masks[0].Upper[0].y, 5);
  // The same name in another letter case changes nothing while the kind has its file.
  page->Masks[0].Upper[0].y = 77;
  page->LoadDosMask("dos", ".vma", 0, last);
  EXPECT_EQ(last, "DOS");
  EXPECT_EQ(page->Masks[0].Upper[0].y, 77);
  page->LoadDosMask("missing", ".vmd", 1, last);
  // A missing file leaves its kind out of force, yet the kind still becomes the current one.
  EXPECT_FALSE(page->Masks[1].Active);
  EXPECT_EQ(page->CurMaskKind, 1u);
  // The path would lead to the same dos.vma as before. A name with folders in it is not opened,
  // and the mask loaded earlier does not stay in force either.
  page->LoadDosMask("../MASKS/dos", ".vma", 0, last);
  EXPECT_FALSE(page->Masks[0].Active);
}

TEST_F(PageFixture, SavingTheCombinedMask) {
  ScriptedDialogs dialogs;
  Select(page->SrcList, {0});
  page->IncludeBtn->click();
  const QString target = QString::fromStdString(masks + "/sum.mFD");
  Write(target.toStdString(), "old");
  // Exists: No asks for a name again, then Yes replaces it.
  dialogs.fileAnswers = {target, target};
  dialogs.messageAnswers = {IdNo, IdYes};
  page->Button1->click();
  // Two rounds of a file dialog followed by the question about replacing, the first of them ended
  // by No.
  ASSERT_EQ(dialogs.shown.size(), 4u);
  EXPECT_EQ(dialogs.shown[0].text, "Сохранить комбинированную маску как");
  EXPECT_EQ(dialogs.shown[0].request.fileName, "newmask");
  EXPECT_EQ(dialogs.shown[0].request.defaultExt, "mFD");
  EXPECT_TRUE(dialogs.shown[0].request.filter.startsWith("*.mFD|*.mFD|Маска АЧХ (*.mFD;*.vma)|"));
  EXPECT_EQ(dialogs.shown[0].request.folder, QString::fromStdString(home.Path()) + "/MASKS");
  EXPECT_EQ(dialogs.shown[1].text, "Имя '" + target + "' уже существует! Перезаписать?");
  EXPECT_EQ(dialogs.shown[1].caption, "Внимание!");
  // Lines that begin with "==" part the title, the upper points and the lower points. These are
  // the points of a.mFD, written with six decimals.
  EXPECT_EQ(ReadAll(target.toStdString()),
            MaskTextBytes({"==Маска " + target.toStdString() + " ", "==ед.изм1==ед.изм2 ",
                           "   0.000000    10.000000", "   100.000000    20.000000",
                           "==ед.изм1==ед.изм2 ", "   0.000000    -10.000000",
                           "   100.000000    -20.000000", "====================="}));
  // The page read the folder again by itself after the save.
  EXPECT_TRUE(Items(page->SrcList).contains("sum.mFD"));

  // A file that cannot be made is reported; nothing else changes.
  dialogs.shown.clear();
  dialogs.fileAnswers = {QString::fromStdString(home.Path()) + "/no such folder/x.mFD"};
  page->Button1->click();
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].icon, MsgIcon::Error);
  EXPECT_TRUE(dialogs.shown[1].text.contains("no such folder/x.mFD"));

  // Cancelled: nothing written.
  dialogs.shown.clear();
  // No file answers are left, which the scripted dialog takes as cancelled, so the dialog itself
  // is the only thing shown.
  page->Button1->click();
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(PageFixture, FolderListMovesTheFileListWithoutTheProcessFolder) {
  // The process folder is shared by the whole program, so browsing on the page must not move it.
  const std::string before = std::filesystem::current_path().string();
  std::filesystem::create_directory(masks + "/Сети");
  Write(masks + "/Сети/net.mFD", "==\r\n0 1\r\n10 1\r\n==\r\n==\r\n");
  page->TabSheet5Enter();
  QListWidgetItem* sub = nullptr;
  for (int i = 0; i < page->DirectoryListBox1->count(); ++i)
    if (page->DirectoryListBox1->item(i)->text().trimmed() == "Сети")
      sub = page->DirectoryListBox1->item(i);
  ASSERT_NE(sub, nullptr);
  // Emitted by hand in place of a user activating the entry.
  emit page->DirectoryListBox1->itemActivated(sub);
  EXPECT_EQ(Items(page->SrcList), QStringList{"net.mFD"});
  Select(page->SrcList, {0});
  page->IncludeBtn->click();
  EXPECT_EQ(page->Masks[0].Files[0].Folder, masks + "/Сети");
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  // The entry is opened in its own folder whatever the list shows later.
  page->SetMaskFolder(QString::fromStdString(home.Path()));
  page->CombineMasks();
  // Both points of net.mFD are there although the page now shows another folder: combining goes by
  // the folder kept in the entry.
  EXPECT_EQ(page->Masks[0].UpperCount, 2);
}

}  // namespace
}  // namespace vrk
