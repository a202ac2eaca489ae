/*
 * Plots the picked parameters against time, one line series each on a shared chart. An update
 * passes its frame to AddFrame, which works out the frame's time, moves the time axis and adds a
 * point for each selected parameter that has a value. pointTime_, mode_ and replay_ carry the
 * frame on to BreakOnModeChange and AddPoint, so they must be set before those run.
 * SelectParameter creates, recolours and removes series, keeping ParamSeries and ParamSelected in
 * step. The value axis shows one unit at a time, and UnitRanges remembers the zoom of each.
 */
#include "views/trend_window.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "controls/dialogs.h"
#include "controls/string_table.h"
#include "views/chart_helpers.h"

namespace vrk {

uint8_t TrendStarted = 0;

namespace {

struct UnitRow {
  const char* title;
  const char* format;
  bool upright;
  float increment;
  double min, max;
};

// The row number is the slot number that SetUnitsSlot and UnitRanges use, so reordering the rows
// would attach stored ranges to other units.
const UnitRow kUnits[kUnitSlots] = {
    {"дБ", "###0.#", false, 0.2f, -140, 80},   {"дБм", "###0.#", false, 0.2f, -140, 80},
    {"Гц", "###0.#", false, 0.2f, -100, 3400}, {"%", "###0.#", false, 0.1f, 0, 100},
    {"шт", "###0.", false, 1.0f, 0, 32000},    {"град.", "###0.#", false, 0.1f, 0, 90},
    {"1E", "###0.#", true, 1.0f, -9, 0},       {"мс", "###0.###", false, 0.002f, -25, 25},
    {"Ом", "###0.#", false, 1.0f, 0, 12000},   {"мкФ", "###0.####", false, 0.0002f, 0, 3},
    {"мГн", "###0.#", false, 0.2f, 0, 12000},
};

// The colours new series take in turn, the first one no series uses yet.
constexpr TColor kSeriesColors[] = {clRed,     clGreen,  clYellow, clBlue,   clWhite, clGray,
                                    clFuchsia, clTeal,   clNavy,   clMaroon, clLime,  clOlive,
                                    clPurple,  clSilver, clAqua,   clBlack};

constexpr const char* kTimeFormat = "hh:mm:ss";
constexpr const char* kDateTimeFormat = "hh:mm:ss dd.mm.yyyy";

// Local time in days since 1899-12-30, the scale TrendFrameTime uses too; 25569 is the day number
// of 1970-01-01. Noon on 1970-01-02 local time gives 1.5 + 25569 = 25570.5.
double NowDays() {
  const QDateTime now = QDateTime::currentDateTime();
  const qint64 local = now.toSecsSinceEpoch() + now.offsetFromUtc();
  return local / 86400.0 + 25569.0 + now.time().msec() / 86400000.0;
}

}  // namespace

double TrendFrameTime(const SessionStartTime& start, int32_t timeSec) {
  // The zone is in minutes and is subtracted, so -180 adds three hours. Adding 0.5 before the
  // truncation rounds to the nearest second: time 1000, millitm 700, timeSec 5, zone -180 and no
  // DST give 11806.2, hence 11806.
  const double seconds = std::trunc(static_cast<double>(start.time) + start.millitm * 0.001 +
                                    timeSec - start.timezone * 60.0 + start.dstflag * 3600.0 + 0.5);
  return seconds / 86400.0 + 25569.0;
}

void ChooseSeriesColor(chart::Chart& chart, chart::ChartSeries& series, const QString& caption) {
  QColor color = ColorFromTColor(series.Color());
  if (!CurrentDialogs().ChooseColor(chart.Widget(), caption, color)) return;
  const TColor chosen = TColorFromColor(color);
  // Both colours go through QColor before the comparison, so two TColor values that stand for the
  // same colour match. The choice is stored even when it hides the series, and picking another
  // colour later shows it again.
  series.SetActive(chosen != TColorFromColor(ColorFromTColor(chart.BackColor())));
  series.SetColor(chosen);
  chart.Invalidate();
}

TForm_Signal::TForm_Signal(QWidget* parent) : ChartWindow(parent, 6) {
  SetHelpContext(73);
  setWindowTitle(QString::fromUtf8("Выбранные параметры. Динамика изменения"));
  Cursors->Role = CursorChartRole::Trend;
  TrendStarted = 0;
  TimeWindowMinutes = 1.5f;
  TrendTimeMax = NowDays();
  TrendTimeMin = TrendTimeMax - TimeWindowMinutes * kDaysPerMinute;
  LastTrendMode = -100;
  // Must come before SetUnitsSlot: SetUnits gives a slot its default range only while the slot is
  // marked empty.
  UnitRanges.fill({kEmptySlot, kEmptySlot});
  SetUnitsSlot(1);
  chart::ChartAxis& bottom = Chart1.BottomAxis();
  bottom.SetDateTime(true);
  bottom.SetDateTimeFormat(kTimeFormat);
  SetAxisRange(bottom, kTrendIncrement, TrendTimeMin, TrendTimeMax);
  // Black like the program's other charts: the default trends include a white one.
  Chart1.SetBackColor(clBlack);
  Chart1.SetLegendVisible(true);
  Chart1.SetLegendColor(clBtnFace);  // the white "Сигнал" swatch shows on it
  Chart1.OnLegendClick = [this](chart::ChartSeries*) { Chart1ClickLegend(); };
  for (int n = 0; n < kParamCount; ++n) ParamNames[n] = ParamBaseName(n);
  for (WindowPlacement& p : Placements) p.Enabled = 1;
  // Series1 stays out of the legend; SelectParameter copies its pointer and marks settings to each
  // new series.
  Series1->SetShowInLegend(false);
}

TForm_Signal::~TForm_Signal() {
  for (int n = 0; n < kParamCount; ++n)
    if (ParamSeries[n]) Chart1.RemoveSeries(ParamSeries[n]);
}

// The new width reaches the axis by adding the current frame again, so with the start button
// enabled or Inputs unset it waits for a later frame.
void TForm_Signal::SetTimeWindow(float minutes) {
  TimeWindowMinutes = minutes;
  UpdateGraph();
}

void TForm_Signal::UpdateGraph() {
  ChartWindow::UpdateGraph();
  if (Host().StartButtonEnabled() || !Inputs) return;
  AddFrame(Inputs());
}

void TForm_Signal::UpdateGraph(const TrendInputs& frame) {
  ChartWindow::UpdateGraph();
  if (Host().StartButtonEnabled()) return;
  AddFrame(frame);
}

void TForm_Signal::AddFrame(const TrendInputs& in) {
  if (TrendStarted == 0) {
    // Only Series1 is cleared on the first frame; the picked series keep their points.
    TrendStarted = 1;
    Series1->Clear();
  }
  replay_ = in.replay;
  pointTime_ = TrendFrameTime(in.start, in.timeSec);
  if (in.paused) {
    // The axis stays where the operator left it; points keep their own frame time.
    TrendTimeMin = Chart1.BottomAxis().DrawnMinimum();
    TrendTimeMax = Chart1.BottomAxis().DrawnMaximum();
  } else {
    TrendTimeMax = pointTime_;
    // A window of 1.5 minutes puts the left edge about 0.00104 days, or 90 seconds, before the
    // frame.
    TrendTimeMin = pointTime_ - TimeWindowMinutes * kDaysPerMinute;
  }
  SetAxisRange(Chart1.BottomAxis(), kTrendIncrement, TrendTimeMin, TrendTimeMax);
  const int mode = in.signalType;
  mode_ = mode;
  // Runs before the values are added, so a parameter measured in both modes gets its break first
  // and then its new value, both at this frame's time.
  BreakOnModeChange();
  for (int n : ParamsOfMode(mode)) {
    double value;
    if (ParamSelected[n] && ParamValue(in.results, in.size, mode, n, value)) AddPoint(n, value);
  }
  Chart1.Invalidate();
}

// On a change of mode, each selected parameter of the previous mode gets a kNotMeasured point at
// the new frame's time, so old and new measurements don't follow each other directly.
// LastTrendMode is updated last because the loop still needs the old mode.
void TForm_Signal::BreakOnModeChange() {
  if (mode_ == LastTrendMode) return;
  for (int n : ParamsOfMode(LastTrendMode))
    if (ParamSelected[n]) AddPoint(n, kNotMeasured);
  LastTrendMode = mode_;
}

void TForm_Signal::AddPoint(int n, double value) {
  chart::ChartSeries* s = ParamSeries[n];
  if (!s) return;
  const double t = pointTime_;
  // A backward seek in replay: the series must stay in time order for merging and trimming.
  if (s->Count() > 0 && t < s->X(s->Count() - 1)) s->Clear();
  // Live points are kept for 0.0208333332 days, which is 30 minutes; in replay the limit is 100
  // days.
  const double cutoff = t - (replay_ ? 100.0 : 0.0208333332);
  const int count = s->Count();
  // Short series are neither merged nor trimmed, which also guarantees that the two previous
  // points read below exist.
  if (count < 6) {
    s->Add(t, value);
    return;
  }
  // With 5 at times 10 and 11, another 5 at time 12 moves the last point to 12, leaving 10 and 12.
  // The stored value is kept rather than the new one, so a slow drift adds up against it until it
  // passes 1e-7 and starts a new point.
  if (std::fabs(value - s->Y(count - 1)) < 1e-7 && std::fabs(value - s->Y(count - 2)) < 1e-7) {
    s->SetPoint(count - 1, t, s->Y(count - 1));  // a run of equal values keeps its two ends
  } else {
    s->Add(t, value);
  }
  // Drop points before the cut-off but the one just before the first kept point.
  // Searched from the front, where the cut-off lies: the series may hold millions of points.
  const int firstKept = static_cast<int>(chart::BoundFromFront(s->Xs(), 1, cutoff));
  // With firstKept at 5, points 0 to 3 go and point 4 stays, so the line still enters from the
  // left of the cut-off. The min leaves at least one point in the series.
  if (firstKept - 1 > 0) s->Delete(0, std::min(firstKept - 1, s->Count() - 1));
}

TColor TForm_Signal::NextFreeColor() const {
  // The chart's own back colour would hide the series, so it is never offered.
  const TColor back = TColorFromColor(ColorFromTColor(Chart1.BackColor()));
  const auto visible = [&](TColor c) { return TColorFromColor(ColorFromTColor(c)) != back; };
  for (TColor c : kSeriesColors) {
    if (!visible(c)) continue;
    bool used = false;
    for (int i = 0; i < Chart1.SeriesCount(); ++i)
      if (Chart1.Series(i)->Color() == c) used = true;
    if (!used) return c;
  }
  // When every visible colour is taken, the palette repeats from the series count: 17 series start
  // at index 1, clGreen. The back colour is stepped over, so on black a count of 31 lands on index
  // 15, clBlack, and moves on to clRed.
  for (size_t k = Chart1.SeriesCount();; ++k)
    if (TColor c = kSeriesColors[k % std::size(kSeriesColors)]; visible(c)) return c;
}

namespace {

// Contrast of two colours by their relative luminance (1 none, 21 black on white).
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    // Undoes the sRGB curve, since the weighted sum below needs linear light. The three weights
    // add up to 1, so white has luminance 1 and black 0.
    auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Below this contrast a caption cannot be read against its background.
constexpr double kReadableContrast = 2.0;

// The label (or edit) that names the parameter takes the trend colour. A colour that its form's
// background would swallow (the white, lime and yellow trends on a light form) is drawn on a
// black or white swatch, whichever sets it off, so the caption stays readable in its colour.
void SetSenderColor(QWidget* sender, TColor c) {
  if (!sender) return;
  const QColor colour = ColorFromTColor(c);
  QPalette p = sender->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Text, colour);
  auto* label = qobject_cast<QLabel*>(sender);
  auto* edit = qobject_cast<QLineEdit*>(sender);
  if (label || edit) {
    const QPalette::ColorRole role = label ? QPalette::Window : QPalette::Base;
    const QWidget* parent = sender->parentWidget();
    // Taken from the parent, because the sender's own palette may still hold a swatch from an
    // earlier colour. This lets a return to black find the form's real background and drop the
    // swatch.
    const QColor form = (parent ? parent->palette() : QApplication::palette()).color(role);
    QColor back = form;
    // Yellow on a white form has a contrast of about 1.07, so it gets a black swatch; black on
    // white has 21 and keeps the form's colour.
    if (Contrast(colour, form) < kReadableContrast)
      back = Contrast(colour, Qt::black) >= Contrast(colour, Qt::white) ? QColor(Qt::black)
                                                                        : QColor(Qt::white);
    p.setColor(role, back);
    if (label) label->setAutoFillBackground(back != form);
  }
  sender->setPalette(p);
}

}  // namespace

// Also undoes a pick whose colour dialog was cancelled. The title is reported before RemoveSeries,
// while the series is still in the chart, and the pointer is cleared so that the next pick starts
// afresh.
void TForm_Signal::RemoveParameter(QWidget* sender, int n) {
  chart::ChartSeries* s = ParamSeries[n];
  if (!s) return;
  s->SetActive(false);
  ParamSelected[n] = 0;
  if (OnTitleRemoved) OnTitleRemoved(s->Title());
  Chart1.RemoveSeries(s);
  ParamSeries[n] = nullptr;
  if (n < 50) SetSenderColor(sender, clBlack);
  Chart1.Invalidate();
}

// For a picked parameter, a colour recolours it, -2 opens the dialog and any other negative action
// removes it. For one not yet picked, every negative action adds it and opens the dialog. The
// result is 1 after a removal or a cancelled dialog too; 0 means n is out of range or the chart is
// full.
int TForm_Signal::SelectParameter(QWidget* sender, int n, int action) {
  if (n < 0 || n >= kParamCount) return 0;
  if (chart::ChartSeries* s = ParamSeries[n]; s && ParamSelected[n]) {
    if (action >= 0) {
      s->SetColor(action);
    } else if (action == -2) {
      ColorDialogCaption = LoadStr(308) + ": " + s->Title();
      ChooseSeriesColor(Chart1, *s, ColorDialogCaption);
    } else {
      RemoveParameter(sender, n);
      return 1;
    }
    if (n < 50) SetSenderColor(sender, s->Color());
    Chart1.Invalidate();
    return 1;
  }
  // Counts every series in the chart, not only parameters: at 30 one more is still added, at 31 it
  // is refused. Recolouring and removing are handled above, so a full chart doesn't block them.
  if (Chart1.SeriesCount() > 30) {
    CurrentDialogs().MessageBox(nullptr, LoadStr(307), LoadStr(7), MsgButtons::Ok,
                                MsgIcon::Warning);
    return 0;
  }
  chart::ChartSeries* s = Chart1.AddSeries(chart::SeriesKind::Line, ParamNames[n]);
  s->SetPointerVisible(Series1->PointerVisible());
  s->SetPointer(Series1->Pointer());
  s->SetMarksVisible(Series1->MarksVisible());
  s->SetMarksStyle(Series1->MarksStyle());
  s->SetLineWidth(2);
  s->SetActive(true);
  s->SetShowInLegend(true);
  // Set before the dialog opens, because RemoveParameter does nothing without the series pointer
  // and a cancel relies on it.
  ParamSeries[n] = s;
  ParamSelected[n] = 1;
  if (OnTitleAdded) OnTitleAdded(s->Title());
  if (action >= 0) {
    s->SetColor(action);
  } else {
    s->SetColor(NextFreeColor());
    ColorDialogCaption = n >= 50 ? ParamNames[n] : (sender ? sender->toolTip() : QString());
    QColor color = ColorFromTColor(s->Color());
    if (!CurrentDialogs().ChooseColor(Chart1.Widget(), ColorDialogCaption, color)) {
      RemoveParameter(sender, n);  // cancelled: the parameter stays unpicked
      return 1;
    }
    s->SetColor(TColorFromColor(color));
  }
  // Parameters numbered 50 and up leave the sender's colour alone, here and on removal.
  if (n < 50) SetSenderColor(sender, s->Color());
  Chart1.Invalidate();
  return 1;
}

// ValueMin and ValueMax take the unit's full range, while the axis takes the slot's remembered
// one. If percent was zoomed to 20..40, coming back to it shows 20..40 again, with 0..100 still
// held as the full range.
void TForm_Signal::SetUnits(int slot, const QString& title, const std::string& format, bool upright,
                            float increment, double min, double max) {
  if (slot < 0 || slot >= kUnitSlots) return;
  ValueMin = min;
  ValueMax = max;
  ValueResolution = increment;
  UnitSlot = slot;
  if (UnitRanges[slot].first == kEmptySlot) UnitRanges[slot] = {min, max};
  chart::ChartAxis& left = Chart1.LeftAxis();
  SetAxisRange(left, increment, UnitRanges[slot].first, UnitRanges[slot].second);
  left.SetTitle(title);
  left.SetValueFormat(format);
  left.SetTitleUpright(upright);
  Chart1.Invalidate();
}

void TForm_Signal::SetUnitsSlot(int slot) {
  if (slot < 0 || slot >= kUnitSlots) return;
  const UnitRow& u = kUnits[slot];
  SetUnits(slot, QString::fromUtf8(u.title), u.format, u.upright, u.increment, u.min, u.max);
}

void TForm_Signal::FormKeyDown(int key, int shift) {
  Cursors->KeyDown(key, shift, TrendTimeMax, TrendTimeMin, ValueMax, ValueMin, ValueMax, ValueMin);
  ChartWindowKeys(key, shift, this);
}

void TForm_Signal::Chart1Zoom() {
  // Saved before the two calls below, which may adjust the axes, so the slot keeps the range as it
  // was zoomed.
  UnitRanges[UnitSlot] = {Chart1.LeftAxis().Minimum(), Chart1.LeftAxis().Maximum()};
  FitChartAxes(Chart1, TrendTimeMin, TrendTimeMax, 0, 0, ValueMin, ValueMax);
  LimitZoom(Chart1, kTrendIncrement, 0, ValueResolution);
  Chart1.Repaint();
  if (Host().ActiveChild() == Frame()) Cursors->Refresh();
}

void TForm_Signal::Chart1Scroll() {
  Chart1Zoom();
}

// Resets the current unit's remembered range along with the axis, or the old zoom would return at
// the next SetUnits. Other slots keep theirs.
void TForm_Signal::Chart1UndoZoom() {
  UnitRanges[UnitSlot] = {ValueMin, ValueMax};
  SetAxisRange(Chart1.LeftAxis(), ValueResolution, ValueMin, ValueMax);
  Chart1.Repaint();
}

void TForm_Signal::Chart1ClickLegend() {
  chart::ChartAxis& bottom = Chart1.BottomAxis();
  bottom.SetDateTimeFormat(bottom.DateTimeFormat() == kTimeFormat ? kDateTimeFormat : kTimeFormat);
  Chart1.Invalidate();
}

// Fills 11 slots of 16 bytes, so out must have room for 176 bytes.
void TForm_Signal::WriteUnitRanges(uint8_t* out) const {
  WriteRangeSlots(out, UnitRanges.data(), UnitRanges.size());
}

// Leaves the axis as it is; a range read here shows once SetUnits runs for its slot.
void TForm_Signal::ReadUnitRanges(const uint8_t* in) {
  ReadRangeSlots(in, UnitRanges.data(), UnitRanges.size());
}

}  // namespace vrk
