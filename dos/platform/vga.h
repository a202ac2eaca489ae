// The service programs' VGA screen in memory: 640 pixels by 480 (or 350) lines of colour indexes
// 0..15, the adapter's standard 16-colour palette, and a shadow grid of the 80 x 60 text cells
// that tests and scripted key feeds read as text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vrk::dos {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenLines = 480;
inline constexpr int kGridRows = 60;
inline constexpr int kGridColumns = 80;

// Red, green and blue of the 16 colours as the adapter shows them.
struct Rgb {
  uint8_t r, g, b;
};
const std::array<Rgb, 16>& StandardPalette();

// Data functions of the graphics controller: the new pixel is f(old pixel, colour).
enum class WriteFunction : uint8_t { Replace = 0, And = 1, Or = 2, Xor = 3 };

inline uint8_t ApplyFunction(uint8_t old, uint8_t colour, WriteFunction f) {
  switch (f) {
    case WriteFunction::And:
      return static_cast<uint8_t>(old & colour);
    case WriteFunction::Or:
      return static_cast<uint8_t>(old | colour);
    case WriteFunction::Xor:
      return static_cast<uint8_t>(old ^ colour);
    case WriteFunction::Replace:
      break;
  }
  return colour;
}

class Framebuffer {
 public:
  explicit Framebuffer(int lines = kScreenLines) { Resize(lines); }

  void Resize(int lines);
  int Lines() const { return lines_; }
  uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * kScreenWidth + x]; }
  // Writes one pixel through the data function; outside the screen nothing happens.
  void Write(int x, int y, uint8_t colour, WriteFunction f) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= lines_) return;
    uint8_t& p = pixels_[static_cast<size_t>(y) * kScreenWidth + x];
    p = ApplyFunction(p, static_cast<uint8_t>(colour & 15), f);
  }
  void Fill(uint8_t colour);
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // Counts every change, so presenters redraw only when something was drawn.
  uint64_t Generation() const { return generation_; }
  void Touch() { ++generation_; }

 private:
  int lines_ = kScreenLines;
  std::vector<uint8_t> pixels_;
  uint64_t generation_ = 0;
};

// One text cell as last written: a code page 866 character, its colour and background.
struct GridCell {
  uint8_t ch = ' ';
  uint8_t colour = 0;
  uint8_t background = 0;
  bool used = false;
};

class ShadowGrid {
 public:
  ShadowGrid() { Clear(); }
  void Clear();
  // row and column from 0.
  void Put(int row, int column, uint8_t ch, uint8_t colour, uint8_t background);
  // Empties every cell the pixel rectangle touches (inclusive corners).
  void ClearPixels(int x1, int y1, int x2, int y2);
  const GridCell& Cell(int row, int column) const { return cells_[row * kGridColumns + column]; }
  // Row (from 1) as UTF-8, 80 characters, empty cells as spaces.
  std::string RowText(int row) const;
  // The whole grid as UTF-8, 60 lines of 80 characters each ending in '\n'.
  const std::string& Text() const;
  // True when the text anywhere on the screen holds the UTF-8 needle.
  bool Contains(const std::string& utf8) const;
  uint64_t Generation() const { return generation_; }

 private:
  std::array<GridCell, kGridRows * kGridColumns> cells_{};
  uint64_t generation_ = 0;
  // Text() of the generation it was made for: key scripts ask for it at every poll.
  mutable std::string text_;
  mutable uint64_t textGeneration_ = ~uint64_t{0};
};

// The adapter's graphic character (a Unicode code point) for the codes 0x00-0x1F and 0x7F of
// code page 866 (NUL gives a space); 0 for any other code.
char32_t ControlGraphic(uint8_t code);

// Writes the screen as a 4-bit palette PNG; returns an empty string or the reason it failed.
// The file is written beside its final name and renamed over it when complete.
std::string WriteScreenPng(const Framebuffer& fb, const std::string& path);

}  // namespace vrk::dos
