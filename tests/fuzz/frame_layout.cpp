// The main window's layout values of "Vrkwin.ini" (position, size, the docked toolbars' places)
// as any file can hold them: a restored window lies within the range of screen coordinates,
// and the toolbars go back each once, row by row in the order of their places.
#include "mainwin/core/frame_layout.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/fuzz/fuzz_check.h"

using vrk::test::Check;

namespace {

int IntAt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  const int left = IntAt(data), top = IntAt(data + 4), width = IntAt(data + 8),
            height = IntAt(data + 12);
  if (const auto g = vrk::RestoredFrameGeometry(left, top, width, height)) {
    Check(g->left == left && g->top == top && g->width == width && g->height == height);
    Check(g->width > 0 && g->height > 0);
    Check(int64_t{g->left} + g->width - 1 <= INT_MAX && int64_t{g->top} + g->height - 1 <= INT_MAX);
  } else {
    Check(width <= 0 || height <= 0 || int64_t{left} + width - 1 > INT_MAX ||
          int64_t{top} + height - 1 > INT_MAX);
  }

  std::vector<vrk::ToolbarPlace> places;
  for (size_t at = 16; at + 8 <= size && places.size() < 64; at += 8)
    places.push_back({IntAt(data + at), IntAt(data + at + 4)});
  const auto rows = vrk::ToolbarRows(places);
  Check(rows.size() == places.size());
  std::vector<bool> seen(places.size(), false);
  for (size_t i = 0; i < rows.size(); ++i) {
    const size_t k = static_cast<size_t>(rows[i].index);
    Check(k < places.size() && !seen[k]);
    seen[k] = true;
    if (i == 0) {
      Check(!rows[i].rowBreak);
      continue;
    }
    const vrk::ToolbarPlace& a = places[static_cast<size_t>(rows[i - 1].index)];
    const vrk::ToolbarPlace& b = places[k];
    Check(rows[i].rowBreak == (a.top != b.top));
    Check(a.top < b.top || (a.top == b.top && a.left <= b.left));
    if (a.top == b.top && a.left == b.left) Check(rows[i - 1].index < rows[i].index);
  }
  return 0;
}
