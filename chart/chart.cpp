#include "chart/chart.h"

#include <qcustomplot.h>

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStaticText>
#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/canvas.h"
#include "chart/number_format.h"
#include "chart/wide_lines.h"

namespace vrk::chart {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QCPScatterStyle::ScatterShape ShapeOf(PointerStyle s) {
  switch (s) {
    case PointerStyle::Rectangle:
      return QCPScatterStyle::ssSquare;
    case PointerStyle::Circle:
      return QCPScatterStyle::ssCircle;
    case PointerStyle::Triangle:
      return QCPScatterStyle::ssTriangle;
    case PointerStyle::DownTriangle:
      return QCPScatterStyle::ssTriangleInverted;
    case PointerStyle::Cross:
      return QCPScatterStyle::ssPlus;
    case PointerStyle::DiagCross:
      return QCPScatterStyle::ssCross;
    case PointerStyle::Star:
      return QCPScatterStyle::ssStar;
    case PointerStyle::Diamond:
      return QCPScatterStyle::ssDiamond;
    case PointerStyle::SmallDot:
      return QCPScatterStyle::ssDot;
  }
  return QCPScatterStyle::ssSquare;
}

// Labels in the axis's picture or date-time format; the increment is the smallest label step,
// widened by whole multiples so that labels do not crowd.
class AxisTicker : public QCPAxisTickerFixed {
 public:
  explicit AxisTicker(const ChartAxis* axis) : axis_(axis) {
    setScaleStrategy(ssMultiples);
    setTickStepStrategy(tssReadability);
  }
  // The smallest step (axis units) at which neighbouring labels keep clear of each other.
  void SetMinimumStep(double step) { minStep_ = std::isfinite(step) && step > 0 ? step : 0; }

 protected:
  double getTickStep(const QCPRange& range) override {
    const double inc = axis_->Increment();
    double step;
    if (inc > 0 && range.size() / inc < 1e6) {
      setTickStep(inc);
      step = QCPAxisTickerFixed::getTickStep(range);
    } else {
      step = QCPAxisTicker::getTickStep(range);
    }
    // The readable steps are rounded to the nearest: never closer than the labels allow.
    if (minStep_ > 0 && step < minStep_)
      step = inc > 0 ? RoundStepUp(minStep_ / inc, false) * inc : RoundStepUp(minStep_, true);
    return step;
  }
  // The smallest of 1, 2, (2.5,) 5 times a power of ten that is at least x; 2.5 only where the
  // result need not be a whole number.
  static double RoundStepUp(double x, bool fractional) {
    const double base = std::pow(10.0, std::floor(std::log10(x)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
      if ((fractional || m != 2.5 || base >= 10) && m * base >= x) return m * base;
    return 10 * base;
  }
  int getSubTickCount(double) override { return 0; }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return axis_->LabelText(tick);
  }

 private:
  const ChartAxis* axis_;
  double minStep_ = 0;
};

}  // namespace

// A plottable drawn straight from a series' points (in x order).
class SeriesPlottable : public QCPAbstractPlottable {
 public:
  SeriesPlottable(ChartSeries* s, QCPAxis* key, QCPAxis* value)
      : QCPAbstractPlottable(key, value), s_(s) {}

  double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }
  void LegendIcon(QCPPainter* painter, const QRectF& rect) const { drawLegendIcon(painter, rect); }
  QCPRange getKeyRange(bool& found, QCP::SignDomain) const override {
    found = s_->Count() > 0;
    if (!found) return {};
    return QCPRange(s_->X(0), s_->X(s_->Count() - 1));
  }
  QCPRange getValueRange(bool& found, QCP::SignDomain, const QCPRange&) const override {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    s_->points_.ForEach(0, s_->points_.size(), [&](size_t, double, double y) {
      if (std::isfinite(y)) lo = std::min(lo, y), hi = std::max(hi, y);
    });
    found = lo <= hi;
    return found ? QCPRange(lo, hi) : QCPRange();
  }

 protected:
  // What a draw needs: the points, those from first to last in the key axis range (one of
  // margin on each side), the axes and the plotting area.
  struct Visible {
    Values xs, ys;
    int first, last;
    QCPAxis *key, *value;
    QRect plot;
  };
  virtual void DrawVisible(QCPPainter* painter, const Visible& v) = 0;

  void draw(QCPPainter* painter) final {
    const Values xs = s_->Xs();
    const int n = static_cast<int>(xs.size());
    const QCPRange range = keyAxis()->range();
    // Searched from the end, where a trend's visible points are.
    int first = static_cast<int>(BoundFromBack(xs, range.lower));
    int last = static_cast<int>(BoundFromBack(xs, range.upper, true));
    first = std::max(first - 1, 0);
    last = std::min(last, n - 1);
    if (first > last) return;
    DrawVisible(painter,
                {xs, s_->Ys(), first, last, keyAxis(), valueAxis(), keyAxis()->axisRect()->rect()});
  }

  ChartSeries* s_;
};

// An area series in stairs: each point's value runs flat to the next point's x, and the area
// is filled down to the bottom of the plotting area whatever the axis range.
class StairsPlottable : public SeriesPlottable {
 public:
  using SeriesPlottable::SeriesPlottable;

 protected:
  void DrawVisible(QCPPainter* painter, const Visible& v) override {
    const auto [xs, ys, first, last, key, value, r] = v;
    const double bottom = r.bottom() + 1;
    QPolygonF area, top;
    auto flush = [&]() {
      if (area.size() >= 2) {
        area << QPointF(area.back().x(), bottom);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ColorFromTColor(s_->color_));
        painter->drawPolygon(area);
        QPen pen(ColorFromTColor(s_->linePenColor_));
        pen.setWidth(s_->lineWidth_);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(top);
      }
      area.clear();
      top.clear();
    };
    for (int i = first; i <= last; ++i) {
      if (!std::isfinite(ys[i])) {  // breaks included
        flush();
        continue;
      }
      const double px = key->coordToPixel(xs[i]);
      const double py = std::clamp(value->coordToPixel(ys[i]), -1e6, 1e6);
      if (area.isEmpty()) area << QPointF(px, bottom);
      if (!top.isEmpty()) {
        area << QPointF(px, top.back().y());
        top << QPointF(px, top.back().y());
      }
      area << QPointF(px, py);
      top << QPointF(px, py);
    }
    flush();
  }
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override {
    painter->setPen(Qt::NoPen);
    painter->setBrush(ColorFromTColor(s_->color_));
    painter->drawRect(rect);
  }
};

// A line or point series in x order, drawn from the series' own points. Where the visible
// points outnumber the pixel columns, each column is drawn from its first, lowest, highest and
// last point in their order: non-antialiased, that covers the same pixels as every point would.
// The lines are kept between draws: while the scales stay and points only come after those
// taken, only the new ones are taken, so a long series costs its new points, not its length.
class LinePlottable : public SeriesPlottable {
 public:
  using SeriesPlottable::SeriesPlottable;

 protected:
  void DrawVisible(QCPPainter* painter, const Visible& v) override {
    const auto& [xs, ys, first, last, key, value, r] = v;
    const bool line = s_->kind_ != SeriesKind::Points;
    const bool reduce = s_->chart_->DecimateToPixels && last - first + 1 > r.width();
    Mapping map(key, value);
    // Columns are those of the device (the painter may be shifted by half a pixel). A pen of
    // odd width lights the columns about a point's own, one of even width those either side of
    // its nearest column edge: the points are gathered by the columns they light.
    map.cx = painter->transform().m11();
    map.dx = painter->transform().dx() + (s_->lineWidth_ % 2 == 0 ? 0.5 : 0.0);
    const uint64_t base = s_->dropped_;
    const int changed = s_->drawnFrom_;
    s_->drawnFrom_ = std::numeric_limits<int>::max();
    if (line) {
      const Key now{key->range(),     value->range(),     r,      reduce,
                    key->scaleType(), value->scaleType(), map.cx, map.dx};
      const uint64_t firstAbs = base + first, lastAbs = base + last;
      const bool keep = taken_ && now == key_ && firstAbs == firstAbs_ &&
                        (changed == std::numeric_limits<int>::max() || base + changed >= next_) &&
                        lastAbs + 1 >= next_;
      if (!keep) {
        runs_.clear();
        run_.clear();
        column_.count = 0;
        key_ = now;
        firstAbs_ = next_ = firstAbs;
        taken_ = true;
      }
      if (next_ <= lastAbs) {
        if (map.linear)
          Take<true>(static_cast<int>(next_ - base), last, map, reduce);
        else
          Take<false>(static_cast<int>(next_ - base), last, map, reduce);
        next_ = lastAbs + 1;
      }
      // The open run ends with the column still being gathered.
      QPointF tail[4];
      const int tailCount = ColumnPoints(column_, tail);
      const QColor color = ColorFromTColor(s_->color_);
      auto wide = s_->chart_->DirectWideLines ? WideLines::For(*painter, color, s_->lineWidth_)
                                              : std::nullopt;
      if (wide) {
        for (const std::vector<QPointF>& run : runs_)
          wide->Polyline(run.data(), static_cast<int>(run.size()));
        wide->Polyline(run_.data(), static_cast<int>(run_.size()), tail, tailCount);
      } else {
        QPen pen(color);
        pen.setWidth(s_->lineWidth_);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        for (const std::vector<QPointF>& run : runs_)
          painter->drawPolyline(run.data(), static_cast<int>(run.size()));
        std::vector<QPointF> open = run_;
        open.insert(open.end(), tail, tail + tailCount);
        if (open.size() >= 2) painter->drawPolyline(open.data(), static_cast<int>(open.size()));
      }
    }

    if (s_->pointerVisible_) {
      const QCPScatterStyle style = Scatter();
      style.applyTo(painter, QPen(Qt::black));
      QPoint previous(INT_MIN, INT_MIN);
      s_->points_.ForEach(first, last + 1, [&](size_t, double x, double y) {
        if (!std::isfinite(y)) return;
        const QPointF p = map.linear ? map.Pixel<true>(x, y) : map.Pixel<false>(x, y);
        // A symbol on the pixel of the one before adds nothing.
        if (reduce && p.toPoint() == previous) return;
        previous = p.toPoint();
        style.drawShape(painter, p);
      });
    }
  }

  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override {
    if (s_->kind_ != SeriesKind::Points) {
      QPen pen(ColorFromTColor(s_->color_));
      pen.setWidth(s_->lineWidth_);
      painter->setPen(pen);
      painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
    }
    if (s_->pointerVisible_) {
      QCPScatterStyle style = Scatter();
      if (style.size() > rect.height() * 0.8) style.setSize(rect.height() * 0.8);
      style.applyTo(painter, QPen(Qt::black));
      style.drawShape(painter, rect.center());
    }
  }

 private:
  // Values to pixels; linear axes map as a + b * v, which millions of points make worth having.
  struct Mapping {
    QCPAxis *key, *value;
    bool linear;
    double ax = 0, bx = 0, ay = 0, by = 0;
    double cx = 1, dx = 0;  // plot x to device x
    Mapping(QCPAxis* k, QCPAxis* v)
        : key(k),
          value(v),
          linear(k->scaleType() == QCPAxis::stLinear && v->scaleType() == QCPAxis::stLinear) {
      const auto line = [](QCPAxis* axis, double& a, double& b) {
        const QCPRange range = axis->range();
        const double lo = axis->coordToPixel(range.lower), hi = axis->coordToPixel(range.upper);
        b = (hi - lo) / range.size();
        a = lo - b * range.lower;
      };
      line(k, ax, bx);
      line(v, ay, by);
    }
    template <bool Linear>
    QPointF Pixel(double x, double y) const {
      if constexpr (Linear) return QPointF(ax + bx * x, std::clamp(ay + by * y, -1e6, 1e6));
      return QPointF(key->coordToPixel(x), std::clamp(value->coordToPixel(y), -1e6, 1e6));
    }
  };
  // The column being gathered: its first, lowest, highest and last points.
  struct Column {
    int col = 0, count = 0;
    QPointF first, low, high, last;
    uint64_t iLow = 0, iHigh = 0;
  };
  // The points a gathered column adds to its line, in their order: at most four.
  static int ColumnPoints(const Column& c, QPointF out[4]) {
    if (c.count == 0) return 0;
    int n = 0;
    out[n++] = c.first;
    if (c.count > 1) {
      const bool lowFirst = c.iLow <= c.iHigh;
      for (const QPointF& p : {lowFirst ? c.low : c.high, lowFirst ? c.high : c.low, c.last})
        if (p.x() != out[n - 1].x() || p.y() != out[n - 1].y()) out[n++] = p;
    }
    return n;
  }
  static void AppendColumn(std::vector<QPointF>& run, const Column& c) {
    QPointF points[4];
    const int n = ColumnPoints(c, points);
    for (int k = 0; k < n; ++k) run.push_back(points[k]);
  }
  // Takes the points from..to into the lines.
  template <bool Linear>
  void Take(int from, int to, const Mapping& map, bool reduce) {
    const uint64_t base = s_->dropped_;
    Column& c = column_;
    s_->points_.ForEach(
        from, to + 1, [&](size_t i, double x, double y) __attribute__((always_inline)) {
          if (!std::isfinite(y)) {  // breaks included
            AppendColumn(run_, c);
            c.count = 0;
            if (run_.size() >= 2) runs_.push_back(run_);
            run_.clear();
            return;
          }
          const QPointF p = map.Pixel<Linear>(x, y);
          if (!reduce) {
            run_.push_back(p);
            return;
          }
          const int col = FloorToInt(p.x() * map.cx + map.dx);
          if (c.count > 0 && col != c.col) {
            AppendColumn(run_, c);
            c.count = 0;
          }
          if (c.count == 0) {
            c.col = col;
            c.first = c.low = c.high = p;
            c.iLow = c.iHigh = base + i;
          } else if (p.y() > c.low.y()) {  // pixel y grows downwards
            c.low = p, c.iLow = base + i;
          } else if (p.y() < c.high.y()) {
            c.high = p, c.iHigh = base + i;
          }
          c.last = p;
          ++c.count;
        });
  }

  struct Key {
    QCPRange keys, values;
    QRect plot;
    bool reduced;
    QCPAxis::ScaleType keyScale, valueScale;
    double cx, dx;
    bool operator==(const Key& o) const {
      return keys == o.keys && values == o.values && plot == o.plot && reduced == o.reduced &&
             keyScale == o.keyScale && valueScale == o.valueScale && cx == o.cx && dx == o.dx;
    }
  };
  // What has been taken: the points from firstAbs_ to before next_, counted from the first
  // point the series ever had (see ChartSeries::dropped_), with these scales.
  Key key_{};
  bool taken_ = false;
  uint64_t firstAbs_ = 0, next_ = 0;
  std::vector<std::vector<QPointF>> runs_;  // the lines ended by a break, pixels
  std::vector<QPointF> run_;                // the open line, before the column being gathered
  Column column_;

  QCPScatterStyle Scatter() const {
    return QCPScatterStyle(ShapeOf(s_->pointer_), QColor(Qt::black), ColorFromTColor(s_->color_),
                           8);
  }
};

// A legend entry that lays its text out once: the library's lays it out three times a draw,
// which for a legend of many series costs more than drawing their lines.
class LegendItem : public QCPPlottableLegendItem {
 public:
  LegendItem(QCPLegend* legend, SeriesPlottable* plottable)
      : QCPPlottableLegendItem(legend, plottable), series_(plottable) {}

 protected:
  void draw(QCPPainter* painter) override {
    if (!mPlottable) return;
    Lay();
    const QSize icon = mParentLegend->iconSize();
    painter->setFont(font_);
    painter->setPen(QPen(getTextColor()));
    painter->drawStaticText(
        QPointF(mRect.x() + icon.width() + mParentLegend->iconTextPadding(), mRect.y()), text_);
    const QRect iconRect(mRect.topLeft(), icon);
    painter->save();
    painter->setClipRect(iconRect, Qt::IntersectClip);
    series_->LegendIcon(painter, iconRect);
    painter->restore();
    if (getIconBorderPen().style() != Qt::NoPen) {
      painter->setPen(getIconBorderPen());
      painter->setBrush(Qt::NoBrush);
      const int halfPen = qCeil(painter->pen().widthF() * 0.5) + 1;
      painter->setClipRect(mOuterRect.adjusted(-halfPen, -halfPen, halfPen, halfPen));
      painter->drawRect(iconRect);
    }
  }
  QSize minimumOuterSizeHint() const override {
    if (!mPlottable) return {};
    Lay();
    const QSize icon = mParentLegend->iconSize();
    return {icon.width() + mParentLegend->iconTextPadding() + textSize_.width() + mMargins.left() +
                mMargins.right(),
            std::max(textSize_.height(), icon.height()) + mMargins.top() + mMargins.bottom()};
  }

 private:
  // The text and its size for the plottable's name in the legend's font, when either changed.
  void Lay() const {
    const QFont font = getFont();
    const QString name = mPlottable->name();
    if (laid_ && name == name_ && font == font_) return;
    laid_ = true;
    name_ = name;
    font_ = font;
    const QSize icon = mParentLegend->iconSize();
    textSize_ =
        QFontMetrics(font).boundingRect(0, 0, 0, icon.height(), Qt::TextDontClip, name).size();
    text_ = QStaticText(name);
    text_.setTextFormat(Qt::PlainText);
    text_.prepare(QTransform(), font);
  }
  SeriesPlottable* series_;
  mutable bool laid_ = false;
  mutable QString name_;
  mutable QFont font_;
  mutable QSize textSize_;
  mutable QStaticText text_;
};

// Topmost layer: takes the scales as drawn, draws value marks and upright titles, then raises
// the after-draw event.
class OverlayLayer : public QCPLayerable {
 public:
  OverlayLayer(QCustomPlot* plot, Chart* chart) : QCPLayerable(plot, "overlay"), chart_(chart) {}
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
    painter->setAntialiasing(false);
  }
  QRect clipRect() const override { return mParentPlot->viewport(); }
  void draw(QCPPainter* painter) override { chart_->AfterDraw(painter); }

 private:
  Chart* chart_;
};

// The chart's widget keeps its own picture, drawn only when the chart changed and can be
// seen: a hidden (minimised) or empty chart is not drawn, and is drawn when it is shown.
class PlotWidget : public QCustomPlot {
 public:
  PlotWidget(QWidget* parent, Chart* chart) : QCustomPlot(parent), chart_(chart) {}

  // The picture must be drawn again before it is shown.
  void SetStale() {
    stale_ = true;
    update();
  }
  // Draws the picture now, laid out for the widget's size; false (still stale) when the
  // widget cannot be seen.
  bool DrawPicture() {
    if (!isVisible() || size().isEmpty()) {
      stale_ = true;
      return false;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (picture_.size() != pixels) picture_ = QImage(pixels, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(ratio);
    setViewport(rect());
    chart_->SyncSeries();
    {
      QCPPainter painter(&picture_);
      painter.fillRect(rect(), ColorFromTColor(chart_->PanelColor()));
      draw(&painter);  // the layout for this size, then every layer in order
    }
    stale_ = false;
    ++Chart::drawCount_;
    update();
    return true;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (stale_ && !DrawPicture()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture_);
  }
  // Laid out and drawn at once for a new size, as the library does but never at a size of
  // nothing: the views take the plot's width for their data even while another window covers
  // the chart.
  void resizeEvent(QResizeEvent*) override {
    if (!DrawPicture()) update();
  }
  void showEvent(QShowEvent*) override {
    if (stale_) DrawPicture();
  }
  void mousePressEvent(QMouseEvent* e) override {
    start_ = e->pos();
    dragging_ = false;
    button_ = e->button();
    if (button_ == Qt::LeftButton && chart_->PlotRect().contains(start_)) {
      if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
      band_->setGeometry(QRect(start_, QSize()));
    }
    last_ = start_;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if ((e->pos() - start_).manhattanLength() > 3) dragging_ = true;
    if (!dragging_ || !chart_->AllowZoom) return;
    if (button_ == Qt::LeftButton && band_) {
      band_->setGeometry(QRect(start_, e->pos()).normalized());
      band_->show();
    } else if (button_ == Qt::RightButton) {
      const QPoint d = e->pos() - last_;
      last_ = e->pos();
      chart_->ScrollPixels(d.x(), d.y());
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (band_) band_->hide();
    const QPoint end = e->pos();
    if (dragging_ && !chart_->AllowZoom) {
      // A drag on a chart without zoom is no click either.
    } else if (button_ == Qt::LeftButton && dragging_ && band_) {
      if (end.x() > start_.x() && end.y() > start_.y())
        chart_->ZoomRect(QRect(start_, end));
      else
        chart_->UndoZoom();
    } else if (!dragging_) {
      if (button_ == Qt::LeftButton && chart_->OnLegendClick) {
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(layoutElementAt(end))) {
          if (ChartSeries* s = chart_->SeriesOf(item->plottable())) chart_->OnLegendClick(s);
        }
      }
      if (chart_->OnClick) chart_->OnClick();
    }
    dragging_ = false;
    button_ = Qt::NoButton;
  }
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (chart_->OnDblClick) chart_->OnDblClick();
  }
  void wheelEvent(QWheelEvent* e) override { e->ignore(); }

 private:
  Chart* chart_;
  QRubberBand* band_ = nullptr;
  QPoint start_, last_;
  Qt::MouseButton button_ = Qt::NoButton;
  bool dragging_ = false;
  QImage picture_;
  bool stale_ = true;
};

// ---------------------------------------------------------------------------------------------
// ChartAxis

ChartAxis::ChartAxis(Chart* chart, AxisId id, QCPAxis* axis) : chart_(chart), id_(id), axis_(axis) {
  axis_->setTicker(QSharedPointer<QCPAxisTicker>(new AxisTicker(this)));
  axis_->grid()->setPen(QPen(QColor(128, 128, 128), 0, Qt::DotLine));
  axis_->grid()->setZeroLinePen(Qt::NoPen);
  axis_->setSubTicks(false);
  Apply();
}

bool ChartAxis::SetMinimum(double v) {
  if (!(v <= max_)) return false;
  min_ = v;
  Apply();
  return true;
}

bool ChartAxis::SetMaximum(double v) {
  if (!(v >= min_)) return false;
  max_ = v;
  Apply();
  return true;
}

void ChartAxis::SetMinMax(double min, double max) {
  if (std::isnan(min) || std::isnan(max)) return;
  if (min > max) std::swap(min, max);
  min_ = min;
  max_ = max;
  Apply();
}

void ChartAxis::SetIncrement(double inc) {
  increment_ = std::isfinite(inc) && inc > 0 ? inc : 0;
}

void ChartAxis::SetTitle(const QString& title) {
  title_ = title;
  Apply();
}

void ChartAxis::SetTitleUpright(bool upright) {
  upright_ = upright;
  Apply();
}

void ChartAxis::SetValueFormat(const std::string& pattern) {
  valueFormat_ = pattern;
}
void ChartAxis::SetDateTime(bool on) {
  dateTime_ = on;
}
void ChartAxis::SetDateTimeFormat(const std::string& pattern) {
  dateTimeFormat_ = pattern;
}

void ChartAxis::SetVisible(bool on) {
  visible_ = on;
  axis_->setVisible(on);
}

void ChartAxis::SetLabelColor(TColor c) {
  const QColor q = ColorFromTColor(c);
  axis_->setTickLabelColor(q);
  axis_->setLabelColor(q);
  axis_->setBasePen(QPen(q));
  axis_->setTickPen(QPen(q));
}

void ChartAxis::SetGridColor(TColor c) {
  axis_->grid()->setPen(QPen(ColorFromTColor(c), 0, Qt::DotLine));
}

TColor ChartAxis::GridColor() const {
  return TColorFromColor(axis_->grid()->pen().color());
}

TColor ChartAxis::LabelsFontColor() const {
  return TColorFromColor(axis_->tickLabelColor());
}

void ChartAxis::SetLabelsFontColor(TColor c) {
  axis_->setTickLabelColor(ColorFromTColor(c));
}

TColor ChartAxis::TitleFontColor() const {
  return TColorFromColor(axis_->labelColor());
}

void ChartAxis::SetTitleFontColor(TColor c) {
  axis_->setLabelColor(ColorFromTColor(c));
}

void ChartAxis::SetGridVisible(bool on) {
  axis_->grid()->setVisible(on);
}

void ChartAxis::Apply() {
  // The library widens an empty range by itself; the stored bounds stay as set.
  axis_->setRange(min_, max_ > min_ ? max_ : min_ + 1e-9 * std::max(1.0, std::fabs(min_)));
  // An upright title is drawn by the overlay; a blank label keeps its room beside the ticks.
  if (upright_ && !title_.isEmpty()) {
    const QFontMetrics fm(axis_->labelFont());
    axis_->setLabel(" ");
    axis_->setLabelPadding(std::max(5, fm.horizontalAdvance(title_) - fm.height() + 6));
  } else {
    axis_->setLabel(title_);
    axis_->setLabelPadding(5);
  }
}

void ChartAxis::TakeSnapshot(const QRect& plot) {
  snap_.lo = min_;
  snap_.hi = max_;
  if (Vertical()) {
    snap_.offset = plot.bottom();
    snap_.length = plot.height();
  } else {
    snap_.offset = plot.left();
    snap_.length = plot.width();
  }
}

double ChartAxis::ValueAtPixel(double pixel) const {
  const double span = snap_.hi - snap_.lo;
  if (snap_.length <= 0) return snap_.lo;
  const double frac =
      Vertical() ? (snap_.offset - pixel) / snap_.length : (pixel - snap_.offset) / snap_.length;
  return snap_.lo + frac * span;
}

int ChartAxis::PixelOfValue(double value) const {
  const double span = snap_.hi - snap_.lo;
  const double frac = span != 0 ? (value - snap_.lo) / span : 0;
  const double px =
      Vertical() ? snap_.offset - frac * snap_.length : snap_.offset + frac * snap_.length;
  return static_cast<int>(std::lround(std::clamp(px, -1e9, 1e9)));
}

QString ChartAxis::LabelText(double value) const {
  if (dateTime_) return QString::fromStdString(FormatDateTimeDays(dateTimeFormat_, value));
  // Ticks that should be zero come out as tiny residues of the step arithmetic.
  if (increment_ > 0 && std::fabs(value) < increment_ * 1e-6) value = 0;
  return QString::fromStdString(FormatAxisNumber(valueFormat_, value));
}

size_t BoundFromFront(const Values& xs, size_t from, double v, bool orEqual) {
  const auto before = [&](double x) { return orEqual ? !(v < x) : x < v; };
  const size_t n = xs.size();
  if (from >= n) return n;
  size_t lo = from, hi = from, step = 1;
  while (hi < n && before(xs[hi])) {
    lo = hi + 1;
    hi = from + step;
    step *= 2;
  }
  hi = std::min(hi, n);
  const auto begin = xs.begin();
  return static_cast<size_t>(std::partition_point(begin + static_cast<std::ptrdiff_t>(lo),
                                                  begin + static_cast<std::ptrdiff_t>(hi), before) -
                             begin);
}

size_t BoundFromBack(const Values& xs, double v, bool orEqual) {
  const auto before = [&](double x) { return orEqual ? !(v < x) : x < v; };
  size_t lo = 0, hi = xs.size(), step = 1;
  while (hi >= step) {
    const size_t probe = hi - step;
    if (before(xs[probe])) {
      lo = probe + 1;
      break;
    }
    hi = probe;
    step *= 2;
  }
  const auto begin = xs.begin();
  return static_cast<size_t>(std::partition_point(begin + static_cast<std::ptrdiff_t>(lo),
                                                  begin + static_cast<std::ptrdiff_t>(hi), before) -
                             begin);
}

// ---------------------------------------------------------------------------------------------
// ChartSeries

ChartSeries::ChartSeries(Chart* chart, SeriesKind kind) : chart_(chart), kind_(kind) {
  if (kind == SeriesKind::Points) pointerVisible_ = true;
}

void ChartSeries::SetTitle(const QString& t) {
  title_ = t;
  Restyle();
}
void ChartSeries::SetColor(TColor c) {
  color_ = c;
  Restyle();
}
void ChartSeries::SetLinePenColor(TColor c) {
  linePenColor_ = c;
  Restyle();
}
void ChartSeries::SetLineWidth(int w) {
  lineWidth_ = std::max(1, w);
  Restyle();
}
void ChartSeries::SetActive(bool on) {
  active_ = on;
  Restyle();
}
void ChartSeries::SetShowInLegend(bool on) {
  inLegend_ = on;
  Restyle();
}
void ChartSeries::SetVertAxis(AxisId axis) {
  if (axis == AxisId::Bottom || axis == vertAxis_) return;
  vertAxis_ = axis;
  chart_->RebuildPlottable(this);
}
void ChartSeries::SetXOrderNone(bool on) {
  if (on == orderNone_) return;
  orderNone_ = on;
  chart_->RebuildPlottable(this);
}
void ChartSeries::SetMarksVisible(bool on) {
  marksVisible_ = on;
}
void ChartSeries::SetMarksStyle(MarkStyle s) {
  markStyle_ = s;
}
void ChartSeries::SetPointerVisible(bool on) {
  pointerVisible_ = on;
  Restyle();
}
void ChartSeries::SetPointer(PointerStyle s) {
  pointer_ = s;
  Restyle();
}
void ChartSeries::SetBarWidth(int px) {
  barWidth_ = std::max(1, px);
  Restyle();
}

int ChartSeries::Add(double x, double y) {
  int index = Count();
  if (!orderNone_ && index > 0 && x < X(index - 1)) {
    const Values xs = Xs();
    index = static_cast<int>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
  }
  points_.Insert(static_cast<size_t>(index), x, y);
  Changed(index);
  return index;
}

int ChartSeries::AddNull(double x) {
  return Add(x, NullValue());
}

void ChartSeries::SetPoint(int i, double x, double y) {
  if (i < 0 || i >= Count()) return;
  const int n = Count();
  if (orderNone_ || ((i == 0 || X(i - 1) <= x) && (i == n - 1 || x <= X(i + 1)))) {
    points_.Set(static_cast<size_t>(i), x, y);
    Changed(i);
    return;
  }
  Delete(i);
  Add(x, y);
}

void ChartSeries::Clear() {
  points_.Clear();
  Changed(0);
}

void ChartSeries::Delete(int index, int count) {
  if (index < 0 || count <= 0 || index >= Count()) return;
  count = std::min(count, Count() - index);
  if (index == 0) {
    points_.PopFront(static_cast<size_t>(count));
    dropped_ += static_cast<uint64_t>(count);
    if (drawnFrom_ != std::numeric_limits<int>::max()) drawnFrom_ = std::max(drawnFrom_ - count, 0);
    if (syncedFrom_ >= count) {
      // Trimming old points: a copying plottable can drop its front too instead of a rebuild.
      frontRemoved_ += count;
      syncedFrom_ -= count;
    } else {
      Changed(0);
    }
    return;
  }
  points_.Erase(static_cast<size_t>(index), static_cast<size_t>(count));
  Changed(index);
}

void ChartSeries::Assign(std::vector<double> xs, std::vector<double> ys) {
  const size_t n = std::min(xs.size(), ys.size());
  xs.resize(n);
  ys.resize(n);
  if (!orderNone_ && !std::is_sorted(xs.begin(), xs.end())) {
    std::vector<size_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return xs[a] < xs[b]; });
    std::vector<double> sx(n), sy(n);
    for (size_t i = 0; i < n; ++i) {
      sx[i] = xs[idx[i]];
      sy[i] = ys[idx[i]];
    }
    xs.swap(sx);
    ys.swap(sy);
  }
  points_.Assign(xs, ys);
  Changed(0);
}

void ChartSeries::Changed(int fromIndex) {
  syncedFrom_ = std::min(syncedFrom_, fromIndex);
  drawnFrom_ = std::min(drawnFrom_, fromIndex);
}

void ChartSeries::Restyle() {
  QCPAbstractPlottable* p = plottable_;
  if (!p) return;
  p->setVisible(active_);
  p->setName(title_);
  const QColor c = ColorFromTColor(color_);
  QPen pen(c);
  pen.setWidth(lineWidth_);
  QCPLegend* legend = chart_->plot_->legend;
  if (inLegend_ && active_) {
    auto* own = dynamic_cast<SeriesPlottable*>(p);
    if (!own)
      p->addToLegend();
    else if (!legend->hasItemWithPlottable(p))
      legend->addItem(new LegendItem(legend, own));
  } else {
    p->removeFromLegend();
  }
  const QCPScatterStyle scatter = pointerVisible_
                                      ? QCPScatterStyle(ShapeOf(pointer_), QColor(Qt::black), c, 8)
                                      : QCPScatterStyle(QCPScatterStyle::ssNone);
  if (auto* cv = qobject_cast<QCPCurve*>(p)) {
    cv->setPen(kind_ == SeriesKind::Points ? QPen(Qt::NoPen) : pen);
    cv->setLineStyle(kind_ == SeriesKind::Points ? QCPCurve::lsNone : QCPCurve::lsLine);
    cv->setScatterStyle(scatter);
  } else if (auto* b = qobject_cast<QCPBars*>(p)) {
    b->setPen(QPen(Qt::black));
    b->setBrush(c);
    b->setWidthType(QCPBars::wtAbsolute);
    b->setWidth(barWidth_);
  }
}

// ---------------------------------------------------------------------------------------------
// Chart

struct Chart::Saved {
  ChartAxis::Snapshot left, right, bottom;
  QRect plot;
};

Chart::Chart(QWidget* parent) : plot_(new PlotWidget(parent, this)) {
  plot_->setAntialiasedElements(QCP::aeNone);
  plot_->setNotAntialiasedElements(QCP::aeAll);
  plot_->setNoAntialiasingOnDrag(true);
  plot_->setPlottingHint(QCP::phFastPolylines, true);
  plot_->setInteractions(QCP::Interactions());
  plot_->xAxis2->setVisible(false);
  left_.reset(new ChartAxis(this, AxisId::Left, plot_->yAxis));
  right_.reset(new ChartAxis(this, AxisId::Right, plot_->yAxis2));
  bottom_.reset(new ChartAxis(this, AxisId::Bottom, plot_->xAxis));
  overlay_ = new OverlayLayer(plot_, this);
  plot_->legend->setVisible(false);
  QObject::connect(plot_, &QCustomPlot::beforeReplot, plot_, [this] { SyncSeries(); });
  ApplyLook();
  plotRect_ = plot_->axisRect()->rect();
}

Chart::~Chart() {
  // The widget may be owned by a parent; it must not call back into a dead chart.
  QObject::disconnect(plot_, nullptr, nullptr, nullptr);
  if (!plot_->parent()) delete plot_;
}

QWidget* Chart::Widget() {
  return plot_;
}
QCustomPlot* Chart::Plot() {
  return plot_;
}

ChartAxis& Chart::Axis(AxisId id) {
  switch (id) {
    case AxisId::Left:
      return *left_;
    case AxisId::Right:
      return *right_;
    case AxisId::Bottom:
      return *bottom_;
  }
  return *left_;
}

ChartSeries* Chart::AddSeries(SeriesKind kind, const QString& title) {
  series_.emplace_back(new ChartSeries(this, kind));
  ChartSeries* s = series_.back().get();
  s->title_ = title;
  RebuildPlottable(s);
  return s;
}

void Chart::RebuildPlottable(ChartSeries* s) {
  if (s->plottable_) plot_->removePlottable(s->plottable_);
  QCPAxis* key = plot_->xAxis;
  QCPAxis* value = s->vertAxis_ == AxisId::Right ? plot_->yAxis2 : plot_->yAxis;
  switch (s->kind_) {
    case SeriesKind::StairsArea:
      s->plottable_ = new StairsPlottable(s, key, value);
      break;
    case SeriesKind::Bars:
      s->plottable_ = new QCPBars(key, value);
      break;
    case SeriesKind::Line:
    case SeriesKind::Points:
      if (s->orderNone_)
        s->plottable_ = new QCPCurve(key, value);  // short (cursor lines): copied
      else
        s->plottable_ = new LinePlottable(s, key, value);
      break;
  }
  s->syncedFrom_ = 0;
  s->syncedCount_ = 0;
  s->frontRemoved_ = 0;
  s->Restyle();
}

void Chart::RemoveSeries(ChartSeries* s) {
  const int i = IndexOf(s);
  if (i < 0) return;
  plot_->removePlottable(s->plottable_);
  series_.erase(series_.begin() + i);
}

int Chart::IndexOf(const ChartSeries* s) const {
  for (size_t i = 0; i < series_.size(); ++i)
    if (series_[i].get() == s) return static_cast<int>(i);
  return -1;
}

ChartSeries* Chart::SeriesOf(QCPAbstractPlottable* p) const {
  for (const auto& s : series_)
    if (s->plottable_ == p) return s.get();
  return nullptr;
}

void Chart::SetBackColor(TColor c) {
  backColor_ = c;
  ApplyLook();
}

void Chart::SetPanelColor(TColor c) {
  panelColor_ = c;
  ApplyLook();
}

void Chart::ApplyLook() {
  plot_->setBackground(ColorFromTColor(panelColor_));
  plot_->axisRect()->setBackground(ColorFromTColor(backColor_));
}

void Chart::SetTitle(const QStringList& lines) {
  titleLines_ = lines;
  if (lines.isEmpty()) {
    if (titleElement_) {
      plot_->plotLayout()->remove(titleElement_);
      plot_->plotLayout()->simplify();
      titleElement_ = nullptr;
    }
    return;
  }
  if (!titleElement_) {
    plot_->plotLayout()->insertRow(0);
    titleElement_ = new QCPTextElement(plot_, QString());
    plot_->plotLayout()->addElement(0, 0, titleElement_);
  }
  titleElement_->setText(lines.join('\n'));
}

void Chart::SetLegendVisible(bool on) {
  plot_->legend->setVisible(on);
}
void Chart::SetLegendColor(TColor c) {
  plot_->legend->setBrush(QBrush(ColorFromTColor(c)));
}
bool Chart::LegendVisible() const {
  return plot_->legend->visible();
}

void Chart::SyncSeries(QSize target) {
  for (auto& sp : series_) {
    ChartSeries* s = sp.get();
    const int n = s->Count();
    QCPAbstractPlottable* p = s->plottable_;
    if (auto* cv = qobject_cast<QCPCurve*>(p)) {
      if (s->syncedFrom_ < n || s->frontRemoved_ > 0 || cv->dataCount() != n) {
        QVector<QCPCurveData> all;
        all.reserve(n);
        for (int i = 0; i < n; ++i) all.append({double(i), s->X(i), s->IsNull(i) ? kNaN : s->Y(i)});
        cv->data()->set(all, true);
      }
    } else if (auto* b = qobject_cast<QCPBars*>(p)) {
      // Bars stand on the bottom of the plot; the library adds a bar's value to its base, so
      // the heights follow the axis minimum (bar series are short: rebuilt every draw).
      const double base = Axis(s->vertAxis_).Minimum();
      b->setBaseValue(base);
      QVector<QCPBarsData> all;
      all.reserve(n);
      for (int i = 0; i < n; ++i)
        if (!s->IsNull(i)) all.append({s->X(i), s->Y(i) - base});
      b->data()->set(all, true);
    }
    s->syncedFrom_ = n;
    s->syncedCount_ = n;
    s->frontRemoved_ = 0;
  }
  // The right axis shows only while a series is drawn against it.
  bool rightUsed = false;
  for (const auto& sp : series_)
    if (sp->vertAxis_ == AxisId::Right && sp->active_) rightUsed = true;
  plot_->yAxis2->setVisible(right_->visible_ && rightUsed);
  // Label density follows the plot size and the labels' own size, so that labels never
  // overlap (a date after the time makes them half as wide again). The ticks are made before
  // the new layout, so the plot's size is the last one grown by the change of the drawing's.
  if (target.isEmpty()) target = plot_->viewport().size();
  const QRect r = plot_->axisRect()->rect();
  const QSize grown = drawnViewport_.isEmpty() ? QSize(0, 0) : target - drawnViewport_;
  for (ChartAxis* a : {left_.get(), right_.get(), bottom_.get()}) {
    auto t = a->axis_->ticker();
    const int len = a->Vertical() ? r.height() + grown.height() : r.width() + grown.width();
    const QFontMetrics fm(a->axis_->tickLabelFont());
    int spacing = a->Vertical() ? 40 : 80;
    if (a->Vertical()) {
      spacing = std::max(spacing, fm.height() + 8);
    } else {
      int widest = 0;
      for (double v : {a->min_, a->max_, (a->min_ + a->max_) / 2})
        widest = std::max(widest, fm.horizontalAdvance(a->LabelText(v)));
      spacing = std::max(spacing, widest + fm.horizontalAdvance("00"));
    }
    t->setTickCount(std::max(2, len / spacing));
    if (auto* own = dynamic_cast<AxisTicker*>(t.data()))
      own->SetMinimumStep(len > 0 ? (a->max_ - a->min_) * spacing / len : 0);
  }
}

void Chart::AfterDraw(QCPPainter* painter) {
  plotRect_ = plot_->axisRect()->rect();
  drawnViewport_ = plot_->viewport().size();
  for (ChartAxis* a : {left_.get(), right_.get(), bottom_.get()}) a->TakeSnapshot(plotRect_);
  painter->save();
  painter->setAntialiasing(false);
  // Value marks of the series that show them: the y (or x) value above each point.
  QFontMetrics fm(painter->font());
  for (const auto& s : series_) {
    if (!s->active_ || !s->marksVisible_) continue;
    const ChartAxis& v = Axis(s->vertAxis_);
    painter->setClipRect(plotRect_);
    for (int i = 0; i < s->Count(); ++i) {
      if (s->IsNull(i)) continue;
      const double x = s->X(i), y = s->Y(i);
      if (x < bottom_->Minimum() || x > bottom_->Maximum()) continue;
      const QString text =
          s->markStyle_ == MarkStyle::XValue ? bottom_->LabelText(x) : v.LabelText(y);
      const int px = bottom_->PixelOfValue(x), py = v.PixelOfValue(y);
      QRect box(0, 0, fm.horizontalAdvance(text) + 4, fm.height());
      box.moveCenter(QPoint(px, py - 8 - fm.height() / 2));
      painter->setPen(QPen(Qt::black));
      painter->drawLine(QLineF(px, py, px, box.bottom()));
      painter->fillRect(box, ColorFromTColor(clInfoBk));
      painter->drawRect(box);
      painter->drawText(box, Qt::AlignCenter, text);
    }
    painter->setClipping(false);
  }
  // Upright axis titles (the library only rotates them).
  for (ChartAxis* a : {left_.get(), right_.get()}) {
    if (!a->upright_ || !a->visible_ || a->title_.isEmpty()) continue;
    const int w = fm.horizontalAdvance(a->title_);
    const int y = plotRect_.center().y() + fm.ascent() / 2;
    const int x = a->id_ == AxisId::Left ? 2 : plot_->width() - w - 2;
    painter->setPen(a->axis_->labelColor());
    painter->drawText(x, y, a->title_);
  }
  painter->restore();
  if (OnAfterDraw) {
    painter->save();
    ChartCanvas canvas(*painter, *this);
    OnAfterDraw(canvas);
    painter->restore();
  }
}

void Chart::SaveUndo() {
  if (zoomed_) return;
  undo_[0] = left_->min_;
  undo_[1] = left_->max_;
  undo_[2] = right_->min_;
  undo_[3] = right_->max_;
  undo_[4] = bottom_->min_;
  undo_[5] = bottom_->max_;
  zoomed_ = true;
}

void Chart::ZoomPercent(double percent) {
  if (!(percent > 0) || !std::isfinite(percent)) return;
  SaveUndo();
  for (ChartAxis* a : {left_.get(), right_.get(), bottom_.get()}) {
    const double c = (a->min_ + a->max_) / 2, half = (a->max_ - a->min_) / 2 * 100.0 / percent;
    a->SetMinMax(c - half, c + half);
  }
  if (OnZoom) OnZoom();
  Invalidate();
}

void Chart::ZoomRect(const QRect& pixels) {
  const QRect r = pixels.normalized();
  if (r.width() <= 0 || r.height() <= 0) return;
  SaveUndo();
  // Pixel edges as the plot itself maps them: the whole plot rectangle is the whole range.
  const double x0 = bottom_->ValueAtPixel(r.left()), x1 = bottom_->ValueAtPixel(r.right() + 1);
  const double l0 = left_->ValueAtPixel(r.bottom()), l1 = left_->ValueAtPixel(r.top() - 1);
  const double r0 = right_->ValueAtPixel(r.bottom()), r1 = right_->ValueAtPixel(r.top() - 1);
  bottom_->SetMinMax(x0, x1);
  left_->SetMinMax(l0, l1);
  right_->SetMinMax(r0, r1);
  if (OnZoom) OnZoom();
  Invalidate();
}

void Chart::UndoZoom() {
  if (zoomed_) {
    left_->SetMinMax(undo_[0], undo_[1]);
    right_->SetMinMax(undo_[2], undo_[3]);
    bottom_->SetMinMax(undo_[4], undo_[5]);
    zoomed_ = false;
  }
  if (OnUndoZoom) OnUndoZoom();
  Invalidate();
}

void Chart::ScrollPixels(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  // Dragging the picture right shows smaller x; dragging it down shows larger y.
  const double bx =
      bottom_->ValueAtPixel(plotRect_.left() - dx) - bottom_->ValueAtPixel(plotRect_.left());
  bottom_->SetMinMax(bottom_->min_ + bx, bottom_->max_ + bx);
  for (ChartAxis* a : {left_.get(), right_.get()}) {
    const double d = a->ValueAtPixel(plotRect_.bottom() - dy) - a->ValueAtPixel(plotRect_.bottom());
    a->SetMinMax(a->min_ + d, a->max_ + d);
  }
  if (OnScroll) OnScroll();
  Repaint();
}

std::atomic<uint64_t> Chart::drawCount_{0};

uint64_t Chart::DrawCount() {
  return drawCount_.load(std::memory_order_relaxed);
}

void Chart::Repaint() {
  plot_->DrawPicture();
}

void Chart::Invalidate() {
  plot_->SetStale();
}

void Chart::SetPlotRect(const QRect& r) {
  plotRect_ = r;
  for (ChartAxis* a : {left_.get(), right_.get(), bottom_.get()}) a->TakeSnapshot(r);
}

Chart::Saved Chart::SaveSnapshots() const {
  return {left_->snap_, right_->snap_, bottom_->snap_, plotRect_};
}

void Chart::RestoreSnapshots(const Saved& s) {
  left_->snap_ = s.left;
  right_->snap_ = s.right;
  bottom_->snap_ = s.bottom;
  plotRect_ = s.plot;
}

QImage Chart::RenderImage(QSize size, bool onWhite) {
  if (size.isEmpty()) size = plot_->size();
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  const TColor panel = panelColor_;
  if (onWhite) SetPanelColor(clWhite);
  RenderTo(image, size);
  if (onWhite) SetPanelColor(panel);
  return image;
}

void Chart::RenderTo(QPaintDevice& device, QSize size) {
  const Saved saved = SaveSnapshots();
  const bool sameSize = size == plot_->size();
  SyncSeries(size);
  {
    QCPPainter painter(&device);
    // Lays the plot out for the given size and draws every layer in order.
    plot_->toPainter(&painter, size.width(), size.height());
  }
  if (!sameSize) {
    RestoreSnapshots(saved);
    plot_->SetStale();  // laid out for the widget again when next drawn
  }
}

}  // namespace vrk::chart
