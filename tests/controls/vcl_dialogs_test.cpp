/*
 * Tests the helpers that stand between the program and Qt: control handlers, dialogs, JPEG
 * pictures and help pages. Dialog tests either use scripted answers, which need no window, or open
 * a real modal box and operate it from a timer that fires inside the box's own event loop. Picture
 * tests encode their own JPEG data first, and help tests build a small folder of pages. The help
 * service keeps static state, so its test resets that state after use.
 */
#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE declared first
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <vector>

#include "controls/dialogs.h"
#include "controls/help_service.h"
#include "controls/jpeg_decode.h"
#include "controls/picture.h"
#include "controls/vcl.h"

namespace vrk {
namespace {

// A change made by code runs the check box and radio handlers but not the combo box handler, which
// answers to activated, the signal Qt sends for a user's choice.
TEST(VclSemantics, CodeRunsHandlersExceptForComboIndexes) {
  QCheckBox box;
  QComboBox combo;
  combo.addItems({"a", "b"});
  QRadioButton radio;
  int boxRuns = 0, comboRuns = 0, radioRuns = 0;
  OnCheckBoxClick(&box, [&] { ++boxRuns; });
  OnComboChange(&combo, [&] { ++comboRuns; });
  OnRadioClick(&radio, [&] { ++radioRuns; });
  box.setChecked(true);
  box.setChecked(true);  // no change, no click
  combo.setCurrentIndex(1);
  SetRadioChecked(&radio, true);
  EXPECT_EQ(boxRuns, 1);
  EXPECT_EQ(comboRuns, 0);
  EXPECT_EQ(radioRuns, 1);
  emit combo.activated(0);
  EXPECT_EQ(comboRuns, 1);
}

TEST(VclSemantics, AutoExclusiveRadioCanBeUncheckedAndCaretGoesToStart) {
  QWidget parent;
  auto* a = new QRadioButton(&parent);
  auto* b = new QRadioButton(&parent);
  a->setChecked(true);
  // Qt refuses to uncheck the selected button of an auto-exclusive group through
  // setChecked(false). The helper must manage it and still leave the button exclusive, hence the
  // check of autoExclusive below.
  SetRadioChecked(a, false);
  EXPECT_FALSE(a->isChecked());
  EXPECT_FALSE(b->isChecked());
  EXPECT_TRUE(a->autoExclusive());
  QLineEdit edit;
  SetEditText(&edit, "12.34");
  EXPECT_EQ(edit.cursorPosition(), 0);
}

TEST(Dialogs, ScriptedAnswersAreRecordedAndDefaultToTheFirstButton) {
  // Creating this object is enough to make CurrentDialogs() return it.
  ScriptedDialogs dialogs;
  dialogs.messageAnswers = {IdNo};
  dialogs.fileAnswers = {"/tmp/x.cfg"};
  EXPECT_EQ(CurrentDialogs().MessageBox(nullptr, "t", "c", MsgButtons::YesNo, MsgIcon::Question),
            IdNo);
  // Answers are used up in order. The list held only IdNo, so this second box falls back to its
  // first button, Yes.
  EXPECT_EQ(CurrentDialogs().MessageBox(nullptr, "t2", "c", MsgButtons::YesNo, MsgIcon::Warning),
            IdYes);
  EXPECT_EQ(CurrentDialogs().OpenFile(nullptr, {"Open", "/data", "", "cfg", "", 1}), "/tmp/x.cfg");
  EXPECT_TRUE(CurrentDialogs().SaveFile(nullptr, {}).isEmpty());  // cancelled
  QColor c(Qt::red);
  // With no scripted colour the call counts as cancelled and must leave the caller's colour
  // untouched.
  EXPECT_FALSE(CurrentDialogs().ChooseColor(nullptr, "colour", c));
  EXPECT_EQ(c, QColor(Qt::red));
  // Two message boxes, one open, one save and one colour request; cancelled dialogs are recorded
  // too.
  ASSERT_EQ(dialogs.shown.size(), 5u);
  EXPECT_EQ(dialogs.shown[1].text, "t2");
  EXPECT_EQ(dialogs.shown[2].kind, ScriptedDialogs::Kind::Open);
  // For a file dialog the record's caption holds the starting folder, not the title "Open".
  EXPECT_EQ(dialogs.shown[2].caption, "/data");
}

TEST(Dialogs, ABoxKeepsBothItsCaptionAndItsText) {
  struct Case {
    const char* caption;
    const char* text;
  };
  // A short text under a long caption, as the link's boxes have them, and the other way round.
  const Case cases[] = {
      {"Анализатор VRK-5 Ошибка инициализации!", "COM1: OK"},
      {"Ошибка!", "Несовместимый формат файла результатов"},
  };
  for (const Case& c : cases) {
    const QString caption = QString::fromUtf8(c.caption), text = QString::fromUtf8(c.text);
    int width = 0, captionWidth = 0, labelWidth = 0, textWidth = 0;
    // Must be queued before MessageBox, which blocks until the box closes. The zero timer then
    // fires inside the box's event loop, when its widths can be measured.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      QFont title = box->font();
      // The width of the caption is estimated in bold, as the title bar's own font is not
      // available from the box.
      title.setBold(true);
      captionWidth = QFontMetrics(title).horizontalAdvance(caption);
      width = box->width();
      // Qt gives the text label of a message box this internal object name.
      const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      ASSERT_NE(label, nullptr);
      labelWidth = label->width();
      textWidth = label->fontMetrics().horizontalAdvance(text);
      box->accept();
    });
    QtDialogs().MessageBox(nullptr, text, caption, MsgButtons::Ok, MsgIcon::Warning);
    EXPECT_GE(width, captionWidth + 100) << c.caption;  // and the title bar's icon and buttons
    EXPECT_GE(labelWidth, textWidth) << c.text;
  }
}

TEST(Dialogs, FiltersBecomeQtNameFilters) {
  EXPECT_EQ(
      QtNameFilters(QString::fromUtf8("Файл конфигурации ( *.cfg)|*.cfg|Все файлы (*.*)|*.*")),
      (QStringList{QString::fromUtf8("Файл конфигурации ( *.cfg) (*.cfg)"),
                   QString::fromUtf8("Все файлы (*.*) (*.*)")}));
  // Several masks separated by semicolons become a list separated by spaces, the form Qt expects.
  // Text without a bar has no mask and yields no filter.
  EXPECT_EQ(QtNameFilters("Masks|*.mFD;*.vma"), QStringList{"Masks (*.mFD *.vma)"});
  EXPECT_TRUE(QtNameFilters("odd").isEmpty());

  // The open dialog lists the descriptions as the program words them, each once.
  QStringList shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // The timer may fire before the dialog is visible, so it keeps polling every 10 ms until it
    // is.
    if (!dialog || !dialog->isVisible()) return;
    poll.stop();
    // This is the object name inside Qt's own file dialog; a native dialog has no such child, and
    // shown would stay empty.
    if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo"))
      for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
    // Closes the modal dialog so that OpenFile can return, with an empty path as for a cancel.
    dialog->reject();
  });
  poll.start(10);
  QtDialogs qt;
  FileDialogRequest request;
  request.folder = QDir::tempPath();
  request.filter = QString::fromUtf8("Файл конфигурации ( *.cfg)|*.cfg|Все файлы (*.*)|*.*");
  EXPECT_TRUE(qt.OpenFile(nullptr, request).isEmpty());
  EXPECT_EQ(shown, (QStringList{QString::fromUtf8("Файл конфигурации ( *.cfg)"),
                                QString::fromUtf8("Все файлы (*.*)")}));
}

// Makes a one-colour picture in memory, so the tests need no picture file of their own. The
// libjpeg calls must keep this order.
std::vector<unsigned char> EncodeJpeg(int w, int h) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error handler must be in place before jpeg_create_compress, which may already report
  // errors through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // A null buffer and zero size tell jpeg_mem_dest to allocate the memory itself; the caller then
  // owns it and must free it.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that has to be set first.
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(w * 3, 200);
  // jpeg_write_scanlines advances next_scanline, which ends the loop. The same row is written each
  // time.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  // buffer and size are final only after jpeg_finish_compress, and the copy must be made before
  // the buffer is freed.
  std::vector<unsigned char> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  free(buffer);
  return out;
}

TEST(Picture, DecodesJpegAndIgnoresWhatItCannotDecode) {
  QTemporaryDir dir;
  const std::vector<unsigned char> jpeg = EncodeJpeg(16, 8);
  JpegImage decoded;
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), decoded));
  EXPECT_EQ(decoded.width, 16);
  EXPECT_EQ(decoded.height, 8);
  // Three bytes a pixel without row padding: 16 * 8 * 3 = 384.
  EXPECT_EQ(decoded.rgb.size(), 16u * 8 * 3);

  const QString good = dir.filePath("picture.jpg");
  QFile f(good);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<qint64>(jpeg.size()));
  f.close();
  EXPECT_EQ(LoadJpegPicture(good).size(), QSize(16, 8));

  // A truncated file, a text file and a missing file all give no picture.
  const QString cut = dir.filePath("cut.jpg");
  QFile c(cut);
  ASSERT_TRUE(c.open(QIODevice::WriteOnly));
  // The first 20 bytes keep the JPEG signature but end before any image data, so decoding starts
  // and then fails.
  c.write(reinterpret_cast<const char*>(jpeg.data()), 20);
  c.close();
  EXPECT_TRUE(LoadJpegPicture(cut).isNull());
  const unsigned char text[] = "not a picture";
  EXPECT_FALSE(DecodeJpeg(text, sizeof text, decoded));
  // decoded still held the 16 by 8 picture, so a failed call must also empty the pixels from the
  // earlier one.
  EXPECT_TRUE(decoded.rgb.empty());
  EXPECT_TRUE(LoadJpegPicture(dir.filePath("missing.jpg")).isNull());
}

TEST(HelpService, OpensThePageOfTheContextOnlyWhenInstalled) {
  QTemporaryDir dir;
  std::vector<QString> opened;
  HelpService::SetOpener([&](const QString& p) { opened.push_back(p); });
  HelpService::SetHelpFile(dir.filePath("Vrkwin.hlp"));
  // Pages are looked for in a folder named after the help file, with .help for .hlp; until it
  // exists the call reports failure.
  EXPECT_FALSE(HelpService::HelpContext(40));  // no help folder installed
  QDir(dir.path()).mkdir("Vrkwin.help");
  // Empty files suffice, since the opener only records the path.
  for (const char* page : {"40.html", "index.html"}) {
    QFile f(dir.filePath(QString("Vrkwin.help/") + page));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_TRUE(HelpService::HelpContext(40));
  EXPECT_TRUE(HelpService::Help(HELP_FINDER));
  EXPECT_FALSE(HelpService::Help(HELP_HELPONHELP));
  EXPECT_FALSE(HelpService::HelpContext(52));
  // Only context 40 and HELP_FINDER reached the opener; the refused command and context 52, which
  // has no page, did not.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(opened[0].endsWith("Vrkwin.help/40.html"));
  // The opener refers to the local list opened, so it must not stay installed after this test.
  HelpService::SetOpener({});
  HelpService::SetHelpFile({});

  QWidget parent;
  auto* child = new QWidget(&parent);
  HelpService::SetHelpContext(&parent, 40);
  // The child has no context of its own and takes 40 from its parent; once it has 52, its own
  // value wins.
  EXPECT_EQ(HelpService::FindHelpContext(child), 40);
  HelpService::SetHelpContext(child, 52);
  EXPECT_EQ(HelpService::FindHelpContext(child), 52);
}

}  // namespace
}  // namespace vrk
