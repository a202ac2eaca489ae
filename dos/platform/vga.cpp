/*
 * Keeps the screen in two forms: a framebuffer of colour indices and a grid of text cells that
 * mirrors what was written as characters. Each change raises a generation counter, by which the
 * display and the cached text tell whether they are out of date. The grid's text is built from
 * code page 866 bytes row by row, for searching and dumping. The framebuffer can also be encoded
 * as a 16-colour PNG.
 */
#include "dos/platform/vga.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/code_page.h"
#include "platform/replace_file.h"

namespace vrk::dos {

// The position is the colour index: the window's colour table and the PNG palette both take
// entries 0 to 15 in this order.
const std::array<Rgb, 16>& StandardPalette() {
  // Palette registers 00-07 and 38-3F of the 64-colour encoding.
  static const std::array<Rgb, 16> palette = {{
      {0x00, 0x00, 0x00},
      {0x00, 0x00, 0xAA},
      {0x00, 0xAA, 0x00},
      {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00},
      {0xAA, 0x00, 0xAA},
      {0xAA, 0xAA, 0x00},
      {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55},
      {0x55, 0x55, 0xFF},
      {0x55, 0xFF, 0x55},
      {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55},
      {0xFF, 0x55, 0xFF},
      {0xFF, 0xFF, 0x55},
      {0xFF, 0xFF, 0xFF},
  }};
  return palette;
}

// The line count is held between 1 and kScreenLines, and the old picture is lost: every pixel
// becomes 0.
void Framebuffer::Resize(int lines) {
  lines_ = std::clamp(lines, 1, kScreenLines);
  pixels_.assign(static_cast<size_t>(lines_) * kScreenWidth, 0);
  ++generation_;
}

void Framebuffer::Fill(uint8_t colour) {
  std::fill(pixels_.begin(), pixels_.end(), static_cast<uint8_t>(colour & 15));
  ++generation_;
}

void ShadowGrid::Clear() {
  cells_.fill(GridCell{});
  ++generation_;
}

void ShadowGrid::Put(int row, int column, uint8_t ch, uint8_t colour, uint8_t background) {
  // Writing outside the grid is ignored, so callers may draw text that runs off the edge.
  if (row < 0 || column < 0 || row >= kGridRows || column >= kGridColumns) return;
  GridCell& cell = cells_[row * kGridColumns + column];
  const GridCell now{ch, colour, background, true};
  // A redraw of the same cell is no change: the text and its dump stay as they are.
  if (cell.ch == now.ch && cell.colour == now.colour && cell.background == now.background &&
      cell.used)
    return;
  cell = now;
  ++generation_;
}

// Corners may come in either order and are inclusive. Every 8 by 8 cell the rectangle touches is
// cleared whole: x from 4 to 17 clears columns 0 to 2.
void ShadowGrid::ClearPixels(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int c1 = std::max(0, x1 / 8), c2 = std::min(kGridColumns - 1, x2 / 8);
  const int r1 = std::max(0, y1 / 8), r2 = std::min(kGridRows - 1, y2 / 8);
  // Division rounds toward zero, so -5 / 8 is 0; without this test a rectangle wholly off the left
  // or top would clear the first column or row.
  if (x2 < 0 || y2 < 0) return;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) cells_[r * kGridColumns + c] = GridCell{};
  ++generation_;
}

// Rows count from 1 here but from 0 in Put. A row outside the grid reads as blank.
std::string ShadowGrid::RowText(int row) const {
  std::string bytes(kGridColumns, ' ');
  if (row < 1 || row > kGridRows) return ToUtf8(bytes, CodePage::Cp866);
  for (int c = 0; c < kGridColumns; ++c) {
    const GridCell& cell = cells_[(row - 1) * kGridColumns + c];
    // A control code shows as the adapter's graphic character, NUL as a space.
    if (cell.used && cell.ch != 0) bytes[c] = static_cast<char>(cell.ch);
  }
  std::string utf8;
  size_t run = 0;  // start of the printable bytes not yet converted
  // Runs one step past the end so that the last run is converted as well. For the bytes A, B, 1, C
  // it converts "AB", adds the graphic for 1, then converts "C" at the end.
  for (size_t i = 0; i <= bytes.size(); ++i) {
    const bool end = i == bytes.size();
    const auto b = end ? uint8_t{0} : static_cast<uint8_t>(bytes[i]);
    if (!end && b >= 0x20 && b != 0x7F) continue;
    utf8 += ToUtf8(std::string_view(bytes).substr(run, i - run), CodePage::Cp866);
    if (!end) utf8 += Utf8Of(ControlGraphic(b));
    run = i + 1;
  }
  return utf8;
}

// Rebuilt only after a change, which keeps repeated searches by waiting scripts cheap. The
// reference is to the cache, so its contents change with the next rebuild.
const std::string& ShadowGrid::Text() const {
  if (textGeneration_ == generation_) return text_;
  text_.clear();
  for (int r = 1; r <= kGridRows; ++r) {
    text_ += RowText(r);
    text_ += '\n';
  }
  textGeneration_ = generation_;
  return text_;
}

// Each row ends in a newline, so a text that wraps onto the next row is not found unless the
// search string has the padding and newline too.
bool ShadowGrid::Contains(const std::string& utf8) const {
  return Text().find(utf8) != std::string::npos;
}

// Returns 0 for a code that has no graphic of its own; RowText asks only for codes below 32 and
// 0x7F.
char32_t ControlGraphic(uint8_t code) {
  // The adapter's graphic characters for the control codes.
  static constexpr char32_t kLow[32] = {
      U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
      U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
      U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
      U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
  };
  if (code < 32) return kLow[code];
  if (code == 0x7F) return U'\u2302';
  return 0;
}

namespace {

struct PngBuffer {
  std::string bytes;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<PngBuffer*>(png_get_io_ptr(png));
  out->bytes.append(reinterpret_cast<const char*>(data), length);
}

// The output goes to memory, so there is nothing to flush.
void PngFlush(png_structp) {}

}  // namespace

// The picture is encoded fully in memory and written only when complete, so an encoding error
// leaves the file at path alone. An empty result means success.
std::string WriteScreenPng(const Framebuffer& fb, const std::string& path) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return "no memory for the picture";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "no memory for the picture";
  }
  // These two are built before setjmp, so a jump back from libpng does not skip their destructors.
  PngBuffer out;
  std::vector<png_byte> row(kScreenWidth / 2);
  // libpng reports errors by jumping back here, so this must be set before the calls that follow.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "the picture could not be encoded";
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, kScreenWidth, static_cast<png_uint_32>(fb.Lines()), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) {
    const Rgb& c = StandardPalette()[static_cast<size_t>(i)];
    colours[i] = png_color{c.r, c.g, c.b};
  }
  png_set_PLTE(png, info, colours, 16);
  png_write_info(png, info);
  for (int y = 0; y < fb.Lines(); ++y) {
    // At four bits a pixel two share a byte, the left one in the high half: colours 1 and 14 give
    // 0x1E.
    for (int x = 0; x < kScreenWidth; x += 2)
      row[static_cast<size_t>(x / 2)] =
          static_cast<png_byte>((fb.At(x, y) << 4) | (fb.At(x + 1, y) & 15));
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  const int err = WriteFileReplacing(path, out.bytes);
  if (err != 0) return path + ": " + std::strerror(err);
  return {};
}

}  // namespace vrk::dos
