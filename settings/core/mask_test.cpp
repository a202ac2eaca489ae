/*
 * Decides whether a measured value breaks a mask, builds the polygons that draw its limit curves,
 * and picks the y factor and the windows to refresh. MaskViolated runs the same segment search on
 * both curves with opposite comparisons. MaskPolygon sends each segment through ClipSegment, which
 * steers by the side bits of ClipOutcode. The functions work only on their arguments and keep no
 * state between calls.
 */
#include "settings/core/mask.h"

#include <algorithm>
#include <cmath>

namespace vrk {

namespace {

// One limit: 1 violated, 0 not, -1 the segment did not decide.
template <typename Beyond>
bool TestLimit(const MaskCurve& c, int count, float value, float x, Beyond beyond) {
  // Neighbouring segments share a point, so an x on it can match several. A vertical or flat
  // segment that is not violated passes the search on; a sloping one gives the final answer. An x
  // that no segment covers is not violated.
  for (int i = 0; i + 1 < count; ++i) {
    const MaskPoint& a = c[i];
    const MaskPoint& b = c[i + 1];
    if (!(a.x <= x && x <= b.x)) continue;
    // At a step both ends are tested, and the division by b.x - a.x = 0 below is avoided.
    if (a.x == b.x) {
      if (beyond(value, a.y) || beyond(value, b.y)) return true;
      continue;
    }
    if (a.y == b.y) {
      if (beyond(value, a.y)) return true;
      continue;
    }
    // In f32 like the stored points, so that a value equal to the limit counts as on it.
    const float limit = a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
    // Between (0, 0) and (10, 20) the limit at x = 5 is 10, and a value of exactly 10 already
    // counts as violated.
    return beyond(value, limit);
  }
  return false;
}

}  // namespace

bool MaskViolated(const TMASK& mask, float value, float x) {
  if (std::isnan(value) || value <= -999.0f || !mask.Active) return false;
  const int up = std::min<int>(mask.UpperCount, kMaskPoints);
  const int low = std::min<int>(mask.LowerCount, kMaskPoints);
  if (TestLimit(mask.Upper, up, value, x, [](float v, float l) { return v >= l; })) return true;
  return TestLimit(mask.Lower, low, value, x, [](float v, float l) { return v <= l; });
}

int ClipOutcode(double x, double y, double xmin, double xmax, double ymin, double ymax) {
  // One bit per side: a point left of and above the rectangle gets 1 + 8 = 9. If the codes of two
  // ends share a bit, both lie beyond that side.
  int code = 0;
  if (x < xmin) code |= 1;
  if (x > xmax) code |= 2;
  if (y < ymin) code |= 4;
  if (y > ymax) code |= 8;
  return code;
}

bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double xmin, double xmax,
                 double ymin, double ymax) {
  auto clamp = [](double& v, double lo, double hi) {
    if (v < lo)
      v = lo;
    else if (v > hi)
      v = hi;
  };
  int c0 = ClipOutcode(x0, y0, xmin, xmax, ymin, ymax);
  int c1 = ClipOutcode(x1, y1, xmin, xmax, ymin, ymax);
  // Each pass moves one end onto a side; a few passes settle any finite segment, and the cap
  // keeps NaN or infinite input from looping.
  for (int pass = 0; (c0 | c1) != 0; ++pass) {
    if ((c0 & c1) != 0 || pass >= 16) {
      clamp(x0, xmin, xmax);
      clamp(x1, xmin, xmax);
      clamp(y0, ymin, ymax);
      clamp(y1, ymin, ymax);
      return true;
    }
    const double dx = x1 - x0, dy = y1 - y0;
    const bool start = c0 != 0;
    double& x = start ? x0 : x1;
    double& y = start ? y0 : y1;
    const int c = start ? c0 : c1;
    // The other end is not beyond this side, so dx is not 0. For (0, 0) to (10, 10) with xmin = 2
    // the start moves to (2, 2).
    if (c & 1) {
      y += (xmin - x) * dy / dx;
      x = xmin;
    } else if (c & 2) {
      y += (xmax - x) * dy / dx;
      x = xmax;
    } else if (c & 4) {
      x += (ymin - y) * dx / dy;
      y = ymin;
    } else {
      x += (ymax - y) * dx / dy;
      y = ymax;
    }
    (start ? c0 : c1) = ClipOutcode(x, y, xmin, xmax, ymin, ymax);
  }
  return false;
}

std::vector<MaskVertex> MaskPolygon(const MaskPoint* p, int n, bool upper, double yScale, double xL,
                                    double xR, double yB, double yT) {
  if (n < 2 || !p) return {};
  // Segment i fills vertices 2i and 2i + 1; two vertices at each end close the shape. Three points
  // give 8 vertices, with the segments in 2 to 5.
  std::vector<MaskVertex> q(2 * static_cast<size_t>(n) + 2);
  for (int i = 1; i < n; ++i) {
    double x0 = p[i - 1].x, y0 = p[i - 1].y * yScale;
    double x1 = p[i].x, y1 = p[i].y * yScale;
    // The result is not needed: a flattened segment must stay in, so that the outline follows the
    // edge of the visible range.
    ClipSegment(x0, y0, x1, y1, xL, xR, yB, yT);
    q[2 * i] = {x0, y0};
    q[2 * i + 1] = {x1, y1};
  }
  auto clampX = [&](double x) {
    if (x < xL) x = xL;
    if (x > xR) x = xR;
    return x;
  };
  const double xs = clampX(p[0].x), xe = clampX(p[n - 1].x);
  const double edge = upper ? yT : yB;
  q[0] = {xs, edge};
  q[1] = {xs, q[2].y};
  q[2 * n] = {xe, q[2 * n - 1].y};
  q[2 * n + 1] = {xe, edge};
  return q;
}

double MaskUnitScale(bool scaling, int signalType, double mcsDelayFactor, double o81DelayFactor,
                     double zUnitFactor) {
  if (!scaling) return 1;
  if ((signalType == -1 && mcsDelayFactor > 1) || (signalType == -9 && o81DelayFactor > 1))
    return 1000;
  if (signalType == -7 && zUnitFactor > 1) return 0.001;
  return 1;
}

// Kind 0 goes to the frequency diagram for a positive signal type and to the frequency table for
// types from 0 down to -99.
unsigned MaskRefreshTargets(int kind, int t) {
  unsigned r = 0;
  if ((kind == 0 || kind == 6 || kind == 7) && t > 0) r |= kRefreshFreqDiagram;
  if (((kind == 0 && t <= 0) || kind == 1 || kind == 8) && t > -100) r |= kRefreshFreqTable;
  if ((kind >= 2 && kind <= 4) && (t > 0 || t == -2)) r |= kRefreshLevelDiagram;
  if (kind == 5) {
    r |= kRefreshDistortionRepaint;
    if (t > 0 || t == -3) r |= kRefreshDistortionRetest;
  }
  return r;
}

}  // namespace vrk
