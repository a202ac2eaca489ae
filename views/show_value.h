#pragma once

// Texts of the read-outs: measured values, ratios in exponent form, times and signal names.

#include <QString>

class QWidget;

namespace vrk {

// Read-out texts hold at most this many characters; longer ones show kOverflowText.
inline constexpr int kReadoutLength = 11;
extern const char kOverflowText[];

// -999 exactly (not measured) gives "нет"; "%d" truncates towards zero; any other format is
// printf's for a double.
QString FormatValue(const char* format, double value);
// Writes FormatValue into a label, panel or edit.
void ShowValue(QWidget* control, const char* format, double value);
// The text of a label, panel or edit.
void SetControlText(QWidget* control, const QString& text);

// "%5.1e" with the first exponent digit dropped (1.2e-5, 0.0e+0); below 1e-10 or not a
// number counts as 0.
QString ExponentForm(double value);

// Seconds as "%02d:%02d:%02d" (hours may pass 23, negatives show as 0), with a leading blank
// when asked.
QString TimeText(double seconds, bool leadingBlank);

// The name of a signal type: "SIN" for a tone, "Шум", "МЧС", "O.131", "O.42", "Эхо",
// "Импеданс", "O.81", else five blanks.
QString ShowSignalTypeName(int signalType);

}  // namespace vrk
