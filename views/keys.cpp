/*
 * Turns Qt key events into the key codes and shift flags that the window handlers take.
 * ControlKeyForWindow serves event filters and builds on the two converters; a code of 0 marks a
 * key the window does not handle.
 */
#include "views/keys.h"

#include <QEvent>
#include <QKeyEvent>

namespace vrk {

int VirtualKeyOf(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    default:
      break;
  }
  // Qt reports a letter by its capital's code with or without Shift, so Key_C becomes 67, equal to
  // VK_KEY_C.
  if (e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z) return 'A' + (e.key() - Qt::Key_A);
  // The Cyrillic layout: the key that carries C or P still counts as that key.
  const quint32 native = e.nativeVirtualKey();
  if (native >= 'a' && native <= 'z') return static_cast<int>('A' + (native - 'a'));
  if (native >= 'A' && native <= 'Z') return static_cast<int>(native);
  return 0;
}

int ShiftStateOf(Qt::KeyboardModifiers m) {
  int s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

bool ControlKeyForWindow(QEvent& e, int& key, int& shift) {
  // Accepting this event makes Qt deliver the combination as a key press instead of triggering a
  // shortcut; only that later press can return true.
  if (e.type() == QEvent::ShortcutOverride) {
    if (static_cast<QKeyEvent&>(e).modifiers() & Qt::ControlModifier) e.accept();
    return false;
  }
  if (e.type() != QEvent::KeyPress) return false;
  const auto& k = static_cast<const QKeyEvent&>(e);
  key = VirtualKeyOf(k);
  if (key == 0) return false;
  shift = ShiftStateOf(k.modifiers());
  return true;
}

}  // namespace vrk
