/*
 * Turns measured numbers into short read-out texts and puts them into labels and line edits. The
 * numeric formatters print into a local buffer and finish in Fit, so a result of the wrong length
 * becomes the overflow mark. ShowValue chains FormatValue and SetControlText; no state is kept
 * between calls.
 */
#include "views/show_value.h"

#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "controls/string_table.h"

namespace vrk {

const char kOverflowText[] = "***";

namespace {

// The length is what snprintf returned: negative after an error, and the untruncated length when
// the buffer was too small. Testing it first keeps fromLatin1 from reading past the buffer.
QString Fit(const char* text, int length) {
  if (length < 0 || length > kReadoutLength) return kOverflowText;
  return QString::fromLatin1(text, length);
}

}  // namespace

QString FormatValue(const char* format, double value) {
  if (value == -999.0) return LoadStr(111);
  char buf[64];
  int n;
  if (std::strcmp(format, "%d") == 0) {
    // Truncating before the range test lets 2147483647.9 through as 2147483647; casting a value
    // outside int would be undefined.
    const double t = std::trunc(value);
    if (!std::isfinite(t) || t > 2147483647.0 || t < -2147483648.0) return kOverflowText;
    n = std::snprintf(buf, sizeof buf, "%d", static_cast<int>(t));
  } else {
    if (!std::isfinite(value)) return kOverflowText;
    n = std::snprintf(buf, sizeof buf, format, value);
  }
  return Fit(buf, n);
}

void ShowValue(QWidget* control, const char* format, double value) {
  SetControlText(control, FormatValue(format, value));
}

void SetControlText(QWidget* control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control))
    label->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(control))
    edit->setText(text);
}

QString ExponentForm(double value) {
  if (!(value >= 1e-10) || !std::isfinite(value)) value = 0;  // NaN fails the comparison
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%5.1e", value);
  if (n <= 0 || n >= static_cast<int>(sizeof buf)) return kOverflowText;
  std::string s(buf, n);
  const std::size_t e = s.find('e');
  if (e != std::string::npos && e + 2 < s.size()) s.erase(e + 2, 1);  // e-05 -> e-5
  return Fit(s.c_str(), static_cast<int>(s.size()));
}

QString TimeText(double seconds, bool leadingBlank) {
  if (!(seconds > 0)) seconds = 0;
  // The largest time is 9999:59:59, ten characters, or eleven with the leading blank, which is
  // exactly kReadoutLength.
  if (seconds > 9999.0 * 3600 + 3599) return kOverflowText;
  const long total = static_cast<long>(seconds);
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%s%02ld:%02ld:%02ld", leadingBlank ? " " : "",
                              total / 3600, total / 60 % 60, total % 60);
  return Fit(buf, n);
}

QString ShowSignalTypeName(int signalType) {
  if (signalType > 0) return "SIN";
  switch (signalType) {
    case 0:
      return LoadStr(152);
    case -1:
      return LoadStr(141);
    case -2:
      return "O.131";
    case -3:
      return "O.42";
    case -6:
      return LoadStr(142);
    case -7:
      return LoadStr(144);
    case -9:
      return "O.81";
    default:
      return "     ";
  }
}

}  // namespace vrk
