#include "chart/wide_lines.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vrk::chart {

std::optional<WideLines> WideLines::For(QPainter& painter, const QColor& color, int width) {
  if (width < 2 || color.alpha() != 255) return std::nullopt;
  QPaintDevice* device = painter.device();
  if (!device || device->devType() != QInternal::Image) return std::nullopt;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format f = image->format();
  if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
      f != QImage::Format_ARGB32_Premultiplied)
    return std::nullopt;
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxTranslate || painter.opacity() != 1.0 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver)
    return std::nullopt;
  WideLines w;
  w.dx_ = t.dx();
  w.dy_ = t.dy();
  w.clip_ = image->rect();
  if (painter.hasClipping()) {
    const QRegion region = painter.clipRegion();
    if (region.rectCount() > 1) return std::nullopt;
    // The pixels whose centres the clip rectangle holds.
    const QRectF r = QRectF(region.boundingRect()).translated(w.dx_, w.dy_);
    const int left = CeilToInt(r.left() - 0.5), top = CeilToInt(r.top() - 0.5);
    const int right = CeilToInt(r.right() - 0.5), bottom = CeilToInt(r.bottom() - 0.5);
    w.clip_ &= QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
  }
  if (w.clip_.isEmpty()) return std::nullopt;
  w.bits_ = image->bits();
  w.stride_ = image->bytesPerLine();
  w.pixel_ = 0xFF000000u | (color.rgb() & 0x00FFFFFFu);
  w.width_ = width;
  w.half_ = width / 2.0;
  return w;
}

void WideLines::FillBar(int x0, int x1, double y0, double y1) {
  const int r0 = std::max(clip_.top(), CeilToInt(y0 - 0.5));
  const int r1 = std::min(clip_.bottom(), FloorToInt(y1 - 0.5));
  x0 = std::max(x0, clip_.left());
  x1 = std::min(x1, clip_.right() + 1);
  if (r0 > r1 || x0 >= x1) return;
  uint8_t* line = bits_ + r0 * stride_ + x0 * 4;
  const int n = x1 - x0;
  for (int r = r0; r <= r1; ++r, line += stride_) {
    auto* px = reinterpret_cast<uint32_t*>(line);
    for (int x = 0; x < n; ++x) px[x] = pixel_;
  }
}

void WideLines::FillConvex(const QPointF* v, int n) {
  double lo = v[0].y(), hi = v[0].y();
  for (int i = 1; i < n; ++i) lo = std::min(lo, v[i].y()), hi = std::max(hi, v[i].y());
  const int r0 = std::max(clip_.top(), CeilToInt(lo - 0.5));
  const int r1 = std::min(clip_.bottom(), CeilToInt(hi - 0.5) - 1);
  if (r0 > r1) return;
  struct Edge {
    double ylo, yhi, x0, y0, slope;
  };
  Edge edges[4];
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const QPointF& a = v[i];
    const QPointF& b = v[(i + 1) % n];
    if (a.y() == b.y()) continue;  // a level edge crosses no row centre on its own
    edges[count++] = {std::min(a.y(), b.y()), std::max(a.y(), b.y()), a.x(), a.y(),
                      (b.x() - a.x()) / (b.y() - a.y())};
  }
  const double left = clip_.left() - 1.0, right = clip_.right() + 2.0;
  for (int r = r0; r <= r1; ++r) {
    const double yc = r + 0.5;
    double xl = 1e300, xr = -1e300;
    for (int k = 0; k < count; ++k) {
      const Edge& e = edges[k];
      if (yc < e.ylo || yc >= e.yhi) continue;
      const double x = e.x0 + (yc - e.y0) * e.slope;
      xl = std::min(xl, x);
      xr = std::max(xr, x);
    }
    if (!(xl < xr)) continue;
    xl = std::clamp(xl, left, right);
    xr = std::clamp(xr, left, right);
    Span(r, CeilToInt(xl - 0.5), CeilToInt(xr - 0.5));
  }
}

void WideLines::FillRectangle(const QPointF& a, const QPointF& b) {
  // A pixel centre q is inside when |(q - a) . n| <= h and 0 <= (q - a) . u <= length, u the
  // unit direction and n its normal: on each row both give an interval of x, each end moving
  // by a fixed step from row to row.
  const double ex = b.x() - a.x(), ey = b.y() - a.y(), h = half_;
  const double left = clip_.left() - 1.0, right = clip_.right() + 2.0;
  auto fill = [&](int r, double xl, double xr) {
    Span(r, CeilToInt(std::clamp(xl, left, right) - 0.5),
         CeilToInt(std::clamp(xr, left, right) - 0.5));
  };
  if (ey == 0 || ex == 0) {
    if (ex == 0 && ey == 0) return;
    // Level: the rows within h of it; upright: the columns within h of it.
    const double xl = ey == 0 ? std::min(a.x(), b.x()) : a.x() - h;
    const double xr = ey == 0 ? std::max(a.x(), b.x()) : a.x() + h;
    const double lo = ey == 0 ? a.y() - h : std::min(a.y(), b.y());
    const double hi = ey == 0 ? a.y() + h : std::max(a.y(), b.y());
    const int r0 = std::max(clip_.top(), CeilToInt(lo - 0.5));
    const int r1 = std::min(clip_.bottom(), CeilToInt(hi - 0.5) - 1);
    for (int r = r0; r <= r1; ++r) fill(r, xl, xr);
    return;
  }
  // One division and one root, neither waiting for the other; the rows searched reach h beyond
  // the ends (the corners reach less), the ones the rectangle misses come out empty.
  const double squared = ex * ex + ey * ey;
  const double length = std::sqrt(squared);
  const double inverse = 1 / (ex * ey);
  const double iex = ey * inverse, iey = ex * inverse;
  const int r0 = std::max(clip_.top(), CeilToInt(std::min(a.y(), b.y()) - h - 0.5));
  const int r1 = std::min(clip_.bottom(), CeilToInt(std::max(a.y(), b.y()) + h - 0.5) - 1);
  if (r0 > r1) return;
  const double q0 = r0 + 0.5 - a.y();
  // Across: x within h length / |ey| of qy ex / ey. Along: x from -qy ey / ex to
  // (length^2 - qy ey) / ex.
  const double acrossStep = ex * iey, spread = h * length * std::fabs(iey);
  double acrossLo = q0 * acrossStep - spread + a.x(), acrossHi = acrossLo + 2 * spread;
  const double alongStep = -ey * iex, alongWidth = squared * iex;
  double alongLo = q0 * alongStep + a.x(), alongHi = alongLo + alongWidth;
  if (alongWidth < 0) std::swap(alongLo, alongHi);
  for (int r = r0; r <= r1; ++r) {
    const double xl = std::max(acrossLo, alongLo), xr = std::min(acrossHi, alongHi);
    if (xl < xr) fill(r, xl, xr);
    acrossLo += acrossStep, acrossHi += acrossStep;
    alongLo += alongStep, alongHi += alongStep;
  }
}

void WideLines::Segment(const QPointF& a, const QPointF& b, bool capA, bool capB) {
  if (!capA && !capB) return FillRectangle(a, b);
  const double ex = b.x() - a.x(), ey = b.y() - a.y();
  const double length = std::sqrt(ex * ex + ey * ey);
  if (!(length > 0)) return;
  const QPointF t(ex / length * half_, ey / length * half_);
  FillRectangle(capA ? a - t : a, capB ? b + t : b);
}

void WideLines::Join(const QPointF& prev, const QPointF& at, const QPointF& next) {
  const double ax = at.x() - prev.x(), ay = at.y() - prev.y();
  const double bx = next.x() - at.x(), by = next.y() - at.y();
  const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
  if (!(la > 0) || !(lb > 0)) return;
  // The bevel on the outer side of the turn (the inner one lies inside the two segments);
  // none where the two go on in one direction.
  const double turn = ax * by - ay * bx;
  if (std::fabs(turn) < 1e-9 * la * lb) return;
  const double side = turn > 0 ? -half_ : half_;
  const QPointF bevel[3] = {at, at + QPointF(-ay / la * side, ax / la * side),
                            at + QPointF(-by / lb * side, bx / lb * side)};
  FillConvex(bevel, 3);
}

void WideLines::Polyline(const QPointF* points, int count, const QPointF* tail, int tailCount) {
  const int total = count + tailCount;
  if (total < 2) return;
  auto p = [&](int i) { return Device(i < count ? points[i] : tail[i - count]); };
  const double columnShift = width_ % 2 == 0 ? 0.5 : 0.0;
  auto columnOf = [&](const QPointF& d) { return FloorToInt(d.x() + columnShift); };
  // The bar of the column in hand, drawn once the segments that end in it have added to it.
  bool bar = false;
  int barColumn = 0;
  double barLo = 0, barHi = 0;
  auto flush = [&] {
    if (bar) FillBar(barColumn - width_ / 2, barColumn - width_ / 2 + width_, barLo, barHi);
    bar = false;
  };
  auto add = [&](int column, double lo, double hi) {
    if (bar && column == barColumn) {
      barLo = std::min(barLo, lo), barHi = std::max(barHi, hi);
      return;
    }
    flush();
    bar = true, barColumn = column, barLo = lo, barHi = hi;
  };
  int i = 0;
  QPointF first = p(0);  // point i
  int column = columnOf(first);
  bool intoByBars = false;  // the segment into the column in hand was drawn as bars
  QPointF before;           // the point before point i
  while (i < total) {
    // The run of points in the column of point i: one bar over their extent.
    double lo = first.y(), hi = lo;
    QPointF last = first, next;  // the run's last point, the first one after it
    int j = i + 1, nextColumn = column;
    for (; j < total; ++j) {
      next = p(j);
      nextColumn = columnOf(next);
      if (nextColumn != column) break;
      lo = std::min(lo, next.y()), hi = std::max(hi, next.y());
      last = next;
    }
    if (j - i >= 2) {
      // An end of the polyline in the bar takes its square cap along the bar.
      if (i == 0) {
        const double y0 = first.y(), y1 = p(1).y();
        if (y1 >= y0) lo = std::min(lo, y0 - half_);
        if (y1 <= y0) hi = std::max(hi, y0 + half_);
      }
      if (j == total) {
        const double y0 = last.y(), y1 = p(total - 2).y();
        if (y1 >= y0) lo = std::min(lo, y0 - half_);
        if (y1 <= y0) hi = std::max(hi, y0 + half_);
      }
      add(column, lo, hi);
    }
    if (j < total) {
      const QPointF& a = last;
      const QPointF& b = next;
      if (nextColumn - column == 1 || column - nextColumn == 1) {
        // Into the next column: as the painter strokes it, the rows where the line is still
        // in this column light this column's pixels and the rest the next one's, as thick as
        // the stroke is tall there.
        const double ex = b.x() - a.x(), ey = b.y() - a.y();
        const double tall = half_ * std::fabs(ex) / std::sqrt(ex * ex + ey * ey);
        const double edge = std::max(column, nextColumn) - columnShift;
        const double mid = ex != 0 ? a.y() + (edge - a.x()) / ex * ey : (a.y() + b.y()) / 2;
        add(column, std::min(a.y(), mid) - tall, std::max(a.y(), mid) + tall);
        add(nextColumn, std::min(mid, b.y()) - tall, std::max(mid, b.y()) + tall);
        intoByBars = true;
      } else {
        // Across columns: the segment itself, joined to the one before it where that one also
        // crossed columns.
        flush();
        Segment(a, b, j - 1 == 0, j == total - 1);
        if (j - i == 1 && i > 0 && !intoByBars) Join(before, a, b);
        intoByBars = false;
      }
    }
    before = last;
    first = next;
    i = j;
    column = nextColumn;
  }
  flush();
}

}  // namespace vrk::chart
