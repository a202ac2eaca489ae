#include "views/spectrum_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <cstring>

#include "view_fixture.h"
#include "views/keys.h"

namespace vrk {
namespace {

constexpr QColor kLime(0, 255, 0), kBlack(0, 0, 0);

struct SpectrumTest : ::testing::Test {
  SessionHost host;
  TForm_Bar w;
  SpectrumTest() {
    w.resize(800, 400);
    w.show();
    QApplication::processEvents();
    Frame(1020 / 3.125);  // a tone: bin 326
  }
  // A frame with a single line at bin (spectrum) or point (echogram) at the level.
  void Frame(int signalType, int at = 326, float level = -10, float floor = -120) {
    host.record->SignalType = static_cast<int16_t>(signalType);
    for (float& v : host.record->Spectrum) v = floor;
    host.record->Spectrum[at] = level;
  }
  QImage Render() {
    w.UpdateGraph();
    w.Chart1.Repaint();
    return w.Chart1.RenderImage();
  }
};

TEST_F(SpectrumTest, ToneIsLimeAtItsBinAndBlackAbove) {
  w.UpdateGraph();  // the first frame sets the mode up and learns the plot's width
  const QImage image = Render();
  chart::ChartAxis& bottom = w.Chart1.BottomAxis();
  chart::ChartAxis& left = w.Chart1.LeftAxis();
  const int x = bottom.PixelOfValue(326 * 3.125);
  const int yTone = left.PixelOfValue(-10), yFloor = left.PixelOfValue(-120);
  bool lime = false;
  for (int dx = -1; dx <= 1; ++dx)
    lime |= QColor(image.pixel(x + dx, (yTone + yFloor) / 2)) == kLime;
  EXPECT_TRUE(lime);
  EXPECT_EQ(QColor(image.pixel(x, yTone - 10)), kBlack);
  // Far from the tone only the floor is lit.
  const int xOff = bottom.PixelOfValue(3013);  // off the grid lines
  EXPECT_EQ(QColor(image.pixel(xOff, (yTone + yFloor) / 2)), kBlack);
  EXPECT_EQ(QColor(image.pixel(xOff, yFloor + 3)), kLime);
  EXPECT_EQ(w.windowTitle(), QString("Спектр сигнала"));
}

TEST_F(SpectrumTest, PeakHoldStepFromTheVisibleSpanAndThePlotWidth) {
  w.UpdateGraph();
  w.Chart1.SetPlotRect(QRect(50, 10, 400, 300));  // as last drawn: 400 pixels wide
  w.UpdateGraph();
  EXPECT_EQ(w.DecimationStep, 5);  // trunc(6400 x 0.32 / 400)
  const chart::ChartSeries& s = *w.Series1;
  ASSERT_GT(s.Count(), 2);
  EXPECT_EQ(s.X(0), 0);  // (0, bin 0) first
  EXPECT_DOUBLE_EQ(s.X(1), 3.125 - 1.5625);
  EXPECT_DOUBLE_EQ(s.X(2) - s.X(1), 5 * 3.125);
  EXPECT_EQ(s.Count(), 1 + (2047 + 4) / 5);
  // The tone's bin lies in the step from bin 326 (1 + 5 k) on, which holds its peak.
  const int k = (326 - 1) / 5 + 1;
  EXPECT_EQ(s.Y(k), -10);
  EXPECT_EQ(s.Y(k + 1), -120);
  // While the plot has no width the previous step stays.
  w.Chart1.SetPlotRect(QRect());
  w.UpdateGraph();
  EXPECT_EQ(w.DecimationStep, 5);
}

TEST_F(SpectrumTest, EchogramShowsTheEchoAtItsDelay) {
  Frame(-6, 40, -30, -79);  // 25 ms = point 40
  const QImage image = Render();
  EXPECT_EQ(w.windowTitle(), QString("Эхограмма"));
  EXPECT_EQ(w.Chart1.BottomAxis().Maximum(), 2560);
  EXPECT_EQ(w.Chart1.LeftAxis().Minimum(), -80);
  EXPECT_EQ(w.Chart1.BottomAxis().Title(), QString("Время,мс"));
  const int x = w.Chart1.BottomAxis().PixelOfValue(25);
  const int y = w.Chart1.LeftAxis().PixelOfValue(-43);  // off the grid lines
  bool lime = false;
  for (int dx = -1; dx <= 1; ++dx) lime |= QColor(image.pixel(x + dx, y)) == kLime;
  EXPECT_TRUE(lime);
  EXPECT_EQ(QColor(image.pixel(w.Chart1.BottomAxis().PixelOfValue(1013), y)), kBlack);
  // Points run over [0..4094] in steps of 0.625 ms.
  const chart::ChartSeries& s = *w.Series1;
  EXPECT_DOUBLE_EQ(s.X(1) - s.X(0), 0.625 * w.DecimationStep);
  EXPECT_LE(s.X(s.Count() - 1), 4094 * 0.625);
}

TEST_F(SpectrumTest, O81LeavesTheChartEmptyAndReplayMarksUnrecordedData) {
  w.UpdateGraph();
  ASSERT_GT(w.Series1->Count(), 0);
  ASSERT_GT(ShownInPlot(w.Chart1, kLime), 100);  // the tone on the screen
  Frame(-9);
  w.UpdateGraph();
  EXPECT_EQ(w.Series1->Count(), 0);
  EXPECT_EQ(ShownInPlot(w.Chart1, kLime), 0);  // the window shows the empty chart, not the last

  Frame(300);
  host.replay = true;
  host.unrecorded = {kItemSpectrum};
  w.UpdateGraph();
  EXPECT_EQ(w.Series1->Count(), 0);
  EXPECT_GT(RedNearCentre(w.Chart1), 200);
  host.unrecorded = {kItemEchogram};  // a spectrum was recorded: drawn, no mark
  w.UpdateGraph();
  EXPECT_GT(w.Series1->Count(), 0);
  EXPECT_EQ(RedNearCentre(w.Chart1), 0);
  host.replay = false;
  host.unrecorded = {kItemSpectrum};
  EXPECT_EQ(RedNearCentre(w.Chart1), 0);  // never in a live session
}

TEST_F(SpectrumTest, NothingIsDrawnWhileNoSessionRuns) {
  host.running = false;
  w.UpdateGraph();
  EXPECT_EQ(w.Series1->Count(), 0);
}

TEST_F(SpectrumTest, ModesKeepTheirOwnRangesAndCursors) {
  w.LastMode = -999;  // a session starts
  w.UpdateGraph();
  // The first restore of an empty slot: 66 % and 33 % of the bottom range and the slot's range.
  const CursorRecord* c = w.Cursors->Records;
  EXPECT_DOUBLE_EQ(c[0].XValue, 0.66 * 6400);
  EXPECT_DOUBLE_EQ(c[0].YValue, -140 + 0.66 * 160);
  EXPECT_DOUBLE_EQ(c[1].XValue, 0.33 * 6400);
  EXPECT_DOUBLE_EQ(c[1].YValue, -140 + 0.33 * 160);

  // The operator zooms the level axis and moves the cursors; another tone keeps them all.
  w.Chart1.LeftAxis().SetMinMax(-100, 0);
  w.Chart1Zoom();
  w.Cursors->Records[0].XValue = 1000;
  w.Chart1.SetPlotRect(QRect(50, 10, 400, 300));
  w.UpdateGraph();
  ASSERT_EQ(w.DecimationStep, 5);
  w.Chart1.SetPlotRect(QRect());
  Frame(200);
  w.UpdateGraph();
  EXPECT_EQ(w.DecimationStep, 5);
  EXPECT_EQ(w.Cursors->Records[0].XValue, 1000);
  EXPECT_EQ(w.Chart1.LeftAxis().Minimum(), -100);
  EXPECT_EQ(w.AxisRanges[0], (std::pair<double, double>{-100, 0}));

  // Echo: its own defaults, and the spectrum's cursors saved.
  Frame(-6, 40);
  w.UpdateGraph();
  EXPECT_EQ(w.CursorSlots[0][0].first, 1000);
  EXPECT_EQ(w.Chart1.LeftAxis().Minimum(), -80);
  EXPECT_EQ(w.DecimationStep, 1);
  EXPECT_DOUBLE_EQ(c[0].XValue, 0.66 * 2560);
  w.Cursors->Records[1].XValue = 100;
  // Leaving echo saves slot 1; the multi-frequency mode then takes the spectrum's slot.
  Frame(-1);
  w.UpdateGraph();
  EXPECT_EQ(w.CursorSlots[1][1].first, 100);
  EXPECT_EQ(w.Cursors->Records[0].XValue, 1000);
  EXPECT_EQ(w.Chart1.LeftAxis().Minimum(), -100);
  w.Cursors->Records[0].XValue = 2000;
  // Leaving the multi-frequency mode saves nothing: the spectrum slot's cursor comes back.
  Frame(300);
  w.UpdateGraph();
  EXPECT_EQ(w.Cursors->Records[0].XValue, 1000);
  Frame(-6, 40);
  w.UpdateGraph();
  EXPECT_EQ(w.Cursors->Records[1].XValue, 100);
}

TEST_F(SpectrumTest, CursorKeysStayInTheModesLimits) {
  CursorBarState bar;
  SetCursorBar(&bar);
  Frame(-6, 40);
  w.Chart1.Repaint();
  w.UpdateGraph();
  w.Chart1.Repaint();
  w.Cursors->MousePos = [] { return QPoint(0, 0); };
  w.FormKeyDown(VK_RETURN, 0);  // cursor 1 placed
  for (int i = 0; i < 100; ++i) w.FormKeyDown(VK_RIGHT, ssShift);
  for (int i = 0; i < 100; ++i) w.FormKeyDown(VK_UP, ssShift);
  EXPECT_LE(w.Cursors->Records[0].XValue, 2560);
  EXPECT_LE(w.Cursors->Records[0].YValue, 0);
  EXPECT_EQ(w.Cursors->Records[0].XValue, 2560);
  SetCursorBar(nullptr);
}

TEST_F(SpectrumTest, SlotMemoriesAsStoredAndDamagedOnesReadAsEmpty) {
  w.AxisRanges = {{{-100, 0}, {-60, -10}}};
  w.CursorSlots[0] = {{{1, 2}, {3, 4}}};
  w.CursorSlots[1] = {{{5, 6}, {7, 8}}};
  uint8_t ranges[kBarAxisRangesSize], cursors[kBarCursorSlotsSize];
  w.WriteAxisRanges(ranges);
  w.WriteCursorSlots(cursors);
  double first;
  std::memcpy(&first, cursors + 16, 8);
  EXPECT_EQ(first, 3);  // cursor 1 of slot 1 follows cursor 1 of slot 0
  std::memcpy(&first, cursors + 32, 8);
  EXPECT_EQ(first, 5);

  TForm_Bar other;
  other.ReadAxisRanges(ranges);
  other.ReadCursorSlots(cursors);
  EXPECT_EQ(other.AxisRanges, w.AxisRanges);
  EXPECT_EQ(other.CursorSlots, w.CursorSlots);

  const double nan = std::nan(""), reversed[2] = {0, -100};
  std::memcpy(ranges, reversed, 16);
  std::memcpy(cursors + 48, &nan, 8);  // cursor 2 of slot 1
  other.ReadAxisRanges(ranges);
  other.ReadCursorSlots(cursors);
  EXPECT_EQ(other.AxisRanges[0].first, -999);
  EXPECT_EQ(other.AxisRanges[1], (std::pair<double, double>{-60, -10}));
  EXPECT_EQ(other.CursorSlots[0][1].first, -999);
  EXPECT_EQ(other.CursorSlots[0][0].first, 1);
}

TEST_F(SpectrumTest, SetModeRenamesTheMainWindowsCommand) {
  QString caption;
  w.OnCaptionChanged = [&](const QString& c) { caption = c; };
  Frame(-6, 40);
  w.SetMode();
  EXPECT_EQ(caption, QString("Эхограмма"));
  EXPECT_GT(host.checkBars, 0);
}

}  // namespace
}  // namespace vrk
