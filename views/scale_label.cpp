/*
 * Shows one chosen parameter in large digits in a window that stays on top. ShowScaleLabel stores
 * the number and updates at once; each later update looks up the value, has ScaleValueText format
 * it and fits the width to the new text. The height set by the user determines the font sizes, and
 * these determine the width. Inputs, Factors and the other hooks may be unset, in which case
 * defaults are used.
 */
#include "views/scale_label.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/help_service.h"
#include "controls/string_table.h"
#include "views/chart_helpers.h"
#include "views/keys.h"
#include "views/param_numbers.h"

namespace vrk {

namespace {

constexpr int kMaxNumberText = 11;  // as long as any read-out of the program
const char kOverflow[] = "***";

// The same parameters that TRand_Form shows with %d: totals and increases, which take no decimals
// here either.
bool IsCounter(int n) {
  switch (n) {
    case 20:
    case 21:
    case 24:
    case 25:
    case 28:
    case 29:
    case 34:
    case 35:
      return true;
    default:
      return n >= 40 && n <= 49;
  }
}

QString Printf(const char* format, double v) {
  if (!std::isfinite(v)) return kOverflow;
  char buf[64];
  // snprintf returns the length of the full text even when the buffer cut it, so this one test
  // covers both limits. With %1.2f, 123456789.12 needs 12 characters and becomes the overflow
  // text.
  const int len = std::snprintf(buf, sizeof buf, format, v);
  if (len < 0 || len > kMaxNumberText) return kOverflow;
  return QString::fromLatin1(buf, len);
}

// The largest pixel size whose line (ascent and descent) is at most lineHeight high: the
// letters' height of the designed form is their cell's, not their em's.
int PixelSizeForLine(QFont font, int lineHeight) {
  constexpr int kProbe = 100;
  font.setPixelSize(kProbe);
  // Scales from a probe at 100 pixels, then corrects by single steps, since font heights are
  // rounded and not strictly proportional. If the probe is 115 high, a line of 55 starts at 47.
  // The result is at least 1, even for a line height of 0.
  int size = std::max(1, lineHeight * kProbe / std::max(1, QFontMetrics(font).height()));
  auto lineAt = [&font](int pixels) {
    font.setPixelSize(pixels);
    return QFontMetrics(font).height();
  };
  while (size > 1 && lineAt(size) > lineHeight) --size;
  while (lineAt(size + 1) <= lineHeight) ++size;
  return size;
}

// Width a centred line needs so that its ink, which bold glyphs carry past their advance on
// either side, stays inside.
int LineWidth(const QLabel* l) {
  const QFontMetrics m = l->fontMetrics();
  const int advance = m.horizontalAdvance(l->text());
  const QRect ink = m.boundingRect(l->text());
  // With an advance of 100 and ink from -2 to 100, the overhangs are 2 and 1; the larger counts on
  // both sides because the text is centred, giving 104.
  const int overhang = std::max({0, -ink.left(), ink.right() + 1 - advance});
  return advance + 2 * overhang;
}

QString Counter(double v) {
  const double t = std::trunc(v);
  // Checked before the cast, which is undefined outside the range of int; NaN and infinity end
  // here too. A value of 3.9 is shown as 3.
  if (!std::isfinite(t) || t > 2147483647.0 || t < -2147483648.0) return kOverflow;
  return QString::number(static_cast<int>(t));
}

}  // namespace

// The branches test only the upper end of a number range, so their order matters and counters must
// come first. From 576 to 803 the ranges are 38 numbers long. resolution01 affects only numbers
// below 50: 3.14159 becomes 3.1 with it and 3.14 without. Above 879 the number stays empty and
// only the unit follows.
QString ScaleValueText(int n, float value, const QString& unitIn, bool resolution01,
                       const TableUnitFactors& f) {
  if (value == -999.0f) return LoadStr(300);
  QString unit = unitIn, number;
  const double v = value;
  // Replaces the caller's unit to match the scaling: 0.125 reads 0.125 with factor 1, and 125 with
  // a factor of 1000.
  auto delay = [&](int factor) {
    if (factor == 1) {
      number = Printf("%1.3f", v);
      unit = LoadStr(143);
    } else {
      number = Printf("%1.0f", v * factor);
      unit = LoadStr(293);
    }
  };
  if (IsCounter(n)) {
    number = Counter(v);
  } else if (n < 50) {
    number = Printf(resolution01 ? "%1.1f" : "%1.2f", v);
  } else if (n <= 575) {
    number = Printf("%1.2f", v);
  } else if (n <= 613) {
    delay(f.McsDelayFactor());
  } else if (n <= 651) {
    number = Printf("%1.1f", v);
  } else if (n <= 689) {
    delay(f.O81DelayFactor());
  } else if (n <= 727) {
    number = Printf("%1.1f", v);
  } else if (n <= 765) {
    // Above this limit the text for a missing value is shown, without a unit.
    if (value > 12000) {
      number = LoadStr(300);
      unit.clear();
    } else if (f.ZUnitFactor() == 1) {
      number = Printf("%1.1f", v);
      unit = LoadStr(254);
    } else {
      number = Printf("%1.4f", v / f.ZUnitFactor());
      unit = LoadStr(295);
    }
  } else if (n <= 803) {
    if (f.CUnitFactor() == 1) {
      number = Printf("%1.4f", v);
      unit = LoadStr(257);
    } else {
      number = Printf("%1.1f", v * f.CUnitFactor());
      unit = LoadStr(255);
    }
  } else if (n <= 879) {
    number = Printf("%1.1f", v);
  }
  return number + " " + unit;
}

TFormScaleLabel::TFormScaleLabel(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("FormScaleLabel");
  HelpService::SetHelpContext(this, 74);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, ColorFromTColor(clNavy));
  setPalette(p);
  auto make = [this](const char* name, TColor color) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    QFont f("Arial");
    f.setBold(true);
    l->setFont(f);
    QPalette lp = l->palette();
    lp.setColor(QPalette::WindowText, ColorFromTColor(color));
    l->setPalette(lp);
    return l;
  };
  Label1 = make("Label1", clYellow);
  Label2 = make("Label2", clWhite);
  resize(313, 139);
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  // A hidden widget gets its resize event only when shown, so the fonts and labels are set up here
  // directly.
  FormResize();
}

void TFormScaleLabel::ShowScaleLabel(int n) {
  // Must be set before the update below, which reads the number from this field and does nothing
  // while it is negative.
  ScaleParamNo = n;
  show();
  raise();
  const QString name = ParamName ? ParamName(n) : ParamBaseName(n);
  setWindowTitle(name);
  Label1->setText(name);
  UpdateScaleLabel();
}

void TFormScaleLabel::UpdateScaleLabel() {
  if (ScaleParamNo < 0) return;
  UpdateScaleLabel(Inputs ? Inputs() : TrendInputs{});
}

void TFormScaleLabel::UpdateScaleLabel(const TrendInputs& in) {
  const int n = ScaleParamNo;
  if (n < 0) return;
  double value = kNotMeasured;
  QString unit;
  if (ParamValue(in.results, in.size, in.signalType, n, value)) {
    // These three are the relative times; FormatScaleValue replaces their text with that of
    // RelativeTimeText, so a unit would not fit.
    unit = (n == 27 || n == 31 || n == 37) ? QString() : ParamUnit(n);
  } else {
    value = kNotMeasured;
  }
  FormatScaleValue(n, static_cast<float>(value), unit);
}

void TFormScaleLabel::FormatScaleValue(int n, float value, const QString& unit) {
  // Stands in while no Factors are attached; static, so that it is built once.
  static const TableUnitFactors ones;
  if (value == -999.0f) {
    Label2->setText(LoadStr(300));
  } else {
    Label2->setText(
        ScaleValueText(n, value, unit, Resolution01 && Resolution01(), Factors ? *Factors : ones));
    if ((n == 27 || n == 31 || n == 37) && RelativeTimeText) Label2->setText(RelativeTimeText(n));
  }
  FitWidth();
}

void TFormScaleLabel::FormResize() {
  const int h = height();
  QFont f1 = Label1->font(), f2 = Label2->font();
  // The two labels share the height 40 to 60: a window 139 high gives lines of at most 55 and 83
  // pixels.
  f1.setPixelSize(PixelSizeForLine(f1, static_cast<int>(h * 0.4)));
  f2.setPixelSize(PixelSizeForLine(f2, static_cast<int>(h * 0.6)));
  Label1->setFont(f1);
  Label2->setFont(f2);
  FitWidth();
}

void TFormScaleLabel::FitWidth() {
  const int width = std::max(LineWidth(Label1), LineWidth(Label2)) + 5;
  const int h1 = Label1->fontMetrics().height();
  Label1->setGeometry(0, 0, width, h1);
  Label2->setGeometry(0, h1, width, Label2->fontMetrics().height());
  // The flag stops the recursion in which resize would call resizeEvent, FormResize and this
  // method again. The height is passed on unchanged, so the fonts just chosen remain right.
  if (width != this->width() && !resizing_) {
    resizing_ = true;
    resize(width, height());
    resizing_ = false;
  }
}

void TFormScaleLabel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!resizing_) FormResize();
}

void TFormScaleLabel::keyPressEvent(QKeyEvent* e) {
  // A zero key means there is no virtual key to handle; the event goes on to QWidget in both
  // cases.
  if (const int key = VirtualKeyOf(*e)) ChartWindowKeys(key, ShiftStateOf(e->modifiers()), this);
  QWidget::keyPressEvent(e);
}

}  // namespace vrk
