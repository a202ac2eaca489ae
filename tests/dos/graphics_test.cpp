// Pixel-exact cases of the graphics module and the text-cell layer.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/dos/screen_fixture.h"

namespace vrk::dos::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels Lit(const Framebuffer& fb) {
  Pixels lit;
  for (int y = 0; y < fb.Lines(); ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (fb.At(x, y)) lit.insert({x, y});
  return lit;
}

class Graphics : public ScreenTest {};

TEST_F(Graphics, RectanglesAndLinesClipAndDrawExactly) {
  GrSetColor(15);
  GrMoveTo(10, 20);
  GrDrawRect(1, 1);
  EXPECT_EQ(Lit(Fb()), (Pixels{{10, 20}}));
  GrDrawRect(0, 5);
  GrFillRect(0, 5);
  EXPECT_EQ(Lit(Fb()).size(), 1u);
  EXPECT_EQ(GrGetX(), 10);  // the position is kept

  GrClearScreen(0);
  GrLine(-10, -10, 10, 10);
  Pixels diagonal;
  for (int i = 0; i <= 10; ++i) diagonal.insert({i, i});
  EXPECT_EQ(Lit(Fb()), diagonal);

  GrClearScreen(0);
  GrLine(-5, -30, 100, -1);  // wholly above the screen
  GrSetLineFirstPoint(0);
  GrLine(50, 50, 50, 50);  // a point to itself without its first point
  EXPECT_TRUE(Lit(Fb()).empty());
  GrSetLineFirstPoint(1);
  GrLine(50, 50, 50, 50);
  EXPECT_EQ(Lit(Fb()), (Pixels{{50, 50}}));

  GrClearScreen(0);
  GrFillRectXY(630, 470, 700, 900);  // cut to the screen
  EXPECT_EQ(Lit(Fb()).size(), 10u * 10u);
}

TEST_F(Graphics, LinePatternGoesOnIntoTheNextLine) {
  GrSetLinePattern(0x00FF);  // rotated right: eight pixels on, then eight off
  GrLine(0, 0, 3, 0);        // four on
  GrLine(0, 1, 11, 1);       // four more on, then eight off
  Pixels expect;
  for (int x = 0; x <= 3; ++x) expect.insert({x, 0});
  for (int x = 0; x <= 3; ++x) expect.insert({x, 1});
  EXPECT_EQ(Lit(Fb()), expect);
  EXPECT_EQ(GrGetLinePattern(), 0x00FF);  // sixteen pixels: a whole turn

  GrClearScreen(0);
  GrSetLineStyle(1);            // 0xAAAA: off, on, off, on...
  GrSetLineBackground(0x0104);  // opaque, colour 4
  GrSetColor(14);
  GrLine(0, 0, 3, 0);
  EXPECT_EQ(Fb().At(0, 0), 4);
  EXPECT_EQ(Fb().At(1, 0), 14);
  EXPECT_EQ(Fb().At(2, 0), 4);
  EXPECT_EQ(Fb().At(3, 0), 14);
}

TEST_F(Graphics, WriteFunctionsCombineWithThePixel) {
  GrSetColor(5);
  GrMoveTo(0, 0);
  GrFillRect(8, 8);
  GrSetWriteFunction(3);  // XOR
  GrSetColor(12);
  GrFillRect(8, 8);
  EXPECT_EQ(Fb().At(3, 3), 5 ^ 12);
  GrFillRect(8, 8);
  EXPECT_EQ(Fb().At(3, 3), 5);  // XOR twice restores
  GrSetWriteFunction(1);        // AND
  GrFillRect(8, 8);
  EXPECT_EQ(Fb().At(3, 3), 5 & 12);
  GrSetWriteFunction(2);  // OR
  GrSetColor(2);
  GrFillRect(8, 8);
  EXPECT_EQ(Fb().At(3, 3), (5 & 12) | 2);
}

TEST_F(Graphics, EdgePatternSparesTheEndBytes) {
  GrSetEdgePattern(0x80);  // one pixel of eight in the full bytes
  GrMoveTo(4, 0);
  GrHLineTo(27);  // bytes 0 (4-7) and 3 (24-27) whole, bytes 1 and 2 patterned
  Pixels expect{{4, 0},  {5, 0},  {6, 0},  {7, 0},  {8, 0},
                {16, 0}, {24, 0}, {25, 0}, {26, 0}, {27, 0}};
  EXPECT_EQ(Lit(Fb()), expect);
  GrRotateEdgePattern(1);
  EXPECT_EQ(GrGetEdgePattern(), 0x01);
  GrRotateEdgePattern(-2);
  EXPECT_EQ(GrGetEdgePattern(), 0x40);
}

TEST_F(Graphics, TextClipsByWholeCharacters) {
  GrSetColor(15);
  GrMoveTo(632, 0);
  GrDrawText("A");
  EXPECT_FALSE(Lit(Fb()).empty());
  EXPECT_EQ(GrGetX(), 640);
  GrClearScreen(0);
  GrMoveTo(633, 0);
  GrDrawText("A");
  EXPECT_TRUE(Lit(Fb()).empty());
  EXPECT_EQ(GrGetX(), 641);  // the position moves whether or not anything shows

  GrClearScreen(0);
  GrMoveTo(-8, 0);
  GrDrawText("AB");
  EXPECT_EQ(Grid().Cell(0, 0).ch, 'B');
  const Pixels lit = Lit(Fb());
  ASSERT_FALSE(lit.empty());
  EXPECT_GE(lit.begin()->first, 0);
  EXPECT_LT(lit.rbegin()->first, 8);

  // Opaque text covers its cell with the background; transparent leaves it.
  GrClearScreen(3);
  GrSetTextBackground(1, 0);
  GrDrawTextXY(0, 8, " ");
  EXPECT_EQ(Fb().At(0, 8), 1);
  GrSetTextBackground(1, 1);
  GrDrawTextXY(8, 8, " ");
  EXPECT_EQ(Fb().At(8, 8), 3);
}

TEST_F(Graphics, CellsMapToPixels) {
  GotoCell(1, 1);
  EXPECT_EQ(std::make_pair(GrGetX(), GrGetY()), std::make_pair(0, 0));
  GotoCell(60, 80);
  EXPECT_EQ(std::make_pair(GrGetX(), GrGetY()), std::make_pair(632, 472));
  GotoCell(5, 10);
  PutText("abc");
  int row = 0, column = 0;
  GetCell(row, column);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(column, 13);
  ScreenInfo info{};
  GetScreenInfo(info);
  EXPECT_EQ(info.columns, 80);
  EXPECT_EQ(info.rows, 60);
}

TEST_F(Graphics, ViewportAndModes) {
  EXPECT_TRUE(GrSetViewport(100, 100, 50, 50));
  GrSetColor(9);
  GrMoveTo(0, 0);
  GrFillRect(100, 100);  // cut to the 50 x 50 viewport at (100, 100)
  EXPECT_EQ(Fb().At(100, 100), 9);
  EXPECT_EQ(Fb().At(149, 149), 9);
  EXPECT_EQ(Fb().At(150, 150), 0);
  EXPECT_FALSE(GrSetViewport(600, 0, 50, 10));  // off the screen: reset
  int x, y, w, h;
  GrGetViewport(x, y, w, h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 640, 480}));

  CloseGraphics();
  ASSERT_EQ(InitGraphics(2), 3);
  EXPECT_EQ(Fb().Lines(), 350);
  EXPECT_EQ(GrGetFreeSpace(), 65535u - 56000u);
  CloseGraphics();
  EXPECT_EQ(InitGraphics(0), -1);
  GrSetModeHook([](VideoModeRecord& r) {
    r.requestOrBytesPerLine = 80;
    r.lines = 1000;  // more than the plane holds
    r.planeSize = 38400;
  });
  EXPECT_EQ(InitGraphics(1), -1);
  GrSetModeHook([](VideoModeRecord& r) { GrSetVideoMode(r); });
  ASSERT_EQ(InitGraphics(1), 3);
}

}  // namespace
}  // namespace vrk::dos::test
