/*
 * Builds a grid of radio buttons from the item texts and paints the frame and caption around it.
 * Item indexes serve as button ids, so a check by the user or by SetItemIndex reaches the same
 * toggled handler, which stores the index and emits Click. Changing the items or the columns
 * deletes the buttons and creates new ones.
 */
#include "controls/radiogroup_border.h"

#include <QGridLayout>
#include <QPainter>
#include <QRadioButton>

#include "controls/vcl.h"

namespace vrk {

TRadioGroup_Border::TRadioGroup_Border(QWidget* owner) : QWidget(owner) {
  layout_ = new QGridLayout(this);
  const int h = fontMetrics().height();
  layout_->setContentsMargins(8, h + 2, 8, 4);
  group_.setExclusive(true);
  connect(&group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    // Moving the check toggles two buttons; ignoring the one that goes off makes Click come once,
    // with the new index already stored.
    if (!on || id == itemIndex_) return;
    itemIndex_ = id;
    emit Click();
  });
}

void TRadioGroup_Border::SetBorder(bool border) {
  border_ = border;
  update();
}

void TRadioGroup_Border::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TRadioGroup_Border::SetItems(const QStringList& items) {
  items_ = items;
  itemIndex_ = -1;
  Rebuild();
}

void TRadioGroup_Border::SetColumns(int columns) {
  columns_ = qMax(1, columns);
  Rebuild();
}

QAbstractButton* TRadioGroup_Border::Button(int index) const {
  return group_.button(index);
}

void TRadioGroup_Border::SetItemIndex(int index) {
  if (index < 0 || index >= items_.size()) {
    if (auto* b = qobject_cast<QRadioButton*>(group_.button(itemIndex_))) {
      // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
      // this one call. The toggled handler ignores the uncheck, which is why Click is emitted
      // below.
      group_.setExclusive(false);
      b->setChecked(false);
      group_.setExclusive(true);
    }
    const bool changed = itemIndex_ != -1;
    itemIndex_ = -1;
    if (changed) emit Click();
    return;
  }
  group_.button(index)->setChecked(true);
}

void TRadioGroup_Border::Rebuild() {
  for (QAbstractButton* b : group_.buttons()) {
    group_.removeButton(b);
    delete b;
  }
  // Rounded up, and filled down each column: 5 items in 2 columns give 3 rows, so item 3 goes to
  // row 0 of column 1.
  const int rows = (items_.size() + columns_ - 1) / columns_;
  for (int i = 0; i < items_.size(); ++i) {
    auto* b = new QRadioButton(items_[i], this);
    group_.addButton(b, i);
    layout_->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
  }
}

void TRadioGroup_Border::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  const QPalette& pal = palette();
  const int h = painter.fontMetrics().height();
  // The frame's top line runs behind the caption near its middle: a text height of 16 starts it at
  // y = 7.
  QRect r(0, h / 2 - 1, width(), height() - (h / 2 - 1));
  QColor frame = pal.color(QPalette::Shadow);  // the window-frame colour
  if (Ctl3D && border_) {
    r.adjust(1, 1, 0, 0);
    painter.setPen(pal.color(QPalette::Light));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    r.translate(-1, -1);
    frame = pal.color(QPalette::Dark);
  }
  if (border_) {
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
  }
  if (!caption_.isEmpty()) {
    const int w = painter.fontMetrics().horizontalAdvance(caption_);
    const int left = layoutDirection() == Qt::RightToLeft ? width() - w - 8 : 8;
    const QRect textRect(left, 0, w, h);
    // Comes after the frame, to blank the piece of line behind the caption.
    painter.fillRect(textRect, pal.color(QPalette::Window));
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::TextSingleLine, caption_);
  }
}

}  // namespace vrk
