#pragma once
// The cursor record of configuration files and the windows' cursor slots (no Qt).
#include <cstddef>
#include <cstdint>

namespace vrk {

// One cursor as configuration files and the windows' cursor slots store it (32 bytes).
struct CursorRecord {
  int32_t XPixel = 0;
  int32_t YPixel = 0;
  double XValue = 0;
  double YValue = 0;
  uint8_t Placed = 0;
};

inline constexpr size_t kCursorRecordSize = 32;
inline constexpr size_t kCursorRecordXPixel = 0;
inline constexpr size_t kCursorRecordYPixel = 4;
inline constexpr size_t kCursorRecordXValue = 8;
inline constexpr size_t kCursorRecordYValue = 16;
inline constexpr size_t kCursorRecordPlaced = 24;
static_assert(kCursorRecordPlaced + 1 + 7 == kCursorRecordSize);

void WriteCursorRecord(const CursorRecord& r, uint8_t* out);  // 32 bytes, reserved zero
// A record with values that are not finite, huge pixels or a Placed byte other than 0 and 1
// comes back as not placed with both values at -999.
CursorRecord ReadCursorRecord(const uint8_t* in);

}  // namespace vrk
