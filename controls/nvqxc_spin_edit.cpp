#include "controls/nvqxc_spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QToolButton>
#include <charconv>
#include <cmath>
#include <string>

#include "controls/beep.h"
#include "platform/number_text.h"

namespace vrk {

double ParseFieldNumber(const QString& text) {
  const std::string s = text.toStdString();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') number += '-';
    ++i;
  }
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      number += c;
      digits = true;
    } else if ((c == '.' || c == ',') && !point) {
      number += '.';
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  // An exponent counts only when at least one digit follows it.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    const std::size_t first = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') exponent += s[j++];
    if (j > first) number += exponent;
  }
  double value = 0.0;
  const char* begin = number.data();
  const auto [end, ec] = std::from_chars(begin, begin + number.size(), value);
  (void)end;
  if (ec != std::errc() || !std::isfinite(value)) return 0.0;
  return value;
}

TNvQXCSpinEdit::TNvQXCSpinEdit(QWidget* owner) : QLineEdit(owner) {
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setObjectName("UpButton");
  down_->setObjectName("DownButton");
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { UpClick(); });
  connect(down_, &QToolButton::clicked, this, [this] { DownClick(); });
  connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
  setText("0");
  setCursorPosition(0);
  LayoutButtons();
}

double TNvQXCSpinEdit::ShownValue() const {
  return ParseFieldNumber(text());
}

void TNvQXCSpinEdit::SetMinValue(double v) {
  MinValue_ = v;
  DesignIncrementTaken_ = false;
}

void TNvQXCSpinEdit::SetMaxValue(double v) {
  MaxValue_ = v;
  DesignIncrementTaken_ = false;
}

double TNvQXCSpinEdit::GetValue() {
  if (!DesignIncrementTaken_) {
    DesignIncrement_ = Increment_;
    DesignIncrementTaken_ = true;
  }
  const QString copy = text();
  const int len = copy.size();
  int sep = 0;  // index of the last separator, 0 when there is none
  for (int i = 0; i < len; ++i)
    if (copy[i] == ',' || copy[i] == '.') sep = i;
  const double value = ParseFieldNumber(copy);
  const int pos = hasSelectedText() ? selectionStart() : cursorPosition();
  if (pos == len) {
    Increment_ = DesignIncrement_;
  } else if (pos > 0 && pos < len) {
    int exponent;
    if (sep > 0)
      exponent = pos > sep ? sep - pos : sep - pos - 1;
    else
      exponent = len - pos - 1;
    Increment_ = std::pow(10.0, exponent);
  }
  return value;
}

void TNvQXCSpinEdit::SetValue(double x) {
  const QString t = QString::fromStdString(FloatToStr(CheckValue(x)));
  const bool same = t == text();
  setText(t);
  setCursorPosition(0);
  // The edit control reports a write of the same text as a change too.
  if (same) emit Change();
}

double TNvQXCSpinEdit::CheckValue(double x) const {
  if (MaxValue_ == MinValue_) return MaxValue_;
  if (x < MinValue_) return MinValue_;
  if (x > MaxValue_) return MaxValue_;
  return x;
}

void TNvQXCSpinEdit::CheckLength() {
  if (MaxLength > 0 && text().size() > MaxLength) setText(text().left(MaxLength));
}

bool TNvQXCSpinEdit::IsValidChar(QChar ch) {
  const char16_t c = ch.unicode();
  bool ok = c == '+' || c == ',' || c == '-' || c == '.' || (c >= '0' && c <= '9');
  if (MaxLength > 0 && text().size() >= MaxLength) ok = false;
  if (c == 13) SetValue(CheckValue(GetValue()));
  if (c == 8 || c == '.') ok = true;
  if (!EditorEnabled) ok = false;
  return ok;
}

void TNvQXCSpinEdit::UpClick() {
  if (isReadOnly()) {
    MessageBeep();
    return;
  }
  const double v = GetValue();
  SetValue(v + Increment_);
}

void TNvQXCSpinEdit::DownClick() {
  if (isReadOnly()) {
    MessageBeep();
    return;
  }
  const double v = GetValue();
  SetValue(v - Increment_);
}

void TNvQXCSpinEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      UpClick();
      event->accept();
      return;
    case Qt::Key_Down:
      DownClick();
      event->accept();
      return;
    default:
      break;
  }
  if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
    if (!EditorEnabled || isReadOnly()) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
    return;
  }
  QChar ch;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    ch = QChar(13);
  else if (event->key() == Qt::Key_Backspace)
    ch = QChar(8);
  else if (!event->text().isEmpty() && !(event->modifiers() & Qt::ControlModifier) &&
           event->text()[0].isPrint())
    ch = event->text()[0];
  if (ch.isNull()) {  // caret movement, Delete, copy and the like
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (!IsValidChar(ch)) {
    MessageBeep();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TNvQXCSpinEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  const bool mouseHeld = QApplication::mouseButtons() & Qt::LeftButton;
  if (AutoSelect && !mouseHeld)
    selectAll();
  else if (!AutoSelect && hasSelectedText())
    deselect();
}

void TNvQXCSpinEdit::focusOutEvent(QFocusEvent* event) {
  SetValue(CheckValue(GetValue()));
  QLineEdit::focusOutEvent(event);
}

void TNvQXCSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  LayoutButtons();
}

void TNvQXCSpinEdit::LayoutButtons() {
  const int w = qMax(12, height() * 3 / 5);
  const int h = height() / 2;
  up_->setGeometry(width() - w, 0, w, h);
  down_->setGeometry(width() - w, h, w, height() - h);
  setTextMargins(0, 0, w, 0);
}

}  // namespace vrk
