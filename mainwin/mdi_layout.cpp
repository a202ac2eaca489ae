/*
 * Arranges the children of an MDI area by tiling, cascading or lining up icons. Tiling and
 * cascading both begin by collecting the visible children that are not minimised, restoring
 * maximised ones and placing the icons, which leaves a domain rectangle above them. Tiling passes
 * the minimum sizes through a pure layout function that works from the origin, then shifts its
 * rectangles to the domain. Cascading computes each position itself and relies on list order for
 * stacking. The viewport is measured anew on each call, and no state is kept between calls.
 */
#include "mainwin/mdi_layout.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace vrk {

namespace {

// Splits total into parts no smaller than their minimums and otherwise equal; a part whose
// minimum exceeds the equal share keeps its minimum. Parts sum to total when the minimums fit,
// else each is its minimum.
std::vector<int> Share(int total, const std::vector<int>& minimums) {
  // With total 101 and minimums 60, 10, 10 the first share is 33, so 60 is fixed and 41 remains
  // for two. The next share of 20 fixes nothing, and the result is 60, 20, 21.
  const int n = static_cast<int>(minimums.size());
  std::vector<int> parts(n, 0);
  std::vector<bool> fixed(n, false);
  int rest = total, open = n;
  // Fixing a part lowers the share for the others, so passes repeat until one fixes nothing. Each
  // repeated pass has closed at least one part, which bounds the loop, and the test on open
  // prevents a division by zero.
  for (bool changed = true; changed && open > 0;) {
    changed = false;
    const int share = rest / open;
    for (int i = 0; i < n; ++i)
      if (!fixed[i] && minimums[i] > share) {
        fixed[i] = true;
        rest -= minimums[i];
        --open;
        changed = true;
      }
  }
  const int share = open > 0 ? rest / open : 0;
  int last = -1;
  for (int i = 0; i < n; ++i) {
    parts[i] = fixed[i] ? minimums[i] : share;
    if (!fixed[i]) last = i;
  }
  if (last >= 0) parts[last] += rest - share * open;  // the odd pixels
  return parts;
}

int Sum(const std::vector<int>& v) {
  return std::accumulate(v.begin(), v.end(), 0);
}

std::vector<QMdiSubWindow*> Children(QMdiArea& area, bool minimised) {
  std::vector<QMdiSubWindow*> list;
  for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder))
    if (!sub->isHidden() && sub->isMinimized() == minimised) list.push_back(sub);
  return list;
}

// The children to arrange, a maximised one restored, and the part of the viewport above the
// icons.
std::vector<QMdiSubWindow*> Arrangeable(QMdiArea& area, QRect& domain) {
  std::vector<QMdiSubWindow*> list = Children(area, false);
  for (QMdiSubWindow* sub : list)
    if (sub->isMaximized()) sub->showNormal();
  domain = area.viewport()->rect();
  // ArrangeIcons moves the icons as well as measuring them, so they are in place before the domain
  // is used.
  domain.setBottom(domain.bottom() - ArrangeIcons(area));
  return list;
}

QSize MinimumOf(const QMdiSubWindow* sub) {
  return sub->minimumSizeHint().expandedTo(sub->minimumSize());
}

}  // namespace

std::vector<QRect> TileLayout(QSize area, const std::vector<QSize>& minimums) {
  const int n = static_cast<int>(minimums.size());
  if (n == 0) return {};
  // Five windows give ceil(2.24) = 3 columns and (5 + 2) / 3 = 2 rows; the second row's two
  // windows share the full width.
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int rows = (n + columns - 1) / columns;
  std::vector<int> rowMinimums(rows, 0);
  for (int i = 0; i < n; ++i)
    rowMinimums[i / columns] = std::max(rowMinimums[i / columns], minimums[i].height());
  // Raising the total to the sum of the minimums makes them fit, so the heights add up exactly to
  // that total.
  const std::vector<int> heights = Share(std::max(area.height(), Sum(rowMinimums)), rowMinimums);
  std::vector<QRect> tiles;
  int y = 0;
  for (int r = 0; r < rows; ++r) {
    std::vector<int> widthMinimums;
    for (int i = r * columns; i < std::min(n, (r + 1) * columns); ++i)
      widthMinimums.push_back(minimums[i].width());
    const std::vector<int> widths =
        Share(std::max(area.width(), Sum(widthMinimums)), widthMinimums);
    int x = 0;
    for (int w : widths) {
      tiles.emplace_back(x, y, w, heights[r]);
      x += w;
    }
    y += heights[r];
  }
  return tiles;
}

int ArrangeIcons(QMdiArea& area) {
  const std::vector<QMdiSubWindow*> icons = Children(area, true);
  const QRect view = area.viewport()->rect();
  // bottom and top are exclusive edges, one past the last pixel, hence the + 1 on QRect::bottom().
  int x = 0, bottom = view.bottom() + 1, row = 0, top = bottom;
  for (QMdiSubWindow* icon : icons) {
    const QSize size = icon->size();
    // Testing x > 0 keeps an icon wider than the view in the row it starts instead of leaving an
    // empty row below it.
    if (x > 0 && x + size.width() > view.width()) {  // the next row up
      x = 0;
      bottom -= row;
      row = 0;
    }
    icon->move(x, bottom - size.height());
    top = std::min(top, bottom - size.height());
    x += size.width();
    row = std::max(row, size.height());
  }
  return view.bottom() + 1 - top;
}

void TileSubWindows(QMdiArea& area) {
  QRect domain;
  const std::vector<QMdiSubWindow*> list = Arrangeable(area, domain);
  std::vector<QSize> minimums;
  for (const QMdiSubWindow* sub : list) minimums.push_back(MinimumOf(sub));
  const std::vector<QRect> tiles = TileLayout(domain.size(), minimums);
  bool beyond = false;
  for (size_t i = 0; i < list.size(); ++i) {
    list[i]->setGeometry(tiles[i].translated(domain.topLeft()));
    // Tiles are still relative to the domain here. right() is x + width - 1, so a tile ending
    // flush with an 800 pixel domain gives 799 and does not count as beyond.
    beyond |= tiles[i].right() >= domain.width() || tiles[i].bottom() >= domain.height();
  }
  if (beyond) {
    // What does not fit is reached by scrolling, never by growing the main window.
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
}

void CascadeSubWindows(QMdiArea& area) {
  QRect domain;
  std::vector<QMdiSubWindow*> list = Arrangeable(area, domain);
  // The code below needs a first child, and std::clamp needs an upper bound of at least 1.
  if (list.empty()) return;
  QMdiSubWindow* active = area.activeSubWindow();
  // A minimised or hidden active child is not in the list and so is not cascaded.
  if (auto it = std::find(list.begin(), list.end(), active); it != list.end()) {
    list.erase(it);
    list.push_back(active);
  }
  // One title bar: where a child's own window starts inside its frame.
  int step = list.front()->widget() ? list.front()->widget()->y() : 0;
  if (step <= 0) step = area.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &area);
  // The floor also keeps the division by step valid.
  step = std::max(step, 8);
  const QSize base(domain.width() * 3 / 4, domain.height() * 3 / 4);
  const int room = std::min(domain.width() - base.width(), domain.height() - base.height());
  // An 800 by 600 domain gives a base of 600 by 450 and room 150; with step 30 that makes 6
  // offsets, 0 to 150, and the seventh child starts at 0 again.
  const int run = std::clamp(1 + room / step, 1, static_cast<int>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    QMdiSubWindow* sub = list[i];
    const QSize size = base.expandedTo(MinimumOf(sub));
    const int offset = static_cast<int>(i) % run * step;
    // Inside the area where the child fits, else from its left or top edge.
    const int x = std::max(0, std::min(offset, domain.width() - size.width()));
    const int y = std::max(0, std::min(offset, domain.height() - size.height()));
    sub->setGeometry(QRect(domain.topLeft() + QPoint(x, y), size));
    // Raising in list order leaves the last child on top.
    sub->raise();
  }
  if (active) area.setActiveSubWindow(active);
}

}  // namespace vrk
