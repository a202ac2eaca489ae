#pragma once
// Routines every view calls the same way: activation on a click, the toolbar switch on a double
// click, Ctrl+C and Ctrl+P, and printing a window image scaled to the page.
#include <QImage>
#include <QRect>

class QPainter;
class QPrinter;
class QWidget;

namespace vrk {

namespace chart {
class Chart;
}
enum class PrintScale;

void ActivateChartWindow(QWidget* window);
void SwitchChartToolbars(const chart::Chart* sender);
void ChartWindowKeys(int key, int shift, QWidget* window);

// The window's client-area image (what Ctrl+C copies and Ctrl+P prints).
QImage FormImage(QWidget* window);

// Integer multiply-divide, rounded to nearest.
int MulDiv(int a, int b, int c);

struct PrintPage {
  int width = 0, height = 0;  // printer pixels
  int dpiX = 0, dpiY = 0;
};
// Where PrintFormImage puts a w x h image from a window of windowDpi pixels per inch.
QRect PrintImageRect(int w, int h, int windowDpi, const PrintPage& page, int step,
                     PrintScale scale);

// Draws the window's image on the printer painter (which is active on the page).
void PrintFormImage(QWidget* window, int step, QPainter& painter, const PrintPage& page);

// The whole Ctrl+P job on a printer the dialog has confirmed.
void PrintWindow(QWidget* window, QPrinter& printer);

}  // namespace vrk
