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
  window.setGeometry(p.Left, p.Top, p.Width, p.Height);
}

}  // namespace vrk
