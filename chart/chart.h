#pragma once
// The chart the views draw on: left, right and bottom axes, stairs-area, line, point and bar
// series, zoom and scroll by mouse and by call, an after-draw canvas and pixel/value
// conversion with the scale as last drawn. The series points held here are the truth and, for
// line and point series, the only copy: they are drawn straight from here.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "chart/color.h"
#include "chart/points.h"

class QCustomPlot;
class QCPAxis;
class QCPAbstractPlottable;
class QCPPainter;
class QCPTextElement;
class QMouseEvent;
class QPaintDevice;
class QWidget;

namespace vrk::chart {

class Chart;
class ChartCanvas;
class PlotWidget;

enum class AxisId { Left, Right, Bottom };

class ChartAxis {
 public:
  double Minimum() const { return min_; }
  double Maximum() const { return max_; }
  // Like the component the views were written for, a bound that would put the minimum above
  // the maximum is refused (returns false, nothing changes).
  bool SetMinimum(double v);
  bool SetMaximum(double v);
  void SetMinMax(double min, double max);  // both at once; swapped when given in reverse

  double Increment() const { return increment_; }
  void SetIncrement(double inc);
  QString Title() const { return title_; }
  void SetTitle(const QString& title);
  bool TitleUpright() const { return upright_; }
  void SetTitleUpright(bool upright);
  std::string ValueFormat() const { return valueFormat_; }
  void SetValueFormat(const std::string& pattern);
  bool DateTime() const { return dateTime_; }
  void SetDateTime(bool on);
  std::string DateTimeFormat() const { return dateTimeFormat_; }
  void SetDateTimeFormat(const std::string& pattern);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  void SetLabelColor(TColor c);  // tick labels, title and the axis line
  void SetGridColor(TColor c);
  // The colours one at a time, as the program's colour settings set them.
  TColor GridColor() const;
  TColor LabelsFontColor() const;
  void SetLabelsFontColor(TColor c);  // tick labels only
  TColor TitleFontColor() const;
  void SetTitleFontColor(TColor c);
  void SetGridVisible(bool on);
  bool Vertical() const { return id_ != AxisId::Bottom; }
  AxisId Id() const { return id_; }

  // Conversions with the scale of the last draw (range and plot rectangle of that draw).
  double ValueAtPixel(double pixel) const;
  int PixelOfValue(double value) const;
  double DrawnMinimum() const { return snap_.lo; }
  double DrawnMaximum() const { return snap_.hi; }

  QString LabelText(double value) const;  // a tick label as the axis shows it

 private:
  friend class Chart;
  struct Snapshot {
    double lo = 0, hi = 1;
    double offset = 0, length = 1;  // pixel of lo; pixels from lo to hi (up for vertical)
  };
  ChartAxis(Chart* chart, AxisId id, QCPAxis* axis);
  void Apply();
  void TakeSnapshot(const QRect& plot);

  Chart* chart_;
  AxisId id_;
  QCPAxis* axis_;
  double min_ = 0, max_ = 10, increment_ = 0;
  QString title_;
  bool upright_ = false;
  std::string valueFormat_ = "###0.###";
  bool dateTime_ = false;
  std::string dateTimeFormat_ = "hh:nn:ss";
  bool visible_ = true;
  Snapshot snap_;
};

enum class SeriesKind { StairsArea, Line, Points, Bars };

// The nine point symbols, in the order the configuration stores them.
enum class PointerStyle {
  Rectangle = 0,
  Circle,
  Triangle,
  DownTriangle,
  Cross,
  DiagCross,
  Star,
  Diamond,
  SmallDot
};

// Percent is only what a stored style other than the two the program sets reads as; its marks
// are drawn as values.
enum class MarkStyle { Value, XValue, Percent };

// A read-only run of a series' coordinates (or of any doubles), valid until the series changes.
class Values {
 public:
  class iterator;
  using const_iterator = iterator;
  using value_type = double;

  Values() = default;
  Values(const double* data, size_t n) : data_(data), size_(n) {}
  explicit Values(const std::vector<double>& v) : data_(v.data()), size_(v.size()) {}
  Values(const PointStore& store, bool ys) : store_(&store), size_(store.size()), ys_(ys) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  double operator[](size_t i) const { return data_ ? data_[i] : ys_ ? store_->Y(i) : store_->X(i); }
  double front() const { return (*this)[0]; }
  double back() const { return (*this)[size_ - 1]; }
  iterator begin() const;
  iterator end() const;
  friend bool operator==(const Values& a, const std::vector<double>& b);

 private:
  const double* data_ = nullptr;
  const PointStore* store_ = nullptr;
  size_t size_ = 0;
  bool ys_ = false;
};

class Values::iterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = double;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = double;
  iterator() = default;
  iterator(const Values* v, std::ptrdiff_t i) : v_(*v), i_(i) {}
  double operator*() const { return v_[static_cast<size_t>(i_)]; }
  double operator[](std::ptrdiff_t n) const { return v_[static_cast<size_t>(i_ + n)]; }
  iterator& operator++() { return ++i_, *this; }
  iterator& operator--() { return --i_, *this; }
  iterator operator++(int) { return iterator(&v_, i_++); }
  iterator operator--(int) { return iterator(&v_, i_--); }
  iterator& operator+=(std::ptrdiff_t n) { return i_ += n, *this; }
  iterator& operator-=(std::ptrdiff_t n) { return i_ -= n, *this; }
  friend iterator operator+(iterator a, std::ptrdiff_t n) { return a += n; }
  friend iterator operator+(std::ptrdiff_t n, iterator a) { return a += n; }
  friend iterator operator-(iterator a, std::ptrdiff_t n) { return a -= n; }
  friend std::ptrdiff_t operator-(const iterator& a, const iterator& b) { return a.i_ - b.i_; }
  friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }
  friend auto operator<=>(const iterator& a, const iterator& b) { return a.i_ <=> b.i_; }

 private:
  Values v_;
  std::ptrdiff_t i_ = 0;
};

inline Values::iterator Values::begin() const {
  return iterator(this, 0);
}
inline Values::iterator Values::end() const {
  return iterator(this, static_cast<std::ptrdiff_t>(size_));
}
inline bool operator==(const Values& a, const std::vector<double>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The first index whose value is not before `v` in ascending values (the lower bound; with
// orEqual, the upper bound), found by steps that double from one end: where the answer lies
// near that end, only the few points there are touched, however long the series.
size_t BoundFromFront(const Values& xs, size_t from, double v, bool orEqual = false);
size_t BoundFromBack(const Values& xs, double v, bool orEqual = false);

class ChartSeries {
 public:
  SeriesKind Kind() const { return kind_; }
  QString Title() const { return title_; }
  void SetTitle(const QString& t);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  // Outline of an area series (TeeChart draws it black unless told otherwise).
  TColor LinePenColor() const { return linePenColor_; }
  void SetLinePenColor(TColor c);
  int LineWidth() const { return lineWidth_; }
  void SetLineWidth(int w);
  bool Active() const { return active_; }
  void SetActive(bool on);
  bool ShowInLegend() const { return inLegend_; }
  void SetShowInLegend(bool on);
  AxisId VertAxis() const { return vertAxis_; }
  void SetVertAxis(AxisId axis);
  // Insertion order instead of ascending x (cursor lines).
  bool XOrderNone() const { return orderNone_; }
  void SetXOrderNone(bool on);

  bool MarksVisible() const { return marksVisible_; }
  void SetMarksVisible(bool on);
  MarkStyle MarksStyle() const { return markStyle_; }
  void SetMarksStyle(MarkStyle s);
  bool PointerVisible() const { return pointerVisible_; }
  void SetPointerVisible(bool on);
  PointerStyle Pointer() const { return pointer_; }
  void SetPointer(PointerStyle s);
  int BarWidth() const { return barWidth_; }  // pixels
  void SetBarWidth(int px);

  // Points. Ascending series keep their points sorted by x (equal x keep insertion order).
  int Add(double x, double y);
  int AddNull(double x);  // a point that breaks the line
  // Replaces point i; in an ascending series a point that would leave the order moves.
  void SetPoint(int i, double x, double y);
  void Clear();
  void Delete(int index, int count = 1);
  void Assign(std::vector<double> xs, std::vector<double> ys);  // xs in order for ascending
  int Count() const { return static_cast<int>(points_.size()); }
  double X(int i) const { return points_.X(static_cast<size_t>(i)); }
  double Y(int i) const { return IsNull(i) ? 0.0 : points_.Y(static_cast<size_t>(i)); }
  bool IsNull(int i) const { return IsNullValue(points_.Y(static_cast<size_t>(i))); }
  Values Xs() const { return Values(points_, false); }
  // A break reads as NaN here (Y() gives 0 for it).
  Values Ys() const { return Values(points_, true); }
  size_t PointBytes() const { return points_.Bytes(); }  // heap bytes the points take

 private:
  friend class Chart;
  friend class SeriesPlottable;
  friend class StairsPlottable;
  friend class LinePlottable;
  friend class OverlayLayer;
  ChartSeries(Chart* chart, SeriesKind kind);
  void Changed(int fromIndex);  // points from fromIndex on changed
  void Restyle();
  static constexpr uint64_t kNullBits = kBreakBits;
  static double NullValue() { return std::bit_cast<double>(kNullBits); }
  static bool IsNullValue(double y) { return std::bit_cast<uint64_t>(y) == kNullBits; }

  Chart* chart_;
  SeriesKind kind_;
  QString title_;
  TColor color_ = clRed;
  TColor linePenColor_ = clBlack;
  int lineWidth_ = 1;
  bool active_ = true;
  bool inLegend_ = true;
  AxisId vertAxis_ = AxisId::Left;
  bool orderNone_ = false;
  bool marksVisible_ = false;
  MarkStyle markStyle_ = MarkStyle::Value;
  bool pointerVisible_ = false;
  PointerStyle pointer_ = PointerStyle::Rectangle;
  int barWidth_ = 8;
  // The only copy of the points a line, point or area series draws from. A break is stored
  // as a NaN of its own in y.
  PointStore points_;
  QCPAbstractPlottable* plottable_ = nullptr;
  // What a copying plottable holds: syncedCount_ points at the last sync, of which
  // frontRemoved_ have since been deleted from the front; points from syncedFrom_ on changed
  // since.
  int syncedFrom_ = 0;
  int syncedCount_ = 0;
  int drawnFrom_ = 0;     // the lowest index changed since a line plottable last drew
  uint64_t dropped_ = 0;  // points ever trimmed from the front: index i is point dropped_ + i
  int frontRemoved_ = 0;
};

class Chart {
 public:
  explicit Chart(QWidget* parent = nullptr);
  ~Chart();
  Chart(const Chart&) = delete;
  Chart& operator=(const Chart&) = delete;

  QWidget* Widget();  // the widget to put in a layout
  QCustomPlot* Plot();

  ChartAxis& LeftAxis() { return *left_; }
  ChartAxis& RightAxis() { return *right_; }
  ChartAxis& BottomAxis() { return *bottom_; }
  ChartAxis& Axis(AxisId id);

  ChartSeries* AddSeries(SeriesKind kind, const QString& title = {});
  void RemoveSeries(ChartSeries* s);
  int SeriesCount() const { return static_cast<int>(series_.size()); }
  ChartSeries* Series(int i) const { return series_[i].get(); }
  int IndexOf(const ChartSeries* s) const;  // -1 when not in the chart

  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor c);  // plotting area
  TColor PanelColor() const { return panelColor_; }
  void SetPanelColor(TColor c);  // around it
  void SetTitle(const QStringList& lines);
  QStringList Title() const { return titleLines_; }
  void SetLegendVisible(bool on);
  bool LegendVisible() const;
  void SetLegendColor(TColor c);

  // Events, raised on the main thread.
  std::function<void()> OnZoom, OnScroll, OnUndoZoom, OnClick, OnDblClick;
  std::function<void(ChartCanvas&)> OnAfterDraw;
  std::function<void(ChartSeries*)> OnLegendClick;
  // False: the mouse neither zooms nor scrolls (clicks still reach OnClick).
  bool AllowZoom = true;
  // Where a line or point series has more visible points than the plot has pixel columns, it
  // is drawn from each column's first, lowest, highest and last point: the same picture at a
  // cost bounded by the width. False draws every point (to compare the two).
  bool DecimateToPixels = true;
  // Lines wider than a pixel are written straight into a picture of 32-bit pixels, without the
  // joins a painter's stroker computes; false strokes them with the painter (to compare the two).
  bool DirectWideLines = true;

  // Zoom operations; each raises its event after setting the axes, before any redraw, so that
  // the handler still converts with the scale as last drawn.
  void ZoomPercent(double percent);  // > 100 zooms in about the centres
  void ZoomRect(const QRect& pixels);
  void UndoZoom();                    // back to the scales before the first zoom, then OnUndoZoom
  void ScrollPixels(int dx, int dy);  // as a right-button drag by (dx, dy), then OnScroll
  bool Zoomed() const { return zoomed_; }

  // Draw now; a chart that cannot be seen (hidden, minimised, of no size) is drawn when it is
  // shown instead.
  void Repaint();
  // Draw when the widget is next painted: once, however often this is called before, and
  // only when it can be seen.
  void Invalidate();
  // Draws into chart widgets since the program started (exports not counted).
  static uint64_t DrawCount();

  // The plotting area as last drawn (widget pixels, right and bottom inclusive).
  QRect PlotRect() const { return plotRect_; }
  // A plot rectangle read back from a configuration: counts as last drawn until the next draw.
  void SetPlotRect(const QRect& r);

  // The whole chart drawn synchronously into an image (size: the widget's when empty).
  QImage RenderImage(QSize size = {}, bool onWhite = false);

  // Draws the chart on any paint device (image, metafile); the scales as last drawn stay.
  void RenderTo(QPaintDevice& device, QSize size);

 private:
  friend class ChartAxis;
  friend class ChartSeries;
  friend class OverlayLayer;
  friend class PlotWidget;
  // Brings the plottables up to date and spaces the labels for a drawing of the given size
  // (empty: the widget's).
  void SyncSeries(QSize target = {});
  void AfterDraw(QCPPainter* painter);
  void SaveUndo();
  void ApplyLook();
  ChartSeries* SeriesOf(QCPAbstractPlottable* p) const;
  void RebuildPlottable(ChartSeries* s);
  struct Saved;
  Saved SaveSnapshots() const;
  void RestoreSnapshots(const Saved& s);

  PlotWidget* plot_;
  std::unique_ptr<ChartAxis> left_, right_, bottom_;
  std::vector<std::unique_ptr<ChartSeries>> series_;
  class OverlayLayer* overlay_ = nullptr;
  QCPTextElement* titleElement_ = nullptr;
  QStringList titleLines_;
  TColor backColor_ = clWhite, panelColor_ = clBtnFace;
  QRect plotRect_;
  QSize drawnViewport_;  // the size plotRect_ was laid out in
  bool zoomed_ = false;
  double undo_[6] = {};
  static std::atomic<uint64_t> drawCount_;
};

}  // namespace vrk::chart
