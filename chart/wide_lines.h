#pragma once
// Lines of a pen wider than a pixel drawn straight into a 32-bit image, the way a painter
// strokes a polyline without antialiasing (flat segments, bevel joins, square ends), but
// without the stroker's work at every join, which for thousands of points a frame costs more
// than all the rest of a chart. Points that fall in one pixel column (as a series reduced to
// the screen has four in each) are drawn as one vertical bar over their extent.
#include <QColor>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <optional>

class QImage;
class QPainter;

namespace vrk::chart {

// floor and ceil to an int without a library call (the baseline instruction set has no
// rounding instruction); the value is held within +-1e9 first.
inline int FloorToInt(double v) {
  v = v < -1e9 ? -1e9 : (v > 1e9 ? 1e9 : v);
  const int i = static_cast<int>(v);
  return i - (v < i ? 1 : 0);
}
inline int CeilToInt(double v) {
  v = v < -1e9 ? -1e9 : (v > 1e9 ? 1e9 : v);
  const int i = static_cast<int>(v);
  return i + (v > i ? 1 : 0);
}

class WideLines {
 public:
  // For a painter that draws into a 32-bit image with no more than a translation, at full
  // opacity over what is there; nothing otherwise (the painter must stroke then). The colour
  // is opaque and the width at least 2.
  static std::optional<WideLines> For(QPainter& painter, const QColor& color, int width);

  // One polyline in the painter's coordinates: the points, then those of tail.
  void Polyline(const QPointF* points, int count, const QPointF* tail = nullptr, int tailCount = 0);

 private:
  WideLines() = default;
  QPointF Device(const QPointF& p) const { return {p.x() + dx_, p.y() + dy_}; }
  // The pixels whose centres lie inside a convex polygon (device coordinates).
  void FillConvex(const QPointF* v, int n);
  // The same for the rectangle of width 2 half_ about the segment a-b.
  void FillRectangle(const QPointF& a, const QPointF& b);
  // Device columns [x0, x1), rows whose centres lie in [y0, y1].
  void FillBar(int x0, int x1, double y0, double y1);
  void Span(int row, int x0, int x1) {
    x0 = x0 > clip_.left() ? x0 : clip_.left();
    x1 = x1 < clip_.right() + 1 ? x1 : clip_.right() + 1;
    if (x0 >= x1 || row < clip_.top() || row > clip_.bottom()) return;
    auto* line = reinterpret_cast<uint32_t*>(bits_ + row * stride_);
    for (int x = x0; x < x1; ++x) line[x] = pixel_;
  }
  void Segment(const QPointF& a, const QPointF& b, bool capA, bool capB);
  void Join(const QPointF& prev, const QPointF& at, const QPointF& next);

  uint8_t* bits_ = nullptr;
  qsizetype stride_ = 0;
  uint32_t pixel_ = 0;
  int width_ = 2;
  double half_ = 1;
  double dx_ = 0, dy_ = 0;  // painter to device
  QRect clip_;              // device pixels that may be written
};

}  // namespace vrk::chart
