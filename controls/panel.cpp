/*
 * Shows a label as a sunken, centred panel and keeps its background colour in the widget's own
 * palette, so no separate colour field can disagree with it.
 */
#include "controls/panel.h"

namespace vrk {

TPanel::TPanel(QWidget* owner, int width) : QLabel(owner) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAlignment(Qt::AlignCenter);
  setAutoFillBackground(true);
  if (width > 0) setFixedWidth(width);
}

QColor TPanel::Color() const {
  return palette().color(QPalette::Window);
}

void TPanel::SetColor(const QColor& color) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, color);
  setPalette(pal);
}

}  // namespace vrk
