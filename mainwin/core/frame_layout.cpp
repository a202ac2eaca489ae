/*
 * Checks stored window bounds and sorts stored toolbar places into rows, as plain arithmetic
 * without touching a widget.
 */
#include "mainwin/core/frame_layout.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>

namespace vrk {

std::optional<FrameGeometry> RestoredFrameGeometry(int left, int top, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  // Widened to 64 bits so that the sum cannot overflow: left 2147483647 passes with width 1 and
  // fails with width 2.
  if (int64_t{left} + width - 1 > INT_MAX || int64_t{top} + height - 1 > INT_MAX)
    return std::nullopt;
  return FrameGeometry{left, top, width, height};
}

std::vector<DockedToolbar> ToolbarRows(const std::vector<ToolbarPlace>& places) {
  std::vector<int> order(places.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const ToolbarPlace &pa = places[static_cast<size_t>(a)], &pb = places[static_cast<size_t>(b)];
    return pa.top != pb.top ? pa.top < pb.top : pa.left < pb.left;
  });
  std::vector<DockedToolbar> rows;
  rows.reserve(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // Tops must be exactly equal to share a row: places (top, left) of (0,50), (0,0), (26,0) give
    // indexes 1, 0, 2 with a break before 2.
    const bool newRow = i > 0 && places[static_cast<size_t>(order[i])].top !=
                                     places[static_cast<size_t>(order[i - 1])].top;
    rows.push_back({order[i], newRow});
  }
  return rows;
}

}  // namespace vrk
