#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "controls/dialogs.h"
#include "views/param_numbers.h"
#include "views/trend_window.h"

namespace vrk {
namespace {

// A results record of the full size with chosen floats and ints at their offsets.
struct Record {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(23896, 0);
  void Float(size_t offset, float v) { std::memcpy(&bytes[offset], &v, 4); }
  void Int(size_t offset, int32_t v) { std::memcpy(&bytes[offset], &v, 4); }
};

TEST(ParamNumbers, NamesFromTheTableAndTheCatalogue) {
  EXPECT_EQ(ParamBaseName(0), QString::fromUtf8("Сигнал"));
  EXPECT_EQ(ParamBaseName(8), "K2");
  EXPECT_EQ(ParamBaseName(40), QString::fromUtf8("Псч<3мс"));
  EXPECT_EQ(ParamBaseName(50), "");
  struct Case {
    int n;
    const char* name;
  };
  const Case cases[] = {
      {50, "Сел.Пом.25Гц"},
      {304, "Сел.Пом.6375Гц"},
      {305, "Сел.Пом.Пс25Гц"},
      {567, "Пар.Мод.-50Гц"},
      {568, "Пар.Мод.50Гц"},
      {560, "Пар.Мод.-400Гц"},
      {576, "МЧС ГВП 100Гц"},
      {651, "МЧС АЧХ 3800Гц"},
      {652, "O.81 ГВП 100Гц"},
      {879, "МЧС C/Ш 3800Гц"},
      {880, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CatalogueName(c.n, nullptr), QString::fromUtf8(c.name)) << c.n;
  Record r;
  r.Float(0x5748 + 4 * 2, 1020.5f);
  const std::vector<float> f = ImpedanceFrequencies(r.bytes.data(), r.bytes.size());
  EXPECT_EQ(CatalogueName(730, f.data()), QString::fromUtf8("Z 1020.5Гц"));
  EXPECT_EQ(CatalogueName(806, f.data()), QString::fromUtf8("L 1020.5Гц"));
}

TEST(ParamNumbers, ValuesPerModeFromTheRecord) {
  Record r;
  r.Float(0x4028, -10.5f);   // sine signal level
  r.Float(0x50b4, -20.25f);  // multi-frequency signal level
  r.Float(0x44a0, -70);      // noise level in noise mode
  r.Int(0x4490, 17);         // phase hits
  r.Float(0x541c, 0.001f);   // relative time
  r.Float(0x542c, 0);
  r.Float(0x4450, -999);
  r.Float(0x48a8 + 4 * 3, -80);  // band 4
  r.Float(0x406c + 4 * 9, -33);  // +50 Hz product (element 8 is the tone)
  struct Case {
    int mode, n;
    bool fed;
    double value;
  };
  const Case cases[] = {
      {326, 0, true, -10.5}, {-1, 0, true, -20.25}, {0, 2, true, -70},     {326, 20, true, 17},
      {326, 27, true, -3},   {326, 31, true, -9},   {326, 37, true, -999}, {0, 53, true, -80},
      {326, 568, true, -33}, {326, 11, false, 0},   {-6, 0, false, 0},     {-12, 0, false, 0},
      {-9, 652, true, 0},
  };
  for (const Case& c : cases) {
    double v = 12345;
    EXPECT_EQ(ParamValue(r.bytes.data(), r.bytes.size(), c.mode, c.n, v), c.fed) << c.n;
    if (c.fed) {
      EXPECT_NEAR(v, c.value, 1e-6) << c.mode << " " << c.n;
    }
  }
  double v;
  EXPECT_FALSE(ParamValue(r.bytes.data(), 0x4000, 326, 0, v));  // record too short
  EXPECT_EQ(ParamsOfMode(-3), (std::vector<int>{0, 2, 3, 8, 9, 10}));
  EXPECT_EQ(ParamsOfMode(-7).size(), 114u);
}

struct TestHost : ChartWindowHost {
  bool StartButtonEnabled() const override { return false; }  // a session runs
  TestHost() { SetChartWindowHost(this); }
  ~TestHost() override { SetChartWindowHost(nullptr); }
};

// A trend window fed frame by frame with one second per frame.
struct Trend {
  TestHost host;
  ScriptedDialogs dialogs;
  TForm_Signal w;
  Record record;
  TrendInputs in;
  Trend() {
    in.results = record.bytes.data();
    in.size = record.bytes.size();
    in.signalType = 326;
    in.start.time = 1700000000;
    w.Inputs = [this] { return in; };
  }
  void Frame(float level, int seconds = 1) {
    record.Float(0x4028, level);
    in.timeSec += seconds;
    w.UpdateGraph();
  }
};

TEST(TrendWindow, FirstSixPointsAsTheyComeThenEqualRunsMerge) {
  Trend t;
  ASSERT_EQ(t.w.SelectParameter(nullptr, 0, clRed), 1);
  chart::ChartSeries* s = t.w.ParamSeries[0];
  for (int i = 0; i < 6; ++i) t.Frame(-10);
  EXPECT_EQ(s->Count(), 6);
  t.Frame(-10);  // the seventh equal value moves the last point
  EXPECT_EQ(s->Count(), 6);
  EXPECT_EQ(s->X(5), t.w.TrendTimeMax);
  t.Frame(-10.0000001f);  // within 1e-7 of both: still merged
  EXPECT_EQ(s->Count(), 6);
  t.Frame(-11);
  EXPECT_EQ(s->Count(), 7);
  t.Frame(-11);  // equal to the last but not to the one before
  EXPECT_EQ(s->Count(), 8);
}

TEST(TrendWindow, TrimKeepsOnePointBeforeTheCut) {
  Trend t;
  t.w.SelectParameter(nullptr, 0, clRed);
  chart::ChartSeries* s = t.w.ParamSeries[0];
  for (int i = 0; i < 40; ++i) t.Frame(static_cast<float>(i % 2), 60);  // one a minute
  // 30 minutes back from the newest, plus the point just before.
  const double cut = s->X(s->Count() - 1) - 0.0208333332;
  EXPECT_LT(s->X(0), cut);
  EXPECT_GE(s->X(1), cut);
  EXPECT_EQ(s->Count(), 31);  // the cut-off lies a hair after the point 30 minutes back
  t.in.replay = true;         // replay keeps 100 days
  for (int i = 0; i < 10; ++i) t.Frame(static_cast<float>(i % 2), 3600);
  EXPECT_EQ(s->Count(), 41);
  t.in.timeSec -= 7200;  // a backward seek starts the series afresh
  t.Frame(5);
  EXPECT_EQ(s->Count(), 1);
}

TEST(TrendWindow, ModeChangeBreaksTheSeriesOfTheModeLeft) {
  Trend t;
  t.w.SelectParameter(nullptr, 0, clRed);    // fed by sine and multi-frequency
  t.w.SelectParameter(nullptr, 11, clLime);  // echo only
  t.Frame(-10);
  t.Frame(-10);
  EXPECT_EQ(t.w.ParamSeries[11]->Count(), 0);  // no echo frames yet
  t.in.signalType = -6;
  t.record.Float(0x5438, 30);
  t.Frame(-10);
  EXPECT_EQ(t.w.ParamSeries[0]->Count(), 3);
  EXPECT_EQ(t.w.ParamSeries[0]->Y(2), -999);
  EXPECT_EQ(t.w.ParamSeries[11]->Y(0), 30);
}

TEST(TrendWindow, PointsDuringAPauseKeepTheirTimeAndTheAxisStays) {
  Trend t;
  t.w.SelectParameter(nullptr, 0, clRed);
  t.w.resize(800, 400);
  t.w.show();  // drawn, so the axis has a range as the operator sees it
  t.Frame(-10);
  t.w.Chart1.Repaint();
  const double left = t.w.Chart1.BottomAxis().Minimum();
  t.in.paused = true;
  t.Frame(-12, 30);
  EXPECT_EQ(t.w.Chart1.BottomAxis().Minimum(), left);
  const chart::ChartSeries* s = t.w.ParamSeries[0];
  EXPECT_NEAR((s->X(1) - s->X(0)) * 86400, 30, 1e-3);
}

TEST(TrendWindow, SeriesLimitAndColourDialog) {
  Trend t;
  for (int n = 0; n < 28; ++n) ASSERT_EQ(t.w.SelectParameter(nullptr, n, clRed), 1);
  EXPECT_EQ(t.w.Chart1.SeriesCount(), 31);
  EXPECT_EQ(t.w.SelectParameter(nullptr, 28, clRed), 0);  // a 32nd series is refused
  ASSERT_EQ(t.dialogs.shown.size(), 1u);
  EXPECT_EQ(t.dialogs.shown[0].text, QString::fromUtf8("Много графиков"));
  EXPECT_EQ(t.dialogs.shown[0].caption, QString::fromUtf8("Внимание!"));
  EXPECT_FALSE(t.w.ParamSelected[28]);

  QStringList titles;
  t.w.OnTitleAdded = [&](const QString& s) { titles << s; };
  t.w.OnTitleRemoved = [&](const QString& s) { titles.removeOne(s); };
  t.w.SelectParameter(nullptr, 0, -1);  // toggled off
  EXPECT_EQ(t.w.ParamSeries[0], nullptr);
  t.dialogs.colorAnswers = {QColor()};  // a new pick whose colour dialog is cancelled
  EXPECT_EQ(t.w.SelectParameter(nullptr, 50, -1), 1);
  EXPECT_FALSE(t.w.ParamSelected[50]);
  EXPECT_TRUE(titles.isEmpty());
  t.dialogs.colorAnswers = {QColor(0, 0, 255)};
  t.w.SelectParameter(nullptr, 29, -1);
  ASSERT_NE(t.w.ParamSeries[29], nullptr);
  EXPECT_EQ(t.w.ParamSeries[29]->Color(), clBlue);
  EXPECT_EQ(titles, QStringList{t.w.ParamNames[29]});
}

TEST(TrendWindow, NextFreeColourIsNeverTheBackColour) {
  Trend t;
  EXPECT_EQ(t.w.Chart1.BackColor(), clBlack);
  // Picks of the catalogue without a colour take the next free one: all must stay visible.
  for (int n = 0; n < 20; ++n) {
    const TColor offered = t.w.NextFreeColor();
    EXPECT_NE(offered, t.w.Chart1.BackColor()) << n;
    ASSERT_EQ(t.w.SelectParameter(nullptr, n, static_cast<int>(offered)), 1);
  }
}

TEST(TrendWindow, UnitSlotsAndTheirStoredRanges) {
  Trend t;
  EXPECT_EQ(t.w.Chart1.LeftAxis().Title(), QString::fromUtf8("дБм"));
  t.w.SetUnitsSlot(6);
  EXPECT_TRUE(t.w.Chart1.LeftAxis().TitleUpright());
  EXPECT_EQ(t.w.Chart1.LeftAxis().Minimum(), -9);
  t.w.SetUnitsSlot(7);
  EXPECT_EQ(t.w.ValueResolution, 0.002f);
  uint8_t bytes[kUnitRangesSize];
  t.w.WriteUnitRanges(bytes);
  double lo;
  std::memcpy(&lo, bytes + 16 * 7, 8);
  EXPECT_EQ(lo, -25);
  std::memcpy(&lo, bytes + 16 * 2, 8);
  EXPECT_EQ(lo, kEmptySlot);
  const double bad[2] = {5, 1};  // inverted
  std::memcpy(bytes + 16 * 3, bad, 16);
  t.w.ReadUnitRanges(bytes);
  EXPECT_EQ(t.w.UnitRanges[3].first, kEmptySlot);
  EXPECT_EQ(t.w.UnitRanges[7].second, 25);
}

TEST(TrendWindow, LegendClickSwitchesTheTimeFormat) {
  Trend t;
  chart::ChartAxis& bottom = t.w.Chart1.BottomAxis();
  EXPECT_EQ(bottom.LabelText(45000.5), "12:00:00");
  t.w.Chart1ClickLegend();
  EXPECT_EQ(bottom.LabelText(45000.5), "12:00:00 15.03.2023");
  t.w.Chart1ClickLegend();
  EXPECT_EQ(bottom.LabelText(45000.5), "12:00:00");
}

// Drawn offscreen: the legend on the button face (a white trend's swatch must show) and the
// time labels clear of each other in both formats.
TEST(TrendWindow, LegendOnTheButtonFaceAndTimeLabelsNeverOverlap) {
  Trend t;
  ASSERT_EQ(t.w.SelectParameter(nullptr, 0, clWhite), 1);
  t.Frame(-10);
  for (int format = 0; format < 2; ++format) {
    t.w.Chart1.RenderImage(QSize(120, 100));  // a small drawing first: the spacing follows
    const QImage image = t.w.Chart1.RenderImage(QSize(640, 300));
    QCustomPlot* plot = t.w.Chart1.Plot();
    const QRect legend = plot->legend->outerRect();
    ASSERT_TRUE(image.rect().contains(legend)) << format;
    EXPECT_EQ(image.pixelColor(legend.left() + 2, legend.top() + 2), ColorFromTColor(clBtnFace));
    QCPAxis* bottom = plot->xAxis;
    const QVector<double> ticks = bottom->tickVector();
    const QVector<QString> labels = bottom->tickVectorLabels();
    ASSERT_GE(ticks.size(), 3) << format;
    const QFontMetrics fm(bottom->tickLabelFont());
    for (int i = 1; i < ticks.size(); ++i) {
      const double gap = bottom->coordToPixel(ticks[i]) - bottom->coordToPixel(ticks[i - 1]);
      const double room =
          (fm.horizontalAdvance(labels[i]) + fm.horizontalAdvance(labels[i - 1])) / 2.0;
      EXPECT_GT(gap, room) << labels[i - 1].toStdString() << " / " << labels[i].toStdString();
    }
    t.w.Chart1ClickLegend();  // on to "hh:mm:ss dd.mm.yyyy"
  }
}

// Six replayed hours of one-second frames on an 800-pixel chart: drawn per pixel column, the trend
// looks as every point drawn, with a run merged to its two ends and the not-measured point of
// a mode change among them.
TEST(TrendWindow, DecimatedDrawingLooksLikeEveryPointDrawn) {
  Trend t;
  t.w.SetTimeWindow(360);
  ASSERT_EQ(t.w.SelectParameter(nullptr, 0, clLime), 1);
  t.w.Chart1.SetBackColor(clBlack);
  t.in.replay = true;  // a replay keeps the six hours
  for (int i = 0; i < 21000; ++i) {
    float level = static_cast<float>(-30 + 8 * std::sin(i * 0.0009) +
                                     3 * std::sin(i * 0.37) * std::cos(i * 0.013));
    if (i > 9000 && i < 10500) level = -25;
    t.in.signalType = i == 15000 ? -6 : 326;
    t.Frame(level);
  }
  const chart::ChartSeries* s = t.w.ParamSeries[0];
  ASSERT_GT(s->Count(), 15000);
  EXPECT_LT(s->Count(), 21000 - 1000);  // the run was merged
  const chart::Values ys = s->Ys();
  EXPECT_NE(std::find(ys.begin(), ys.end(), -999), ys.end());  // the mode change
  t.w.Chart1.LeftAxis().SetMinMax(-45, -15);
  t.w.Chart1.RenderImage(QSize(800, 400));  // the labels spaced for that size
  t.w.Chart1.DecimateToPixels = false;
  const QImage every = t.w.Chart1.RenderImage(QSize(800, 400));
  t.w.Chart1.DecimateToPixels = true;
  const QImage columns = t.w.Chart1.RenderImage(QSize(800, 400));
  ASSERT_LT(t.w.Chart1.PlotRect().width() * 10, s->Count());  // many points to a column
  int lit = 0, differing = 0;
  for (int y = 0; y < every.height(); ++y)
    for (int x = 0; x < every.width(); ++x) {
      lit += every.pixelColor(x, y) == QColor(0, 255, 0);
      differing += every.pixel(x, y) != columns.pixel(x, y);
    }
  ASSERT_GT(lit, 800 * 3);  // the curve is there
  // A few pixels where a line between two columns is rounded the other way.
  EXPECT_LE(differing, lit / 100);
}

TEST(TrendWindow, FrameTimeInLocalSeconds) {
  SessionStartTime start{86400, 600, -180, 0};  // a zone three hours east
  EXPECT_DOUBLE_EQ(TrendFrameTime(start, 10), (86400 + 10 + 3 * 3600 + 1) / 86400.0 + 25569);
}

}  // namespace
}  // namespace vrk
