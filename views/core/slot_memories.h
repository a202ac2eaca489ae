#pragma once
// Sizes of the views' slot memories as configuration files store them byte for byte: the axis
// ranges and cursor slots of the spectrum and table windows and the trend window's unit ranges.
// One home, so that the windows and the configuration codec cannot disagree.
#include <cstddef>

namespace vrk {

inline constexpr size_t kBarAxisRangesSize = 32;      // 2 slots of (min, max) doubles
inline constexpr size_t kBarCursorSlotsSize = 64;     // 2 slots of one cursor record
inline constexpr size_t kTableAxisRangesSize = 144;   // 9 slots of (min, max) doubles
inline constexpr size_t kTableCursorSlotsSize = 288;  // 9 slots of one cursor record
inline constexpr size_t kUnitRangesSize = 176;        // 11 unit slots of (min, max) doubles

}  // namespace vrk
