#pragma once
// Per-signal window placements of the views (20 bytes each, stored in configuration files).
#include "views/core/window_placement_record.h"

class QRect;
class QWidget;

namespace vrk {

// Stores the window's bounds in the slot of signalType unless it is minimised or the type has
// no slot. The window is the MDI frame around a view, or the view itself when it has none.
void StoreWindowPlacement(const QWidget& window, Placements& placements, int signalType);
void ApplyWindowPlacement(QWidget& window, const Placements& placements, int slot);
// Gives the window its bounds; a minimised MDI child takes them as those it is restored to.
void PlaceWindow(QWidget& window, const QRect& bounds);

}  // namespace vrk
