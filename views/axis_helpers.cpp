/*
 * Sets, clamps and steps the ranges of chart axes, and checks ranges and plot rectangles read from
 * configuration files. Range changes that move both ends go through SetAxisRange, which picks an
 * order the axis accepts. After a zoom or scroll, FitChartAxes must run first to pull the axes
 * into the data, then LimitZoom to stop them getting too narrow. LimitZoom compares with the range
 * last drawn, so both have to run before the chart is repainted.
 */
#include "views/axis_helpers.h"

#include <cmath>

#include "platform/byte_order.h"

namespace vrk {

using chart::Chart;
using chart::ChartAxis;

// Moving 10..20 to 0..5 sets the minimum first, since a maximum of 5 would lie below the old
// minimum of 10. Moving 0..5 to 10..20 sets the maximum first, for the same reason at the other
// end.
void SetAxisRange(ChartAxis& axis, double increment, double minimum, double maximum) {
  axis.SetIncrement(increment);
  // The axis refuses a minimum above its maximum, so the order of the two steps matters.
  if (axis.Minimum() > maximum) {
    axis.SetMinimum(minimum);
    axis.SetMaximum(maximum);
  } else {
    axis.SetMaximum(maximum);
    axis.SetMinimum(minimum);
  }
}

void SetAxis(ChartAxis& axis, const QString& title, double increment, double minimum,
             double maximum) {
  SetAxisRange(axis, increment, minimum, maximum);
  axis.SetTitle(title);
}

namespace {

void LimitAxis(ChartAxis& axis, double resolution) {
  // A resolution of zero turns the limit off, which suits an axis the window doesn't use.
  if (resolution == 0) return;
  // The range shown before the zoom or scroll: the plot's edges with the scale as last drawn.
  const double lo = axis.DrawnMinimum(), hi = axis.DrawnMaximum();
  const double max = axis.Maximum(), min = axis.Minimum();
  if (std::fabs(max - min) >= 5 * resolution) return;
  // Both ends moved the same way, so this was a scroll: the maximum stays and the minimum drops to
  // restore the width. With resolution 10, drawn 0..50 and now 20..60, the minimum becomes 10.
  if ((max > hi && min > lo) || (max < hi && min < lo)) {
    axis.SetMinimum(max - 5 * resolution);
  } else {
    // Otherwise it was a zoom in too far, and the drawn range comes back, as when 0..50 was cut to
    // 10..40.
    SetAxisRange(axis, axis.Increment(), lo, hi);
  }
}

void FitAxis(ChartAxis& axis, double low, double high) {
  const double inc = axis.Increment();
  if (axis.Maximum() > high) SetAxisRange(axis, inc, axis.Minimum(), high);
  if (axis.Maximum() < low + 5 * inc) SetAxisRange(axis, inc, axis.Minimum(), low + 5 * inc);
  if (axis.Minimum() < low) SetAxisRange(axis, inc, low, axis.Maximum());
  if (axis.Minimum() > high - 5 * inc) SetAxisRange(axis, inc, high - 5 * inc, axis.Maximum());
}

}  // namespace

void LimitZoom(Chart& chart, double bottomResolution, double rightResolution,
               double leftResolution) {
  LimitAxis(chart.LeftAxis(), leftResolution);
  LimitAxis(chart.RightAxis(), rightResolution);
  LimitAxis(chart.BottomAxis(), bottomResolution);
}

void FitChartAxes(Chart& chart, double bottomLow, double bottomHigh, double rightLow,
                  double rightHigh, double leftLow, double leftHigh) {
  FitAxis(chart.BottomAxis(), bottomLow, bottomHigh);
  FitAxis(chart.LeftAxis(), leftLow, leftHigh);
  // Equal bounds, such as the zero defaults of AxisLimits, mean there is no right range to fit to.
  if (rightLow != rightHigh) FitAxis(chart.RightAxis(), rightLow, rightHigh);
}

// For a plot 200 pixels high with top 0 and bottom 199, dy is 20: code 1 gives 20..179, and code 7
// gives -20..179.
QRect StepZoomRectFor(const QRect& plot, int code, int narrow) {
  int left = plot.left(), top = plot.top(), right = plot.right(), bottom = plot.bottom();
  const int dy = static_cast<int>(plot.height() * 0.1);
  const int dx = static_cast<int>(plot.width() * 0.1);
  switch (code) {
    case 1:
      top += dy, bottom -= dy;
      break;
    case 2:
      left += dx, right -= dx;
      break;
    case 7:
      top -= dy, bottom -= dy;
      break;
    case 8:
      top += dy, bottom += dy;
      break;
    case 9:
      left -= dx, right -= dx;
      break;
    case 10:
      left += dx, right += dx;
      break;
    default:
      break;
  }
  left += narrow;
  right -= narrow;
  // QRect edges are inclusive, so building from corner points returns the same rectangle when
  // nothing was moved.
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void StepZoomRect(Chart& chart, int code, int narrow) {
  chart.ZoomRect(StepZoomRectFor(chart.PlotRect(), code, narrow));
}

// Equal bounds are refused too, so an empty slot, with -999 in both places, is read back as empty.
bool AcceptRange(double minimum, double maximum) {
  constexpr double kHuge = 1e15;
  return std::isfinite(minimum) && std::isfinite(maximum) && minimum < maximum &&
         std::fabs(minimum) < kHuge && std::fabs(maximum) < kHuge;
}

// A slot takes 16 bytes, so out needs 16 * count of them; slot 1 has its minimum at byte 16 and
// its maximum at byte 24.
void WriteRangeSlots(uint8_t* out, const std::pair<double, double>* ranges, size_t count) {
  for (size_t s = 0; s < count; ++s) {
    le::PutF64(out + 16 * s, ranges[s].first);
    le::PutF64(out + 16 * s + 8, ranges[s].second);
  }
}

void ReadRangeSlots(const uint8_t* in, std::pair<double, double>* ranges, size_t count) {
  for (size_t s = 0; s < count; ++s) {
    const double lo = le::GetF64(in + 16 * s), hi = le::GetF64(in + 16 * s + 8);
    ranges[s] = AcceptRange(lo, hi) ? std::pair{lo, hi} : std::pair{kEmptySlot, kEmptySlot};
  }
}

bool AcceptPlotRect(const QRect& r) {
  constexpr int kMax = 32767;
  // The edges are checked before the size, so width() and height() are computed from small numbers
  // and can't overflow.
  return r.left() >= -kMax && r.top() >= -kMax && r.right() <= kMax && r.bottom() <= kMax &&
         r.width() > 0 && r.height() > 0;
}

}  // namespace vrk
