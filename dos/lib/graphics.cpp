/*
 * Draws clipped pixels, lines, outlines, fills and bitmap text into the shared screen framebuffer.
 * The drawing state sits in one static record that the setters fill and the primitives read, so a
 * call's result depends on the settings made before it. Primitives clip in viewport coordinates,
 * then Plot adds the viewport origin and applies the write function. Text and fills also update a
 * shadow grid of 8 x 8 character cells beside the pixels. InitGraphics must succeed before
 * drawing: it opens the display, resets the state and installs a font.
 */
#include "dos/lib/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dos/platform/dos_font.h"
#include "dos/platform/screen.h"

namespace vrk::dos {
namespace {

// LinePixel takes these lowest bit first: 0xFF18 gives 3 pixels off, 2 on, 3 off, then 8 on.
constexpr uint16_t kLineStyles[8] = {0xFFFF, 0xAAAA, 0xCCCC, 0xF0F0,
                                     0xFF00, 0xEEEE, 0x8888, 0xFF18};
constexpr uint16_t kBusy = 0x8000;

// One record for the whole module. InitGraphics replaces it with these defaults and carries over
// just the mode routine.
struct State {
  int colour = 15;
  int x = 0, y = 0;
  int originX = 0, originY = 0;
  // Largest drawable coordinates, inclusive and relative to the origin, so clipping runs from 0 to
  // these.
  int maxX = kScreenWidth - 1, maxY = kScreenLines - 1;
  // Bottom line of the screen in the current mode, unlike maxY, which shrinks with the viewport.
  int lastLine = kScreenLines - 1;
  WriteFunction function = WriteFunction::Replace;
  uint8_t edgePattern = 0xFF;
  uint16_t linePattern = 0xFFFF;
  uint8_t firstPoint = 0xFF;
  uint8_t lineBackground = 0;
  bool lineOpaque = false;
  uint8_t textBackground = 0;
  bool textTransparent = false;
  // Borrowed, not copied: the bitmaps must outlive their use here. While it is null, text draws
  // nothing and does not move the position.
  const uint8_t* font = nullptr;
  int fontHeight = 8;
  int firstCode = 0;
  uint16_t busy = 0;
  uint8_t aux = 0;
  uint16_t planeSize = 38400;
  // Cell found by the last GetCell, not the live drawing position.
  int cellRow = 1, cellColumn = 1;
  VideoModeRoutine modeRoutine = nullptr;
  std::string error;
};

State& S() {
  static State s;
  return s;
}

Framebuffer& Fb() {
  return Screen::Get().Fb();
}

// Sets the busy bit for the time a primitive runs and counts the change for the display.
class Primitive {
 public:
  Primitive() { S().busy |= kBusy; }
  // Runs on early returns too. Primitives must not nest, since the inner one would clear the bit
  // while the outer still draws.
  ~Primitive() {
    S().busy &= static_cast<uint16_t>(~kBusy);
    Fb().Touch();
  }
  Primitive(const Primitive&) = delete;
  Primitive& operator=(const Primitive&) = delete;
};

// Does no clipping: callers pass viewport coordinates already limited to 0..maxX and 0..maxY.
void Plot(int x, int y, int colour) {
  const State& s = S();
  Fb().Write(x + s.originX, y + s.originY, static_cast<uint8_t>(colour), s.function);
}

// A horizontal run of the edge style: the first and last video bytes whole, the bytes between
// through the edge pattern.
void EdgeRun(int xa, int xb, int y) {
  State& s = S();
  if (y < 0 || y > s.maxY) return;
  if (xa > xb) std::swap(xa, xb);
  xa = std::max(xa, 0);
  xb = std::min(xb, s.maxX);
  if (xa > xb) return;
  // Bytes are counted on the screen, not in the viewport, and after clipping. With origin 0, a run
  // from 5 to 30 has bytes 0 and 3 solid, and pixels 8 to 23 follow the pattern.
  const int firstByte = (xa + s.originX) / 8, lastByte = (xb + s.originX) / 8;
  for (int x = xa; x <= xb; ++x) {
    const int sx = x + s.originX;
    const int byte = sx / 8;
    if (byte != firstByte && byte != lastByte && !(s.edgePattern & (0x80 >> (sx % 8)))) continue;
    Plot(x, y, s.colour);
  }
}

void EdgeColumn(int x, int ya, int yb) {
  State& s = S();
  if (x < 0 || x > s.maxX) return;
  if (ya > yb) std::swap(ya, yb);
  ya = std::max(ya, 0);
  yb = std::min(yb, s.maxY);
  // Works on a copy, so the stored pattern keeps its phase. The lowest bit belongs to the first
  // row left after clipping, whatever its y.
  uint8_t pattern = s.edgePattern;
  for (int y = ya; y <= yb; ++y) {
    const int out = pattern & 1;
    pattern = static_cast<uint8_t>((pattern >> 1) | (out << 7));
    if (out) Plot(x, y, s.colour);
  }
}

// Corners are inclusive and may come in either order. Covered text is also dropped from the shadow
// grid, which would otherwise still hold characters that the fill has painted over.
void FillArea(int x1, int y1, int x2, int y2) {
  State& s = S();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, s.maxX);
  y2 = std::min(y2, s.maxY);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) Plot(x, y, s.colour);
  Screen::Get().Grid().ClearPixels(x1 + s.originX, y1 + s.originY, x2 + s.originX, y2 + s.originY);
}

// Bits are 1 left, 2 right, 4 above and 8 below; 0 means inside. Two ends that share a bit lie
// beyond the same side, so the line between them cannot cross the viewport.
int Outcode(int x, int y) {
  const State& s = S();
  int code = 0;
  if (x < 0) code |= 1;
  if (x > s.maxX) code |= 2;
  if (y < 0) code |= 4;
  if (y > s.maxY) code |= 8;
  return code;
}

// Moves an end onto the boundary of the lowest set bit of its code, towards the other end.
void ClipEnd(int& x, int& y, int ox, int oy, int code) {
  const State& s = S();
  if (code & 3) {
    const int bx = (code & 1) ? 0 : s.maxX;
    // Example: with maxX 639, the end (1278, 100) of a line from (0, 0) has code 2, so y changes
    // by -100 * -639 / -1278 = -50 and the end becomes (639, 50).
    if (ox != x) y += static_cast<int>(static_cast<int32_t>(oy - y) * (bx - x) / (ox - x));
    x = bx;
  } else {
    const int by = (code & 4) ? 0 : s.maxY;
    if (oy != y) x += static_cast<int>(static_cast<int32_t>(ox - x) * (by - y) / (oy - y));
    y = by;
  }
}

void LinePixel(int x, int y) {
  State& s = S();
  const int out = s.linePattern & 1;
  // Rotates the stored pattern itself, so dashes continue from one line into the next; after 16
  // pixels the word is back to its start.
  s.linePattern = static_cast<uint16_t>((s.linePattern >> 1) | (out << 15));
  if (out) {
    Plot(x, y, s.colour);
  } else if (s.lineOpaque) {
    Plot(x, y, s.lineBackground);
  }
}

void DrawGlyphs(std::string_view text) {
  State& s = S();
  if (!s.font) return;
  // The cap keeps 8 * n well within an int.
  size_t n = std::min<size_t>(text.size(), 32767);
  if (n == 0) return;
  const int x0 = s.x, y0 = s.y;
  // The position advances for the full text before clipping, so characters cut off or absent from
  // the font still count.
  s.x += static_cast<int>(8 * n);
  if (s.x < 0) return;
  while (n > 0 && x0 + 8 * static_cast<int>(n - 1) + 7 > s.maxX) --n;
  size_t start = 0;
  // Rounds up to the first character wholly at or right of 0: x0 = -10 gives 2, drawn from x = 6.
  if (x0 < 0) start = static_cast<size_t>((-x0 + 7) / 8);
  ShadowGrid& grid = Screen::Get().Grid();
  // Counts drawn cells apart from the text index, so a code below the font's first one leaves no
  // gap.
  int cell = static_cast<int>(start);
  for (size_t i = start; i < n; ++i) {
    const auto code = static_cast<uint8_t>(text[i]);
    if (code < s.firstCode) continue;  // not in the font: no cell either
    const int cx = x0 + 8 * cell++;
    const uint8_t* glyph = s.font + (code - s.firstCode) * s.fontHeight;
    for (int r = 0; r < s.fontHeight; ++r) {
      const int py = y0 + r;
      if (py < 0 || py > s.maxY) continue;
      for (int b = 0; b < 8; ++b) {
        if (glyph[r] & (0x80 >> b)) {
          Plot(cx + b, py, s.colour);
        } else if (!s.textTransparent) {
          Plot(cx + b, py, s.textBackground);
        }
      }
    }
    const int sx = cx + s.originX, sy = y0 + s.originY;
    // The grid can hold a character only at a whole cell column, so text at other x positions
    // exists as pixels alone. The row is rounded down: y = 14 goes into grid row 1.
    if (sx % 8 == 0 && sy >= 0)
      grid.Put(sy / 8, sx / 8, code, static_cast<uint8_t>(s.colour), s.textBackground);
  }
}

void DefaultModeRoutine(VideoModeRecord& r) {
  GrSetVideoMode(r);
}

}  // namespace

const std::string& GraphicsError() {
  return S().error;
}

void GrSetVideoMode(VideoModeRecord& r) {
  switch (r.requestOrBytesPerLine) {
    case 2:
      r.lines = 350;
      r.planeSize = 56000;
      r.fourth = 7290;
      break;
    default:
      r.lines = 480;
      r.planeSize = 38400;
      break;
  }
  // The field carried the request on entry and now returns the bytes per line, so it must be
  // written after the switch.
  r.requestOrBytesPerLine = 80;
}

// An installed routine can be replaced but not removed, and it survives InitGraphics.
void GrSetModeHook(VideoModeRoutine routine) {
  if (routine) S().modeRoutine = routine;
}

int InitGraphics(int request) {
  State& s = S();
  s.error.clear();
  if (request == 0) {
    CloseGraphics();
    s.error = "no graphics mode was asked for";
    return -1;
  }
  VideoModeRecord record;
  record.requestOrBytesPerLine = static_cast<uint16_t>(request);
  (s.modeRoutine ? s.modeRoutine : DefaultModeRoutine)(record);
  // The routine has replaced the request by bytes per line. For 480 lines, 480 * 80 = 38400 just
  // equals the plane size and passes.
  const uint32_t bytes = uint32_t{record.lines} * record.requestOrBytesPerLine;
  if (record.requestOrBytesPerLine == 0 || bytes > 0xFFFF || bytes > record.planeSize ||
      record.lines < 2 || record.lines > kScreenLines) {
    CloseGraphics();
    s.error = "the screen mode does not fit the adapter";
    return -1;
  }
  std::string fontError;
  // Both built-in fonts are checked before the display opens, so a missing font leaves the display
  // as it was.
  if (!ScreenFont(14, &fontError) || !ScreenFont(8, &fontError)) {
    s.error = fontError;
    return -1;
  }
  const std::string open = Screen::Get().Open(record.lines);
  if (!open.empty()) {
    s.error = open;
    return -1;
  }
  const VideoModeRoutine hook = s.modeRoutine;
  // Everything set earlier is lost here, including colours, patterns and busy bits. The line count
  // must be stored before GrResetViewport, which reads it, and the font installed after this
  // reset, which clears it.
  s = State{};
  s.modeRoutine = hook;
  s.lastLine = record.lines - 1;
  s.planeSize = record.planeSize;
  if (Fb().Lines() != record.lines) Fb().Resize(record.lines);
  GrLoadPalette();
  GrClearScreen(0);
  GrResetViewport();
  GrSetRomFont(14, true);
  return 3;
}

void CloseGraphics() {
  Screen::Get().Close();
}

// Covers the whole screen whatever the viewport, and empties the shadow grid with it.
void GrClearScreen(int colour) {
  Primitive p;
  Fb().Fill(static_cast<uint8_t>(colour & 15));
  Screen::Get().Grid().Clear();
}

void GrLoadPalette() {}  // the display always shows the standard palette

void GrWaitRetrace() {
  Screen::Get().Pump();
}

// The count is ignored; like GrWaitRetrace, it just lets the display process its pending work
// once.
void GrWaitLines(int) {
  Screen::Get().Pump();
}

void GrSetWriteFunction(int function) {
  S().function = static_cast<WriteFunction>(function & 3);
}

int GrGetWriteFunction() {
  return static_cast<int>(S().function);
}

void GrSetColor(int colour) {
  S().colour = colour & 15;
}

int GrGetColor() {
  return S().colour;
}

void GrMoveTo(int x, int y) {
  S().x = x;
  S().y = y;
}

int GrGetX() {
  return S().x;
}

int GrGetY() {
  return S().y;
}

void GrResetViewport() {
  State& s = S();
  s.originX = s.originY = 0;
  s.maxX = kScreenWidth - 1;
  s.maxY = s.lastLine;
}

bool GrSetViewport(int x, int y, int width, int height) {
  State& s = S();
  // The far edge is inclusive: x = 600 with width 40 ends at 639 and fits, while width 41 is
  // refused.
  if (x < 0 || y < 0 || width < 1 || height < 1 || x + width - 1 > kScreenWidth - 1 ||
      y + height - 1 > s.lastLine) {
    GrResetViewport();
    return false;
  }
  s.originX = x;
  s.originY = y;
  s.maxX = width - 1;
  s.maxY = height - 1;
  return true;
}

// The last two results are the viewport's width and height, one more than the largest coordinates.
void GrGetViewport(int& x, int& y, int& maxXPlus1, int& maxYPlus1) {
  const State& s = S();
  x = s.originX;
  y = s.originY;
  maxXPlus1 = s.maxX + 1;
  maxYPlus1 = s.maxY + 1;
}

int GrGetMaxColor() {
  return 15;
}

int GrGetDefaultFontHeight() {
  return 14;
}

unsigned GrGetFreeSpace() {
  // What the plane leaves of a 65535-byte segment: 27135 for a plane of 38400.
  return 65535u - S().planeSize;
}

void SetFont(const uint8_t* bitmaps, int height, int firstCode) {
  if (height < 4 || height > 20 || !bitmaps) return;
  State& s = S();
  s.font = bitmaps;
  s.fontHeight = height;
  s.firstCode = firstCode;
}

const uint8_t* GrSetRomFont(int height, bool install) {
  const int h = height == 14 ? 14 : 8;
  const DosFont* font = ScreenFont(h);
  if (!font) return nullptr;
  if (install) SetFont(font->bitmaps.data(), font->height, 0);
  return font->bitmaps.data();
}

void GrSetTextBackground(int colour, int transparent) {
  S().textBackground = static_cast<uint8_t>(colour & 15);
  // Only the lowest bit counts, so 2 means opaque.
  S().textTransparent = transparent & 1;
}

void GrGetTextBackground(int* colour, int* transparent) {
  if (colour) *colour = S().textBackground;
  if (transparent) *transparent = S().textTransparent ? 1 : 0;
}

void GrDrawText(std::string_view text) {
  Primitive p;
  DrawGlyphs(text);
}

void GrDrawTextXY(int x, int y, std::string_view text) {
  State& s = S();
  const int kx = s.x, ky = s.y;
  s.x = x;
  s.y = y;
  GrDrawText(text);
  s.x = kx;
  s.y = ky;
}

void GrDrawChar(uint8_t ch) {
  const char c = static_cast<char>(ch);
  GrDrawText(std::string_view(&c, 1));
}

void GrSetEdgePattern(uint8_t pattern) {
  S().edgePattern = pattern;
}

uint8_t GrGetEdgePattern() {
  return S().edgePattern;
}

void GrRotateEdgePattern(int count) {
  const unsigned n = static_cast<unsigned>(((count % 8) + 8) % 8);
  const uint8_t p = S().edgePattern;
  // Rotates left; a negative count turns right, as -3 becomes 5. The second modulo keeps a count
  // of 0 from shifting by 8. Example: 0x81 by 1 gives 0x03.
  S().edgePattern = static_cast<uint8_t>((p << n) | (p >> ((8 - n) % 8)));
}

void GrHLineTo(int x) {
  Primitive p;
  EdgeRun(S().x, x, S().y);
}

void GrVLineTo(int y) {
  Primitive p;
  EdgeColumn(S().x, S().y, y);
}

void GrDrawRect(int width, int height) {
  State& s = S();
  if (width <= 0 || height <= 0) return;
  const int x = s.x, y = s.y;
  const int right = x + width - 1, bottom = y + height - 1;
  if (right < 0 || bottom < 0) return;
  Primitive p;
  EdgeRun(x, right, y);
  if (height > 1) EdgeRun(x, right, bottom);
  // The columns leave out the corner rows, so each border pixel is written once; under XOR a
  // second write would erase it.
  if (height > 2) {
    EdgeColumn(x, y + 1, bottom - 1);
    if (width > 1) EdgeColumn(right, y + 1, bottom - 1);
  }
}

void GrDrawRectXY(int x1, int y1, int x2, int y2) {
  State& s = S();
  const int kx = s.x, ky = s.y;
  s.x = std::min(x1, x2);
  s.y = std::min(y1, y2);
  GrDrawRect(std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
  s.x = kx;
  s.y = ky;
}

void GrFillRect(int width, int height) {
  if (width <= 0 || height <= 0) return;
  Primitive p;
  FillArea(S().x, S().y, S().x + width - 1, S().y + height - 1);
}

void GrFillRectXY(int x1, int y1, int x2, int y2) {
  Primitive p;
  FillArea(x1, y1, x2, y2);
}

void GrSetLineStyle(int style) {
  // Wraps any number into 0..7, so -1 selects style 7, and restarts the dash phase.
  S().linePattern = kLineStyles[((style % 8) + 8) % 8];
}

void GrSetLinePattern(uint16_t pattern) {
  S().linePattern = pattern;
}

uint16_t GrGetLinePattern() {
  return S().linePattern;
}

void GrRotateLinePattern(int count) {
  const unsigned n = static_cast<unsigned>(((count % 16) + 16) % 16);
  const uint16_t p = S().linePattern;
  S().linePattern = static_cast<uint16_t>((p << n) | (p >> ((16 - n) % 16)));
}

void GrSetLineFirstPoint(uint8_t flag) {
  S().firstPoint = flag;
}

uint8_t GrGetLineFirstPoint() {
  return S().firstPoint;
}

void GrSetLineBackground(uint16_t word) {
  S().lineBackground = static_cast<uint8_t>(word & 15);
  // Any nonzero high byte means opaque, so 0x0507 reads back as 0x0107.
  S().lineOpaque = (word >> 8) != 0;
}

uint16_t GrGetLineBackground() {
  return static_cast<uint16_t>(S().lineBackground | (S().lineOpaque ? 0x100 : 0));
}

void GrLine(int x1, int y1, int x2, int y2) {
  Primitive p;
  // Each pass moves one end to one boundary, and a corner case may need several. The count bounds
  // the loop, and the test after it rejects a line still outside.
  for (int guard = 0; guard < 8; ++guard) {
    const int c1 = Outcode(x1, y1), c2 = Outcode(x2, y2);
    if (c1 & c2) return;
    if (c2) {
      ClipEnd(x2, y2, x1, y1, c2);
    } else if (c1) {
      ClipEnd(x1, y1, x2, y2, c1);
    } else {
      break;
    }
  }
  if (Outcode(x1, y1) || Outcode(x2, y2)) return;
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  int x = x1, y = y1;
  const bool first = S().firstPoint != 0;
  if (dx >= dy) {
    // Integer error term, stepping along the longer axis. From (0, 0) to (4, 2), d starts at 0 and
    // the pixels are (0,0), (1,0), (2,1), (3,1), (4,2).
    int d = 2 * dy - dx;
    for (int i = 0; i <= dx; ++i) {
      // A skipped first point does not use up a pattern bit. It lets joined segments write their
      // shared point once, which matters under XOR.
      if (i > 0 || first) LinePixel(x, y);
      if (d > 0) {
        y += sy;
        d -= 2 * dx;
      }
      d += 2 * dy;
      x += sx;
    }
  } else {
    int d = 2 * dx - dy;
    for (int i = 0; i <= dy; ++i) {
      if (i > 0 || first) LinePixel(x, y);
      if (d > 0) {
        x += sx;
        d -= 2 * dy;
      }
      d += 2 * dx;
      y += sy;
    }
  }
}

void GrLineTo(int x, int y) {
  GrLine(S().x, S().y, x, y);
}

void GrLineToMove(int x, int y) {
  GrLine(S().x, S().y, x, y);
  GrMoveTo(x, y);
}

void GrSetBusyBits(uint16_t mask) {
  // The mask keeps callers away from the top two bits; the highest belongs to Primitive.
  S().busy |= static_cast<uint16_t>(mask & 0x3FFF);
}

void GrClearBusyBits(uint16_t mask) {
  S().busy &= static_cast<uint16_t>(~(mask & 0x3FFF));
}

uint16_t GrGetBusyWord() {
  return S().busy;
}

void GrSetAuxByte(uint8_t value) {
  S().aux = value;
}

uint8_t GrGetAuxByte() {
  return S().aux;
}

void GotoCell(int row, int column) {
  // Cell (1, 1) is pixel (0, 0); row 3, column 5 gives x = 32, y = 16.
  GrMoveTo((column - 1) * 8, (row - 1) * 8);
}

void GetCell(int& row, int& column) {
  State& s = S();
  s.cellRow = s.y / 8 + 1;
  s.cellColumn = s.x / 8 + 1;
  row = s.cellRow;
  column = s.cellColumn;
}

int CellRow() {
  return S().cellRow;
}

int CellColumn() {
  return S().cellColumn;
}

void SetTextColor(int colour) {
  GrSetColor(colour);
}

void SetDrawColor(int colour) {
  GrSetColor(colour);
}

void SetCellBackground(int colour) {
  GrSetTextBackground(colour, 0);
}

void PutText(std::string_view text) {
  GrDrawText(text);
}

void GetScreenInfo(ScreenInfo& info) {
  info = ScreenInfo{640, 480, 80, 60, 16, 4, 1};
}

void DrawBox(bool filled, int x1, int y1, int x2, int y2) {
  if (filled) {
    GrFillRectXY(x1, y1, x2, y2);
  } else {
    GrDrawRectXY(x1, y1, x2, y2);
  }
}

void MoveToPixel(int x, int y) {
  GrMoveTo(x, y);
}

void LineToPixel(int x, int y) {
  GrLineTo(x, y);
  GrMoveTo(x, y);
}

}  // namespace vrk::dos
