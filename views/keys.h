#pragma once
// Key codes and shift states as the chart windows' key handlers receive them.
#include <Qt>

class QEvent;
class QKeyEvent;

namespace vrk {

enum VirtualKey : int {
  VK_RETURN = 13,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_KEY_C = 'C',
  VK_KEY_P = 'P',
};

enum ShiftFlag : int { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

int VirtualKeyOf(const QKeyEvent& e);  // 0 for keys without a code here
int ShiftStateOf(Qt::KeyboardModifiers m);

// A view's filter over the key events of one of its controls: a Ctrl shortcut is claimed for
// the window (its Ctrl+C and Ctrl+P, not the control's own copy), and a key press with a code
// here gives true with its key and shift state for the window's handler.
bool ControlKeyForWindow(QEvent& e, int& key, int& shift);

}  // namespace vrk
