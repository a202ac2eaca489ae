/*
 * Gives the views their shared click, double-click, copy and print behaviour. ChartWindowKeys is
 * the entry for the keyboard: copying takes FormImage straight to the clipboard, while printing
 * runs from the host's dialog through PrintWindow and PrintFormImage to PrintImageRect, which does
 * the page arithmetic. The toolbar state, the print dialog and the date and time texts come from
 * Host(). The functions keep no state of their own, and they accept plain widgets as well as a
 * ChartWindow.
 */
#include "views/chart_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <cstdlib>

#include "views/chart_window.h"
#include "views/keys.h"

namespace vrk {

void ActivateChartWindow(QWidget* window) {
  window->setFocus(Qt::MouseFocusReason);
  // The activation is posted, as the MDI message is, so that it follows the click's handling.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
    // Passing sub as the context object makes Qt drop the posted call if the subwindow is
    // destroyed first, so the captured pointer isn't used after that.
    QMetaObject::invokeMethod(
        sub,
        [sub] {
          if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
        },
        Qt::QueuedConnection);
  }
}

void SwitchChartToolbars(const chart::Chart* sender) {
  ChartWindowHost& host = Host();
  host.RunToolbarToggle(ChartWindowHost::ScaleBar, false);
  host.RunToolbarToggle(ChartWindowHost::CursorBarToolbar, false);
  // The colour and units toolbars are given opposite states: a trend chart gets the first, other
  // charts the second.
  const bool trend = host.IsTrendChart(sender);
  host.RunToolbarToggle(ChartWindowHost::ColorBar, trend);
  host.RunToolbarToggle(ChartWindowHost::UnitsBar, !trend);
}

QImage FormImage(QWidget* window) {
  // The chart is repainted first so that the picture shows its current state; other widgets are
  // grabbed as they are.
  if (auto* cw = dynamic_cast<ChartWindow*>(window)) cw->Chart1.Repaint();
  return window->grab().toImage();
}

void ChartWindowKeys(int key, int shift, QWidget* window) {
  if (!(shift & ssCtrl)) return;
  if (key == VK_KEY_C) {
    QApplication::clipboard()->setImage(FormImage(window));
  } else if (key == VK_KEY_P) {
    QPrinter printer(QPrinter::HighResolution);
    // Cancelling the dialog ends the job before a painter is opened.
    if (!Host().ExecPrintDialog(printer)) return;
    PrintWindow(window, printer);
  }
}

// The product is formed in 64 bits, so it can't overflow. Half the divisor is added to the
// magnitude and the sign put back afterwards, so halves round away from zero: 7 * 1 / 2 gives 4
// and -7 * 1 / 2 gives -4. A zero divisor gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const long long q = (std::llabs(p) + std::llabs(static_cast<long long>(c)) / 2) /
                      std::llabs(static_cast<long long>(c));
  return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

QRect PrintImageRect(int w, int h, int windowDpi, const PrintPage& page, int step,
                     PrintScale scale) {
  const int y = 5 * step;
  const int x = page.width / 10;
  int width = w, height = h;
  // An empty image gets an empty rectangle, which also keeps w and h from being zero divisors
  // below.
  if (w <= 0 || h <= 0) return QRect(x, y, 0, 0);
  switch (scale) {
    case PrintScale::Proportional:
      // The image keeps its physical size first, then shrinks in proportion. At 96 dpi, 960 x 480
      // becomes 6000 x 3000 on a 600 dpi page; if that page is 4800 wide, the limit is 3840 and
      // the height follows as 1920.
      width = MulDiv(w, page.dpiX, windowDpi);
      height = MulDiv(h, page.dpiY, windowDpi);
      if (width > 0.8 * page.width) {
        width = static_cast<int>(0.8 * page.width);
        height = MulDiv(h, width, w);
      }
      // The height left below y is checked after the width, because the width limit may already
      // have made the image short enough.
      if (page.height - y < height) {
        height = page.height - y;
        width = MulDiv(w, page.height - y, h);
      }
      break;
    case PrintScale::FitToPage:
      // The full page height is tried first. For 960 x 480 on a 4800 x 6600 page that needs a
      // width of 13200, so the page width decides and the result is 4800 x 2400.
      width = MulDiv(w, page.height, h);
      if (width < page.width) {
        height = page.height;
      } else {
        width = page.width;
        height = MulDiv(h, page.width, w);
      }
      break;
    case PrintScale::None:
      break;
  }
  return QRect(x, y, width, height);
}

void PrintFormImage(QWidget* window, int step, QPainter& painter, const PrintPage& page) {
  // The image goes through 8 bits per pixel, as the printed picture always has.
  const QImage image = FormImage(window).convertToFormat(QImage::Format_Indexed8);
  PrintScale scale = PrintScale::Proportional;
  if (auto* cw = dynamic_cast<ChartWindow*>(window)) scale = cw->PrintScaleMode;
  const int dpi = window->logicalDpiX() > 0 ? window->logicalDpiX() : 96;
  const QRect target = PrintImageRect(image.width(), image.height(), dpi, page, step, scale);
  painter.drawImage(target, image, image.rect());
}

void PrintWindow(QWidget* window, QPrinter& printer) {
  printer.setDocName("Vrkwin - " + window->windowTitle());
  QPainter painter;
  if (!painter.begin(&printer)) return;
  const PrintPage page{printer.width(), printer.height(), printer.logicalDpiX(),
                       printer.logicalDpiY()};
  QFont font = window->font();
  // Qt reports a point size of -1 for a font set in pixels; 8 points stand in for it.
  const double points = std::fabs(font.pointSizeF() > 0 ? font.pointSizeF() : 8.0);
  // Points become printer pixels at 72 to the inch: 8 points at 600 dpi give 67, and a line step
  // of 93. The heading then starts at 372 and the image at 465, one step lower, as PrintImageRect
  // uses the same step.
  const int h = MulDiv(static_cast<int>(std::lround(points)), page.dpiY, 72);
  const int step = static_cast<int>(h * 1.4);
  painter.setFont(font);  // point sizes follow the printer's resolution
  const QString line =
      Host().DatePanelText() + " " + Host().TimePanelText() + " " + window->windowTitle() + ":";
  painter.drawText(QRect(page.width / 10, 4 * step, page.width, step), Qt::AlignLeft | Qt::AlignTop,
                   line);
  PrintFormImage(window, step, painter, page);
  painter.end();
}

}  // namespace vrk
