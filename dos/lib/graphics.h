// The service programs' graphics module on the 16-colour VGA screen (640 x 480, or 350 lines):
// mode switching, viewport, lines with patterns, rectangle outlines, filled rectangles and text
// from a bitmap font, all clipped, each pixel written through the data function; and the 80 x 60
// text-cell layer on top of it. Coordinates are viewport pixels; cells count from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vrk::dos {

// The mode routine's record: request in and bytes per line out, lines, plane size, a fourth word.
struct VideoModeRecord {
  uint16_t requestOrBytesPerLine = 0;
  uint16_t lines = 0;
  uint16_t planeSize = 0;
  uint16_t fourth = 0;
};
using VideoModeRoutine = void (*)(VideoModeRecord&);

// 1 = 640 x 480, 2 = 640 x 350. Opens the display; returns the adapter's memory size code, or -1
// (request 0, a geometry that does not fit, no display: GraphicsError() says why).
int InitGraphics(int request);
void CloseGraphics();
const std::string& GraphicsError();
void GrSetVideoMode(VideoModeRecord& record);
void GrSetModeHook(VideoModeRoutine routine);  // a null routine is ignored

void GrClearScreen(int colour);
void GrLoadPalette();
void GrWaitRetrace();
void GrWaitLines(int count);
void GrSetWriteFunction(int function);  // 0 replace, 1 AND, 2 OR, 3 XOR
int GrGetWriteFunction();
void GrSetColor(int colour);
int GrGetColor();
void GrMoveTo(int x, int y);
int GrGetX();
int GrGetY();
void GrResetViewport();
// Succeeds only when the whole area lies on the screen; otherwise resets the viewport.
bool GrSetViewport(int x, int y, int width, int height);
void GrGetViewport(int& x, int& y, int& maxXPlus1, int& maxYPlus1);
int GrGetMaxColor();
int GrGetDefaultFontHeight();
unsigned GrGetFreeSpace();

// A font of `height` rows per glyph (4..20, else ignored), glyphs from code `firstCode` on.
void SetFont(const uint8_t* bitmaps, int height, int firstCode);
// The built-in font: 8 x 14 for height 14, else 8 x 8; installed when asked.
const uint8_t* GrSetRomFont(int height, bool install);
void GrSetTextBackground(int colour, int transparent);
void GrGetTextBackground(int* colour, int* transparent);
void GrDrawText(std::string_view text);  // code page 866 bytes; the position moves 8 per char
void GrDrawTextXY(int x, int y, std::string_view text);
void GrDrawChar(uint8_t ch);

void GrSetEdgePattern(uint8_t pattern);
uint8_t GrGetEdgePattern();
void GrRotateEdgePattern(int count);
void GrHLineTo(int x);
void GrVLineTo(int y);
void GrDrawRect(int width, int height);
void GrDrawRectXY(int x1, int y1, int x2, int y2);
void GrFillRect(int width, int height);
void GrFillRectXY(int x1, int y1, int x2, int y2);

void GrSetLineStyle(int style);
void GrSetLinePattern(uint16_t pattern);
uint16_t GrGetLinePattern();
void GrRotateLinePattern(int count);
void GrSetLineFirstPoint(uint8_t flag);
uint8_t GrGetLineFirstPoint();
void GrSetLineBackground(uint16_t word);  // low byte the colour, high byte the opaque flag
uint16_t GrGetLineBackground();
void GrLine(int x1, int y1, int x2, int y2);
void GrLineTo(int x, int y);
void GrLineToMove(int x, int y);

void GrSetBusyBits(uint16_t mask);
void GrClearBusyBits(uint16_t mask);
uint16_t GrGetBusyWord();
void GrSetAuxByte(uint8_t value);
uint8_t GrGetAuxByte();

// The text-cell layer.
struct ScreenInfo {
  int16_t width, height, columns, rows, colours, planes, one;
};
void GotoCell(int row, int column);
void GetCell(int& row, int& column);
int CellRow();
int CellColumn();
void SetTextColor(int colour);
void SetDrawColor(int colour);
void SetCellBackground(int colour);
void PutText(std::string_view text);
void GetScreenInfo(ScreenInfo& info);
void DrawBox(bool filled, int x1, int y1, int x2, int y2);
void MoveToPixel(int x, int y);
void LineToPixel(int x, int y);

}  // namespace vrk::dos
