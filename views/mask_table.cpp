/*
 * Gives access to the installed mask table, tests single values against it and draws its limits as
 * hatched regions. The table is held by a bare pointer that SetMasks replaces, so lookups yield
 * null and tests yield false while none is installed. Drawing goes from the plot's pixel edges to
 * axis values, builds the polygon there and converts it back to pixels.
 */
#include "views/mask_table.h"

#include <QPoint>
#include <algorithm>

namespace vrk {

namespace {
MaskTable* g_table = nullptr;
}

MaskTable* Masks() {
  return g_table;
}
void SetMasks(MaskTable* table) {
  g_table = table;
}

const TMASK* MaskOf(int kind) {
  if (!g_table || kind < 0 || kind >= kMaskKinds) return nullptr;
  // The result points into the table itself, so it must not be kept beyond the table's lifetime.
  return &(*g_table)[kind];
}

bool MaskViolated(int kind, float value, float x) {
  const TMASK* m = MaskOf(kind);
  return m && MaskViolated(*m, value, x);
}

void DrawMask(chart::ChartCanvas& canvas, const MaskPoint* points, int n, int edge, int scaling,
              chart::BrushStyle style, chart::AxisId axis, TColor color, int signalType,
              const MaskUnitFactors& f) {
  // One point makes no curve, so a limit with fewer than two is left undrawn.
  if (n < 2 || !points) return;
  canvas.SetPen(color);
  canvas.SetBrush(color, style);
  // The chart's axis accessors are not const; only the scale as last drawn is read here.
  chart::Chart& c = const_cast<chart::Chart&>(canvas.Owner());
  const chart::ChartAxis& bottom = c.BottomAxis();
  const chart::ChartAxis& vert = c.Axis(axis);
  const QRect r = c.PlotRect();
  const double xL = bottom.ValueAtPixel(r.left()), xR = bottom.ValueAtPixel(r.right());
  const double yB = vert.ValueAtPixel(r.bottom()), yT = vert.ValueAtPixel(r.top());
  const double scale =
      MaskUnitScale(scaling > 0, signalType, f.McsDelayFactor, f.O81DelayFactor, f.ZUnitFactor);
  // The vertical bounds are sorted because an inverted axis has its larger value at the bottom.
  const std::vector<MaskVertex> q =
      MaskPolygon(points, n, edge == 1, scale, xL, xR, std::min(yB, yT), std::max(yB, yT));
  std::vector<QPoint> px;
  px.reserve(q.size());
  for (size_t i = 0; i < q.size(); ++i) {
    QPoint p(bottom.PixelOfValue(q[i].x), vert.PixelOfValue(q[i].y));
    // The closing corners lie on the plot's edge itself.
    if (i == 0 || i + 1 == q.size()) p.setY(edge == 1 ? r.top() : r.bottom());
    px.push_back(p);
  }
  canvas.Polygon(px);
}

void DrawMaskKind(chart::ChartCanvas& canvas, int kind, chart::AxisId axis, chart::BrushStyle style,
                  bool scaling, int signalType, const MaskUnitFactors& factors) {
  const TMASK* m = MaskOf(kind);
  if (!m || !m->Active) return;
  // A limit too short to draw does not stop the other one.
  DrawMask(canvas, m->Upper.data(), m->UpperCount, 1, scaling ? 1 : 0, style, axis, m->Color,
           signalType, factors);
  DrawMask(canvas, m->Lower.data(), m->LowerCount, 0, scaling ? 1 : 0, style, axis, m->Color,
           signalType, factors);
}

}  // namespace vrk
