/*
 * Keys place, move or clear two cross-hairs, whose values are drawn as chart lines and written to
 * the toolbar. ActiveCursor selects the record, axis, line and followed series that the placing,
 * moving and drawing steps work on, so it has to be set before any of them runs. Each step ends in
 * Draw, which may first pull the cursor onto the followed series. The free functions copy cursor
 * values to and from slot memories and never draw.
 */
#include "views/cursor_on_graph.h"

#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/number_format.h"
#include "platform/byte_order.h"
#include "views/axis_helpers.h"
#include "views/keys.h"

namespace vrk {

using chart::AxisId;
using chart::ChartAxis;
using chart::ChartSeries;

namespace {

// Text longer than 63 characters is cut by snprintf, so a huge value cannot overrun the buffer.
QString Fixed(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return QString::fromLatin1(buf);
}

// Built on first use and then shared, so everyone who runs without a set bar sees the same button
// states and readouts.
CursorBarState& PlainBar() {
  static CursorBarState bar;
  return bar;
}
CursorBar* g_bar = nullptr;

}  // namespace

CursorBar& ActiveCursorBar() {
  return g_bar ? *g_bar : PlainBar();
}
// Only the pointer is kept, so a bar has to be taken out with nullptr before it is destroyed.
void SetCursorBar(CursorBar* bar) {
  g_bar = bar;
}

void RestoreCursorValues(CursorRecord* c, const std::pair<double, double>& saved1,
                         const std::pair<double, double>& saved2, double b0, double b1, double m0,
                         double m1) {
  // Cursor 1's x alone decides whether the slot is empty; the other three numbers are then taken
  // as they are.
  if (saved1.first != kEmptySlot) {
    c[0].XValue = saved1.first, c[0].YValue = saved1.second;
    c[1].XValue = saved2.first, c[1].YValue = saved2.second;
    return;
  }
  // A bottom range of 0 to 4000 puts cursor 1 at 2640 and cursor 2 at 1320.
  c[0].XValue = b0 + (b1 - b0) * 0.66;
  c[0].YValue = m0 + (m1 - m0) * 0.66;
  c[1].XValue = b0 + (b1 - b0) * 0.33;
  c[1].YValue = m0 + (m1 - m0) * 0.33;
}

void StoreCursorSlot(CursorRecord* c, const ChartAxis& bottom, std::pair<double, double>& saved1,
                     std::pair<double, double>& saved2, const std::pair<double, double>& range,
                     int restore) {
  if (restore == 0) {
    saved1 = {c[0].XValue, c[0].YValue};
    saved2 = {c[1].XValue, c[1].YValue};
    return;
  }
  RestoreCursorValues(c, saved1, saved2, bottom.Minimum(), bottom.Maximum(), range.first,
                      range.second);
}

void WriteCursorSlotPairs(uint8_t* out, const std::pair<double, double>* cursor1,
                          const std::pair<double, double>* cursor2, size_t count) {
  const std::pair<double, double>* cursors[2] = {cursor1, cursor2};
  for (size_t k = 0; k < 2; ++k)
    for (size_t s = 0; s < count; ++s) {
      // Each pair takes 16 bytes: with count 2, slot 1 of cursor 2 starts at 16 * (2 * 1 + 1) =
      // 48. The reader uses the same formula, so both must change together.
      uint8_t* at = out + 16 * (count * k + s);
      le::PutF64(at, cursors[k][s].first);
      le::PutF64(at + 8, cursors[k][s].second);
    }
}

void ReadCursorSlotPairs(const uint8_t* in, std::pair<double, double>* cursor1,
                         std::pair<double, double>* cursor2, size_t count) {
  std::pair<double, double>* cursors[2] = {cursor1, cursor2};
  for (size_t s = 0; s < count; ++s) {
    bool ok = true;
    std::pair<double, double> v[2];
    for (size_t k = 0; k < 2; ++k) {
      const uint8_t* at = in + 16 * (count * k + s);
      v[k] = {le::GetF64(at), le::GetF64(at + 8)};
      ok = ok && std::isfinite(v[k].first) && std::isfinite(v[k].second) &&
           std::fabs(v[k].first) < 1e12 && std::fabs(v[k].second) < 1e12;
    }
    // Nothing is stored until both pairs have been checked, because a bad number in cursor 2 must
    // also empty cursor 1.
    for (size_t k = 0; k < 2; ++k) cursors[k][s] = ok ? v[k] : std::pair{kEmptySlot, kEmptySlot};
  }
}

TCursorOnGraph::TCursorOnGraph(chart::Chart* chart, ChartAxis* horizAxis, ChartSeries* follow,
                               ChartSeries* line1, ChartSeries* line2)
    : Chart(chart),
      FollowSeries{follow, follow},
      CursorLine{line1, line2},
      VertAxis{&chart->LeftAxis(), &chart->LeftAxis()},
      HorizAxis(horizAxis) {
  for (ChartSeries* l : CursorLine) {
    // Draw adds the vertical stroke first and then goes back to the left end for the horizontal
    // one, so the points must not be sorted by x.
    l->SetXOrderNone(true);
    l->SetShowInLegend(false);
  }
  // The function holds this object's address, so a copy of the object would still ask the first
  // one's chart until its MousePos is replaced.
  MousePos = [this] { return Chart->Widget()->mapFromGlobal(QCursor::pos()); };
}

void TCursorOnGraph::SetCursorAxes(ChartAxis* axis1, ChartAxis* axis2) {
  VertAxis[0] = axis1;
  VertAxis[1] = axis2;
}

void TCursorOnGraph::SetCursorSeries(ChartSeries* s1, ChartSeries* s2) {
  ChartSeries* s[2] = {s1, s2};
  for (int c = 0; c < 2; ++c) {
    FollowSeries[c] = s[c];
    // SelectSeries steps on from this index. A series that is not in the chart leaves the old
    // index standing.
    for (int i = 0; i < Chart->SeriesCount(); ++i)
      if (Chart->Series(i) == s[c]) SeriesIndex[c] = i;
  }
}

void TCursorOnGraph::KeyDown(int key, int shift, double xMax, double xMin, double leftMax,
                             double leftMin, double rightMax, double rightMin) {
  CursorBar& bar = ActiveCursorBar();
  // The toolbar is asked again at every key, so whatever ActiveCursor held before is overridden
  // here.
  ActiveCursor = bar.CursDown(0) ? 0 : 1;
  MoveByKey(key, shift, xMax, xMin, leftMax, leftMin, rightMax, rightMin);
  if (bar.CursSerDown(ActiveCursor)) SelectSeries(key);
  if (key != VK_RETURN) return;
  // Enter goes round in three steps: the first press places cursor 1, the second cursor 2, and the
  // third clears both.
  if (!Records[0].Placed) {
    ActiveCursor = 0;
    PlaceAtMouse();
  } else if (!Records[1].Placed) {
    ActiveCursor = 1;
    PlaceAtMouse();
  } else {
    Records[0].Placed = Records[1].Placed = 0;
    // The loop relies on the six fields being declared without gaps from Curs1x to CursDely.
    for (int f = CursorBar::Curs1x; f <= CursorBar::CursDely; ++f)
      bar.SetReadout(static_cast<CursorBar::Field>(f), QString());
    // Draw returns early for a cursor that is not placed, so it would not hide the lines; that has
    // to happen here.
    CursorLine[0]->SetActive(false);
    CursorLine[1]->SetActive(false);
  }
}

// Draw handles one cursor at a time, so each gets its turn. ActiveCursor is left at 1.
void TCursorOnGraph::Refresh() {
  ActiveCursor = 0;
  Draw();
  ActiveCursor = 1;
  Draw();
}

void TCursorOnGraph::SaveRecords(uint8_t* out64) const {
  WriteCursorRecord(Records[0], out64);
  WriteCursorRecord(Records[1], out64 + kCursorRecordSize);
}

// Only the records change; the lines and readouts follow at the next Refresh.
void TCursorOnGraph::LoadRecords(const uint8_t* in64) {
  Records[0] = ReadCursorRecord(in64);
  Records[1] = ReadCursorRecord(in64 + kCursorRecordSize);
}

void TCursorOnGraph::PlaceAtMouse() {
  // Pressing this cursor's button makes the following arrow keys steer it, since KeyDown reads the
  // button.
  ActiveCursorBar().SetCursDown(ActiveCursor);
  CursorRecord& r = Records[ActiveCursor];
  r.Placed = 1;
  const QPoint p = MousePos();
  r.XPixel = p.x();
  r.YPixel = p.y();
  const QRect plot = Chart->PlotRect();
  // A pointer outside the plot does not go to the nearest edge: past either side the cursor lands
  // on the left edge, and above or below on the bottom one.
  if (r.XPixel < plot.left() || r.XPixel > plot.right()) r.XPixel = plot.left();
  if (r.YPixel > plot.bottom() || r.YPixel < plot.top()) r.YPixel = plot.bottom();
  r.XValue = HorizAxis->ValueAtPixel(r.XPixel);
  r.YValue = VertAxis[ActiveCursor]->ValueAtPixel(r.YPixel);
  Draw();
}

void TCursorOnGraph::MoveByKey(int key, int shift, double xMax, double xMin, double leftMax,
                               double leftMin, double rightMax, double rightMin) {
  CursorRecord& r = Records[ActiveCursor];
  if (!r.Placed) return;
  // With several modifiers held the largest step wins: Shift with Ctrl moves 30 pixels.
  const int step = (shift & ssShift) ? 30 : (shift & ssAlt) ? 10 : (shift & ssCtrl) ? 5 : 1;
  const bool onLeft = VertAxis[ActiveCursor] == &Chart->LeftAxis();
  const double yMax = onLeft ? leftMax : rightMax, yMin = onLeft ? leftMin : rightMin;
  ChartAxis& v = *VertAxis[ActiveCursor];
  switch (key) {
    case VK_LEFT:
      // The pixel is worked out anew from the value, because the stored one is out of date once
      // the axis range or the window size has changed. Only the limit in the direction of travel
      // is checked.
      r.XPixel = HorizAxis->PixelOfValue(r.XValue) - step;
      r.XValue = HorizAxis->ValueAtPixel(r.XPixel);
      if (r.XValue < xMin) {
        r.XValue = xMin;
        r.XPixel = HorizAxis->PixelOfValue(xMin);
      }
      break;
    case VK_RIGHT:
      r.XPixel = HorizAxis->PixelOfValue(r.XValue) + step;
      r.XValue = HorizAxis->ValueAtPixel(r.XPixel);
      if (r.XValue > xMax) {
        r.XValue = xMax;
        r.XPixel = HorizAxis->PixelOfValue(xMax);
      }
      break;
    case VK_UP:
      // Pixel rows count downwards, so moving up subtracts.
      r.YPixel = v.PixelOfValue(r.YValue) - step;
      r.YValue = v.ValueAtPixel(r.YPixel);
      if (r.YValue > yMax) {
        r.YValue = yMax;
        r.YPixel = v.PixelOfValue(yMax);
      }
      break;
    case VK_DOWN:
      r.YPixel = v.PixelOfValue(r.YValue) + step;
      r.YValue = v.ValueAtPixel(r.YPixel);
      if (r.YValue < yMin) {
        r.YValue = yMin;
        r.YPixel = v.PixelOfValue(yMin);
      }
      break;
    default:
      break;
  }
  // Other keys get here too, so any key passed to KeyDown redraws a placed cursor.
  Draw();
}

void TCursorOnGraph::SelectSeries(int key) {
  if (key != VK_PRIOR && key != VK_NEXT) return;
  const int n = Chart->SeriesCount();
  if (n == 0) return;
  const int dir = key == VK_PRIOR ? -1 : 1;
  int index = SeriesIndex[ActiveCursor];
  bool found = false;
  // The n-th try comes back to the starting series, so a lone visible series can be selected
  // again.
  for (int tries = 0; tries < n; ++tries) {
    // The remainder of a negative number is negative in C++, hence the added n: from index 0 of 5,
    // one step back gives -1, then 4.
    index = ((index + dir) % n + n) % n;
    ChartSeries* s = Chart->Series(index);
    // The cursors' own lines are series of the same chart and must not be followed.
    if (s != CursorLine[0] && s != CursorLine[1] && s->Active()) {
      found = true;
      break;
    }
  }
  if (!found) return;
  SeriesIndex[ActiveCursor] = index;
  ChartSeries* s = Chart->Series(index);
  FollowSeries[ActiveCursor] = s;
  const bool right =
      Role == CursorChartRole::FrequencyTable &&
      std::find(RightAxisSeries.begin(), RightAxisSeries.end(), s) != RightAxisSeries.end();
  // The line and VertAxis have to switch together, since the y value is read, limited and drawn
  // through VertAxis.
  CursorLine[ActiveCursor]->SetVertAxis(right ? AxisId::Right : AxisId::Left);
  VertAxis[ActiveCursor] = right ? &Chart->RightAxis() : &Chart->LeftAxis();
  Draw();
}

void TCursorOnGraph::Draw() {
  if (ActiveCursor < 0 || ActiveCursor > 1) return;
  CursorRecord& r = Records[ActiveCursor];
  if (!r.Placed) return;
  CursorBar& bar = ActiveCursorBar();
  CursorLine[0]->SetColor(bar.CursSerColor(0));
  CursorLine[1]->SetColor(bar.CursSerColor(1));
  ChartSeries* follow = FollowSeries[ActiveCursor];
  if (bar.CursSerDown(ActiveCursor) && follow && follow->Count() > 0) {
    const int n = follow->Count();
    // In a diagram the cursor jumps to the last point in both x and y, whatever position the keys
    // gave it.
    if (Role == CursorChartRole::Diagram) {
      r.XValue = follow->X(n - 1);
      r.YValue = follow->Y(n - 1);
    } else {
      const double shift =
          Role == CursorChartRole::FrequencyTable && follow == BarSeries && BarWidth ? BarWidth()
                                                                                     : 0;
      // A cursor between two points takes the left one's y. Searching from the end matters on a
      // shared point: with points at 1, 2 and 3 and the cursor at 2, the interval 2 to 3 matches
      // first and gives the y at 2, not at 1. If no interval matches, y stays as it was.
      for (int i = n - 1; i >= 1; --i) {
        if (follow->X(i - 1) - shift <= r.XValue && r.XValue <= follow->X(i) - shift) {
          r.YValue = follow->Y(i - 1);
          break;
        }
      }
    }
  }
  ChartAxis& v = *VertAxis[ActiveCursor];
  ChartSeries* line = CursorLine[ActiveCursor];
  line->SetVertAxis(v.Id());
  const QRect plot = Chart->PlotRect();
  line->Clear();
  line->Add(r.XValue, v.DrawnMinimum());
  line->Add(r.XValue, v.DrawnMaximum());
  // The trend line runs on from the top of the vertical to a point 10 pixels left of the plot and
  // 11 above it.
  if (Role == CursorChartRole::Trend)
    line->Add(HorizAxis->ValueAtPixel(plot.left() - 10), v.ValueAtPixel(plot.top() - 1 - 10));
  // The null point breaks the line, so that the two strokes are not joined.
  line->AddNull(r.XValue);
  line->Add(HorizAxis->DrawnMinimum(), r.YValue);
  line->Add(HorizAxis->DrawnMaximum(), r.YValue);
  line->SetActive(true);

  const bool trend = Role == CursorChartRole::Trend;
  auto xText = [&](double x) {
    return trend ? QString::fromStdString(chart::FormatDateTimeDays("h:nn:ss", x))
                 : Fixed("%5.2f", x);
  };
  const bool first = ActiveCursor == 0;
  bar.SetReadout(first ? CursorBar::Curs1x : CursorBar::Curs2x, xText(r.XValue));
  bar.SetReadout(first ? CursorBar::Curs1y : CursorBar::Curs2y, Fixed("%5.3f", r.YValue));
  // Differences are cursor 2 minus cursor 1: x values of 300 and 1000 read 700.00 outside the
  // trend window, and the reverse is negative.
  if (Records[0].Placed && Records[1].Placed) {
    bar.SetReadout(CursorBar::CursDelx, xText(Records[1].XValue - Records[0].XValue));
    bar.SetReadout(CursorBar::CursDely, Fixed("%5.3f", Records[1].YValue - Records[0].YValue));
  } else {
    // The other cursor's fields are emptied so that no numbers of an unplaced cursor stay in the
    // toolbar.
    if (first && !Records[1].Placed) {
      bar.SetReadout(CursorBar::Curs2x, QString());
      bar.SetReadout(CursorBar::Curs2y, QString());
    }
    if (!first && !Records[0].Placed) {
      bar.SetReadout(CursorBar::Curs1x, QString());
      bar.SetReadout(CursorBar::Curs1y, QString());
    }
    bar.SetReadout(CursorBar::CursDelx, QString());
    bar.SetReadout(CursorBar::CursDely, QString());
  }
  Chart->Invalidate();
}

}  // namespace vrk
