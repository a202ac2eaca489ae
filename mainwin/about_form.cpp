/*
 * Builds the program's "about" dialog entirely in its constructor: a sunken frame holding an
 * optional picture and a column of styled text labels. The owner widget doubles as the data
 * source, since the program directory and the version text are read from it when it is the main
 * form. Everything is created with a Qt parent, so the dialog's destruction frees it all.
 */
#include "mainwin/about_form.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

#include "controls/picture.h"
#include "mainwin/globals.h"
#include "mainwin/main_form.h"

namespace vrk {
namespace {

// The parent takes ownership of the returned label, so callers keep the pointer only to align or
// place it.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QColor& color,
                  bool bold, bool italic, bool underline = false) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  // Font and palette are fetched as copies, changed and set back; editing the copy alone would
  // have no effect on the label. Attributes not touched here keep their inherited values.
  QFont f = l->font();
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) {
  setObjectName("AboutForm");
  setWindowTitle(QString::fromUtf8("О программе..."));
  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  auto* outer = new QGridLayout(this);
  outer->addWidget(bevel);
  // Passing bevel installs this grid as the frame's own layout, which is why the labels below are
  // created as children of bevel and not of the dialog.
  auto* grid = new QGridLayout(bevel);

  Image1 = new QLabel(bevel);
  Image1->setObjectName("Image1");
  // The pixmap is stretched to the fixed 160 by 120 area, so a picture of other proportions
  // appears distorted.
  Image1->setScaledContents(true);
  Image1->setFixedSize(160, 120);
  // Gives null when the owner is absent or of another class. The dialog still opens then, without
  // a picture and with nothing after the version caption.
  auto* main = qobject_cast<TMainForm*>(owner);
  const QString dir = main ? main->ProgramDir : QString();
  // Plain concatenation: ProgramDir has to end with a path separator for the file to be found.
  const QString picture = dir + "picture.jpg";
  // The empty-directory test keeps a bare "picture.jpg" from being looked up in the current
  // working directory.
  if (!dir.isEmpty() && QFileInfo::exists(picture)) {
    const QImage image = LoadJpegPicture(picture);
    // A file that exists but does not decode leaves the label without a pixmap, the same state as
    // having no file.
    if (!image.isNull()) Image1->setPixmap(QPixmap::fromImage(image));
  }
  // Without a picture the area stays empty and takes no room: a blank frame beside the texts
  // would look like a picture that failed to load.
  Image1->setVisible(!Image1->pixmap().isNull());
  Label1 =
      MakeLabel(bevel, "Label1",
                QString::fromUtf8("Программа управления анализатором телефонных каналов VRK-5"),
                Qt::darkGreen, true, false);
  Label1->setAlignment(Qt::AlignCenter);
  // Wrapping lets the long title break into lines instead of forcing the dialog to its full width.
  Label1->setWordWrap(true);
  Label4 =
      MakeLabel(bevel, "Label4", QString::fromUtf8("Норванта - Вестлинк"), Qt::blue, true, true);
  Label2 = MakeLabel(bevel, "Label2",
                     QString::fromUtf8("Версия") + "  " +
                         QString::fromLatin1(main ? main->SessionState.DataVersion : ""),
                     Qt::darkCyan, true, false);
  Label8 = MakeLabel(bevel, "Label8", ProgramDate, Qt::darkCyan, false, true);
  Label5 = MakeLabel(bevel, "Label5", QString::fromUtf8("Тел.: +7 (000) 000-00-00"), Qt::blue,
                     false, false, true);
  Label3 = MakeLabel(bevel, "Label3", QString::fromUtf8("Факс: +7 (000) 000-00-01"), Qt::blue,
                     false, false, true);
  Label7 = MakeLabel(bevel, "Label7", "www.example.com", Qt::blue, false, false, true);
  for (QLabel* l : {Label5, Label3, Label7}) l->setAlignment(Qt::AlignRight);

  // The picture spans rows 0 to 3 beside the four title and version labels. The contact lines in
  // rows 4 to 6 span both columns, so their right alignment refers to the full frame width.
  grid->addWidget(Image1, 0, 0, 4, 1);
  grid->addWidget(Label1, 0, 1);
  grid->addWidget(Label4, 1, 1);
  grid->addWidget(Label2, 2, 1);
  grid->addWidget(Label8, 3, 1);
  grid->addWidget(Label5, 4, 0, 1, 2);
  grid->addWidget(Label3, 5, 0, 1, 2);
  grid->addWidget(Label7, 6, 0, 1, 2);
}

}  // namespace vrk
