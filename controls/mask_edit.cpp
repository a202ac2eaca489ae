#include "controls/mask_edit.h"

namespace vrk {

namespace {

// Qt ends a mask at its first ';', so a ';' the text shows is held as the Greek question mark,
// which looks the same; Text() and SetText() give and take the plain one.
constexpr char16_t kShownSemicolon = u'\u037E';

}  // namespace

QString TranslateEditMask(const QString& mask) {
  // The last two fields are the save-literals flag and the blank; the body may hold ';' itself.
  QStringList parts = mask.split(';');
  QString blank = "_";
  if (parts.size() >= 3) {
    if (!parts.back().isEmpty()) blank = parts.back().left(1);
    parts.removeLast();
    parts.removeLast();
  } else if (parts.size() == 2) {
    parts.removeLast();
  }
  const QString body = parts.join(';');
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
    } else if (c == '/') {
      out += '.';  // the date separator of the program's (Russian) locale
    } else if (c == ';') {
      out += QChar(kShownSemicolon);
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
  t.replace(QChar(kShownSemicolon), ';');
  return t;
}

void TMaskEdit::SetText(const QString& text) {
  QString t = text;
  while (t.startsWith(' ')) t.remove(0, 1);
  if (t == Text()) return;
  t.replace(';', QChar(kShownSemicolon));
  setText(t);
  setCursorPosition(0);
}

}  // namespace vrk
