#include "controls/mask_edit.h"

namespace vrk {

QString TranslateEditMask(const QString& mask) {
  const QStringList parts = mask.split(';');
  const QString body = parts.value(0);
  const QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : "_";
  QString out;
  for (int i = 0; i < body.size(); ++i) {
    const QChar c = body[i];
    if (c == '!') continue;  // Qt keeps optional blanks where they stand
    if (c == '\\' && i + 1 < body.size()) {
      out += '\\';
      out += body[++i];
    } else if (c == '0') {
      out += '9';  // required digit
    } else if (c == '9') {
      out += '0';  // optional digit
    } else if (c == 'L' || c == 'l' || c == 'A' || c == 'a' || c == 'C' || c == 'c' || c == '#') {
      // Letters and alphanumerics mean the same in both languages except '#' (digit or sign).
      out += c == '#' ? QChar('#') : c;
    } else if (c == '>' || c == '<') {
      out += c;
    } else {
      // Qt's own special characters stand for themselves only when escaped.
      if (QString("9NnXxDdHhBb!{}[]").contains(c)) out += '\\';
      out += c;
    }
  }
  return out + ";" + blank;
}

TMaskEdit::TMaskEdit(QWidget* owner) : QLineEdit(owner) {
  connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

void TMaskEdit::SetEditMask(const QString& mask) {
  mask_ = mask;
  const QString qt = TranslateEditMask(mask);
  blank_ = qt.back();
  setInputMask(qt);
}

QString TMaskEdit::Text() const {
  QString t = displayText();
  t.replace(blank_, ' ');
  return t;
}

void TMaskEdit::SetText(const QString& text) {
  QString t = text;
  while (t.startsWith(' ')) t.remove(0, 1);
  if (t == Text()) return;
  setText(t);
  setCursorPosition(0);
}

}  // namespace vrk
