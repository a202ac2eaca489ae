#pragma once
// Cascading, tiling and icon arrangement of the MDI children within the MDI area as it is:
// the area and the main window never grow for a child's minimum size.
#include <QRect>
#include <QSize>
#include <vector>

class QMdiArea;

namespace vrk {

// Tiles for windows of these minimum sizes in an area of this size: rows of up to ceil(sqrt(n))
// windows from the top left, in the given order, each row and each window in a row as equal a
// share as their minimums allow. Where the minimums do not fit, the tiles reach beyond the area.
std::vector<QRect> TileLayout(QSize area, const std::vector<QSize>& minimums);

// Puts the minimised children in rows along the bottom of the area, in their creation order;
// returns the height the rows take (0 without icons).
int ArrangeIcons(QMdiArea& area);

// The children that are neither minimised nor hidden (a maximised one is restored first) in
// tiles over the area above the icons. A child whose minimum is larger than its tile keeps its
// minimum, and the area scrolls to reach it.
void TileSubWindows(QMdiArea& area);

// The same children, each three quarters of the area above the icons (or its minimum), one
// title bar apart from the top left and starting there again where the next would leave the
// area; the active child comes last, on top.
void CascadeSubWindows(QMdiArea& area);

}  // namespace vrk
