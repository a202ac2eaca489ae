// Cursor and window-placement records read back from a file on arbitrary bytes: the input is
// cut into a cursor record pair and a table of placement slots, as configuration files hold
// them. A cursor record reads back sane or as the not-placed default, and whatever was read
// writes and reads back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "views/core/cursor_record.h"
#include "views/core/window_placement_record.h"

using vrk::test::Check;

namespace {

bool Same(const vrk::CursorRecord& a, const vrk::CursorRecord& b) {
  return a.XPixel == b.XPixel && a.YPixel == b.YPixel && a.XValue == b.XValue &&
         a.YValue == b.YValue && a.Placed == b.Placed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  const size_t cursors = 2 * vrk::kCursorRecordSize;
  bytes.resize(cursors + vrk::kPlacementSlots * vrk::kWindowPlacementSize, 0);
  for (size_t i = 0; i < 2; ++i) {
    const vrk::CursorRecord r = vrk::ReadCursorRecord(bytes.data() + i * vrk::kCursorRecordSize);
    Check(r.Placed <= 1 && std::isfinite(r.XValue) && std::isfinite(r.YValue));
    Check(r.XPixel >= -32767 && r.XPixel <= 32767 && r.YPixel >= -32767 && r.YPixel <= 32767);
    uint8_t out[vrk::kCursorRecordSize];
    vrk::WriteCursorRecord(r, out);
    Check(Same(vrk::ReadCursorRecord(out), r));
  }
  vrk::Placements slots{};
  for (size_t i = 0; i < vrk::kPlacementSlots; ++i) {
    slots[i] = vrk::ReadWindowPlacement(bytes.data() + cursors + i * vrk::kWindowPlacementSize);
    uint8_t out[vrk::kWindowPlacementSize];
    vrk::WriteWindowPlacement(slots[i], out);
    const vrk::WindowPlacement back = vrk::ReadWindowPlacement(out);
    Check(back.Top == slots[i].Top && back.Left == slots[i].Left &&
          back.Height == slots[i].Height && back.Width == slots[i].Width &&
          back.Enabled == slots[i].Enabled);
  }
  // Main-window layout changes go only into enabled slots.
  const vrk::Placements before = slots;
  for (int type : {0, -1, -2, -3, -6, -7, -9, 1, -4}) {
    const int slot = vrk::PlacementSlotOf(type);
    Check(slot >= -1 && slot < static_cast<int>(vrk::kPlacementSlots));
    vrk::SetPlacementSlot(slots, 1, 2, slot, 3, 4);
    if (slot >= 0 && !before[slot].Enabled) Check(slots[slot].Top == before[slot].Top);
  }
  return 0;
}
