#pragma once

// Small builders and colour helpers the dialog's pages share.

#include <QColor>
#include <span>

class QDialog;
class QPushButton;
class QTabWidget;
class QWidget;

namespace vrk {

// What a page's form cannot say, done once it is set up. Designer keeps fonts in points and the
// pages are laid out in pixels, so a control the form gives a "pixelSize" gets its font in
// pixels. A numeric edit takes the dialog's font, whatever its group's caption has, and is as
// wide as the longest text typing may produce.
void FitPage(QWidget* page);

// The face colour of buttons and panels.
QColor ButtonFace();
// A panel's (or any control's) background; a button's face for a push button.
void SetControlColor(QWidget* w, const QColor& colour);
QColor ControlColor(const QWidget* w);
void SetFontColor(QWidget* w, const QColor& colour);
QColor FontColor(const QWidget* w);

// A page of a settings dialog: designer name, tab caption, help context.
struct DialogPage {
  const char* name;
  const char* caption;
  int help;
};
// The frame of a settings dialog: the page control "PageControl1" with its pages in tab order
// (each made into *sheets[i] with its help context), then "Закрыть" (BitBtn1) and "Помощь"
// (BitBtn2) below it. The caller connects the buttons and the page control.
QTabWidget* BuildPagedFrame(QDialog* dialog, std::span<const DialogPage> pages,
                            std::span<QWidget** const> sheets, QPushButton*& close,
                            QPushButton*& help);
// The help context of a page by the page table; 0 for none.
int PageHelpContextOf(std::span<const DialogPage> pages, const QWidget* page);

}  // namespace vrk
