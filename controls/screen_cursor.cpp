/*
 * Holds at most one entry on Qt's override stack: the first shape pushes it, later shapes replace
 * it and the arrow pops it. g_overridden keeps a repeated arrow from popping somebody else's
 * entry.
 */
#include "controls/screen_cursor.h"

#include <QApplication>
#include <QCursor>

namespace vrk {
namespace {
bool g_overridden = false;
Qt::CursorShape g_shape = Qt::ArrowCursor;
}  // namespace

void SetScreenCursor(Qt::CursorShape shape) {
  if (shape == Qt::ArrowCursor) {
    if (g_overridden) QApplication::restoreOverrideCursor();
    g_overridden = false;
  } else if (g_overridden) {
    QApplication::changeOverrideCursor(QCursor(shape));
  } else {
    QApplication::setOverrideCursor(QCursor(shape));
    g_overridden = true;
  }
  g_shape = shape;
}

Qt::CursorShape ScreenCursor() {
  return g_shape;
}

}  // namespace vrk
