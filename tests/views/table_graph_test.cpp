/*
 * Checks how a TTable_Graph window turns a measurement record into a table, curves, cursors, mask
 * flags and an HTML report. A typical test writes synthetic values into host.record through a
 * helper such as Noise or Mcs, calls UpdateGraph, which picks the mode from SignalType and refills
 * grid and chart, and then reads the window's public members. Much of what is tested is state
 * carried from one update to the next: the last mode, the unit factors and the slots that remember
 * ranges and cursors, so the order of filling, updating and placing cursors matters. Dialogs take
 * their answers from ScriptedDialogs, which must be loaded before the click or key that opens
 * them.
 */
#include "views/table_graph.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <functional>

#include "controls/dialogs.h"
#include "diagram_fixture.h"
#include "tests/platform/file_permissions.h"
#include "views/keys.h"
#include "views/trend_window.h"

namespace vrk {
namespace {

struct TableHost : DiagramSession {
  ScriptedDialogs dialogs;
};

// Builds the window and runs FormCreate before each test. The member order matters: host is a
// reference into s, so s has to come first, and because members are destroyed in reverse, the
// session also outlives the window.
struct TableTest : ::testing::Test {
  TableHost s;
  SessionHost& host = s.host;
  TTable_Graph w;
  TableTest() {
    w.resize(1000, 600);
    w.show();
    host.active = &w;  // the active MDI child (no area here: the window itself)
    QApplication::processEvents();
    w.FormCreate(QRect(1000, 0, 200, 0), QSize(1200, 800));  // 1000 x 760
    QApplication::processEvents();
    w.Chart1.Repaint();
  }
  TResultsBlock& R() { return *host.record; }
  // Fills 255 bands, 25 Hz to 6375 Hz in steps of 25. The unweighted level falls by 0.25 per band,
  // from -60 to -123.5, so a value shown in the wrong cell is noticed, while the psophometric
  // level is flat at -70.
  void Noise() {
    R().SignalType = 0;
    for (int i = 0; i < 255; ++i) {
      R().BandFreq[i] = 25.0f * (i + 1);
      R().BandNoise[i] = -60.0f - 0.25f * i;
      R().BandNoisePs[i] = -70.0f;
    }
  }
  // Any positive SignalType is a sine mode. The 17 products lie at offsets -400 to 400 Hz around
  // the tone in steps of 50, so index 8 has offset 0 and is the tone itself. Index i holds 40 + i.
  void Sine(int freq = 1020) {
    R().SignalType = static_cast<int16_t>(freq);
    for (int i = 0; i < 17; ++i) {
      R().ParasiticModFreq[i] = -400.0f + 50.0f * i;
      R().ParasiticMod[i] = 40.0f + i;
    }
  }
  // Gives tone k the frequency 200 + 100k Hz, so the 38 tones run from 200 to 3900 Hz. The other
  // values are equal for all tones, which lets a test change one point and find it again.
  static void Response(ResponseSeriesImage& s) {
    for (int k = 0; k < kResponseTones; ++k) {
      s.Freq[k] = 200.0f + 100.0f * k;
      s.GroupDelay[k] = 0.5f;
      s.Attenuation[k] = 1.25f;
      s.SignalNoise[k] = 40.0f;
    }
  }
  // The level matters only for comparing one frame with the next, as in the level jump test. A
  // second call overwrites the whole series, so single points must be changed after it.
  void Mcs(float level = -10) {
    R().SignalType = -1;
    Response(R().McsSeries);
    R().McsMain.Signal = level;
  }
  void Impedance(float level = -10) {
    R().SignalType = -7;
    Response(R().ResponseRaw);
    for (int k = 0; k < kResponseTones; ++k) {
      R().ImpedanceZ[k] = 600;
      R().ImpedanceC[k] = 0.5f;
      R().ImpedanceL[k] = 10;
    }
    // A nonzero state marks the result as valid. With 0 the window shows dashes instead of values.
    R().ImpedanceState = 1;
    R().Impedance = level;
  }
  void O81() {
    R().SignalType = -9;
    Response(R().O81Series);
  }
  // Sets both cursors directly in axis units, without a mouse. The y values belong to whichever
  // vertical axis the cursors are on at that moment, and both are marked as placed.
  void Place(double x1, double y1, double x2, double y2) {
    CursorRecord* c = w.Cursors->Records;
    c[0].XValue = x1, c[0].YValue = y1, c[1].XValue = x2, c[1].YValue = y2;
    c[0].Placed = c[1].Placed = 1;
  }
  std::pair<double, double> Cursor(int k) const {
    return {w.Cursors->Records[k].XValue, w.Cursors->Records[k].YValue};
  }
  static std::pair<double, double> Range(const chart::ChartAxis& a) {
    return {a.Minimum(), a.Maximum()};
  }
  QString Cell(int c, int r) const { return w.Table_Param->Cell(c, r); }
};

// ---- Modes and set-ups ----

TEST_F(TableTest, SineToSineAndSignalChangeRunNoSetUp) {
  Sine(1020);
  w.UpdateGraph();
  EXPECT_EQ(w.windowTitle(), QString("Паразитная модуляция.Затухание продуктов."));
  EXPECT_EQ(w.Table_Param->ColCount(), 8);
  EXPECT_EQ(w.Table_Param->RowCount(), 5);
  EXPECT_FALSE(w.Chart1.RightAxis().Visible());
  EXPECT_TRUE(w.Series3->Active());
  EXPECT_FALSE(w.Series1->Active());
  Place(100, 50, -100, 20);
  // The counter of bar checks stands in for the set-up: if it does not move, no new set-up ran.
  // The cursors placed above must also survive, since a set-up would load them from a slot.
  const int bars = host.checkBars;
  for (int t : {2000, -10, 1500}) {
    R().SignalType = static_cast<int16_t>(t);
    w.UpdateGraph();
    EXPECT_EQ(host.checkBars, bars) << t;
    EXPECT_EQ(Cursor(0), std::pair(100.0, 50.0)) << t;
  }
  // The last update had SignalType 1500, yet LastMode still holds the 1020 of the first set-up, so
  // going from one sine frequency to another does not store the new one.
  EXPECT_EQ(w.LastMode, 1020);  // one sine mode; -10 is never taken as a mode
}

// Every mode's header texts ("Частота,Гц", "Сиг/Шум,дБ", "L,мГн") fit their columns.
TEST_F(TableTest, EveryModesHeaderCellsShowTheirWholeText) {
  // MCS comes twice, once after sine and once after O.81, because the columns are reused from mode
  // to mode and widths left by a narrower header would show only on a change.
  const struct {
    const char* mode;
    std::function<void()> set;
  } modes[] = {{"noise", [&] { Noise(); }}, {"sine", [&] { Sine(); }},
               {"MCS", [&] { Mcs(); }},     {"impedance", [&] { Impedance(); }},
               {"O.81", [&] { O81(); }},    {"MCS again", [&] { Mcs(); }}};
  QHeaderView* header = w.Table_Param->horizontalHeader();
  // The style's header margin is needed on both sides of the text, hence the factor 2.
  const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (const auto& m : modes) {
    m.set();
    w.UpdateGraph();
    QApplication::processEvents();
    for (int c = 0; c < w.Table_Param->ColCount(); ++c) {
      const QString text = Cell(c, 0);
      EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(text) + margin)
          << m.mode << " column " << c << " " << text.toStdString();
    }
  }
}

TEST_F(TableTest, NoiseThroughO42KeepsTheNoiseGridAndSlotFour) {
  Noise();
  w.UpdateGraph();
  Place(1000, -50, 500, -80);
  // Mode -3 keeps the noise grid of 12 columns and 65 rows, but the update still counts as leaving
  // noise, so the cursors go into slot 4.
  R().SignalType = -3;
  w.UpdateGraph();
  EXPECT_EQ(w.CursorSlots[0][4], std::pair(1000.0, -50.0));  // saved on leaving noise
  EXPECT_EQ(w.Table_Param->ColCount(), 12);
  EXPECT_EQ(w.Table_Param->RowCount(), 65);
  EXPECT_EQ(Cell(1, 0), QString("дБм"));
  EXPECT_EQ(w.windowTitle(), QString("Селективные помехи"));
  const auto kept = w.CursorSlots;
  // These values must be lost: returning to noise reloads slot 4 over them, and they must not
  // reach any slot on the way.
  Place(1, 2, 3, 4);
  Noise();
  w.UpdateGraph();
  EXPECT_EQ(w.CursorSlots, kept);  // nothing saved on leaving -3
  EXPECT_EQ(Cursor(0), std::pair(1000.0, -50.0));
  EXPECT_EQ(Cursor(1), std::pair(500.0, -80.0));
}

TEST_F(TableTest, FirstImpedanceSetUpShowsInductanceThenCapacitanceStays) {
  Impedance();
  w.UpdateGraph();
  EXPECT_EQ(w.Chart1.RightAxis().Title(), QString("мГн"));
  EXPECT_EQ(w.AxisButtons().rightCaption, QString("мГн"));
  EXPECT_EQ(w.AxisButtons().graph4Caption, QString("мГн"));
  EXPECT_EQ(w.AxisButtons().leftCaption, QString("Ом"));
  EXPECT_EQ(Range(w.Chart1.RightAxis()), std::pair(0.0, 12000.0));
  EXPECT_EQ(Cell(3, 0), QString("L,мГн"));
  // Switched to capacitance, left through parasitic modulation (which leaves the right axis
  // alone) and back: still capacitance. Through noise (which retitles it): inductance again.
  w.SwitchRightAxis();
  EXPECT_EQ(w.Chart1.RightAxis().Title(), QString("мкФ"));
  EXPECT_EQ(Range(w.Chart1.RightAxis()), std::pair(0.0, 3.0));
  Sine();
  w.UpdateGraph();
  Impedance();
  w.UpdateGraph();
  EXPECT_EQ(w.Chart1.RightAxis().Title(), QString("мкФ"));
  Noise();
  w.UpdateGraph();
  Impedance();
  w.UpdateGraph();
  EXPECT_EQ(w.Chart1.RightAxis().Title(), QString("мГн"));
}

TEST_F(TableTest, SetUpKeepsASeriesColouredLikeTheBackgroundHidden) {
  // A colour equal to the background means the user has hidden the series. It is set before the
  // mode change because the set-up decides which series are active.
  w.Series5->SetColor(w.Chart1.BackColor());
  Mcs();
  w.UpdateGraph();
  EXPECT_TRUE(w.Series4->Active());
  EXPECT_FALSE(w.Series5->Active());
  EXPECT_TRUE(w.Series6->Active());
  EXPECT_EQ(w.windowTitle(), QString("ГВП,АЧХ,Сиг/Шум. Частотные характеристики(МЧС)."));
  EXPECT_EQ(Cell(1, 0), QString("ГВП,мс"));
  EXPECT_EQ(Cell(2, 0), QString("АЧХ,дБ"));
  EXPECT_EQ(Cell(3, 0), QString("Сиг/Шум,дБ"));
}

TEST_F(TableTest, ModeChangeNamesTheMainWindowsCommand) {
  QStringList captions;
  w.OnCaptionChanged = [&](const QString& c) { captions << c; };
  O81();
  w.UpdateGraph();
  // The second update finds the mode unchanged and must not report the caption again, so the list
  // holds a single entry.
  w.UpdateGraph();
  EXPECT_EQ(captions, QStringList{"ГВП,АЧХ.Частотные характеристики (МСЭ-Т,рек.О.81)"});
}

// ---- Fills ----

TEST_F(TableTest, SelectiveNoiseCellsAndSeries) {
  Noise();
  R().BandNoisePs[5] = -999;
  w.UpdateGraph();
  EXPECT_EQ(Cell(0, 1), QString("     25"));
  EXPECT_EQ(Cell(1, 1), QString("-60.00"));
  EXPECT_EQ(Cell(2, 6), QString(""));            // -999: an empty cell ...
  EXPECT_EQ(w.Series2->Y(5), -999);              // ... and a point far below
  // Four groups of three columns with 64 body rows give 256 places for 255 bands. Place 3 * 64 +
  // 62 = 254 is the last band, 255 * 25 = 6375 Hz, and row 64 of that group stays empty.
  EXPECT_EQ(Cell(9, 63), QString("     6375"));  // band 255: group 3, row 63
  EXPECT_EQ(w.Series1->Count(), 255);
  // The curve starts half a band step before the first band: 25 - 12.5 = 12.5 Hz.
  EXPECT_DOUBLE_EQ(w.Series1->X(0), 12.5);
  EXPECT_EQ(RedNearCentre(w.Chart1), 0);
}

TEST_F(TableTest, ReplayWithoutTheItemShowsDashesAndNoData) {
  host.replay = true;
  // Item 4 is the one the noise mode needs here. When it is missing from a replay, the levels
  // become dashes and the curve is empty, but the frequency columns are still filled.
  host.unrecorded = {4};
  Noise();
  w.UpdateGraph();
  EXPECT_EQ(Cell(1, 1), QString("-----"));
  EXPECT_EQ(Cell(11, 30), QString("-----"));
  EXPECT_EQ(Cell(0, 1), QString("     25"));
  EXPECT_EQ(w.Series1->Count(), 0);
  EXPECT_GT(RedNearCentre(w.Chart1), 0);
}

TEST_F(TableTest, ParasiticModulationSkipsTheToneItself) {
  Sine();
  R().ParasiticMod[3] = -999;
  w.UpdateGraph();
  EXPECT_EQ(Cell(0, 1), QString("     -400"));
  EXPECT_EQ(Cell(1, 1), QString("40.00"));
  EXPECT_EQ(Cell(1, 4), QString(""));
  EXPECT_EQ(Cell(4, 1), QString("     50"));  // index 9: the tone (index 8) has no cell
  EXPECT_EQ(Cell(7, 4), QString("56.00"));
  // Only the tone is left out, 17 - 1 = 16. The product at -999 has an empty cell but still counts
  // as a point.
  EXPECT_EQ(w.Series3->Count(), 16);
}

TEST_F(TableTest, ImpedanceOutOfRangeIsAnEmptyCellAndAGapButStillJudged) {
  s.SetMask(kMaskZ, {{0, 10000}, {4000, 10000}});
  Impedance();
  // Index 2 is the 400 Hz tone and lands in row 3, because row 0 is the header. At 15000 ohms it
  // is beyond what the cell shows and also above the mask of 10000, so an empty cell can still
  // carry a violation flag.
  R().ImpedanceZ[2] = 15000;
  w.UpdateGraph();
  EXPECT_EQ(Cell(1, 2), QString("600.0"));
  EXPECT_EQ(Cell(1, 3), QString(""));
  EXPECT_EQ(w.CellFlags[1 * kFlagRows + 3], 1);
  EXPECT_EQ(w.CellFlags[1 * kFlagRows + 2], 0);
  const chart::ChartSeries& z = *w.Series4;
  ASSERT_EQ(z.Count(), 38);  // 37 values and the break
  EXPECT_FALSE(z.IsNull(1));
  EXPECT_TRUE(z.IsNull(2));
  // The break takes up an index of its own, so later points keep theirs: index 3 is still 200 +
  // 300 = 500 Hz.
  EXPECT_EQ(z.X(3), 500);
  EXPECT_EQ(Cell(2, 1), QString("0.5000"));
  EXPECT_EQ(Cell(3, 1), QString(" 10.0"));
  // Without a valid result every cell of the body is dashed and there are no curves.
  R().ImpedanceState = 0;
  w.UpdateGraph();
  // Column 0 is included, so unlike a replay without the item, an invalid impedance result dashes
  // the frequencies as well.
  for (int c = 0; c < 12; ++c) EXPECT_EQ(Cell(c, 5), QString("-----")) << c;
  EXPECT_EQ(w.Series4->Count(), 0);
}

TEST_F(TableTest, LevelJumpEmptiesTheCurvesOfOneFrame) {
  // Sets the level change allowed between two frames. The step from -10 to -9 is 1 dB, more than
  // 0.5, so the curves of that frame are dropped while the cells still take the new values.
  s.values.DelLevAch = 0.5;
  Mcs(-10);
  w.UpdateGraph();
  EXPECT_EQ(w.Series4->Count(), 38);
  Mcs(-9);  // 1 dB above the last frame
  R().McsSeries.GroupDelay[0] = 0.75f;
  w.UpdateGraph();
  EXPECT_EQ(w.Series4->Count(), 0);
  EXPECT_EQ(w.Series6->Count(), 0);
  EXPECT_EQ(Cell(1, 1), QString("0.750"));
  // The level is compared with the previous frame, not with the first one, so repeating -9 gives a
  // difference of 0 and the curves return.
  w.UpdateGraph();  // steady again
  EXPECT_EQ(w.Series4->Count(), 38);
}

TEST_F(TableTest, ViolatedMaskPaintsItsCellsAndItsHatchStaysInItsPolygon) {
  s.SetMask(kMaskGd, {{0, 0.4f}, {4000, 0.4f}});  // every delay of 0.5 ms is above
  s.SetMask(kMaskAf, {{0, 10}, {4000, 10}});      // 1.25 dB is below: no violation
  s.masks[kMaskGd].Color = clFuchsia;
  Mcs();
  // Groups have 13 rows, so point 14 is in group 1 at row 14 - 13 + 1 = 2. Its delay column is 1 *
  // 4 + 1 = 5, which is the cell checked as unflagged below.
  R().McsSeries.GroupDelay[14] = 0.1f;  // point 14: group 1, row 2 - within the mask
  w.UpdateGraph();
  // Flags are stored column by column: the index is column * kFlagRows + row, with the header
  // counted as row 0.
  EXPECT_EQ(w.CellFlags[1 * kFlagRows + 1], 1);
  EXPECT_EQ(w.CellFlags[5 * kFlagRows + 2], 0);
  EXPECT_EQ(w.CellFlags[2 * kFlagRows + 1], 0);
  QApplication::processEvents();
  const QImage grid = w.Table_Param->grab().toImage();
  auto inside = [&](int c, int r) {
    const QRect rect = w.Table_Param->CellRect(c, r);
    // Samples three pixels inside the right edge at mid height, to read the fill of the cell and
    // not its border.
    return QColor(grid.pixel(rect.right() - 3, rect.center().y()));
  };
  EXPECT_EQ(inside(1, 1), QColor(255, 0, 255));
  EXPECT_EQ(inside(5, 1), QColor(255, 0, 255));
  EXPECT_NE(inside(5, 2), QColor(255, 0, 255));
  EXPECT_NE(inside(2, 1), QColor(255, 0, 255));
  EXPECT_NE(inside(0, 1), QColor(255, 0, 255));

  // The hatch of the upper limit lies between the limit (0.4 ms) and the top of the plot.
  w.Chart1.Repaint();
  const QImage chart = w.Chart1.RenderImage();
  chart::ChartAxis& left = w.Chart1.LeftAxis();
  const QRect plot = w.Chart1.PlotRect();
  const int yLimit = left.PixelOfValue(0.4);
  // Counts pixels of the mask colour on each side of the limit. The margins of the scanned area
  // keep the frame of the plot and what is drawn near its sides out of the count.
  int above = 0, below = 0;
  for (int y = plot.top() + 2; y < plot.bottom() - 2; ++y)
    for (int x = plot.left() + 40; x < plot.right() - 40; ++x)
      if (QColor(chart.pixel(x, y)) == QColor(255, 0, 255)) {
        if (y < yLimit - 1) ++above;
        if (y > yLimit + 2) ++below;  // the limit's own line lies on yLimit
      }
  EXPECT_GT(above, 100);
  EXPECT_EQ(below, 0);

  // With masks off no cell is coloured.
  s.masks[kMaskGd].Active = false;
  w.UpdateGraph();
  EXPECT_EQ(w.CellFlags[1 * kFlagRows + 1], 0);
}

TEST_F(TableTest, CheckTableMasksJudgesTheRecordNotTheCellTexts) {
  Mcs();
  w.UpdateGraph();
  EXPECT_EQ(w.CellFlags[1 * kFlagRows + 1], 0);
  // A text that is not a number proves that the judging does not parse the cells: the flag must
  // still follow the recorded 0.5 ms against the new limit of 0.4.
  w.Table_Param->SetCell(1, 1, "garbage");
  s.SetMask(kMaskGd, {{0, 0.4f}, {4000, 0.4f}});
  w.CheckTableMasks();
  EXPECT_EQ(w.CellFlags[1 * kFlagRows + 1], 1);
  EXPECT_EQ(Cell(1, 1), QString("garbage"));  // the texts stay until the next fill
}

// ---- Cells ----

struct TableCells : TableTest {
  TForm_Signal trend;
  std::vector<std::pair<int, int>> picks;
  std::vector<int> scaled;
  TableCells() {
    // Notes the request and passes it on to a real trend window, so tests can check both the call
    // and its effect on the selected parameters.
    ParamPick().SelectParameter = [this](QWidget* sender, int n, int action) {
      picks.push_back({n, action});
      trend.SelectParameter(sender, n, action);
    };
    ParamPick().ShowScaleLabel = [this](int n) { scaled.push_back(n); };
    ParamPick().SetParamName = [this](int n, const QString& name) { trend.ParamNames[n] = name; };
  }
  // The hooks live outside the fixture and capture this, so they must be cleared before the
  // fixture goes away, or a later test would call into a destroyed object.
  ~TableCells() override { ParamPick() = {}; }
};

TEST_F(TableCells, McsDelayCellNamesItsParameterAndOpensTheColourDialog) {
  Mcs();
  w.UpdateGraph();
  // An invalid colour is what a cancelled colour dialog returns. The click must open the dialog
  // but need not change anything.
  s.dialogs.colorAnswers = {QColor()};
  w.Table_ParamMouseDown(Qt::LeftButton, Qt::NoModifier, 1, 1);
  EXPECT_EQ(trend.ParamNames[576], QString("МЧС ГВП 200Гц"));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], std::pair(576, -2));
  ASSERT_EQ(s.dialogs.shown.size(), 1u);
  EXPECT_EQ(s.dialogs.shown[0].kind, ScriptedDialogs::Kind::Color);
  // Shift + left twice: the trend is added, then removed.
  s.dialogs.colorAnswers = {QColor(255, 0, 0)};
  w.Table_ParamMouseDown(Qt::LeftButton, Qt::ShiftModifier, 1, 1);
  EXPECT_TRUE(trend.ParamSelected[576]);
  w.Table_ParamMouseDown(Qt::LeftButton, Qt::ShiftModifier, 1, 1);
  EXPECT_FALSE(trend.ParamSelected[576]);
  // Right without Shift writes the name only.
  R().McsSeries.Freq[0] = 250;
  w.Table_ParamMouseDown(Qt::RightButton, Qt::NoModifier, 1, 1);
  EXPECT_EQ(trend.ParamNames[576], QString("МЧС ГВП 250Гц"));
  // One plain left click and two with Shift make three requests. The right click adds none, yet it
  // renames the parameter from the record's current frequency, now 250 Hz.
  EXPECT_EQ(picks.size(), 3u);
  EXPECT_TRUE(scaled.empty());
}

TEST_F(TableCells, CellsByModeToTheirNumbersAndNames) {
  // A number is a base for the mode and quantity plus the point's index. For noise, column 5 row 3
  // is group 1, place 64 + 2 = 66: the psophometric base 305 gives 371, and the frequency is 25 *
  // 67 = 1675 Hz. For O.81 with 10 rows per group, column 4 row 1 is index 10, so 652 + 10 = 662
  // at 1200 Hz. A number of -1 means the cell has no parameter.
  const struct {
    int signalType, col, row, n;
    const char* name;
  } cases[] = {
      {0, 5, 3, 371, "Сел.Пом.Пс1675Гц"},  // psophometric, column 5, row 3
      {0, 1, 1, 50, "Сел.Пом.25Гц"},
      {0, 10, 63, 304, "Сел.Пом.6375Гц"},
      {0, 3, 5, -1, ""},    // a frequency column
      {0, 10, 64, -1, ""},  // the empty place after band 255
      {0, 11, 64, -1, ""},
      {1020, 1, 1, 560, "Пар.Мод.-400Гц"},
      {1020, 5, 1, 568, "Пар.Мод.50Гц"},
      {1020, 7, 4, 575, "Пар.Мод.400Гц"},
      {1020, 2, 1, -1, ""},
      {-1, 2, 1, 614, "МЧС АЧХ 200Гц"},
      {-1, 11, 12, 879, "МЧС Сиг/Шум 3900Гц"},
      {-1, 9, 13, -1, ""},  // the 39th place
      {-1, 8, 2, -1, ""},
      {-7, 5, 1, 741, "Z 1500Гц"},
      {-7, 6, 2, 780, "C 1600Гц"},
      {-7, 3, 13, 816, "L 1400Гц"},
      {-9, 4, 1, 662, "O.81 ГВП 1200Гц"},
      {-9, 11, 8, 727, "O.81 АЧХ 3900Гц"},
      {-9, 1, 1, -1, ""},  // the first O.81 point
      {-9, 2, 1, -1, ""},
      {-9, 10, 9, -1, ""},
      {-2, 1, 1, -1, ""},  // O.131: no table mode, whatever the grid shows
  };
  for (const auto& c : cases) {
    if (c.signalType == 0) Noise();
    if (c.signalType > 0) Sine(c.signalType);
    if (c.signalType == -1) Mcs();
    if (c.signalType == -7) Impedance();
    if (c.signalType == -9) O81();
    if (c.signalType == -2) Mcs();
    w.UpdateGraph();
    // Shows the MCS grid first and then switches to -2, so the clicked cell still looks like one
    // that has a parameter. The lookup must go by the signal type and not by what is displayed.
    if (c.signalType == -2) {
      R().SignalType = -2;
      w.UpdateGraph();
    }
    picks.clear();
    scaled.clear();
    // Shift with the right button asks for the scale label, so a valid cell gives one entry in
    // scaled and none in picks.
    w.Table_ParamMouseDown(Qt::RightButton, Qt::ShiftModifier, c.col, c.row);
    if (c.n < 0) {
      EXPECT_TRUE(scaled.empty()) << c.signalType << " " << c.col << "," << c.row;
      continue;
    }
    EXPECT_EQ(scaled, std::vector<int>{c.n}) << c.signalType << " " << c.col << "," << c.row;
    EXPECT_EQ(trend.ParamNames[c.n], QString::fromUtf8(c.name)) << c.n;
    EXPECT_TRUE(picks.empty());
  }
}

TEST_F(TableCells, RealClicksOnTheGridAndHeaderHints) {
  Noise();
  w.UpdateGraph();
  QApplication::processEvents();
  const QRect cell = w.Table_Param->CellRect(5, 3);
  QWidget* vp = w.Table_Param->viewport();
  // CellRect is in the grid's coordinates while the event goes to the viewport, so the point has
  // to be mapped. Unlike the direct calls elsewhere, this also tests the path from the mouse event
  // to the handler.
  QTest::mouseClick(vp, Qt::RightButton, Qt::ShiftModifier,
                    vp->mapFrom(w.Table_Param, cell.center()));
  EXPECT_EQ(scaled, std::vector<int>{371});
  QWidget* header = w.Table_Param->horizontalHeader()->viewport();
  const QRect h = w.Table_Param->CellRect(4, 0);
  QTest::mouseMove(header, header->mapFrom(w.Table_Param, h.center()));
  QApplication::processEvents();
  EXPECT_EQ(w.Table_Param->Hint, QString("Селективные помехи - невзвешенные"));
  // Hints belong to the header row. Moving to a body cell of the same column must clear the old
  // one.
  w.Table_ParamMouseMove(4, 2);
  EXPECT_EQ(w.Table_Param->Hint, QString(""));
  Impedance();
  w.UpdateGraph();
  w.Table_ParamMouseMove(6, 0);
  EXPECT_EQ(w.Table_Param->Hint, QString("Ёмкость"));
  Sine();
  w.UpdateGraph();
  w.Table_ParamMouseMove(2, 0);
  EXPECT_EQ(w.Table_Param->Hint, QString("Отстройка от измерительной частоты"));
}

// ---- Slots, units, zoom ----

TEST_F(TableTest, SlotMemoriesRoundTripAndRejectDamage) {
  for (int i = 0; i < kTableSlots; ++i) {
    w.AxisRanges[i] = {i - 10.5, i + 0.25};
    w.CursorSlots[0][i] = {i * 100.0, -i * 1.5};
    w.CursorSlots[1][i] = {i * 7.0, i * 0.125};
  }
  // An empty slot has to survive the round trip as empty, not be taken for damage or for a range.
  w.AxisRanges[4] = {kEmptySlot, kEmptySlot};
  uint8_t ranges[kTableAxisRangesSize], cursors[kTableCursorSlotsSize];
  w.WriteAxisRanges(ranges);
  w.WriteCursorSlots(cursors);
  double v;
  // A slot is two doubles, 16 bytes, and the first cursor's nine slots fill 144 bytes, so the
  // second cursor starts there. Slot 2 holds x = 2 * 7 = 14. The bytes are copied with memcpy
  // because the buffer need not be aligned for a double.
  std::memcpy(&v, cursors + 144 + 16 * 2, 8);  // cursor 2 x of slot 2
  EXPECT_EQ(v, 14.0);
  TTable_Graph other;
  other.ReadAxisRanges(ranges);
  other.ReadCursorSlots(cursors);
  EXPECT_EQ(other.AxisRanges, w.AxisRanges);
  EXPECT_EQ(other.CursorSlots, w.CursorSlots);
  // A NaN, an infinity or a reversed range makes only its own slot empty.
  const double nan = std::nan(""), inf = INFINITY, big = 1e300;
  std::memcpy(ranges + 16 * 1, &nan, 8);
  std::memcpy(ranges + 16 * 2 + 8, &inf, 8);
  // Replaces the lower end of slot 3 with 1e300, far above its upper end of 3.25. Both numbers are
  // finite, so only the check of their order can reject the pair.
  std::memcpy(ranges + 16 * 3, &big, 8);
  std::memcpy(cursors + 144 + 16 * 5 + 8, &nan, 8);
  other.ReadAxisRanges(ranges);
  other.ReadCursorSlots(cursors);
  for (int i : {1, 2, 3}) EXPECT_EQ(other.AxisRanges[i].first, kEmptySlot) << i;
  EXPECT_EQ(other.AxisRanges[0], w.AxisRanges[0]);
  EXPECT_EQ(other.CursorSlots[0][5].first, kEmptySlot);
  // Only the second cursor's y was damaged, but the slot is emptied for both cursors, since they
  // are restored as a pair. Slot 6 next to it is untouched.
  EXPECT_EQ(other.CursorSlots[1][5].first, kEmptySlot);
  EXPECT_EQ(other.CursorSlots[0][6], w.CursorSlots[0][6]);
}

TEST_F(TableTest, TwoMcsDelayUnitClicksComeBackToTheSameRangeAndCursors) {
  // Slot 5 holds the left range of the MCS mode. Filling it before the first update makes the
  // set-up load -3 to 7 instead of a default.
  w.AxisRanges[5] = {-3, 7};
  Mcs();
  w.UpdateGraph();
  w.Table_ParamMouseDown(Qt::LeftButton, Qt::NoModifier, 5, 0);  // moves the cursors left
  EXPECT_FALSE(w.AxisButtons().RightScaleDown());
  EXPECT_EQ(w.McsDelayFactor, 1000);
  EXPECT_EQ(w.Chart1.LeftAxis().Title(), QString("мкс"));
  EXPECT_EQ(w.AxisButtons().leftCaption, QString("мкс"));
  EXPECT_EQ(Cell(1, 0), QString("ГВП,мкс"));
  EXPECT_EQ(Cell(1, 1), QString("  500"));
  // The factor applies to the axis as well as the cells: the upper end 7 ms becomes 7000 and the
  // delay of 0.5 ms reads 500.
  EXPECT_DOUBLE_EQ(w.Chart1.LeftAxis().Maximum(), 7000);
  Place(1000, 2.5, 2000, -1.5);
  const auto range = Range(w.Chart1.LeftAxis());
  w.Table_ParamMouseDown(Qt::LeftButton, Qt::NoModifier, 9, 0);
  EXPECT_EQ(w.McsDelayFactor, 1);
  // Any delay header and either button toggles the unit, so this click returns to microseconds.
  // The cursor y went 2.5 to 0.0025 and back, and the range went through -3 to 7 again.
  w.Table_ParamMouseDown(Qt::RightButton, Qt::ShiftModifier, 1, 0);
  EXPECT_DOUBLE_EQ(w.Chart1.LeftAxis().Minimum(), range.first);
  EXPECT_DOUBLE_EQ(w.Chart1.LeftAxis().Maximum(), range.second);
  EXPECT_DOUBLE_EQ(Cursor(0).second, 2.5);
  EXPECT_DOUBLE_EQ(Cursor(1).second, -1.5);
}

TEST_F(TableTest, CapacitanceHeaderSwitchesTheAxisFirstThenTheUnit) {
  Impedance();
  w.UpdateGraph();
  // Starts from the least favourable state: the cursors are on the left axis and the right axis
  // still shows inductance. One click must bring up capacitance, move the cursors to it and change
  // the unit to nF.
  w.AxisButtons().SetRightScaleDown(false);
  w.Table_ParamMouseDown(Qt::LeftButton, Qt::NoModifier, 2, 0);
  EXPECT_TRUE(w.AxisButtons().RightScaleDown());
  EXPECT_EQ(w.CUnitFactor, 1000);
  EXPECT_EQ(w.Chart1.RightAxis().Title(), QString("нФ"));
  EXPECT_EQ(Range(w.Chart1.RightAxis()), std::pair(0.0, 3000.0));
  EXPECT_EQ(w.AxisButtons().graph4Caption, QString("нФ"));
  EXPECT_EQ(Cell(2, 0), QString("C,нФ"));
  EXPECT_EQ(Cell(2, 1), QString("500.0"));
  EXPECT_EQ(w.Series5->Y(0), 500);
  // Z in kilohms.
  w.Table_ParamMouseDown(Qt::LeftButton, Qt::NoModifier, 1, 0);
  // This factor divides, while the one for capacitance multiplies: 600 ohms become 0.6, but 0.5 µF
  // became 500 nF.
  EXPECT_EQ(w.ZUnitFactor, 1000);
  EXPECT_EQ(Cell(1, 1), QString("0.6000"));
  EXPECT_EQ(w.UnitFactors().ZUnitFactor(), 1000);
}

TEST_F(TableTest, ImpedanceUndoZoomInKilohmsOnTheLeftAxis) {
  Impedance();
  w.UpdateGraph();
  w.Table_ParamMouseDown(Qt::LeftButton, Qt::NoModifier, 1, 0);  // kΩ, cursors to the left
  ASSERT_FALSE(w.AxisButtons().RightScaleDown());
  w.Chart1.Repaint();
  w.Chart1.ZoomPercent(200);
  w.Chart1.Repaint();
  EXPECT_LT(w.Chart1.LeftAxis().Maximum(), 12);
  w.Chart1UndoZoom();
  EXPECT_EQ(Range(w.Chart1.LeftAxis()), std::pair(0.0, 12.0));
  // The remembered range is kept in the unit on display, so the default of 12000 ohms is stored in
  // slot 2 as 12.
  EXPECT_EQ(w.AxisRanges[2], std::pair(0.0, 12.0));
}

TEST_F(TableTest, ZoomWithTheRightAxisUnderCursorsKeepsTheLeftRange) {
  Mcs();
  w.UpdateGraph();
  ASSERT_TRUE(w.AxisButtons().RightScaleDown());
  w.Chart1.Repaint();
  const auto left = Range(w.Chart1.LeftAxis());
  const auto right = Range(w.Chart1.RightAxis());
  const QRect p = w.Chart1.PlotRect();
  // A zoom acts on the time-independent bottom axis and on the vertical axis that carries the
  // cursors, here the right one. The left range must stay the same both on the axis and in slot 5.
  w.Chart1.ZoomRect(QRect(p.left() + 50, p.top() + 40, p.width() / 2, p.height() / 2));
  EXPECT_EQ(Range(w.Chart1.LeftAxis()), left);
  EXPECT_NE(Range(w.Chart1.RightAxis()), right);
  EXPECT_EQ(w.AxisRanges[5], left);
  EXPECT_LT(w.Chart1.BottomAxis().Maximum(), 3800);
}

TEST_F(TableTest, McsCursorsLeftOnTheLeftAxisComeBackFromSlotFive) {
  Mcs();
  w.UpdateGraph();
  w.AxisButtons().SetRightScaleDown(false);
  w.ScaleButtonClick();
  EXPECT_EQ(w.Cursors->VertAxis[0], &w.Chart1.LeftAxis());
  // Noise uses slot 4 and MCS on its left axis slot 5, so the trip through noise must not
  // overwrite these values, and the return must also put the cursors back on the left axis.
  Place(1500, 12.5, 800, -4);  // in ms
  Noise();
  w.UpdateGraph();
  EXPECT_EQ(w.CursorSlots[0][5], std::pair(1500.0, 12.5));
  Mcs();
  w.UpdateGraph();
  EXPECT_EQ(Cursor(0), std::pair(1500.0, 12.5));
  EXPECT_EQ(Cursor(1), std::pair(800.0, -4.0));
  EXPECT_EQ(w.Cursors->VertAxis[1], &w.Chart1.LeftAxis());
}

TEST_F(TableTest, EmptySlotPutsTheCursorsAtTwoAndOneThirds) {
  O81();
  w.UpdateGraph();  // right axis: slot 8, (-50, 100), bottom 100..3800
  // With nothing stored, the first cursor goes to 0.66 of each range and the second to 0.33, that
  // is (2542, 49) and (1321, -0.5).
  EXPECT_DOUBLE_EQ(Cursor(0).first, 100 + 3700 * 0.66);
  EXPECT_DOUBLE_EQ(Cursor(0).second, -50 + 150 * 0.66);
  EXPECT_DOUBLE_EQ(Cursor(1).first, 100 + 3700 * 0.33);
  EXPECT_DOUBLE_EQ(Cursor(1).second, -50 + 150 * 0.33);
}

// ---- Keys and the report ----

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixes the folder, date and time that go into a report, so its bytes can be compared with a
// stored file. ProgramDir must end with a slash, because the report folder name is appended to it.
struct TableReport : TableTest {
  QTemporaryDir dir;
  TableReport() {
    w.ProgramDir = dir.path() + "/";
    host.date = "26.12.2026";
    host.time = "18:30:05";
  }
  void CtrlW(QWidget* target) {
    QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier);
    QApplication::processEvents();
  }
};

TEST_F(TableReport, SelectiveNoiseAndParasiticGridsByteForByte) {
  const QString golden = QString(VRK_TEST_DATA) + "/table_report/";
  Noise();
  R().BandNoisePs[5] = -999;
  w.UpdateGraph();
  const QString noise = dir.path() + "/noise";
  s.dialogs.fileAnswers = {noise};
  CtrlW(w.Table_Param);  // from the grid
  ASSERT_EQ(s.dialogs.shown.size(), 1u);
  EXPECT_EQ(s.dialogs.shown[0].request.title, QString("Сохранение таблицы"));
  EXPECT_EQ(s.dialogs.shown[0].request.folder, dir.path() + "/REPORT");
  EXPECT_EQ(s.dialogs.shown[0].request.filter, QString("Файл( *.html)|*.html"));
  EXPECT_EQ(ReadAll(noise + ".html"), ReadAll(golden + "noise.html"));
  Sine();
  w.UpdateGraph();
  const QString parasitic = dir.path() + "/parasitic.html";
  s.dialogs.fileAnswers = {parasitic};
  CtrlW(w.Chart1.Widget());  // from the chart
  EXPECT_EQ(ReadAll(parasitic), ReadAll(golden + "parasitic.html"));
  // ReadAll returns an empty array for a file it cannot open, so two missing files would compare
  // equal. This makes sure that the comparison above had real content.
  EXPECT_FALSE(ReadAll(golden + "parasitic.html").isEmpty());
}

TEST_F(TableReport, NamesOverwriteAndAFolderThatCannotBeWritten) {
  Sine();
  w.UpdateGraph();
  // A dot in a folder's name does not count as the file's extension.
  QDir(dir.path()).mkdir("a.b");
  s.dialogs.fileAnswers = {dir.path() + "/a.b/report"};
  w.KeySaveTable('W', ssCtrl);
  const QString path = dir.path() + "/a.b/report.html";
  ASSERT_TRUE(QFile::exists(path));
  const QByteArray first = ReadAll(path);
  EXPECT_EQ(first.count('\n'), 1);
  EXPECT_TRUE(first.endsWith("</HTML>\n"));
  // An existing file: No asks again, Yes replaces it whole.
  Sine();
  // Changes one value, 40 to 12, so the new report must differ from the first and a skipped
  // overwrite is noticed.
  R().ParasiticMod[0] = 12;
  w.UpdateGraph();
  s.dialogs.shown.clear();
  s.dialogs.fileAnswers = {path, path};
  s.dialogs.messageAnswers = {IdNo, IdYes};
  w.KeySaveTable('W', ssCtrl);
  // The four dialogs are the file name, the question answered No, the file name again and the
  // question answered Yes.
  ASSERT_EQ(s.dialogs.shown.size(), 4u);
  EXPECT_EQ(s.dialogs.shown[1].text, "Имя '" + path + "' уже существует! Перезаписать?");
  EXPECT_EQ(s.dialogs.shown[1].caption, QString("Внимание!"));
  const QByteArray second = ReadAll(path);
  EXPECT_NE(second, first);
  EXPECT_EQ(second.count("<HTML>"), 1);
  // A report that cannot be written says so once and leaves what was there: a folder of that
  // name, and the old report in a read-only folder.
  const QString folder = dir.path() + "/old.html";
  QDir(dir.path()).mkdir("old.html");
  // A file inside keeps the folder from being empty, so it cannot be removed or replaced by the
  // report without the check below noticing.
  QFile(folder + "/keep").open(QIODevice::WriteOnly);
  s.dialogs.shown.clear();
  s.dialogs.fileAnswers = {folder};
  s.dialogs.messageAnswers = {IdYes};
  w.KeySaveTable('W', ssCtrl);
  ASSERT_EQ(s.dialogs.shown.size(), 3u);
  EXPECT_EQ(s.dialogs.shown[2].text, QString("Не могу открыть файл!"));
  EXPECT_EQ(s.dialogs.shown[2].caption, QString("Ошибка!"));
  EXPECT_TRUE(QFile::exists(folder + "/keep"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);  // no temporary file left
  {
    test::ScopedFilePermissions binding;  // root too (the report is written on this thread)
    ASSERT_TRUE(binding.Active());
    // Without write permission on the folder no entry can be created, renamed or removed in it,
    // although report.html keeps its own mode. The old report must therefore stay exactly as it
    // was.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path() + "/a.b").constData(), 0555), 0);
    s.dialogs.shown.clear();
    s.dialogs.fileAnswers = {path};
    s.dialogs.messageAnswers = {IdYes};
    // Another new value, so a report written in spite of the error would differ from the second
    // one.
    R().ParasiticMod[0] = 13;
    w.UpdateGraph();
    w.KeySaveTable('W', ssCtrl);
    // Write permission is given back before the block ends, because the temporary folder has to
    // delete its contents afterwards.
    chmod(QFile::encodeName(dir.path() + "/a.b").constData(), 0755);
  }
  ASSERT_EQ(s.dialogs.shown.size(), 3u);
  EXPECT_EQ(s.dialogs.shown[2].text, QString("Не могу открыть файл!"));
  EXPECT_EQ(ReadAll(path), second);
  EXPECT_EQ(QDir(dir.path() + "/a.b").entryList(QDir::Files), QStringList{"report.html"});
  // Cancelled: nothing.
  s.dialogs.shown.clear();
  // No file answer is left, which counts as cancelling: the file dialog is the only one shown,
  // with no question and no error after it.
  w.KeySaveTable('W', ssCtrl);
  EXPECT_EQ(s.dialogs.shown.size(), 1u);
}

TEST_F(TableTest, CursorKeysActFromTheFormOnly) {
  Noise();
  w.UpdateGraph();
  w.Chart1.Repaint();
  Place(1000, -50, 500, -80);
  const double x = Cursor(0).first;
  // The grid uses the arrow keys for its own selection, so a key sent to it must not move the
  // chart cursor. The same key sent to the form must.
  QTest::keyClick(w.Table_Param, Qt::Key_Right);
  EXPECT_EQ(Cursor(0).first, x);
  QTest::keyClick(&w, Qt::Key_Right);
  EXPECT_GT(Cursor(0).first, x);
}

}  // namespace
}  // namespace vrk
