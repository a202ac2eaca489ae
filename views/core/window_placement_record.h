#pragma once
// Per-signal window placements of the views (20 bytes each, stored in configuration files), as
// plain records (no Qt).
#include <array>
#include <cstddef>
#include <cstdint>

namespace vrk {

struct WindowPlacement {
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t Height = 0;
  int32_t Width = 0;
  uint8_t Enabled = 0;
};

inline constexpr size_t kWindowPlacementSize = 20;
inline constexpr size_t kPlacementSlots = 8;
using Placements = std::array<WindowPlacement, kPlacementSlots>;

void WriteWindowPlacement(const WindowPlacement& p, uint8_t* out);  // 20 bytes, padding zero
WindowPlacement ReadWindowPlacement(const uint8_t* in);

// The slot of a signal type: 0 noise, 1 multi-frequency, 2 O.131, 3 O.42, 4 echo,
// 5 impedance, 6 O.81, 7 sine; -1 for types without a slot.
int PlacementSlotOf(int signalType);

void SetPlacementSlot(Placements& placements, int top, int left, int slot, int width, int height);

}  // namespace vrk
