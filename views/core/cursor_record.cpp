/*
 * Converts a cursor record to and from its fixed 32-byte form, field by field at named offsets, so
 * that struct padding doesn't affect the stored layout. Writing takes the values as they are,
 * while reading checks them.
 */
#include "views/core/cursor_record.h"

#include <cmath>
#include <cstring>

#include "platform/byte_order.h"

namespace vrk {

void WriteCursorRecord(const CursorRecord& r, uint8_t* out) {
  // Clearing first gives the seven bytes after Placed a defined value.
  std::memset(out, 0, kCursorRecordSize);
  le::PutI32(out + kCursorRecordXPixel, r.XPixel);
  le::PutI32(out + kCursorRecordYPixel, r.YPixel);
  le::PutF64(out + kCursorRecordXValue, r.XValue);
  le::PutF64(out + kCursorRecordYValue, r.YValue);
  out[kCursorRecordPlaced] = r.Placed;
}

CursorRecord ReadCursorRecord(const uint8_t* in) {
  CursorRecord r;
  r.XPixel = le::GetI32(in + kCursorRecordXPixel);
  r.YPixel = le::GetI32(in + kCursorRecordYPixel);
  r.XValue = le::GetF64(in + kCursorRecordXValue);
  r.YValue = le::GetF64(in + kCursorRecordYValue);
  r.Placed = in[kCursorRecordPlaced];
  constexpr double kHuge = 1e15;
  constexpr int32_t kMaxPixel = 32767;
  const bool sane = std::isfinite(r.XValue) && std::isfinite(r.YValue) &&
                    std::fabs(r.XValue) < kHuge && std::fabs(r.YValue) < kHuge &&
                    r.XPixel >= -kMaxPixel && r.XPixel <= kMaxPixel && r.YPixel >= -kMaxPixel &&
                    r.YPixel <= kMaxPixel && r.Placed <= 1;
  // One bad field discards the whole record, since a position and its values belong together.
  if (!sane) r = CursorRecord{0, 0, -999.0, -999.0, 0};
  return r;
}

}  // namespace vrk
