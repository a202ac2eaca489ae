#pragma once
// Thinning an array of points to the screen: one point (the peak) or one min/max pair per step
// of points, only inside the visible x range.
#include <functional>
#include <vector>

namespace vrk {

// trunc(span x points per unit / plot width), at least 1; 0 when the plot has no width (each
// window decides what it does then).
int DecimationStep(double visibleSpan, double pointsPerUnit, int plotWidth);

struct PlotPoint {
  double x, y;
};

// Points first..last (inclusive) in steps of step; xOf gives a step's x from its first index.
// Peak: the largest value of each step. MinMax: the smallest and the largest at the same x.
std::vector<PlotPoint> PeakDecimate(const std::function<double(int)>& valueAt, int first, int last,
                                    int step, const std::function<double(int)>& xOf, double xMin,
                                    double xMax);
std::vector<PlotPoint> MinMaxDecimate(const std::function<double(int)>& valueAt, int first,
                                      int last, int step, const std::function<double(int)>& xOf,
                                      double xMin, double xMax);

}  // namespace vrk
