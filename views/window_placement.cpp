#include "views/window_placement.h"

#include <QWidget>

namespace vrk {

void StoreWindowPlacement(const QWidget& window, Placements& placements, int signalType) {
  const int slot = PlacementSlotOf(signalType);
  if (slot < 0 || window.isMinimized()) return;
  const QRect g = window.geometry();
  SetPlacementSlot(placements, g.top(), g.left(), slot, g.width(), g.height());
}

void ApplyWindowPlacement(QWidget& window, const Placements& placements, int slot) {
  if (slot < 0 || slot >= static_cast<int>(kPlacementSlots)) return;
  const WindowPlacement& p = placements[slot];
  if (!p.Enabled) return;
  if (window.isMinimized() && !window.isWindow()) {
    // An MDI child's icon keeps its place among the icons: the bounds are those it is restored
    // to, which the MDI frame only takes while the child is not minimised.
    window.showNormal();
    window.setGeometry(p.Left, p.Top, p.Width, p.Height);
    window.showMinimized();
    return;
  }
  window.setGeometry(p.Left, p.Top, p.Width, p.Height);
}

}  // namespace vrk
