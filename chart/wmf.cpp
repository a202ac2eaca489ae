// A paint device that records what is drawn on it as a placeable Windows metafile: pens,
// brushes (solid, hatched, hollow), polygons, polylines and text, clipped in the writer.
#include <iconv.h>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <set>

#include "chart/byte_writer.h"
#include "chart/chart.h"
#include "chart/export.h"

namespace vrk::chart {

namespace {

// Function numbers that Record writes after a record's size; kEof closes the metafile and is
// written by Finish alone.
enum : uint16_t {
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetPolyFillMode = 0x0106,
  kSetTextAlign = 0x012E,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kCreatePen = 0x02FA,
  kCreateFont = 0x02FB,
  kCreateBrush = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kTextOut = 0x0521,
  kEof = 0x0000,
};

constexpr int kDpi = 96;

// Rounds to the nearest integer and holds it within 32000 either way, so that the cast to 16 bits
// cannot wrap: 40000.0 gives 32000.
int16_t Clamp16(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32000L, 32000L));
}

// Packs red into the low byte, then green, then blue: red 255, green 128, blue 0 give 0x0080FF.
// The top byte stays zero.
uint32_t ColorRef(const QColor& c) {
  const QColor rgb = c.toRgb();
  return static_cast<uint32_t>(rgb.red()) | static_cast<uint32_t>(rgb.green()) << 8 |
         static_cast<uint32_t>(rgb.blue()) << 16;
}

// One byte per character where the conversion works directly; if iconv cannot open the code page,
// the text goes out as Latin-1 instead.
std::string ToCp1251(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  iconv_t cd = iconv_open("CP1251//TRANSLIT", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return text.toLatin1().toStdString();
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.constData());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) {
      if (outLeft == 0) break;
      *o++ = '?';  // a character the code page lacks
      --outLeft;
      // Steps over the lead byte, and below over the continuation bytes (10xxxxxx), so that a
      // character of three bytes gives one question mark and the next iconv call starts on a whole
      // character.
      ++in;
      --inLeft;
      while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) ++in, --inLeft;
    }
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Gathers records in body_ while a painter draws; Finish puts the headers in front afterwards,
// since they need the body's size, the largest record and the most objects held at once. Geometry
// is mapped to device coordinates before it reaches Fill or Stroke.
class WmfEngine : public QPaintEngine {
 public:
  WmfEngine(int width, int height) : QPaintEngine(AllFeatures), width_(width), height_(height) {}

  bool begin(QPaintDevice*) override {
    Record(kSetWindowOrg, {0, 0});
    // Scalar parameters go in reverse order, so height comes before width here, and y before x in
    // the text record.
    Record(kSetWindowExt, {static_cast<int16_t>(height_), static_cast<int16_t>(width_)});
    Record(kSetMapMode, {8});       // anisotropic: the window maps onto the bounding box
    Record(kSetBkMode, {1});        // transparent: hatches and text leave the background
    Record(kSetTextAlign, {24});    // baseline, left
    Record(kSetPolyFillMode, {1});  // alternate
    setActive(true);
    return true;
  }
  bool end() override { return true; }
  Type type() const override { return User; }

  void updateState(const QPaintEngineState& state) override {
    const auto flags = state.state();
    if (flags & DirtyTransform) transform_ = state.transform();
    if (flags & DirtyPen) pen_ = state.pen();
    if (flags & DirtyBrush) brush_ = state.brush();
    if (flags & DirtyFont) font_ = state.font();
    if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled | DirtyTransform)) {
      QPainter* p = painter();
      // Starts from the whole page, so switching clipping off restores it. A clip that is rotated
      // or not rectangular counts as its bounding rectangle. A new transform also leads here,
      // because the clip is mapped through it.
      clip_ = QRectF(0, 0, width_, height_);
      if (p && p->hasClipping()) {
        // The clip is in the painter's logical coordinates.
        clip_ = p->transform().mapRect(p->clipBoundingRect()).intersected(clip_);
      }
    }
  }

  // Fills first so that the outline lies on top. The fill polygons keep overlapping subpaths
  // together, which preserves holes, while the outline takes each subpath by itself.
  void drawPath(const QPainterPath& path) override {
    if (brush_.style() != Qt::NoBrush) {
      for (const QPolygonF& poly : path.toFillPolygons(transform_)) Fill(poly);
    }
    if (pen_.style() != Qt::NoPen) {
      for (const QPolygonF& poly : path.toSubpathPolygons(transform_)) Stroke(poly);
    }
  }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly << transform_.map(points[i]);
    if (mode == PolylineMode) {
      if (pen_.style() != Qt::NoPen) Stroke(poly);
      return;
    }
    if (brush_.style() != Qt::NoBrush) Fill(poly);
    if (pen_.style() != Qt::NoPen) {
      // The polyline record does not close a shape, so the first point is repeated: a triangle is
      // stroked through four points.
      poly << poly.front();
      Stroke(poly);
    }
  }

  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QString text = item.text();
    if (text.isEmpty()) return;
    const QPointF at = transform_.map(p);
    // Text is kept or dropped whole by its anchor point, with two units of tolerance; its glyphs
    // are not cut at the clip.
    if (!clip_.adjusted(-2, -2, 2, 2).contains(at)) return;
    // Device y grows downwards, so this angle is clockwise, while the font record wants tenths of
    // a degree counterclockwise. Text turned to read upwards has -90 here and 900 in the record.
    const double angle = std::atan2(transform_.m12(), transform_.m11()) * 180.0 / M_PI;
    const QFont f = item.font();
    // A font set in points has no pixel size and is converted at kDpi: 9 points make 12 pixels.
    const int px = f.pixelSize() > 0 ? f.pixelSize()
                                     : static_cast<int>(std::lround(f.pointSizeF() * kDpi / 72.0));
    SelectFont(px, Clamp16(-angle * 10), f.bold() ? 700 : 400, f.italic(), f.family());
    const uint32_t color = ColorRef(pen_.color());
    // The initial textColor_ has its top byte set, which no ColorRef result has, so the first text
    // always writes its colour.
    if (color != textColor_) {
      textColor_ = color;
      Record(kSetTextColor,
             {static_cast<int16_t>(color & 0xFFFF), static_cast<int16_t>(color >> 16)});
    }
    std::string bytes = ToCp1251(text);
    if (bytes.size() > 1000) bytes.resize(1000);
    std::vector<int16_t> params;
    params.push_back(static_cast<int16_t>(bytes.size()));
    // Packs two bytes to a word, the first in the low byte, with a zero after an odd last one. The
    // count before them is the true length: "abc" gives 3, 0x6261, 0x0063.
    for (size_t i = 0; i < bytes.size(); i += 2) {
      const uint8_t lo = static_cast<uint8_t>(bytes[i]);
      const uint8_t hi = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
      params.push_back(static_cast<int16_t>(lo | hi << 8));
    }
    params.push_back(Clamp16(at.y()));
    params.push_back(Clamp16(at.x()));
    Record(kTextOut, params);
  }

  // Call once, after painting has ended, because it takes the body away. The end record goes in
  // first so that the sizes below include it.
  Bytes Finish() {
    Record(kEof, {});
    ByteWriter out;
    // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
    const uint16_t words[10] = {
        0xCDD7, 0x9AC6, 0, 0, 0, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_),
        kDpi,   0,      0};
    // The checksum is the exclusive or of the ten words before it.
    uint16_t sum = 0;
    for (uint16_t w : words) {
      out.U16(w);
      sum ^= w;
    }
    out.U16(sum);
    // Sizes are in 16-bit words: nine for this header plus the body, so a body of 6 bytes would
    // give 12.
    const uint32_t sizeWords = static_cast<uint32_t>(9 + body_.Size() / 2);
    out.U16(1);  // in memory
    out.U16(9);
    out.U16(0x0300);
    out.U32(sizeWords);
    out.U16(static_cast<uint16_t>(std::max<size_t>(maxObjects_, 1)));
    out.U32(maxRecord_);
    out.U16(0);
    const Bytes body = body_.Take();
    out.Bytes(body.data(), body.size());
    return out.Take();
  }

 private:
  // The size counts words and includes itself (two) and the function number (one): a record
  // without parameters is 3, the window origin with two is 5.
  void Record(uint16_t function, const std::vector<int16_t>& params) {
    const uint32_t size = static_cast<uint32_t>(3 + params.size());
    maxRecord_ = std::max(maxRecord_, size);
    body_.U32(size);
    body_.U16(function);
    for (int16_t p : params) body_.I16(p);
  }

  // A player puts each created object into its lowest free slot, and the records refer to objects
  // by that slot. This repeats the rule, so every create record needs one call here, made while
  // the old object still holds its slot.
  int NewObject() {
    int i = 0;
    while (used_.count(i)) ++i;
    used_.insert(i);
    maxObjects_ = std::max(maxObjects_, used_.size());
    return i;
  }

  // Selects the new object before deleting the old one, which must not be in use when it goes. A
  // pen in slot 0 is thus followed by one in a higher slot, and only then is 0 free again. A slot
  // of -1 means nothing to delete.
  void Replace(int& slot, int created) {
    Record(kSelectObject, {static_cast<int16_t>(created)});
    if (slot >= 0) {
      Record(kDeleteObject, {static_cast<int16_t>(slot)});
      used_.erase(slot);
    }
    slot = created;
  }

  void SelectPen(bool none) {
    int style = 5;  // null
    if (!none) {
      switch (pen_.style()) {
        case Qt::DashLine:
          style = 1;
          break;
        case Qt::DotLine:
          style = 2;
          break;
        case Qt::DashDotLine:
          style = 3;
          break;
        case Qt::DashDotDotLine:
          style = 4;
          break;
        case Qt::NoPen:
          style = 5;
          break;
        default:
          style = 0;
          break;
      }
    }
    const uint32_t color = ColorRef(pen_.color());
    // A pen of width 0 still draws a line in Qt, so it is written as width 1.
    const int width = std::max(1, pen_.width());
    // Style, width and colour have separate bits in the key, so equal keys mean the same pen and
    // no new records are needed.
    const uint64_t key =
        static_cast<uint64_t>(style) << 48 | static_cast<uint64_t>(width) << 32 | color;
    if (key == penKey_ && penSlot_ >= 0) return;
    penKey_ = key;
    const int obj = NewObject();
    Record(kCreatePen, {static_cast<int16_t>(style), static_cast<int16_t>(width), 0,
                        static_cast<int16_t>(color & 0xFFFF), static_cast<int16_t>(color >> 16)});
    Replace(penSlot_, obj);
  }

  void SelectBrush(bool none) {
    int style = 1, hatch = 0;  // null brush
    if (!none) {
      switch (brush_.style()) {
        case Qt::NoBrush:
          style = 1;
          break;
        case Qt::HorPattern:
          style = 2, hatch = 0;
          break;
        case Qt::VerPattern:
          style = 2, hatch = 1;
          break;
        case Qt::FDiagPattern:
          style = 2, hatch = 3;
          break;
        case Qt::BDiagPattern:
          style = 2, hatch = 2;
          break;
        case Qt::CrossPattern:
          style = 2, hatch = 4;
          break;
        case Qt::DiagCrossPattern:
          style = 2, hatch = 5;
          break;
        // Styles without a hatch of their own, such as gradients and dense patterns, become solid
        // in the brush's colour.
        default:
          style = 0;
          break;
      }
    }
    const uint32_t color = ColorRef(brush_.color());
    const uint64_t key =
        static_cast<uint64_t>(style) << 48 | static_cast<uint64_t>(hatch) << 32 | color;
    // The slot must be tested too: solid black has the key 0, which is also the initial brushKey_,
    // and would otherwise never be created.
    if (key == brushKey_ && brushSlot_ >= 0) return;
    brushKey_ = key;
    const int obj = NewObject();
    Record(kCreateBrush, {static_cast<int16_t>(style), static_cast<int16_t>(color & 0xFFFF),
                          static_cast<int16_t>(color >> 16), static_cast<int16_t>(hatch)});
    Replace(brushSlot_, obj);
  }

  void SelectFont(int pixels, int16_t escapement, int weight, bool italic, const QString& family) {
    const QString key =
        QString("%1/%2/%3/%4/%5").arg(pixels).arg(escapement).arg(weight).arg(italic).arg(family);
    if (key == fontKey_ && fontSlot_ >= 0) return;
    fontKey_ = key;
    // A negative height asks for the height of the characters, not of the line cell. The angle is
    // given twice, for the line of text and for its glyphs.
    std::vector<int16_t> p = {static_cast<int16_t>(-pixels), 0, escapement, escapement,
                              static_cast<int16_t>(weight)};
    p.push_back(static_cast<int16_t>(italic ? 1 : 0));  // italic, underline
    p.push_back(static_cast<int16_t>(204 << 8));        // strike-out, Cyrillic character set
    p.push_back(0);                                     // output and clip precision
    p.push_back(0);                                     // quality, pitch and family
    // At most 31 bytes of the name are kept, so that the 32-byte field ends in a zero.
    QByteArray face = family.toLatin1().left(31);
    face.resize(32, '\0');
    for (int i = 0; i < 32; i += 2)
      p.push_back(static_cast<int16_t>(static_cast<uint8_t>(face[i]) |
                                       static_cast<uint8_t>(face[i + 1]) << 8));
    const int obj = NewObject();
    Record(kCreateFont, p);
    Replace(fontSlot_, obj);
  }

  // Here x precedes y, as these are points in an array. Fewer than two points write nothing, so an
  // empty run may be flushed; points past 16000 are dropped.
  void Points(uint16_t function, const QPolygonF& poly) {
    if (poly.size() < 2) return;
    std::vector<int16_t> params;
    const int n = std::min<int>(poly.size(), 16000);
    params.push_back(static_cast<int16_t>(n));
    for (int i = 0; i < n; ++i) {
      params.push_back(Clamp16(poly[i].x()));
      params.push_back(Clamp16(poly[i].y()));
    }
    Record(function, params);
  }

  void Fill(const QPolygonF& poly) {
    QPolygonF clipped = poly.intersected(QPolygonF(clip_));
    if (clipped.size() < 3) return;
    SelectBrush(false);
    // The polygon record also outlines with the selected pen, so a null pen keeps the fill from
    // gaining a border.
    SelectPen(true);
    Points(kPolygon, clipped);
  }

  // Strokes a polyline segment by segment against the clip rectangle (Liang-Barsky), joining
  // the visible pieces into runs.
  void Stroke(const QPolygonF& poly) {
    SelectPen(false);
    QPolygonF run;
    auto flush = [&] {
      Points(kPolyline, run);
      run.clear();
    };
    for (int i = 1; i < poly.size(); ++i) {
      QPointF a = poly[i - 1], b = poly[i];
      // A coordinate that is not finite breaks the line: both segments touching that point are
      // left out.
      if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
          !std::isfinite(b.y())) {
        flush();
        continue;
      }
      double t0 = 0, t1 = 1;
      const double dx = b.x() - a.x(), dy = b.y() - a.y();
      const double p[4] = {-dx, dx, -dy, dy};
      // The point a + t * (dx, dy) is inside side k while t * p[k] <= q[k]. With a clip from 0 to
      // 100 and x going from -50 to 150, the left side gives t0 = 0.25 and the right side t1 =
      // 0.75, so x runs from 0 to 100.
      const double q[4] = {a.x() - clip_.left(), clip_.right() - a.x(), a.y() - clip_.top(),
                           clip_.bottom() - a.y()};
      bool visible = true;
      for (int k = 0; k < 4 && visible; ++k) {
        // Parallel to this side: the segment lies wholly within it or wholly beyond it, and there
        // is nothing to divide by.
        if (p[k] == 0) {
          if (q[k] < 0) visible = false;
        } else {
          const double t = q[k] / p[k];
          if (p[k] < 0)
            t0 = std::max(t0, t);
          else
            t1 = std::min(t1, t);
          if (t0 > t1) visible = false;
        }
      }
      if (!visible) {
        flush();
        continue;
      }
      const QPointF ca(a.x() + t0 * dx, a.y() + t0 * dy), cb(a.x() + t1 * dx, a.y() + t1 * dy);
      // A piece that starts where the run ends extends it; QPointF compares with a tolerance,
      // which absorbs rounding in the computed ends.
      if (run.isEmpty() || run.back() != ca) {
        flush();
        run << ca;
      }
      run << cb;
      // The segment left the clip before its end, so the line must not be carried on to where it
      // comes back in.
      if (t1 < 1) flush();
    }
    flush();
  }

  int width_, height_;
  ByteWriter body_;
  uint32_t maxRecord_ = 3;
  // Slots held by live objects; maxObjects_ keeps the largest number held at once, for the header.
  std::set<int> used_;
  size_t maxObjects_ = 0;
  int penSlot_ = -1, brushSlot_ = -1, fontSlot_ = -1;
  uint64_t penKey_ = 0, brushKey_ = 0;
  QString fontKey_;
  uint32_t textColor_ = 0xFFFFFFFF;
  QTransform transform_;
  QPen pen_;
  QBrush brush_;
  QFont font_;
  QRectF clip_;
};

class WmfDevice : public QPaintDevice {
 public:
  WmfDevice(int w, int h) : engine_(w, h), w_(w), h_(h) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  WmfEngine& Engine() { return engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return w_;
      case PdmHeight:
        return h_;
      case PdmWidthMM:
        // 25.4 mm to the inch in whole numbers: 960 pixels at 96 dpi give 254 mm.
        return w_ * 254 / (kDpi * 10);
      case PdmHeightMM:
        return h_ * 254 / (kDpi * 10);
      case PdmNumColors:
        return 0x7FFFFFFF;
      case PdmDepth:
        return 24;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return kDpi;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  // Mutable because paintEngine is const and yet must hand out an engine that painting changes.
  mutable WmfEngine engine_;
  int w_, h_;
};

}  // namespace

// The widget's current size serves as page, clip limit and bounding box, so one metafile unit is
// one widget pixel.
Bytes EncodeWmf(Chart& chart) {
  const QSize size = chart.Widget()->size();
  WmfDevice device(size.width(), size.height());
  chart.RenderTo(device, size);
  return device.Engine().Finish();
}

}  // namespace vrk::chart
