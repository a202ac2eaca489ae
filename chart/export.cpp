/*
 * Turns chart pictures into file bytes and puts them on disk. SaveChartPicture picks an encoder by
 * extension and hands over the finished bytes, so a picture is encoded whole in memory before
 * writing starts. Both bitmap encoders emit the shared headers first, then the palette if there is
 * one, then the rows from the bottom up; the sizes announced in the headers have to match the
 * bytes that follow.
 */
#include "chart/export.h"

#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstdio>

#include "chart/byte_writer.h"
#include "chart/chart.h"
#include "platform/replace_file.h"

namespace vrk::chart {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre = 3780;  // 96 dpi

// The standard 16-colour palette, 0xRRGGBB.
constexpr std::array<uint32_t, 16> kPalette16 = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

void BmpHeaders(ByteWriter& w, int width, int height, int bits, uint32_t paletteBytes,
                uint32_t imageBytes) {
  // Pixels start after the headers and palette: at 54 for 24 bits, at 14 + 40 + 64 = 118 for 16
  // colours.
  const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + paletteBytes;
  w.U8('B');
  w.U8('M');
  w.U32(offset + imageBytes);
  w.U16(0);
  w.U16(0);
  w.U32(offset);
  w.U32(kInfoHeaderSize);
  w.I32(width);
  w.I32(height);  // positive: rows bottom-up
  w.U16(1);
  w.U16(static_cast<uint16_t>(bits));
  w.U32(0);  // no compression
  w.U32(imageBytes);
  w.I32(kPixelsPerMetre);
  w.I32(kPixelsPerMetre);
  // Palette entry count: 4 bits give 16, which must agree with the caller's paletteBytes at four
  // bytes an entry; 24 bits have no palette and give 0.
  w.U32(bits <= 8 ? 1u << bits : 0);
  w.U32(0);
}

int Nearest16(QRgb c) {
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = qRed(c) - static_cast<long>((kPalette16[i] >> 16) & 0xFF);
    const long dg = qGreen(c) - static_cast<long>((kPalette16[i] >> 8) & 0xFF);
    const long db = qBlue(c) - static_cast<long>(kPalette16[i] & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index on a tie: 0x404040 is 64 per channel from both
    // black and 0x808080 and becomes black.
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

Bytes EncodeBmp24(const QImage& source) {
  // Gives one 32-bit QRgb per pixel whatever the source format; the row cast below depends on it.
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  // Rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16.
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  ByteWriter out;
  BmpHeaders(out, w, h, 24, 0, stride * h);
  for (int y = h - 1; y >= 0; --y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.U8(static_cast<uint8_t>(qBlue(row[x])));
      out.U8(static_cast<uint8_t>(qGreen(row[x])));
      out.U8(static_cast<uint8_t>(qRed(row[x])));
    }
    for (uint32_t pad = static_cast<uint32_t>(w) * 3; pad < stride; ++pad) out.U8(0);
  }
  return out.Take();
}

Bytes EncodeBmp16(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  // Two pixels share a byte and an odd last one takes its own, then the row is rounded up to four:
  // width 9 needs 5 bytes and takes 8.
  const uint32_t stride = ((static_cast<uint32_t>(w) + 1) / 2 + 3) & ~3u;
  ByteWriter out;
  BmpHeaders(out, w, h, 4, 16 * 4, stride * h);
  for (uint32_t c : kPalette16) {
    out.U8(static_cast<uint8_t>(c & 0xFF));
    out.U8(static_cast<uint8_t>((c >> 8) & 0xFF));
    out.U8(static_cast<uint8_t>((c >> 16) & 0xFF));
    out.U8(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint32_t written = 0;
    for (int x = 0; x < w; x += 2) {
      const int hi = Nearest16(row[x]);
      // The left pixel goes in the high nibble; with an odd width the last low nibble is filled
      // with 0.
      const int lo = x + 1 < w ? Nearest16(row[x + 1]) : 0;
      out.U8(static_cast<uint8_t>(hi << 4 | lo));
      ++written;
    }
    for (; written < stride; ++written) out.U8(0);
  }
  return out.Take();
}

int WriteFileReplacing(const std::string& path, const Bytes& bytes) {
  // The qualifier is needed: inside vrk::chart the bare name finds this two-argument function and
  // hides the outer one.
  return vrk::WriteFileReplacing(path, bytes.data(), bytes.size());
}

int SaveChartPicture(Chart& chart, const QString& fileName) {
  switch (PictureKindOf(fileName)) {
    case PictureKind::Wmf:
      return WriteFileReplacing(fileName.toStdString(), EncodeWmf(chart));
    case PictureKind::Bmp:
      return WriteFileReplacing(fileName.toStdString(), EncodeBmp24(chart.RenderImage({}, true)));
    case PictureKind::None:
      break;
  }
  return EINVAL;
}

PictureKind PictureKindOf(const QString& fileName) {
  // Just the part after the last dot counts, so "plot.bmp.txt" is None.
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == "wmf") return PictureKind::Wmf;
  if (suffix == "bmp") return PictureKind::Bmp;
  return PictureKind::None;
}

}  // namespace vrk::chart
