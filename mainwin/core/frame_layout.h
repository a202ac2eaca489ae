// What the main window makes of the layout values "Vrkwin.ini" keeps for it (no Qt): its
// stored position and size, and the rows its docked toolbars go into by their stored places.
#pragma once

#include <optional>
#include <vector>

namespace vrk {

struct FrameGeometry {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The stored position and size to restore, or none: an empty size, or a window whose right or
// bottom edge would lie past the range of a screen coordinate (a damaged or edited file).
std::optional<FrameGeometry> RestoredFrameGeometry(int left, int top, int width, int height);

// A docked toolbar's stored place.
struct ToolbarPlace {
  int top = 0;
  int left = 0;
};

// The toolbars in the order they are docked again: by stored top, then left, equal places in
// their given order; rowBreak marks a toolbar that starts a new row.
struct DockedToolbar {
  int index = 0;  // into the places given
  bool rowBreak = false;
};
std::vector<DockedToolbar> ToolbarRows(const std::vector<ToolbarPlace>& places);

}  // namespace vrk
