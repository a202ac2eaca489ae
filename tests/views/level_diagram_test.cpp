/*
 * Drives a level diagram window with made-up measurement frames and checks the points it plots,
 * the mask verdict in its title, the drawn pixels and the zoom limits. Feed writes a frame into
 * the host's shared record and calls UpdateGraph, which picks the fields to plot by the signal
 * type. The window remembers the last level, frequency and mode, so the order of the frames in a
 * list decides which of them give a point. Points[0] takes the S/N or protection and Points[1] the
 * psophometric S/N.
 */
#include "views/level_diagram.h"

#include <gtest/gtest.h>

#include "diagram_fixture.h"

namespace vrk {
namespace {

struct LevelFrame {
  int type;
  float level;        // sine or O.131 level, dBm
  float sn = 30;      // S/N or protection
  float snPs = 35;    // psophometric S/N
  float freq = 1020;  // sine frequency
};

struct LevelDiagramTest : ::testing::Test, DiagramSession {
  TForm_DiagLev w;
  LevelDiagramTest() {
    w.resize(800, 400);
    w.show();
    w.FormCreate(800, 600, 40);
    QApplication::processEvents();
  }
  // Level and S/N go into both the sine and the O.131 fields whatever the type, so a test depends
  // on the window choosing by SignalType and not on one set being left empty.
  void Feed(const LevelFrame& f) {
    TResultsBlock& r = *host.record;
    r.SignalType = static_cast<int16_t>(f.type);
    r.SineMain.SignalLevel = f.level;
    r.SineMain.SignalNoise = f.sn;
    r.SineMain.SignalNoisePs = f.snPs;
    r.SineMain.Frequency = f.freq;
    r.O131.Signal = f.level;
    r.O131.SignalNoise = f.sn;
    w.UpdateGraph();
  }
  // The depth of the braces picks the overload: {40, -10} is one frame, {{40, -10}, {40, -10}} is
  // two, because an int does not convert to a LevelFrame.
  void Feed(std::initializer_list<LevelFrame> frames) {
    for (const LevelFrame& f : frames) Feed(f);
  }
};

TEST_F(LevelDiagramTest, PointsOfFrameSequences) {
  // A frame is compared with the one before it. In the second case -5 after -10 is a step and adds
  // nothing, the repeated -5 gives -5 - 4 = -9, and -5.02 is again too far off, while the 0.005 dB
  // of the first case passes. After -999 the next good frame is lost too, as its predecessor was
  // no level.
  struct Case {
    const char* what;
    std::initializer_list<LevelFrame> frames;
    QStringList sn, snPs;  // x of the points (L - 4 dBm)
  } cases[] = {
      {"steady frames each add a point",
       {{40, -10}, {40, -10}, {40, -10.005f}},
       {"-14", "-14", "-14.005"},
       {"-14", "-14", "-14.005"}},
      {"a step above the stability adds none and becomes the reference",
       {{40, -10}, {40, -5}, {40, -5}, {40, -5.02f}},
       {"-14", "-9"},
       {"-14", "-9"}},
      {"-999 adds nothing for two frames",
       {{40, -10}, {40, -999}, {40, -10}, {40, -10}},
       {"-14", "-14"},
       {"-14", "-14"}},
      {"a frequency within 1 Hz keeps the points",
       {{40, -10}, {40, -10, 30, 35, 1020.8f}},
       {"-14", "-14"},
       {"-14", "-14"}},
      {"a new frequency restarts", {{40, -10}, {40, -10, 30, 35, 1022}}, {"-14"}, {"-14"}},
      {"a signal change between sines changes nothing",
       {{40, -10}, {-10, -10}, {40, -10}},
       {"-14", "-14"},
       {"-14", "-14"}},
      {"a sine at another bin clears but keeps the set-up",
       {{40, -10}, {41, -10}},
       {"-14"},
       {"-14"}},
      {"an unmeasured S/N adds only the psophometric point",
       {{40, -10, -999}, {40, -10}},
       {"-14"},
       {"-14", "-14"}},
      {"noise frames add nothing", {{0, -10}, {0, -10}}, {}, {}},
  };
  for (const Case& c : cases) {
    // One window serves all the cases, so the first frame of each must count as a change of mode
    // again, whatever type the previous case ended with.
    w.LastMode = -999;  // as built
    w.ClearDiagram();
    Feed(c.frames);
    EXPECT_EQ(Xs(w.Points[0]), c.sn) << c.what;
    EXPECT_EQ(Xs(w.Points[1]), c.snPs) << c.what;
  }
}

TEST_F(LevelDiagramTest, TheStabilityIsTheDialogsValue) {
  // A change equal to the limit still counts as steady: -10 to -8 is 2 dB and gives a point, -8 to
  // -5 is 3 dB and gives none. The x is the level minus SinAch, so -10 - (-6) = -4.
  values.DelLevAch = 2;
  values.SinAch = -6;
  Feed({{40, -10}, {40, -8}, {40, -5}});
  EXPECT_EQ(Xs(w.Points[0]), (QStringList{"-4", "-2"}));
}

TEST_F(LevelDiagramTest, O131ShowsOneSeriesAndBackToSineBoth) {
  Feed({{40, -10}, {40, -10}});
  // The set-up of a mode raises this counter, so an unchanged value shows that none was run.
  const int setUps = host.checkBars;
  Feed({{-10, -10}, {40, -10}});
  EXPECT_EQ(host.checkBars, setUps);  // a signal change neither clears nor sets up
  QString caption, item;
  w.OnCaptionChanged = [&](const QString& c) { caption = c; };
  w.OnItemText = [&](const QString& t) { item = t; };
  // O.131 frames take their own reference: -20 - (-2) = -18. The first one gives a point although
  // the level fell by 10 dB from the last sine frame, so the stability is not applied across a
  // change of mode.
  values.O131Ach = -2;
  Feed({{-2, -20, 12}, {-2, -20, 13}});
  EXPECT_EQ(w.windowTitle(),
            QString("Сиг/Шум(L).Защищенность от сопровождающих помех(МСЭ-Т,рек.О.131)"));
  EXPECT_EQ(caption, w.windowTitle());
  EXPECT_EQ(item, QString("Сиг/Шум(L)"));
  EXPECT_TRUE(w.Points[0]->Active());
  EXPECT_FALSE(w.Points[1]->Active());
  EXPECT_EQ(Xs(w.Points[0]), (QStringList{"-18", "-18"}));
  EXPECT_EQ(w.Points[0]->Y(1), 13);
  EXPECT_EQ(w.Points[1]->Count(), 0);
  Feed({40, -10});
  EXPECT_EQ(w.windowTitle(), QString("Сиг/Шум(L),С/ШумПс(L).Защищенность от сопровождающих помех"));
  EXPECT_EQ(item, QString("Сиг/Шум(L),С/ШумПс(L)"));
  EXPECT_EQ(caption, w.windowTitle());
  EXPECT_TRUE(w.Points[1]->Active());
  EXPECT_EQ(w.Points[0]->Title(), QString("Сиг/Шум(L)"));
  EXPECT_EQ(w.Points[1]->Title(), QString("С/ШумПс(L)"));
  // The two O.131 points are gone and only the new sine frame is left.
  EXPECT_EQ(w.Points[0]->Count(), 1);
}

TEST_F(LevelDiagramTest, MaskVerdictIsLatchedUntilRetested) {
  // A flat upper limit of 50 dB across the whole level range, so only the S/N of a frame decides
  // the verdict.
  SetMask(kMaskSnL, {{-120, 50}, {30, 50}});
  Feed({40, -10, 60});  // above the upper limit
  ASSERT_TRUE(w.TitleVisible);
  EXPECT_EQ(w.TitleLines, (QStringList{"Шаблон Сиг/Шум(L) нарушен", ""}));
  // Both frames lie under the limit, yet the verdict stays, because the 60 dB point broke the mask
  // earlier.
  Feed({{40, -10, 40}, {40, -10, 45}});
  EXPECT_EQ(w.TitleLines.value(0), QString("Шаблон Сиг/Шум(L) нарушен"));
  EXPECT_EQ(w.Chart1.Title(), w.TitleLines);
  // A mask widened (as the mask combiner or Clear mark it) re-tests every point at the next
  // frame.
  SetMask(kMaskSnL, {{-120, 70}, {30, 70}});
  Feed({40, -10, 40});
  EXPECT_EQ(w.TitleLines.value(0), QString("Нарушения шаблона Сиг/Шум(L) нет"));
  // The re-test uses up the request; later frames go back to the latched verdict.
  EXPECT_FALSE(masks[kMaskSnL].Recheck);
  // Narrowed again: an old point is found at once.
  SetMask(kMaskSnL, {{-120, 50}, {30, 50}});
  // The new frame's 40 dB is within the limit, so the violation can come only from the stored 60
  // dB point.
  Feed({40, -10, 40});
  EXPECT_EQ(w.TitleLines.value(0), QString("Шаблон Сиг/Шум(L) нарушен"));
  // The psophometric kind takes line 1.
  SetMask(kMaskSnPsL, {{-120, 20}, {30, 20}});
  // The psophometric S/N is the default 35 dB, above this mask's 20.
  Feed({40, -10, 40});
  EXPECT_EQ(w.TitleLines.value(1), QString("Шаблон С/ШумПс(L) нарушен"));
}

TEST_F(LevelDiagramTest, TitleHiddenWithoutAnActiveMaskOfTheMode) {
  Feed({40, -10});
  EXPECT_FALSE(w.TitleVisible);
  EXPECT_TRUE(w.Chart1.Title().isEmpty());
  SetMask(kMaskSnL131, {{-120, 50}, {30, 50}});
  Feed({40, -10});
  EXPECT_FALSE(w.TitleVisible);  // the O.131 mask is not one of the sine mode
  // Only the second frame breaks the mask, 60 against 50; the first, at 10, is within it.
  Feed({{-2, -10, 10}, {-2, -10, 60}});
  EXPECT_TRUE(w.TitleVisible);
  EXPECT_EQ(w.TitleLines.value(0), QString("Шаблон Сиг/Шум(L) нарушен"));
}

TEST_F(LevelDiagramTest, PointsAndHatchDrawnWhereTheirValuesConvert) {
  SetMask(kMaskSnL, {{-110, 60}, {20, 60}});
  Feed({{40, -30, 20, 10}, {40, -30, 20, 10}});
  w.Chart1.Repaint();
  const QImage image = w.Chart1.RenderImage();
  chart::ChartAxis& bottom = w.Chart1.BottomAxis();
  chart::ChartAxis& left = w.Chart1.LeftAxis();
  // The level of -30 dBm less the 4 dBm reference.
  const int x = bottom.PixelOfValue(-34);
  EXPECT_GT(ColourNear(image, x, left.PixelOfValue(20), QColor(255, 0, 0)), 0);
  EXPECT_GT(ColourNear(image, x, left.PixelOfValue(10), QColor(0, 255, 0)), 0);
  EXPECT_EQ(ColourNear(image, x, left.PixelOfValue(40), QColor(255, 0, 0), 3), 0);
  // The hatch of the upper limit lies between it and the top of the plot, in the mask colour.
  int above = 0, below = 0;
  // A column well away from the points at -34, so their red cannot be counted as hatch.
  const int xs = bottom.PixelOfValue(-60);
  // Pixel rows grow downwards, so the loop starts at the larger value. Stopping 2 dB short of the
  // limit at 60 keeps the limit's own line out of both counts.
  for (int y = left.PixelOfValue(78); y < left.PixelOfValue(62); ++y)
    above += ColourNear(image, xs, y, QColor(255, 0, 0), 0);
  for (int y = left.PixelOfValue(58); y < left.PixelOfValue(30); ++y)
    below += ColourNear(image, xs, y, QColor(255, 0, 0), 0);
  EXPECT_GT(above, 3);
  EXPECT_EQ(below, 0);
}

TEST_F(LevelDiagramTest, ZoomStaysWithinTheLimitsAndUndoResets) {
  EXPECT_EQ(w.Chart1.LeftAxis().Minimum(), -10);
  EXPECT_EQ(w.Chart1.LeftAxis().Maximum(), 80);
  w.Chart1.ScrollPixels(0, -4000);  // far beyond the top
  EXPECT_GE(w.Chart1.LeftAxis().Minimum(), -10);
  EXPECT_LE(w.Chart1.LeftAxis().Maximum(), 80);
  w.Chart1.UndoZoom();
  EXPECT_EQ(w.AxisRanges, (std::pair<double, double>{-10, 80}));
  EXPECT_EQ(w.Chart1.BottomAxis().Minimum(), -110);
  EXPECT_EQ(w.Chart1.BottomAxis().Maximum(), 20);
}

}  // namespace
}  // namespace vrk
