/*
 * Converts between packed TColor integers and QColor. Special codes are settled first, then the
 * top bit selects a table lookup, and anything else is unpacked with red in the low byte.
 */
#include "chart/color.h"

#include <array>

namespace vrk {

namespace {

// Classic scheme, index = system colour number, values 0xRRGGBB.
constexpr std::array<uint32_t, 25> kSystemRgb = {
    0xC0C0C0, 0x008080, 0x000080, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x000080, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080,
    0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xDFDFDF, 0x000000, 0xFFFFE1,
};

}  // namespace

QColor ColorFromTColor(TColor c) {
  // Must precede the unpacking: clNone has 0xFF in its low three bytes and would come out opaque
  // white.
  if (c == clNone) return QColor(0, 0, 0, 0);
  if (c == clDefault) return QColor(0, 0, 0);
  const uint32_t u = static_cast<uint32_t>(c);
  if (u & 0x80000000u) {
    const uint32_t index = u & 0xFFu;
    // Index 15 (0x8000000F) gives 0xC0C0C0; indexes 25 to 255 have no entry and give black.
    const uint32_t rgb = index < kSystemRgb.size() ? kSystemRgb[index] : 0;
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  return QColor(u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}

TColor TColorFromColor(const QColor& c) {
  const QColor rgb = c.toRgb();
  return static_cast<TColor>(static_cast<uint32_t>(rgb.red()) |
                             (static_cast<uint32_t>(rgb.green()) << 8) |
                             (static_cast<uint32_t>(rgb.blue()) << 16));
}

}  // namespace vrk
