#pragma once
// The two measuring cursors of a chart window: cross-hairs moved by keys, read out in the main
// window's cursor toolbar, optionally following a data series.
#include <QPoint>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "views/core/cursor_record.h"

namespace vrk {

// The main window's cursor toolbar as the cursors see it.
class CursorBar {
 public:
  enum Field { Curs1x, Curs1y, Curs2x, Curs2y, CursDelx, CursDely };
  virtual ~CursorBar() = default;
  virtual bool CursDown(int cursor) const = 0;        // Curs1 (0) or Curs2 (1) steers the keys
  virtual void SetCursDown(int cursor) = 0;           // that one down, the other up
  virtual bool CursSerDown(int cursor) const = 0;     // follow mode of the cursor
  virtual TColor CursSerColor(int cursor) const = 0;  // font colour = the cursor's colour
  virtual void SetCursSerColor(int cursor, TColor c) { (void)cursor, (void)c; }
  virtual void SetReadout(Field f, const QString& text) = 0;
};

// A toolbar of plain state, for windows shown without a main window and for tests.
class CursorBarState : public CursorBar {
 public:
  bool curs[2] = {true, false};
  bool follow[2] = {false, false};
  TColor colors[2] = {clRed, clAqua};
  QString readouts[6];

  bool CursDown(int c) const override { return curs[c]; }
  void SetCursDown(int c) override {
    curs[c] = true;
    curs[1 - c] = false;
  }
  bool CursSerDown(int c) const override { return follow[c]; }
  TColor CursSerColor(int c) const override { return colors[c]; }
  void SetCursSerColor(int c, TColor color) override { colors[c] = color; }
  void SetReadout(Field f, const QString& text) override { readouts[f] = text; }
};

// What kind of window owns the chart: the trend, diagram and frequency-table windows draw and
// follow a little differently.
enum class CursorChartRole { Plain, Trend, Diagram, FrequencyTable };

class TCursorOnGraph {
 public:
  TCursorOnGraph(chart::Chart* chart, chart::ChartAxis* horizAxis, chart::ChartSeries* follow,
                 chart::ChartSeries* line1, chart::ChartSeries* line2);

  void SetCursorAxes(chart::ChartAxis* axis1, chart::ChartAxis* axis2);
  void SetCursorSeries(chart::ChartSeries* s1, chart::ChartSeries* s2);
  void KeyDown(int key, int shift, double xMax, double xMin, double leftMax, double leftMin,
               double rightMax, double rightMin);
  void Refresh();

  // The 64 bytes configuration files store: both records in order.
  void SaveRecords(uint8_t* out64) const;
  void LoadRecords(const uint8_t* in64);

  CursorRecord Records[2];
  chart::Chart* Chart;
  int32_t ActiveCursor = 0;
  int32_t SeriesIndex[2] = {0, 0};
  chart::ChartSeries* FollowSeries[2];
  chart::ChartSeries* CursorLine[2];
  chart::ChartAxis* VertAxis[2];
  chart::ChartAxis* HorizAxis;

  // Set by the owning window.
  CursorChartRole Role = CursorChartRole::Plain;
  std::vector<const chart::ChartSeries*> RightAxisSeries;  // frequency table only
  const chart::ChartSeries* BarSeries = nullptr;           // frequency table only
  std::function<int()> BarWidth;                           // frequency table only
  // Mouse position in chart client pixels; the real pointer unless replaced.
  std::function<QPoint()> MousePos;

  void Draw();
  void PlaceAtMouse();
  void MoveByKey(int key, int shift, double xMax, double xMin, double leftMax, double leftMin,
                 double rightMax, double rightMin);
  void SelectSeries(int key);
};

// A window's slot memory put back into both cursors' values: the slot's saved (x, y) pairs, or,
// for an empty slot (cursor 1 x kEmptySlot), cursor 1 at two thirds and cursor 2 at one third of
// the bottom range and of the slot's vertical range. Only the values change.
void RestoreCursorValues(CursorRecord* records, const std::pair<double, double>& saved1,
                         const std::pair<double, double>& saved2, double bottomMin,
                         double bottomMax, double rangeMin, double rangeMax);
// A window's StoreCursors for one slot: restore 0 saves both cursors' values into the slot,
// else they come back from it (RestoreCursorValues, in the bottom axis and the slot's range).
void StoreCursorSlot(CursorRecord* records, const chart::ChartAxis& bottom,
                     std::pair<double, double>& saved1, std::pair<double, double>& saved2,
                     const std::pair<double, double>& range, int restore);
// Both cursors' slot memories as configuration files store them: cursor 1's (x, y) doubles of
// every slot, then cursor 2's. A slot whose four values are not all finite and below 1e12 in
// size reads back empty for both cursors.
void WriteCursorSlotPairs(uint8_t* out, const std::pair<double, double>* cursor1,
                          const std::pair<double, double>* cursor2, size_t count);
void ReadCursorSlotPairs(const uint8_t* in, std::pair<double, double>* cursor1,
                         std::pair<double, double>* cursor2, size_t count);

// The toolbar the cursors of every window report to (the main window's once it exists).
CursorBar& ActiveCursorBar();
void SetCursorBar(CursorBar* bar);  // nullptr: back to a private plain-state bar

}  // namespace vrk
