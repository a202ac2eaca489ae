/*
 * Draws on a borrowed painter while keeping its own copy of pen, brush and font. Pen and brush
 * changes reach the painter at once, so the shape calls use whatever it holds; the font and its
 * colour wait until TextOut. MoveTo and LineTo share a current position that the other calls leave
 * alone.
 */
#include "chart/canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include "chart/chart.h"

namespace vrk::chart {

ChartCanvas::ChartCanvas(QPainter& painter, const Chart& chart)
    : p_(painter), chart_(chart), font_(painter.font()) {
  // Replaces the pen and brush the painter came with, so that it agrees with the default fields
  // from the start.
  ApplyPen();
  ApplyBrush();
}

void ChartCanvas::SetPen(TColor color, int width, PenStyle style) {
  penColor_ = color;
  penWidth_ = width;
  penStyle_ = style;
  ApplyPen();
}

void ChartCanvas::SetBrush(TColor color, BrushStyle style) {
  brushColor_ = color;
  brushStyle_ = style;
  ApplyBrush();
}

void ChartCanvas::SetFont(const QFont& font, TColor color) {
  font_ = font;
  fontColor_ = color;
}

void ChartCanvas::ApplyPen() {
  // Indexed by the enum's value, so the order must match PenStyle.
  static const Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                         Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
  QPen pen(ColorFromTColor(penColor_));
  pen.setWidth(penWidth_ < 1 ? 1 : penWidth_);
  pen.setStyle(kStyles[static_cast<int>(penStyle_)]);
  pen.setCapStyle(Qt::FlatCap);
  p_.setPen(pen);
}

void ChartCanvas::ApplyBrush() {
  // Same order as BrushStyle: FDiagonal is 4 and picks Qt::FDiagPattern.
  static const Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                           Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                           Qt::CrossPattern, Qt::DiagCrossPattern};
  p_.setBrush(QBrush(ColorFromTColor(brushColor_), kStyles[static_cast<int>(brushStyle_)]));
}

void ChartCanvas::MoveTo(int x, int y) {
  pos_ = QPoint(x, y);
}

void ChartCanvas::LineTo(int x, int y) {
  p_.drawLine(pos_, QPoint(x, y));
  pos_ = QPoint(x, y);
}

void ChartCanvas::Polyline(const std::vector<QPoint>& points) {
  if (points.empty()) return;
  p_.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void ChartCanvas::Polygon(const std::vector<QPoint>& points) {
  if (points.empty()) return;
  p_.drawPolygon(points.data(), static_cast<int>(points.size()));
}

void ChartCanvas::Rectangle(int left, int top, int right, int bottom) {
  p_.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void ChartCanvas::FillRect(int left, int top, int right, int bottom) {
  // QRect takes inclusive corners, hence the - 1: left 0 and right 10 fill columns 0 to 9.
  p_.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), p_.brush());
}

void ChartCanvas::TextOut(int x, int y, const QString& text) {
  // The text's font and colour must not outlast this call, or later lines would take the font's
  // colour.
  p_.save();
  p_.setFont(font_);
  QFontMetrics fm(font_);
  QRect box(x, y, fm.horizontalAdvance(text), fm.height());
  if (brushStyle_ == BrushStyle::Solid) p_.fillRect(box, ColorFromTColor(brushColor_));
  p_.setPen(ColorFromTColor(fontColor_));
  // Qt places text by its baseline, so the ascent is added to make y the top.
  p_.drawText(QPoint(x, y + fm.ascent()), text);
  p_.restore();
}

int ChartCanvas::TextWidth(const QString& text) const {
  return QFontMetrics(font_).horizontalAdvance(text);
}

int ChartCanvas::TextHeight(const QString&) const {
  return QFontMetrics(font_).height();
}

void ChartCanvas::ClipToPlot(bool on) {
  if (on)
    p_.setClipRect(chart_.PlotRect());
  else
    p_.setClipping(false);
}

}  // namespace vrk::chart
