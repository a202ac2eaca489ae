/*
 * Builds the tabbed frame of a settings dialog, fits the fonts and sizes of a page's controls, and
 * reads and sets control colours through their palettes. BuildPagedFrame makes an empty widget for
 * each page and hands it back through sheets; FitPage works on the children a page has at the
 * time, so it must run after the page is filled. PageHelpContextOf finds a page by the object name
 * the frame gave it, so both need the same page table.
 */
#include "settings/set_device_controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "controls/help_service.h"
#include "controls/nvqxc_spin_edit.h"

namespace vrk {

namespace {

void FitSpin(TNvQXCSpinEdit* e) {
  e->setFont(e->window()->font());
  // Wide enough for the longest text typing may produce (a point among the digits), and the
  // arrows; as low as the old form's edits, so the pages keep their size.
  const int chars = e->MaxLength > 1 ? e->MaxLength : 7;
  // The font must be set before this measurement. A MaxLength of 7 gives room for six zeros and a
  // point, plus 18 pixels; a MaxLength of 0 or 1 is measured as 7.
  e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(chars - 1, '0') + '.') + 18);
  e->setFixedHeight(22);
}

}  // namespace

void FitPage(QWidget* page) {
  // Parents come before their children, so a child's own size stands over its group's.
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (const QVariant px = w->property("pixelSize"); px.isValid()) {
      QFont f = w->font();
      f.setPixelSize(px.toInt());
      w->setFont(f);
    }
    // Comes after the pixel size, so on a numeric edit the window's font wins over one set above.
    if (auto* e = qobject_cast<TNvQXCSpinEdit*>(w)) FitSpin(e);
  }
}

QColor ButtonFace() {
  return QApplication::palette().color(QPalette::Button);
}

void SetControlColor(QWidget* w, const QColor& colour) {
  if (!w) return;
  QPalette pal = w->palette();
  if (qobject_cast<QAbstractButton*>(w)) {
    pal.setColor(QPalette::Button, colour);
  } else {
    pal.setColor(QPalette::Window, colour);
    // Without this a plain child widget shows its parent's background and the new colour stays
    // unseen.
    w->setAutoFillBackground(true);
  }
  w->setPalette(pal);
}

// Reads the same palette role that SetControlColor writes for this kind of widget; null gives an
// invalid colour.
QColor ControlColor(const QWidget* w) {
  if (!w) return {};
  return w->palette().color(qobject_cast<const QAbstractButton*>(w) ? QPalette::Button
                                                                    : QPalette::Window);
}

void SetFontColor(QWidget* w, const QColor& colour) {
  if (!w) return;
  QPalette pal = w->palette();
  // Buttons draw their text with one role and labels with the other. Setting both lets FontColor
  // read just ButtonText for either kind.
  pal.setColor(QPalette::ButtonText, colour);
  pal.setColor(QPalette::WindowText, colour);
  w->setPalette(pal);
}

QColor FontColor(const QWidget* w) {
  return w ? w->palette().color(QPalette::ButtonText) : QColor();
}

QTabWidget* BuildPagedFrame(QDialog* dialog, std::span<const DialogPage> pages,
                            std::span<QWidget** const> sheets, QPushButton*& close,
                            QPushButton*& help) {
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  auto* tabs = new QTabWidget(dialog);
  tabs->setObjectName("PageControl1");
  tabs->setUsesScrollButtons(false);
  tabs->setDocumentMode(false);
  // All five tabs in one row within the dialog's width.
  QFont font = dialog->font();
  font.setPixelSize(13);
  tabs->tabBar()->setFont(font);
  tabs->tabBar()->setStyleSheet("QTabBar::tab { padding: 3px 6px; }");
  // Stops at the shorter of the two lists, so an entry without a partner makes no tab.
  for (size_t i = 0; i < pages.size() && i < sheets.size(); ++i) {
    auto* page = new QWidget(tabs);
    page->setObjectName(pages[i].name);
    HelpService::SetHelpContext(page, pages[i].help);
    tabs->addTab(page, QString::fromUtf8(pages[i].caption));
    *sheets[i] = page;
  }
  layout->addWidget(tabs, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  close = new QPushButton(QString::fromUtf8("Закрыть"), dialog);
  close->setObjectName("BitBtn1");
  close->setAutoDefault(false);
  help = new QPushButton(QString::fromUtf8("Помощь"), dialog);
  help->setObjectName("BitBtn2");
  help->setAutoDefault(false);
  // Asked once, while the frame is built: a help service installed later does not enable the
  // button here.
  help->setEnabled(HelpService::Installed());
  buttons->addWidget(close);
  buttons->addWidget(help);
  layout->addLayout(buttons);
  return tabs;
}

int PageHelpContextOf(std::span<const DialogPage> pages, const QWidget* page) {
  if (!page) return 0;
  for (const DialogPage& e : pages)
    if (page->objectName() == e.name) return e.help;
  return 0;
}

}  // namespace vrk
