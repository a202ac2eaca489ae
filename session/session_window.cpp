/*
 * Captions a widget on its tab, or in its window title when no tab holds it.
 */
#include "session/session_window.h"

#include <QTabWidget>
#include <QWidget>

namespace vrk {

void SetDataCaption(QWidget* w, const QString& text) {
  if (!w) return;
  // A page's direct parent is QTabWidget's internal stack, so the search climbs further.
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
      if (const int index = tabs->indexOf(w); index >= 0) {
        tabs->setTabText(index, text);
        return;
      }
    }
  }
  w->setWindowTitle(text);
}

}  // namespace vrk
