// The 8-pixel-wide code page 866 font of the service programs' screen, built at start from a
// console font of the system (PSF with a Unicode table) so that every code has its glyph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrk::dos {

struct DosFont {
  int height = 0;                // glyph rows
  std::vector<uint8_t> bitmaps;  // 256 glyphs of `height` bytes each, bit 7 the leftmost pixel
  const uint8_t* Glyph(uint8_t code) const { return bitmaps.data() + code * height; }
};

// The console font the screen uses for a glyph height (8 or 14); VRK_DOS_FONT_DIR overrides the
// folder.
std::string ConsoleFontPath(int height);

// Builds the 256 glyphs: 0x20-0xFF through code page 866, the control codes as the adapter's
// graphic characters, 0x00 empty. Returns an empty string, or a message naming the file and
// what is wrong with it (missing, not a console font, a code page 866 character without a glyph).
std::string LoadCp866Font(const std::string& path, DosFont& font);

// The font of a height, loaded once; nullptr with the message when it cannot be built.
const DosFont* ScreenFont(int height, std::string* error = nullptr);

}  // namespace vrk::dos
