#include "views/window_placement.h"

#include <QWidget>

namespace vrk {

namespace {

// The window whose placement is being applied: the moves and resizes of that round trip are
// not the operator's and store nothing.
const QWidget* g_applying = nullptr;

}  // namespace

void StoreWindowPlacement(const QWidget& window, Placements& placements, int signalType) {
  const int slot = PlacementSlotOf(signalType);
  if (slot < 0 || window.isMinimized() || &window == g_applying) return;
  const QRect g = window.geometry();
  SetPlacementSlot(placements, g.top(), g.left(), slot, g.width(), g.height());
}

void PlaceWindow(QWidget& window, const QRect& bounds) {
  if (!window.isMinimized() || window.isWindow()) {
    window.setGeometry(bounds);
    return;
  }
  // An MDI child's icon keeps its place among the icons: the bounds are those it is restored
  // to, which the MDI frame only takes while the child is not minimised. Neither the bounds it
  // passes through nor its icon's may reach a slot.
  const QWidget* outer = g_applying;
  g_applying = &window;
  window.showNormal();
  window.setGeometry(bounds);
  window.showMinimized();
  g_applying = outer;
}

void ApplyWindowPlacement(QWidget& window, const Placements& placements, int slot) {
  if (slot < 0 || slot >= static_cast<int>(kPlacementSlots)) return;
  const WindowPlacement p = placements[slot];  // a copy: the window's own moves may store
  if (!p.Enabled) return;
  PlaceWindow(window, QRect(p.Left, p.Top, p.Width, p.Height));
}

}  // namespace vrk
