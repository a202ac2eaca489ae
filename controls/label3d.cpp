#include "controls/label3d.h"

#include <QPainter>

namespace vrk {

TLabel3D::TLabel3D(QWidget* owner) : QLabel(owner) {}

void TLabel3D::SetStyle(TLabel3DStyle style) {
  style_ = style;
  update();
}

std::vector<TLabel3D::Pass> TLabel3D::TextPasses() const {
  const QPalette& pal = palette();
  const QColor shadow = pal.color(QPalette::Active, QPalette::Dark);
  const QColor highlight = pal.color(QPalette::Active, QPalette::Light);
  std::vector<Pass> passes;
  if (isEnabled()) {
    const QColor font = pal.color(QPalette::Active, QPalette::WindowText);
    passes.push_back({QPoint(-1, -1), style_ == lsLowered ? shadow : highlight});
    passes.push_back({QPoint(1, 1), style_ == lsLowered ? highlight : shadow});
    passes.push_back({QPoint(0, 0), font});
  } else {
    passes.push_back({QPoint(0, 0), pal.color(QPalette::Disabled, QPalette::WindowText)});
  }
  return passes;
}

void TLabel3D::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!Transparent) painter.fillRect(rect(), palette().color(QPalette::Window));
  DoDrawText1(painter);
}

void TLabel3D::DoDrawText1(QPainter& painter) {
  int flags = (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextExpandTabs;
  if (wordWrap()) flags |= Qt::TextWordWrap;
  if (ShowAccelChar) flags |= Qt::TextShowMnemonic;
  painter.setFont(font());
  const QRect r = contentsRect();
  for (const Pass& pass : TextPasses()) {
    painter.setPen(pass.color);
    painter.drawText(r.translated(pass.offset), flags, text());
  }
}

}  // namespace vrk
