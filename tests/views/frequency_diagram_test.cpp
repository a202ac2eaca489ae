/*
 * Feeds measured frames to the frequency diagram and checks its curves of attenuation, signal to
 * noise and weighted signal to noise against frequency. Feed fills the host's shared result record
 * and calls UpdateGraph for each frame. Points pile up over a run of sine frames, and another
 * signal in between makes the next sine start afresh. Masks set through the session then decide
 * the title lines and the hatch in the rendered image.
 */
#include "views/frequency_diagram.h"

#include <gtest/gtest.h>

#include "diagram_fixture.h"

namespace vrk {
namespace {

// The default level of -10 gives an attenuation of 14 dB against the 4 dBm reference, a figure the
// mask and drawing tests build on.
struct FreqFrame {
  int type;
  float freq;
  float level = -10, sn = 30, snPs = 35;
};

// The session base is built before the window and destroyed after it, so the window always has its
// host and masks.
struct FrequencyDiagramTest : ::testing::Test, DiagramSession {
  TForm_FreqDiag w;
  FrequencyDiagramTest() {
    w.resize(800, 400);
    w.show();
    w.FormCreate(800, 600, 40);
    QApplication::processEvents();
  }
  void Feed(std::initializer_list<FreqFrame> frames) {
    for (const FreqFrame& f : frames) {
      TResultsBlock& r = *host.record;
      r.SignalType = static_cast<int16_t>(f.type);
      r.SineMain.Frequency = f.freq;
      r.SineMain.SignalLevel = f.level;
      r.SineMain.SignalNoise = f.sn;
      r.SineMain.SignalNoisePs = f.snPs;
      w.UpdateGraph();
    }
  }
};

// Points stay in the order measured, so 300 may follow 1020. A missing frequency (-999) suppresses
// all points, a missing level only the attenuation.
TEST_F(FrequencyDiagramTest, PointsOfFrameSequences) {
  struct Case {
    const char* what;
    std::initializer_list<FreqFrame> frames;
    QStringList a, sn;
  } cases[] = {
      {"two frames at one frequency give two points",
       {{40, 1020}, {40, 1020}},
       {"1020", "1020"},
       {"1020", "1020"}},
      {"a sweep keeps adding, in the order measured, without a stability test",
       {{40, 1020}, {41, 300, -20}, {42, 3400, 0}},
       {"1020", "300", "3400"},
       {"1020", "300", "3400"}},
      {"a sine after noise starts afresh", {{40, 1020}, {0, 0}, {40, 800}}, {"800"}, {"800"}},
      {"a sine after a signal change starts afresh too",
       {{40, 1020}, {-10, 0}, {40, 800}},
       {"800"},
       {"800"}},
      {"no frequency, no points", {{40, -999}}, {}, {}},
      {"an unmeasured level adds no A(f)", {{40, 1020, -999}}, {}, {"1020"}},
  };
  for (const Case& c : cases) {
    w.LastMode = 0;
    Feed(c.frames);
    EXPECT_EQ(Xs(w.Points[0]), c.a) << c.what;
    EXPECT_EQ(Xs(w.Points[1]), c.sn) << c.what;
    // A noise frame ends the run, so the next case's first sine clears the curves.
    Feed({{0, 0}});
  }
}

TEST_F(FrequencyDiagramTest, AttenuationIsTheReferenceLessTheLevel) {
  Feed({{40, 1020, -10}, {40, 1020, 7}});
  // 4 - (-10) = 14, and for the second frame 4 - 7 = -3.
  EXPECT_EQ(w.Points[0]->Y(0), 14);
  EXPECT_EQ(w.Points[0]->Y(1), -3);  // above the reference: negative
  EXPECT_EQ(w.Points[2]->Y(1), 35);
  EXPECT_EQ(w.windowTitle(), QString("А(f),Сиг/Шум(f),С/ШумПс(f).Частотные характеристики"));
  EXPECT_EQ(w.Points[1]->Title(), QString("Сиг/Шум(f)"));
}

TEST_F(FrequencyDiagramTest, TitleLinesByActiveKind) {
  Feed({{40, 1020}});
  EXPECT_FALSE(w.TitleVisible);
  EXPECT_TRUE(w.Chart1.Title().isEmpty());
  SetMask(kMaskSnF, {{100, 40}, {3500, 40}});
  Feed({{40, 1020}});
  EXPECT_TRUE(w.TitleVisible);
  // Each curve has its fixed line in the title; those without an active mask stay blank but keep
  // their place.
  EXPECT_EQ(w.Chart1.Title(), (QStringList{"", "Нарушения шаблона Сиг/Шум(f) нет", ""}));
  // 45 breaks the limit of 40 and the 20 after it does not, yet the verdict stays: one bad point
  // is enough.
  Feed({{40, 2000, -10, 45}, {40, 2100, -10, 20}});
  EXPECT_EQ(w.TitleLines.value(1), QString("Шаблон Сиг/Шум(f) нарушен"));
  // The attenuation of 14 is over this limit of 10, while the weighted ratio of 35 stays under its
  // 50. The single frame that follows has every earlier point tested again.
  SetMask(kMaskAf, {{100, 10}, {3500, 10}});  // every A(f) so far was 14 dB
  SetMask(kMaskSnPsF, {{100, 50}, {3500, 50}});
  Feed({{40, 2200}});
  EXPECT_EQ(w.Chart1.Title(), (QStringList{"Шаблон A(f) нарушен", "Шаблон Сиг/Шум(f) нарушен",
                                           "Нарушения шаблона С/ШумПс(f) нет"}));
}

TEST_F(FrequencyDiagramTest, BandEdgesAndMaskHatchDrawn) {
  SetMask(kMaskSnF, {{100, 60}, {3500, 60}});
  Feed({{40, 300, -10, 30, 20}, {40, 3400, -10, 25, 20}});
  w.Chart1.Repaint();
  const QImage image = w.Chart1.RenderImage();
  chart::ChartAxis& bottom = w.Chart1.BottomAxis();
  chart::ChartAxis& left = w.Chart1.LeftAxis();
  const QColor lime(0, 255, 0), aqua(0, 255, 255), red(255, 0, 0);
  EXPECT_GT(ColourNear(image, bottom.PixelOfValue(300), left.PixelOfValue(30), lime), 0);
  EXPECT_GT(ColourNear(image, bottom.PixelOfValue(3400), left.PixelOfValue(25), lime), 0);
  EXPECT_GT(ColourNear(image, bottom.PixelOfValue(3400), left.PixelOfValue(20), aqua), 0);
  EXPECT_GT(ColourNear(image, bottom.PixelOfValue(300), left.PixelOfValue(14), red), 0);
  int above = 0, below = 0;
  // Midway between the two measured frequencies, away from their markers. The lower scan stops at
  // 35, above the red attenuation at 14, so any red found there would be hatch on the wrong side
  // of 60.
  const int x = bottom.PixelOfValue(1700);
  for (int y = left.PixelOfValue(98); y < left.PixelOfValue(62); ++y)
    above += ColourNear(image, x, y, red, 0);
  for (int y = left.PixelOfValue(58); y < left.PixelOfValue(35); ++y)
    below += ColourNear(image, x, y, red, 0);
  EXPECT_GT(above, 3);
  EXPECT_EQ(below, 0);
}

}  // namespace
}  // namespace vrk
