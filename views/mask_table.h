#pragma once
// The mask table as the chart windows read it, the mask test of one value and the drawing of a
// kind's limits on a chart's after-draw canvas. The settings dialog owns the table.
#include "chart/canvas.h"
#include "chart/chart.h"
#include "chart/color.h"
#include "settings/core/mask.h"

namespace vrk {

// The table of ten masks (kinds 0 to 8; the tenth unused); null while no masks page exists.
MaskTable* Masks();
// The mask of a kind, or null for a kind outside 0..8 or without a table.
const TMASK* MaskOf(int kind);
// Installed by the masks page for its lifetime.
void SetMasks(MaskTable* table);

// True when value lies on or beyond the kind's upper or lower limit at x. False for a value of
// -999 or below, an inactive kind, or no table.
bool MaskViolated(int kind, float value, float x);

// The frequency table's unit factors (1 or 1000 each).
struct MaskUnitFactors {
  double McsDelayFactor = 1;
  double O81DelayFactor = 1;
  double ZUnitFactor = 1;
};

// Draws one limit curve as a hatched region from the curve to the top (edge 1, upper limit) or
// bottom (otherwise) of the plot, clipped to the visible ranges of the bottom axis and axis.
// scaling > 0 applies the unit factors by signalType (group delay in microseconds, impedance in
// kilohms). style 5 (BDiagonal) or 4 (FDiagonal).
void DrawMask(chart::ChartCanvas& canvas, const MaskPoint* points, int n, int edge, int scaling,
              chart::BrushStyle style, chart::AxisId axis, TColor color, int signalType = 0,
              const MaskUnitFactors& factors = {});
// Both limits of a kind when it is active: the upper with edge 1, then the lower, in the kind's
// colour.
void DrawMaskKind(chart::ChartCanvas& canvas, int kind, chart::AxisId axis, chart::BrushStyle style,
                  bool scaling, int signalType = 0, const MaskUnitFactors& factors = {});

}  // namespace vrk
