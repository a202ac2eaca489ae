/*
 * Builds a 256-glyph screen font by unpacking a PSF console font, reading its header and turning
 * its Unicode table into a map from code point to glyph number. Each code page 866 code is then
 * translated to a code point, looked up in that map and its rows copied. Failures travel as
 * message texts, an empty text meaning success. The loaded fonts and the failure messages are kept
 * per height behind a mutex, so a file is read at most once for each height.
 */
#include "dos/platform/dos_font.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "dos/platform/vga.h"
#include "platform/code_page.h"

namespace vrk::dos {
namespace {

constexpr size_t kMaxFontFile = 1 << 20;

// The one code point of a UTF-8 text holding a single character, or 0.
char32_t SingleCodePoint(const std::string& s) {
  if (s.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (p[0] < 0x80) return s.size() == 1 ? p[0] : 0;
  int n = 0;
  char32_t c = 0;
  if ((p[0] & 0xE0) == 0xC0) {
    n = 1;
    c = p[0] & 0x1F;
  } else if ((p[0] & 0xF0) == 0xE0) {
    n = 2;
    c = p[0] & 0x0F;
  } else if ((p[0] & 0xF8) == 0xF0) {
    n = 3;
    c = p[0] & 0x07;
  } else {
    return 0;
  }
  // The lead byte fixes the length, so a text with a second character is refused. For D0 90, n is
  // 1 and the result is (0x10 << 6) | 0x10 = 0x410.
  if (s.size() != static_cast<size_t>(n + 1)) return 0;
  for (int i = 1; i <= n; ++i) c = (c << 6) | (p[i] & 0x3F);
  return c;
}

// Shapes a console font may hold under a neighbouring code point: the pointers of 0x10 and 0x11,
// and the mixed single and double box-drawing corners some fonts of other heights leave out.
char32_t Alternate(char32_t c) {
  switch (c) {
    case 0x25BA:
      return 0x25B6;
    case 0x25C4:
      return 0x25C0;
    case 0x2562:
      return 0x2563;
    case 0x2556:
      return 0x2557;
    case 0x2555:
      return 0x2557;
    case 0x255C:
      return 0x255D;
    case 0x2564:
      return 0x2566;
    case 0x2565:
      return 0x2566;
    case 0x2553:
      return 0x2554;
    case 0x256B:
      return 0x256C;
    default:
      return 0;
  }
}

bool ReadGz(const std::string& path, std::string& data, std::string& error) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open the screen font " + path;
    return false;
  }
  char buf[8192];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) {
    data.append(buf, static_cast<size_t>(n));
    // Stops at most one buffer past the limit, so a small file that unpacks to a huge one cannot
    // fill the memory.
    if (data.size() > kMaxFontFile) break;
  }
  // gzread gives 0 at the end of the data and a negative number on an error; n is still positive
  // when the size limit ended the loop.
  const bool ok = n == 0;
  gzclose(f);
  if (!ok || data.size() > kMaxFontFile) {
    error = "the screen font " + path + " is damaged";
    return false;
  }
  return true;
}

uint32_t Le32(const std::string& d, size_t at) {
  // The caller must make sure that at + 3 is inside d. Going through unsigned char keeps a byte of
  // 0x80 or more from spreading its sign into the higher bits.
  return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
}

}  // namespace

std::string ConsoleFontPath(int height) {
  const char* dir = std::getenv("VRK_DOS_FONT_DIR");
  // A variable that is set but empty counts as not set.
  const std::string folder = dir && *dir ? dir : "/usr/share/consolefonts";
  return folder + (height == 14 ? "/FullCyrSlav-VGA14.psf.gz" : "/FullCyrSlav-VGA8.psf.gz");
}

std::string LoadCp866Font(const std::string& path, DosFont& font) {
  std::string d, error;
  if (!ReadGz(path, d, error)) return error;
  const std::string damaged = "the screen font " + path + " is not a usable console font";
  size_t glyphs = 0, height = 0, bytesPerGlyph = 0, offset = 0;
  bool psf2 = false;
  if (d.size() >= 4 && static_cast<unsigned char>(d[0]) == 0x36 &&
      static_cast<unsigned char>(d[1]) == 0x04) {
    const auto mode = static_cast<unsigned char>(d[2]);
    // The short PSF header is 4 bytes and gives no width: glyphs are 8 pixels wide, so one row is
    // one byte.
    height = static_cast<unsigned char>(d[3]);
    glyphs = (mode & 0x01) ? 512 : 256;
    if (!(mode & 0x02 || mode & 0x04)) return damaged + " (it has no Unicode table)";
    bytesPerGlyph = height;
    offset = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    // The long header states its own size, so the glyphs are found through it and not at a fixed
    // 32.
    offset = Le32(d, 8);
    if (!(Le32(d, 12) & 1)) return damaged + " (it has no Unicode table)";
    glyphs = Le32(d, 16);
    bytesPerGlyph = Le32(d, 20);
    height = Le32(d, 24);
    if (Le32(d, 28) != 8) return damaged + " (its glyphs are not 8 pixels wide)";
  } else {
    return damaged;
  }
  // The order matters: the height checks rule out a division by zero, and the offset check keeps
  // the subtraction from wrapping. Dividing avoids a product that could overflow; 256 glyphs of 8
  // rows need 2048 bytes after the offset.
  if (height < 4 || height > 32 || bytesPerGlyph != height || glyphs == 0 || glyphs > 4096 ||
      offset > d.size() || (d.size() - offset) / bytesPerGlyph < glyphs)
    return damaged;

  // The Unicode table: for each glyph its code points up to a terminator.
  std::map<char32_t, size_t> glyphOf;
  size_t at = offset + glyphs * bytesPerGlyph;
  for (size_t g = 0; g < glyphs && at < d.size(); ++g) {
    bool inSequence = false;
    for (;;) {
      if (psf2) {
        if (at >= d.size()) break;
        const auto b = static_cast<unsigned char>(d[at]);
        if (b == 0xFF) {
          ++at;
          break;
        }
        if (b == 0xFE) {
          // What follows up to the terminator are sequences of several code points, which do not
          // stand for a single character and are skipped.
          inSequence = true;
          ++at;
          continue;
        }
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        if (at + len > d.size()) return damaged;
        const char32_t c = SingleCodePoint(d.substr(at, len));
        at += len;
        // emplace keeps the first glyph listed for a code point; a 0 marks bytes that did not
        // decode.
        if (!inSequence && c) glyphOf.emplace(c, g);
      } else {
        // Here the entries are 16-bit little-endian values, with 0xFFFF as terminator and 0xFFFE
        // opening a sequence.
        if (at + 2 > d.size()) break;
        const char32_t c = static_cast<unsigned char>(d[at]) |
                           static_cast<char32_t>(static_cast<unsigned char>(d[at + 1])) << 8;
        at += 2;
        if (c == 0xFFFF) break;
        if (c == 0xFFFE) {
          inSequence = true;
          continue;
        }
        if (!inSequence) glyphOf.emplace(c, g);
      }
    }
  }

  DosFont built;
  built.height = static_cast<int>(height);
  // The zero fill is what leaves code 0 blank, since the loop below starts at 1.
  built.bitmaps.assign(256 * height, 0);
  for (int code = 1; code < 256; ++code) {
    char32_t cp = ControlGraphic(static_cast<uint8_t>(code));
    // A code without a control graphic takes its character from the code page.
    if (cp == 0)
      cp = SingleCodePoint(ToUtf8(std::string(1, static_cast<char>(code)), CodePage::Cp866));
    auto it = glyphOf.find(cp);
    // The neighbouring shape is tried only when the exact code point is absent.
    if (it == glyphOf.end() && Alternate(cp)) it = glyphOf.find(Alternate(cp));
    if (it == glyphOf.end()) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", code);
      return "the screen font " + path + " has no glyph for the code page 866 character " + hex;
    }
    const size_t from = offset + it->second * bytesPerGlyph;
    for (size_t r = 0; r < height; ++r)
      built.bitmaps[static_cast<size_t>(code) * height + r] = static_cast<uint8_t>(d[from + r]);
  }
  // The caller's font is replaced only here, so a failed load leaves it as it was.
  font = std::move(built);
  return {};
}

const DosFont* ScreenFont(int height, std::string* error) {
  static std::mutex mutex;
  static std::map<int, std::pair<DosFont, std::string>> fonts;
  // Any height but 14 is served by the 8-row font, so the map never holds more than two entries.
  const int h = height == 14 ? 14 : 8;
  // Held during the load too, so a second thread waits for the result and does not read the file
  // again.
  std::lock_guard lock(mutex);
  auto it = fonts.find(h);
  if (it == fonts.end()) {
    DosFont font;
    std::string message = LoadCp866Font(ConsoleFontPath(h), font);
    // A failure is stored as well: later calls return the same message without another try. Map
    // entries do not move, so the returned pointer stays valid when the other height is added.
    it = fonts.emplace(h, std::make_pair(std::move(font), std::move(message))).first;
  }
  if (!it->second.second.empty()) {
    if (error) *error = it->second.second;
    return nullptr;
  }
  return &it->second.first;
}

}  // namespace vrk::dos
