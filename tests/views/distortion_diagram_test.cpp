/*
 * Feeds measured frames to the distortion diagram and checks the three curves it builds, K2, K3
 * and their combined value, against level. Feed writes a frame into the host's shared result
 * record and calls UpdateGraph, which turns it into points, captions and a mask verdict. The
 * window remembers the previous frame, so the outcome depends on the sequence and not just on the
 * last one. Drawing is checked by looking for colours at pixels converted from axis values.
 */
#include "views/distortion_diagram.h"

#include <gtest/gtest.h>

#include "diagram_fixture.h"
#include "views/keys.h"

namespace vrk {
namespace {

// One measured frame; the defaults are a steady tone with all three products measured, so a case
// spells out only what it varies. A value of -999 stands for not measured.
struct KgFrame {
  int type;
  float level;
  float k2 = 1, k3 = 0.5f, kSum = 1.2f;
  float freq = 1020;
};

// The session is a base class, so the host, masks and reference levels exist before the window
// member is built and until after it is destroyed.
struct DistortionDiagramTest : ::testing::Test, DiagramSession {
  TForm_KgDiag w;
  DistortionDiagramTest() {
    w.resize(800, 400);
    w.show();
    w.FormCreate(800, 600, 40);
    QApplication::processEvents();
  }
  // Level and percentages go into both the sine and the O.42 results, so the signal type alone
  // decides which set the window uses.
  void Feed(std::initializer_list<KgFrame> frames) {
    for (const KgFrame& f : frames) {
      TResultsBlock& r = *host.record;
      r.SignalType = static_cast<int16_t>(f.type);
      r.SineMain.SignalLevel = r.O42.Signal = f.level;
      r.SineMain.Frequency = f.freq;
      const float k[3] = {f.k2, f.k3, f.kSum};
      for (int i = 0; i < 3; ++i) r.SineMain.KPercent[i] = r.O42.ProductsPercent[i] = k[i];
      w.UpdateGraph();
    }
  }
};

// A point's x is the level less the 4 dBm reference: -10 gives -14 and -20 gives -24. A curve
// whose product is unmeasured gets no point while the others go on.
TEST_F(DistortionDiagramTest, PointsOfFrameSequences) {
  struct Case {
    const char* what;
    std::initializer_list<KgFrame> frames;
    QStringList k2, k3, kSum;
  } cases[] = {
      {"steady sine frames",
       {{40, -10}, {40, -10}},
       {"-14", "-14"},
       {"-14", "-14"},
       {"-14", "-14"}},
      {"the first frame after a level step adds none",
       {{40, -10}, {40, -20}, {40, -20}},
       {"-14", "-24"},
       {"-14", "-24"},
       {"-14", "-24"}},
      {"a high tone measures K2 only",
       {{400, -10, 1, -999, -999}, {400, -10, 2, -999, -999}},
       {"-14", "-14"},
       {},
       {}},
      {"a new frequency only clears",
       {{40, -10}, {40, -10, 1, 0.5f, 1.2f, 1500}},
       {"-14"},
       {"-14"},
       {"-14"}},
  };
  for (const Case& c : cases) {
    // The cases share one window, so the remembered mode and the points are dropped to make each
    // case begin with a first frame.
    w.LastMode = -999;
    w.ClearDiagram();
    Feed(c.frames);
    EXPECT_EQ(Xs(w.Points[0]), c.k2) << c.what;
    EXPECT_EQ(Xs(w.Points[1]), c.k3) << c.what;
    EXPECT_EQ(Xs(w.Points[2]), c.kSum) << c.what;
  }
}

TEST_F(DistortionDiagramTest, O42UsesItsReferenceAndCaption) {
  values.O42Ach = -5;
  QString caption;
  w.OnCaptionChanged = [&](const QString& c) { caption = c; };
  // With the reference at -5 the points lie at -20 - (-5) = -15. The sine frame before them leaves
  // none behind, because the change of signal empties the curves.
  Feed({{40, -10}, {-3, -20, 3, 2, 4}, {-3, -20, 3, 2, 4}});
  EXPECT_EQ(w.windowTitle(),
            QString("Нелинейные искажения.Коэффициенты продуктов(МСЭ-Т,рек.О.42)"));
  EXPECT_EQ(caption, w.windowTitle());
  EXPECT_EQ(Xs(w.Points[2]), (QStringList{"-15", "-15"}));
  EXPECT_EQ(w.Points[2]->Y(0), 4);
  EXPECT_EQ(w.Points[0]->Title(), QString("K2(L)"));
  EXPECT_EQ(w.Points[2]->Title(), QString("K+(L)"));
  Feed({{40, -10}});
  EXPECT_EQ(w.windowTitle(), QString("Нелинейные искажения.Коэффициенты гармоник"));
  EXPECT_EQ(w.Points[0]->Count(), 1);
}

TEST_F(DistortionDiagramTest, CombinedCurveAgainstKind5) {
  Feed({{40, -10, 1, 1, 9}});
  EXPECT_FALSE(w.TitleVisible);  // kind 5 inactive, whatever the signal
  SetMask(kMaskDistortion, {{-110, 5}, {20, 5}});
  // The new 3 % lies under the limit of 5, so the verdict can only come from testing the old
  // points again after the mask changed.
  Feed({{40, -10, 1, 1, 3}});  // the re-test finds the earlier 9 %
  EXPECT_TRUE(w.TitleVisible);
  EXPECT_EQ(w.Chart1.Title(), QStringList{"Шаблон K+(L) нарушен"});
  SetMask(kMaskDistortion, {{-110, 10}, {20, 10}});
  Feed({{0, -10}});  // another signal: the diagram and its title are emptied
  EXPECT_TRUE(w.Chart1.Title().isEmpty());
  Feed({{40, -10, 6, 6, 6}});  // a new sine mode clears, then a point inside
  EXPECT_EQ(w.TitleLines.value(0), QString("Нарушения шаблона K+(L) нет"));
  // K2 and K3 alone are not tested.
  SetMask(kMaskDistortion, {{-110, 7}, {20, 7}});
  // K2 and K3 at 8 exceed the limit of 7 while the combined 6 does not.
  Feed({{40, -10, 8, 8, 6}});
  EXPECT_EQ(w.TitleLines.value(0), QString("Нарушения шаблона K+(L) нет"));
  masks[kMaskDistortion].Active = false;
  // Called without a new frame: switching the mask off is enough to empty the title.
  w.ShowMaskState();
  EXPECT_TRUE(w.Chart1.Title().isEmpty());
}

TEST_F(DistortionDiagramTest, PointsAndHatchDrawnWhereTheirValuesConvert) {
  SetMask(kMaskDistortion, {{-110, 6}, {20, 6}});
  Feed({{40, -30, 2, 1, 4}, {40, -30, 2, 1, 4}});
  w.Chart1.Repaint();
  const QImage image = w.Chart1.RenderImage();
  chart::ChartAxis& bottom = w.Chart1.BottomAxis();
  chart::ChartAxis& left = w.Chart1.LeftAxis();
  const QColor red(255, 0, 0), lime(0, 255, 0), aqua(0, 255, 255);
  // Level -30 less the 4 dBm reference. The frame's values 2, 1 and 4 % are then looked for in
  // red, lime and aqua.
  const int x = bottom.PixelOfValue(-34);
  EXPECT_GT(ColourNear(image, x, left.PixelOfValue(2), red), 0);
  EXPECT_GT(ColourNear(image, x, left.PixelOfValue(1), lime), 0);
  EXPECT_GT(ColourNear(image, x, left.PixelOfValue(4), aqua), 0);
  EXPECT_EQ(ColourNear(image, x, left.PixelOfValue(3), aqua, 2), 0);
  // The limit's hatch fills the band between 6 % and the top of the plot, and nothing below.
  int above = 0, below = 0;
  // A column far from the points at -34, because K2 is drawn in red as well and would be counted
  // as hatch. The 0.2 margins in the loops keep the scan off the limit line and the plot edges.
  const int xs = bottom.PixelOfValue(-80);
  for (int y = left.PixelOfValue(9.8); y < left.PixelOfValue(6.2); ++y)
    above += ColourNear(image, xs, y, red, 0);
  for (int y = left.PixelOfValue(5.8); y < left.PixelOfValue(0.2); ++y)
    below += ColourNear(image, xs, y, red, 0);
  // A hatch crosses a single column only here and there, so a few pixels are enough.
  EXPECT_GT(above, 3);
  EXPECT_EQ(below, 0);
  // Another signal hides the mask.
  Feed({{0, -30}});
  w.Chart1.Repaint();
  const QImage noise = w.Chart1.RenderImage();
  int hatch = 0;
  for (int y = left.PixelOfValue(9.8); y < left.PixelOfValue(6.2); ++y)
    hatch += ColourNear(noise, xs, y, red, 0);
  EXPECT_EQ(hatch, 0);
}

TEST_F(DistortionDiagramTest, CursorKeysStayWithinItsLimits) {
  Feed({{40, -10}});
  CursorBarState bar;
  SetCursorBar(&bar);
  w.FormKeyDown(VK_RETURN, 0);  // place cursor 1
  // 200 steps of 30 pixels go far beyond the 800x400 window. The lower bounds below make sure the
  // cursor really got to the edge.
  for (int i = 0; i < 200; ++i) w.FormKeyDown(VK_UP, ssShift);
  for (int i = 0; i < 200; ++i) w.FormKeyDown(VK_RIGHT, ssShift);
  const CursorRecord& c = w.Cursors->Records[0];
  EXPECT_LE(c.YValue, 10);
  EXPECT_GE(c.YValue, 9.5);
  EXPECT_LE(c.XValue, 20);
  EXPECT_GE(c.XValue, 15);
  // The bar is a local while the window lives on in the fixture, so it must be unregistered before
  // it goes out of scope.
  SetCursorBar(nullptr);
}

}  // namespace
}  // namespace vrk
