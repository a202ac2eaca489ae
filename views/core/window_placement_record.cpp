/*
 * Converts a placement to and from its 20 stored bytes, maps a signal type to its slot, and
 * changes a slot's geometry only while that slot is enabled.
 */
#include "views/core/window_placement_record.h"

#include <cstring>

#include "platform/byte_order.h"

namespace vrk {

using le::GetI32;
using le::PutI32;

void WriteWindowPlacement(const WindowPlacement& p, uint8_t* out) {
  // The fields fill bytes 0 to 16 only; without this the last three would keep whatever the buffer
  // held.
  std::memset(out, 0, kWindowPlacementSize);
  PutI32(out + 0, p.Top);
  PutI32(out + 4, p.Left);
  PutI32(out + 8, p.Height);
  PutI32(out + 12, p.Width);
  out[16] = p.Enabled;
}

WindowPlacement ReadWindowPlacement(const uint8_t* in) {
  WindowPlacement p;
  p.Top = GetI32(in + 0);
  p.Left = GetI32(in + 4);
  p.Height = GetI32(in + 8);
  p.Width = GetI32(in + 12);
  p.Enabled = in[16];
  return p;
}

int PlacementSlotOf(int signalType) {
  switch (signalType) {
    case 0:
      return 0;
    case -1:
      return 1;
    case -2:
      return 2;
    case -3:
      return 3;
    case -6:
      return 4;
    case -7:
      return 5;
    case -9:
      return 6;
    default:
      // All positive types share slot 7, while an unlisted negative one such as -4 has none.
      return signalType > 0 ? 7 : -1;
  }
}

void SetPlacementSlot(Placements& placements, int top, int left, int slot, int width, int height) {
  if (slot < 0 || slot >= static_cast<int>(kPlacementSlots)) return;
  WindowPlacement& p = placements[slot];
  if (!p.Enabled) return;
  p.Top = top;
  p.Left = left;
  p.Height = height;
  p.Width = width;
}

}  // namespace vrk
