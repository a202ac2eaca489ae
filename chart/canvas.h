#pragma once
// The canvas of the after-draw event: a pen, a brush (with the hatch styles), a font and the
// few drawing calls the views make, in widget pixels.
#include <QFont>
#include <QPoint>
#include <QString>
#include <vector>

#include "chart/color.h"

class QPainter;

namespace vrk::chart {

class Chart;

// Numbered as configuration and mask files store brush styles.
enum class BrushStyle {
  Solid = 0,
  Clear,
  Horizontal,
  Vertical,
  FDiagonal,
  BDiagonal,
  Cross,
  DiagCross
};

enum class PenStyle { Solid = 0, Dash, Dot, DashDot, DashDotDot, Clear };

class ChartCanvas {
 public:
  ChartCanvas(QPainter& painter, const Chart& chart);

  void SetPen(TColor color, int width = 1, PenStyle style = PenStyle::Solid);
  void SetBrush(TColor color, BrushStyle style = BrushStyle::Solid);
  TColor BrushColor() const { return brushColor_; }
  BrushStyle Brush() const { return brushStyle_; }
  void SetFont(const QFont& font, TColor color = clBlack);
  QFont Font() const { return font_; }

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const std::vector<QPoint>& points);
  void Polygon(const std::vector<QPoint>& points);  // outlined with the pen, filled with the brush
  void Rectangle(int left, int top, int right, int bottom);
  void FillRect(int left, int top, int right, int bottom);  // brush only
  // Text with its top-left corner at (x, y); a solid brush fills the text's box first.
  void TextOut(int x, int y, const QString& text);
  int TextWidth(const QString& text) const;
  int TextHeight(const QString& text) const;
  // Restricts drawing to the plotting area as last drawn (or lifts the restriction).
  void ClipToPlot(bool on);

  const Chart& Owner() const { return chart_; }

 private:
  void ApplyPen();
  void ApplyBrush();
  QPainter& p_;
  const Chart& chart_;
  TColor penColor_ = clBlack, brushColor_ = clWhite, fontColor_ = clBlack;
  int penWidth_ = 1;
  PenStyle penStyle_ = PenStyle::Solid;
  BrushStyle brushStyle_ = BrushStyle::Solid;
  QFont font_;
  QPoint pos_;
};

}  // namespace vrk::chart
