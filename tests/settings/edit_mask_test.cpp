/*
 * Drives the mask editor together with the masks page, which reach each other through one Session:
 * the page's buttons start or open a mask in the editor, and a save in the editor shows up in the
 * page's list. Dialogs are scripted, so a test queues the file and message answers before the call
 * that asks and afterwards reads what was shown. Each test works in a temporary folder of its own.
 */
#include "settings/edit_mask.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "controls/dialogs.h"
#include "session/session.h"
#include "settings/core/mask.h"
#include "settings/masks.h"
#include "settings/masks_page.h"
#include "tests/platform/sparse_file.h"
#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The order of the members matters: dir is made from home's path, and session has to outlive the
// page and the editor, which are both given it.
struct EditorFixture : ::testing::Test {
  test::TempFolder home;
  QString dir = QString::fromStdString(home.Path()) + "/";
  Session session;  // where the page and the editor find each other
  std::unique_ptr<TMasksPage> page;
  std::unique_ptr<TForm_MaskEdit> editor;
  ScriptedDialogs dialogs;
  void SetUp() override {
    std::filesystem::create_directory(home.Path() + "/MASKS");
    page = std::make_unique<TMasksPage>(session, nullptr, dir);
    editor = std::make_unique<TForm_MaskEdit>(session, nullptr, dir);
  }
  // Left to the member destructors, dialogs would go before the windows, since it is declared
  // last; resetting here destroys them while it still stands.
  void TearDown() override {
    editor.reset();
    page.reset();
  }
  void Type(const QString& text) {
    editor->Memo->moveCursor(QTextCursor::End);
    editor->Memo->insertPlainText(text);
  }
  // A close event starts out accepted, so false means that the editor ignored it to stay open.
  // sendEvent returns only after the handler has run, with its questions asked and answered.
  bool Close() {
    QCloseEvent e;
    QCoreApplication::sendEvent(editor.get(), &e);
    return e.isAccepted();
  }
};

TEST_F(EditorFixture, NewMaskSavedAtOnceWritesTheTemplate) {
  EXPECT_TRUE(page->NewMask_Button->isEnabled());
  page->NewMask_Button->click();
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->windowTitle(), "Редактор масок");
  EXPECT_FALSE(editor->Modified());
  const std::string target = home.Path() + "/MASKS/new.mFD";
  dialogs.fileAnswers = {QString::fromStdString(target)};
  // Unchanged text is saved too. The new mask has no file name yet, so Save has to ask for one.
  EXPECT_TRUE(editor->Save1Click());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Сохранить как");
  EXPECT_EQ(dialogs.shown[0].request.fileName, "noname");
  EXPECT_EQ(dialogs.shown[0].request.defaultExt, "mFD");
  EXPECT_EQ(ReadAll(target), ReadAll(std::string(VRK_TEST_DATA) + "/masks/template.mFD"));
  EXPECT_EQ(editor->FileName(), QString::fromStdString(target));
  EXPECT_EQ(editor->windowTitle(), "Редактор масок:" + QString::fromStdString(target));
  // The masks page lists the new file.
  EXPECT_EQ(page->SrcList->count(), 1);

  // Save now writes to the same file without a dialog, separators repaired.
  editor->Memo->setPlainText("==h\n==u\n1 1\n2 2\n=ограничение снизу\n3 3");
  EXPECT_TRUE(editor->Save1Click());
  EXPECT_EQ(dialogs.shown.size(), 1u);
  // Two repairs show here: the separator with a single "=" gets "==" put in front, and the missing
  // closing "==" is added. The memo takes over the repaired text as well.
  EXPECT_EQ(ReadAll(target),
            MaskTextBytes({"==h", "==u", "1 1", "2 2", "===ограничение снизу", "3 3", "=="}));
  EXPECT_EQ(editor->Memo->toPlainText().split('\n').last(), "==");
}

TEST_F(EditorFixture, OpenLoadsAFileAndKeepsItsOwnName) {
  const std::string path = home.Path() + "/MASKS/z.mFZ";
  std::ofstream(path, std::ios::binary) << MaskTextBytes({"==Маска", "0 1", "9 1", "==", "=="});
  // The page's kind decides the extension the editor's dialog offers: radio 9 gives mFZ, while the
  // page as it starts gave mFD in the test above.
  page->RadioButton[9]->setChecked(true);
  dialogs.fileAnswers = {QString::fromStdString(path)};
  page->EditMask_Button->click();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Open);
  EXPECT_EQ(dialogs.shown[0].request.defaultExt, "mFZ");
  EXPECT_TRUE(dialogs.shown[0].request.filter.startsWith("*.mFZ|*.mFZ|"));
  EXPECT_EQ(editor->Memo->toPlainText(), "==Маска\n0 1\n9 1\n==\n==");
  EXPECT_EQ(editor->FileName(), QString::fromStdString(path));
  EXPECT_FALSE(editor->Modified());

  // Another save dialog of the program does not move the editor's file.
  dialogs.fileAnswers = {QString::fromStdString(home.Path() + "/MASKS/sum.mFZ")};
  // sum.mFZ does not exist yet, so no question about replacing it is expected.
  dialogs.messageAnswers = {};
  page->Masks[8].Active = true;
  page->Button1Click();
  Type("\n");
  EXPECT_TRUE(editor->Save1Click());
  EXPECT_EQ(editor->FileName(), QString::fromStdString(path));

  // Cancelled open: nothing changes.
  dialogs.fileAnswers = {};
  editor->Open1Click();
  EXPECT_EQ(editor->FileName(), QString::fromStdString(path));
}

// A file far larger than a mask is refused before it is read; the editor keeps its text.
TEST_F(EditorFixture, OpenRefusesAHugeFileWithoutReadingIt) {
  const std::string path = home.Path() + "/MASKS/huge.mFD";
  // The sparse file has its full length without taking that much disk space, and it begins like a
  // proper mask, so only its size speaks against it.
  ASSERT_TRUE(test::MakeSparseFile(path, "==Маска\r\n0 1\r\n"));
  editor->Memo->setPlainText("kept");
  dialogs.fileAnswers = {QString::fromStdString(path)};
  const long long before = test::BytesReadSoFar();
  editor->Open1Click();
  // The difference covers the open alone, not what was read earlier.
  EXPECT_LT(test::BytesReadSoFar() - before, test::kReadNothingMuch);
  ASSERT_EQ(dialogs.shown.size(), 2u);  // the open dialog, the box
  EXPECT_EQ(dialogs.shown[1].text.toStdString(),
            "Не удалось открыть файл '" + path +
                "': файл слишком велик (1024 МБ при допустимых 1 МБ).\nТакой файл не может быть "
                "маской: проверьте, что выбран нужный файл.");
  EXPECT_EQ(editor->Memo->toPlainText(), "kept");
  EXPECT_TRUE(editor->FileName().isEmpty());

  // A file that cannot be read at all gives the system's reason in Russian.
  dialogs.shown.clear();
  // The MASKS folder itself is given as the file: it exists but cannot be read as one.
  dialogs.fileAnswers = {QString::fromStdString(home.Path() + "/MASKS")};
  editor->Open1Click();
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_NE(dialogs.shown[1].text.toStdString().find("/MASKS': это папка, а не файл."),
            std::string::npos)
      << dialogs.shown[1].text.toStdString();
}

TEST_F(EditorFixture, QuestionBeforeNewAndClose) {
  editor->New1Click();
  Type("5 5\n");
  ASSERT_TRUE(editor->Modified());

  // Cancel: New stops, the text stays.
  dialogs.messageAnswers = {IdCancel};
  editor->New1Click();
  EXPECT_EQ(dialogs.shown.back().text, "Текущий файл изменен.Сохранить изменения?");
  EXPECT_EQ(dialogs.shown.back().caption, "Сообщения редактора масок");
  EXPECT_EQ(dialogs.shown.back().buttons, MsgButtons::YesNoCancel);
  EXPECT_TRUE(editor->Memo->toPlainText().contains("5 5"));

  // Cancel on closing keeps the window and the text.
  dialogs.messageAnswers = {IdCancel};
  EXPECT_FALSE(Close());
  EXPECT_TRUE(editor->Modified());

  // Yes with a save that fails: reported, the flag stays, the window stays.
  dialogs.messageAnswers = {IdYes, IdOk};
  dialogs.fileAnswers = {QString::fromStdString(home.Path() + "/no folder/m.mFD")};
  EXPECT_FALSE(Close());
  EXPECT_EQ(dialogs.shown.back().icon, MsgIcon::Error);
  EXPECT_TRUE(editor->Modified());

  // Yes with a save: written, then closed.
  const std::string saved = home.Path() + "/MASKS/kept.mFD";
  dialogs.messageAnswers = {IdYes};
  dialogs.fileAnswers = {QString::fromStdString(saved)};
  EXPECT_TRUE(Close());
  EXPECT_TRUE(std::filesystem::exists(saved));

  // No: closed without saving; the next New does not ask again.
  Type("6 6");
  dialogs.messageAnswers = {IdNo};
  const size_t asked = dialogs.shown.size();
  EXPECT_TRUE(Close());
  EXPECT_FALSE(editor->Modified());
  editor->New1Click();
  // The one new box is the question on closing. The answer No cleared the modified flag, so New
  // had nothing to ask.
  EXPECT_EQ(dialogs.shown.size(), asked + 1);
  // The file still holds what the earlier Yes wrote.
  EXPECT_EQ(ReadAll(saved).find("6 6"), std::string::npos);
}

TEST(MaskFileFilterTest, AllKindsThenAllFiles) {
  const QString f = MaskFileFilter();
  EXPECT_TRUE(f.startsWith("Маска АЧХ (*.mFD;*.vma)|*.mFD;*.vma|Маска ГВП (*.mGD;*.vmd)|"));
  EXPECT_TRUE(f.contains("|Маска С/Ш(L)-O.131(*.m1R)|*.m1R|Маска К+ (*.mKN)|*.mKN|"));
  EXPECT_TRUE(f.endsWith("|Маска Z(f)(*.mFZ)|*.mFZ|Все файлы (*.*)|*.*"));
  // Ten pairs of text and pattern: nine mask kinds and the entry for all files.
  EXPECT_EQ(QtNameFilters(f).size(), 10);
}

}  // namespace
}  // namespace vrk
