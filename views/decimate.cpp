/*
 * Works out how many points share a screen column, then reduces each such step to its peak or to
 * its lowest and highest value. Both reductions use the same scan and differ only in what they
 * store per step.
 */
#include "views/decimate.h"

#include <algorithm>
#include <cmath>

namespace vrk {

int DecimationStep(double visibleSpan, double pointsPerUnit, int plotWidth) {
  if (plotWidth <= 0) return 0;
  // A span of 4000 with 2 points per unit on 500 pixels gives a step of 16.
  const double raw = visibleSpan * pointsPerUnit / plotWidth;
  if (!std::isfinite(raw) || raw < 1) return 1;
  // Converting a double beyond the int range is undefined, so it is capped first.
  return raw > 1e9 ? 1000000000 : static_cast<int>(raw);
}

namespace {

template <typename Emit>
void Walk(const std::function<double(int)>& valueAt, int first, int last, int step,
          const std::function<double(int)>& xOf, double xMin, double xMax, Emit emit) {
  // A step of 0 would never end the loop.
  step = std::max(step, 1);
  for (int i = first; i <= last; i += step) {
    const double x = xOf(i);
    // The first index's x decides for the whole step.
    if (x < xMin || x > xMax) continue;
    double lo = valueAt(i), hi = lo;
    for (int k = i + 1; k < i + step && k <= last; ++k) {
      const double v = valueAt(k);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    emit(x, lo, hi);
  }
}

}  // namespace

std::vector<PlotPoint> PeakDecimate(const std::function<double(int)>& valueAt, int first, int last,
                                    int step, const std::function<double(int)>& xOf, double xMin,
                                    double xMax) {
  std::vector<PlotPoint> out;
  Walk(valueAt, first, last, step, xOf, xMin, xMax, [&](double x, double, double hi) {
    out.push_back({x, hi});
  });
  return out;
}

std::vector<PlotPoint> MinMaxDecimate(const std::function<double(int)>& valueAt, int first,
                                      int last, int step, const std::function<double(int)>& xOf,
                                      double xMin, double xMax) {
  std::vector<PlotPoint> out;
  Walk(valueAt, first, last, step, xOf, xMin, xMax, [&](double x, double lo, double hi) {
    out.push_back({x, lo});
    out.push_back({x, hi});
  });
  return out;
}

}  // namespace vrk
