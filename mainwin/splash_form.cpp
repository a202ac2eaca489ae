/*
 * Shows a frameless full-screen window during start-up and keeps a progress bar and its text up to
 * date. The constructor builds the controls, places them for the primary screen and registers a
 * progress sink; each step reported there goes through StepProgress to SetProgress, which also
 * runs pending events. Destruction removes the sink and then announces the last progress text.
 */
#include "mainwin/splash_form.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/label3d.h"
#include "controls/picture.h"
#include "controls/splash_progress.h"
#include "controls/string_table.h"

namespace vrk {
namespace {

// The size is in pixels, so the text does not grow with the screen's DPI. The style hint lets Qt
// pick another serif face if this one is not installed.
QFont SerifFont(int pixels) {
  QFont f("Liberation Serif");
  f.setStyleHint(QFont::Serif);
  f.setPixelSize(pixels);
  f.setBold(true);
  f.setItalic(true);
  return f;
}

void SetTextColor(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, c);
  w->setPalette(pal);
}

}  // namespace

TForm1::TForm1(const QString& programDir, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8("Загрузка программы Vrkwin"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::Highlight));
  setPalette(pal);
  setAutoFillBackground(true);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  // The picture is stretched to the label's size without keeping its proportions.
  Image1->setScaledContents(true);
  const QString picture = programDir + "picture.jpg";
  if (QFileInfo::exists(picture)) {
    const QImage image = LoadJpegPicture(picture);  // a picture that cannot be decoded is ignored
    if (!image.isNull()) Image1->setPixmap(QPixmap::fromImage(image));
  }

  Label3D1 = new TLabel3D(this);
  Label3D1->setObjectName("Label3D1");
  Label3D1->SetStyle(lsLowered);
  Label3D1->setWordWrap(true);
  Label3D1->Transparent = true;
  Label3D1->setText(QString::fromUtf8("Норванта - Вестлинк"));
  Label3D1->setFont(SerifFont(32));
  SetTextColor(Label3D1, Qt::green);

  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  Label3->setWordWrap(true);
  Label3->setText(QString::fromUtf8("Программа управления анализатором телефонных каналов VRK-5"));
  Label3->setFont(SerifFont(24));
  SetTextColor(Label3, Qt::yellow);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // LayoutForScreen places the panel by its width and height, so the size must be fixed before
  // that call.
  Panel1->setFixedSize(320, 90);
  auto* layout = new QVBoxLayout(Panel1);
  Label2 = new QLabel(QString::fromUtf8("Загрузка программы Vrkwin"), Panel1);
  Label2->setObjectName("Label2");
  Label2->setAlignment(Qt::AlignCenter);
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  SetTextColor(Label2, Qt::white);
  Label1 = new QLabel(QString::fromUtf8("Прогресс:    0   %"), Panel1);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  ProgressBar1 = new QProgressBar(Panel1);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  layout->addWidget(Label2);
  layout->addWidget(Label1);
  layout->addWidget(ProgressBar1);
  Panel1->setVisible(false);

  const QScreen* screen = QApplication::primaryScreen();
  LayoutForScreen(screen ? screen->geometry().size() : QSize(1024, 768));
  // The sink captures this object, so it must not outlive the splash.
  SetSplashProgressSink([this](int delta) { StepProgress(delta); });
  show();
  raise();
}

// The sink goes first, so no step can reach a half-destroyed window. Label1 is still alive here
// because QWidget deletes its children later.
TForm1::~TForm1() {
  SetSplashProgressSink({});
  emit Closed(Label1->text());
}

// On a 1024 by 768 screen the panel goes to 654, 578, the picture takes 512 by 384, and the texts
// start at 532 with a width of 472.
void TForm1::LayoutForScreen(QSize screen) {
  const int w = screen.width(), h = screen.height();
  setGeometry(0, 0, w, h);
  Panel1->move(w - Panel1->width() - 50, h - Panel1->height() - 100);
  Image1->setGeometry(0, 0, w / 2, h / 2);
  const int textWidth = qMax(100, w / 2 - 40);
  Label3D1->setGeometry(w / 2 + 20, 50, textWidth, 90);
  Label3->setGeometry(w / 2 + 20, 150, textWidth, 120);
}

void TForm1::SetProgress(int position) {
  // QProgressBar ignores a value outside its range, so the text is built from the value read back:
  // a step of 10 from 95 leaves both at 95.
  ProgressBar1->setValue(position);
  Label1->setText(LoadStr(90) + ": " + QString::number(ProgressBar1->value()) + " % ");
  // Start-up keeps the event loop from running, so repaints happen here. Other queued events are
  // handled too, and callers must allow for that.
  QApplication::processEvents();
}

void TForm1::StepProgress(int delta) {
  SetProgress(ProgressBar1->value() + delta);
}

}  // namespace vrk
