#pragma once
// Axis helpers every chart window shares: setting a range without inverting the axis, keeping a
// zoomed or scrolled axis inside its data and at least five increments wide.
#include <QRect>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "chart/chart.h"

namespace vrk {

// Bounds of one axis in a window's current mode: the widest range it may show and the
// increment, which is also the unit of the zoom limit of five increments.
struct AxisLimits {
  double Max = 0;
  double Min = 0;
  double Resolution = 0;
};

void SetAxisRange(chart::ChartAxis& axis, double increment, double minimum, double maximum);
void SetAxis(chart::ChartAxis& axis, const QString& title, double increment, double minimum,
             double maximum);
void LimitZoom(chart::Chart& chart, double bottomResolution, double rightResolution,
               double leftResolution);
void FitChartAxes(chart::Chart& chart, double bottomLow, double bottomHigh, double rightLow,
                  double rightHigh, double leftLow, double leftHigh);

// The rectangle the chart toolbar's step buttons zoom to: codes 1 zoom Y, 2 zoom X, 7 up,
// 8 down, 9 left, 10 right, by a tenth of the plot cut to whole pixels; narrowed on both sides
// by narrow pixels (the table window's bar half width). Other codes leave the plot as it is.
QRect StepZoomRectFor(const QRect& plot, int code, int narrow = 0);
void StepZoomRect(chart::Chart& chart, int code, int narrow = 0);

// A range read back from a file is used only when both bounds are finite, in order and of a
// size a chart can show; otherwise the slot counts as empty.
inline constexpr double kEmptySlot = -999.0;
bool AcceptRange(double minimum, double maximum);
// Range slots as configuration files store them: (min, max) doubles one slot after another;
// a slot read back that AcceptRange refuses is empty.
void WriteRangeSlots(uint8_t* out, const std::pair<double, double>* ranges, size_t count);
void ReadRangeSlots(const uint8_t* in, std::pair<double, double>* ranges, size_t count);
// A plot rectangle read back from a file: sane pixel bounds with a positive size.
bool AcceptPlotRect(const QRect& r);

}  // namespace vrk
