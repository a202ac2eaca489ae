/*
 * Saves the program's set-up to a configuration file and puts a saved one back. Both directions
 * share kept_: Gather starts from it and overwrites what the open windows can give, and
 * WriteConfig stores the result there after a successful write. Loading has two stages. ReadConfig
 * passes each decoded field to Apply at once, so a file cut short still has its first part
 * applied; ApplyConfig then does what needs the whole set, such as arranging windows and running
 * the dialogs' handlers. Load joins the two by turning the read result into a message and a yes or
 * no.
 */
#include "results/config_files.h"

#include <sys/stat.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "controls/dialogs.h"
#include "controls/mask_edit.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/string_table.h"
#include "platform/code_page.h"
#include "platform/replace_file.h"
#include "platform/small_file.h"
#include "platform/system_error.h"
#include "platform/work_mutex.h"
#include "results/core/pair_files.h"
#include "results/core/result_codec.h"
#include "results/result_files.h"
#include "session/session.h"
#include "session/session_threads.h"
#include "settings/masks_page.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "views/axis_helpers.h"
#include "views/distortion_diagram.h"
#include "views/frequency_diagram.h"
#include "views/level_diagram.h"
#include "views/oscillogram_form.h"
#include "views/rand_form.h"
#include "views/result_form.h"
#include "views/spectrum_form.h"
#include "views/table_graph.h"
#include "views/trend_window.h"

namespace vrk {

const char TConfigFiles::kWriteFailedText[] = "Не удалось записать файл конфигурации";
// These texts follow the quoted path in a message, hence the small first letter. This one goes
// with a warning, after which loading carries on; the others go with errors.
const char TConfigFiles::kCutShortText[] =
    "обрезан или повреждён: загружена только его начальная часть.";
const char TConfigFiles::kNotConfigText[] = "не является файлом конфигурации.";
const char TConfigFiles::kCannotOpenText[] = "Не удалось открыть файл конфигурации";
// Ends in a colon and a space because Load adds the sizes from TooLargeFileText and a full stop.
const char TConfigFiles::kTooLargeText[] = "не является файлом конфигурации: ";

namespace {

using chart::ChartSeries;

// The windows in the order of fields 2 and 3 (and of the window-state bits).
constexpr ViewWindow kStateOrder[kConfigWindows] = {
    ViewWindow::Spectr, ViewWindow::Result, ViewWindow::Param, ViewWindow::Signal, ViewWindow::Rand,
    ViewWindow::Modul,  ViewWindow::SN,     ViewWindow::Kg,    ViewWindow::SNF};
// The charts of field 4.
constexpr ViewWindow kPlotOrder[kConfigPlotRects] = {
    ViewWindow::Spectr, ViewWindow::Param, ViewWindow::Signal, ViewWindow::Modul,
    ViewWindow::SN,     ViewWindow::Kg,    ViewWindow::SNF};
// The charts of field 35.
constexpr ViewWindow kCursorOrder[kCursorCharts] = {
    ViewWindow::Spectr, ViewWindow::Signal, ViewWindow::Param, ViewWindow::SN,
    ViewWindow::Kg,     ViewWindow::SNF,    ViewWindow::Modul};
// The charts of fields 40 and 45.
constexpr ViewWindow kAxisOrder[kConfigAxisCharts] = {ViewWindow::SN, ViewWindow::SNF,
                                                      ViewWindow::Kg, ViewWindow::Signal};

// A null series is allowed and gives a default entry: Gather passes a trend's ParamSeries without
// testing it for this call.
SeriesMarkEntry MarksOf(const ChartSeries* s) {
  if (!s) return {};
  return {static_cast<std::uint8_t>(s->MarksVisible() ? 1 : 0), MarksStyleCode(s->MarksStyle())};
}

// The same record type serves marks and pointers. Here Style holds the number of the chart's
// PointerStyle, not a marks code, so an entry must be read back with SetPointer and never with
// SetMarks.
SeriesMarkEntry PointerOf(const ChartSeries* s) {
  if (!s) return {};
  return {static_cast<std::uint8_t>(s->PointerVisible() ? 1 : 0),
          static_cast<std::int32_t>(s->Pointer())};
}

// Only the low byte of Style counts, so 0x0103 is taken as code 3.
void SetMarks(ChartSeries* s, const SeriesMarkEntry& m) {
  if (!s) return;
  s->SetMarksVisible(m.Visible != 0);
  s->SetMarksStyle(MarksStyleFromCode(m.Style & 0xFF));
}

// The style comes from a file and is cast to an enum, so a number past SmallDot, the highest
// accepted, is passed over. The series then keeps its pointer style, though the visibility has
// already been set.
void SetPointer(ChartSeries* s, const SeriesMarkEntry& m) {
  if (!s) return;
  s->SetPointerVisible(m.Visible != 0);
  const int style = m.Style & 0xFF;
  if (style <= static_cast<int>(chart::PointerStyle::SmallDot))
    s->SetPointer(static_cast<chart::PointerStyle>(style));
}

// Checks more than its name says: the pair must also be in order, so it can serve as an axis
// range. Finite(5, 5) is true, Finite(5, 4) is false, and a NaN on either side gives false.
bool Finite(double a, double b) {
  return std::isfinite(a) && std::isfinite(b) && a <= b;
}

std::string Std(const QString& s) {
  return s.toStdString();
}

// Texts inside ConfigFile stay in Windows-1251, as the file has them. They are converted only
// where they meet a widget, here on the way in and by ToCp1251 on the way out.
QString Cp1251(const std::string& bytes) {
  return QString::fromStdString(ToUtf8(bytes, CodePage::Windows1251));
}

std::string ToCp1251(const QString& s) {
  return FromUtf8(s.toStdString(), CodePage::Windows1251);
}

// The series whose colours field 5 keeps from [4] on (the table's six through its hook).
struct ColourSlot {
  // Position in ConfigFile's Colours.
  int index;
  ViewWindow view;
  int series;  // 0: Series1; for the diagrams the point series; for the jitter charts 1, 2
  // When true, Apply gives the colour to the outline pen as well as the fill; the Spectr slot
  // alone asks for this.
  bool area;
};
// The gaps in the indices are taken elsewhere: 0 to 3 hold chart roles 1 to 4, and 6 to 11 hold
// the frequency table's six series. A new slot must not reuse either range.
constexpr ColourSlot kColourSlots[] = {
    {4, ViewWindow::Spectr, 0, true}, {5, ViewWindow::Signal, 0, false},
    {12, ViewWindow::SN, 0, false},   {13, ViewWindow::SN, 1, false},
    {14, ViewWindow::Kg, 0, false},   {15, ViewWindow::Kg, 1, false},
    {16, ViewWindow::Kg, 2, false},   {17, ViewWindow::Rand, 1, false},
    {18, ViewWindow::Rand, 2, false}};

// The frequency table's Series1 .. Series6.
std::array<ChartSeries*, 6> TableSeries(TTable_Graph& t) {
  // The order is part of the file layout: position 0 here is colour 6, and kTableMarks points into
  // this array by the same positions.
  return {t.Series1, t.Series2, t.Series3, t.Series4, t.Series5, t.Series6};
}

// Entries 3 to 11 of field 24: the table's marks of Series1 .. Series4, Series4's pointer, then
// marks and pointer of Series5 and Series6.
struct TableMark {
  // The entry is a position in FixedMarks, while series counts from 0 in TableSeries: entry 7 with
  // series 3 is the pointer of Series4.
  int entry, series;
  bool pointer;
};
// Gather and Apply both walk this table, so a changed row moves the writing and the reading
// together, but files saved earlier would then be read into the wrong series.
constexpr TableMark kTableMarks[] = {{3, 0, false}, {4, 1, false},  {5, 2, false},
                                     {6, 3, false}, {7, 3, true},   {8, 4, false},
                                     {9, 4, true},  {10, 5, false}, {11, 5, true}};

}  // namespace

// One dot anywhere in the name part is enough to leave the choice alone: "setup" becomes
// "setup.cfg", while "setup.old" stays as typed.
QString ConfigFileName(const QString& chosen) {
  if (FileNamePart(Std(chosen)).find('.') != std::string::npos) return chosen;
  return chosen + ".cfg";
}

// The session window's widget becomes the QObject parent, so Qt deletes this object together with
// that widget.
TConfigFiles::TConfigFiles(Session& session)
    : QObject(session.Window().Widget()), session_(session) {
  // What the program starts with for the fields no window gives yet.
  for (std::string& t : kept_.ScheduleTexts) t = "01.01.1999; 00:00:00";
  // Nine set bits. ApplyConfig uses element 0 as the visibility mask when the window has none to
  // offer, so a zero here could leave no window visible.
  kept_.WindowVisibility.fill(0x1FF);
}

namespace {

// Null means either that the view does not exist or that it is not a chart window. Callers treat
// both alike and skip the field, so a closed window never stops a save or a load.
ChartWindow* Chart(const Session& f, ViewWindow v) {
  return dynamic_cast<ChartWindow*>(f.Forms.View(v));
}

MdiView* View(const Session& f, ViewWindow v) {
  return dynamic_cast<MdiView*>(f.Forms.View(v));
}

// The order of the casts matters. A DiagramWindow is asked for its Points before the ChartWindow
// test, since a window that is both would otherwise answer with Series1 and ignore the slot's
// series. A plain chart has only series 0 here; a higher number gives null, as does a window that
// is not open.
ChartSeries* ColourSeries(const Session& f, const ColourSlot& slot) {
  QWidget* w = f.Forms.View(slot.view);
  if (auto* rand = dynamic_cast<TRand_Form*>(w))
    return slot.series == 1 ? rand->Series1 : rand->Series2;
  if (auto* d = dynamic_cast<DiagramWindow*>(w)) return d->Points[slot.series];
  if (auto* c = dynamic_cast<ChartWindow*>(w)) return slot.series == 0 ? c->Series1 : nullptr;
  return nullptr;
}

// The mask lists live in the device dialog, so without that dialog Gather keeps the lists it had
// and Apply leaves the masks alone.
TMasksPage* DialogMasks(const Session& f) {
  return f.Forms.Form_SetDevice ? f.Forms.Form_SetDevice->Masks_Page : nullptr;
}

}  // namespace

// Bit i stands for kStateOrder[i] and is set when that window is not minimised. With only Spectr
// and Param up and the rest minimised, bits 0 and 2 give 5. A window that does not exist repeats
// its bit from kept_, so saving does not lose its state.
std::uint16_t TConfigFiles::CurrentWindowState() const {
  std::uint16_t word = 0;
  for (int i = 0; i < kConfigWindows; ++i) {
    MdiView* v = View(session_, kStateOrder[i]);
    const bool shown = v ? !v->Frame()->isMinimized() : (kept_.WindowState >> i & 1) != 0;
    if (shown) word |= static_cast<std::uint16_t>(1u << i);
  }
  return word;
}

// Begins with a copy of the kept set, so whatever belongs to a window or dialog not open now is
// saved again as it was last known. The result is a separate copy: kept_ itself is not touched,
// and a failed write therefore leaves it as it was.
ConfigFile TConfigFiles::Gather() {
  ConfigFile c = kept_;
  Session& f = session_;
  LinkShared& link = f.Link();

  // While a Windows result file is replayed, its version text.
  std::array<char, 6> version{};
  if (f.SessionState.ReplayMode && f.SessionState.WinFileReplay)
    std::memcpy(version.data(), f.SessionState.DataVersion, version.size());
  // The test catches both the zeroed array of an ordinary session and a replayed text that is no
  // configuration version. The replacement is cut to 6 bytes and padded with zeros when shorter;
  // at full length it has no terminating zero, so the field must not be used as a C string.
  if (!IsConfigVersion(version)) {
    version.fill(0);
    std::memcpy(version.data(), kDataVersion, std::min<size_t>(std::strlen(kDataVersion), 6));
  }
  c.Version = version;

  for (int i = 0; i < kConfigWindows; ++i)
    if (MdiView* v = View(f, kStateOrder[i])) c.WindowPlacements[i] = v->Placements;
  c.WindowState = CurrentWindowState();
  for (int i = 0; i < kConfigPlotRects; ++i)
    if (ChartWindow* w = Chart(f, kPlotOrder[i])) {
      const QRect r = w->Chart1.PlotRect();
      c.PlotRects[i] = {r.left(), r.top(), r.right(), r.bottom()};
    }

  // clNone says the role has no colour to give now, and the kept one stays. Roles count from 1,
  // their places in Colours from 0.
  for (int role = 1; role <= 4; ++role)
    if (const TColor colour = ChartRoleColor(f, role); colour != clNone)
      c.Colours[role - 1] = colour;
  for (const ColourSlot& slot : kColourSlots)
    if (ChartSeries* s = ColourSeries(f, slot)) c.Colours[slot.index] = s->Color();
  if (TTable_Graph* table = f.Forms.Table_Graph) {
    const auto series = TableSeries(*table);
    for (int i = 0; i < 6; ++i) c.Colours[6 + i] = series[i]->Color();
  }

  if (TMasksPage* masks = DialogMasks(f))
    for (int k = 0; k < kConfigMaskKinds; ++k) {
      c.MaskColours[k] = masks->Masks[k].Color;
      // The copy from kept_ already holds names, so the list is emptied first; otherwise the names
      // would pile up with each save.
      c.MaskLists[k].clear();
      for (const MaskFileRef& file : masks->Masks[k].Files) c.MaskLists[k].push_back(file.Name);
    }
  c.SaveFlags = SaveFlagsToWord();
  TForm_Settings* settings = f.Forms.Form_Settings;
  if (settings) {
    std::uint16_t checks = 0;
    for (int i = 0; i < 10; ++i)
      if (settings->WindowBox[i]->isChecked()) checks |= static_cast<std::uint16_t>(1u << i);
    c.ScheduleChecks = checks;
    // Text 0 belongs to MaskEdit(2) and so on upwards; Apply uses the same shift of 2, and the two
    // must stay alike.
    for (int i = 0; i < kScheduleTexts; ++i)
      c.ScheduleTexts[i] = ToCp1251(settings->MaskEdit(i + 2)->Text());
  }

  std::uint16_t options = 0;
  for (int i = 0; i < 6; ++i)
    if (f.Options.BeepFlags[i]) options |= static_cast<std::uint16_t>(1u << i);
  if (f.Options.PrecisionMessages) options |= 0x040;
  if (f.Options.Resolution01) options |= 0x080;
  options |= kept_.Options & 0x100;  // the hints are the settings dialog's
  // The dialog's own word wins when the dialog exists; the word built above from the options
  // serves only without it.
  c.Options = settings ? settings->ExtraWord() : options;

  if (TForm_SetDevice* d = f.Forms.Form_SetDevice) {
    c.Port = d->PortNumber;
    // The combo box is tested apart from the dialog, and without it the kept speed index is
    // written.
    c.SpeedIndex = d->Speed ? d->Speed->currentIndex() : c.SpeedIndex;
  }
  c.AlwaysOne = 1;
  SessionWindow& w = f.Window();
  c.LineTypeIndex = w.TypeLineIndex();
  c.ChannelNames.clear();
  const QStringList channels = w.ChannelNames();
  // Names beyond kMaxConfigChannels are dropped. The count is taken from the list after that cut,
  // so the two always agree in the file.
  for (int i = 0; i < channels.size() && i < kMaxConfigChannels; ++i)
    c.ChannelNames.push_back(ToCp1251(channels[i]));
  c.ChannelCount = static_cast<std::int32_t>(c.ChannelNames.size());
  c.ChannelIndex = w.ChannelIndex();
  {
    // The settings are copied as one while SettingsLock is held. The block ends the lock before
    // the work mutex is asked for below, so this method never holds both at once.
    std::lock_guard<std::mutex> lock(link.SettingsLock);
    c.Settings = link.UiSettings;
  }
  if (settings) c.ViewMask = settings->ViewMask->isChecked() ? 1 : 0;
  {
    // The link thread writes the record at each hand-over, under the work mutex.
    WorkLock lock(link.Mutex, 1000);
    c.GeneratorType = static_cast<std::int16_t>(link.ResultsBlock.GeneratorType);
  }

  if (TForm_Signal* trends = f.Forms.Form_Signal) {
    c.Trends.clear();
    // Walking p upwards writes the entries in rising parameter order. Apply depends on that order
    // when it removes the graphs lying between two entries. The second bound covers a
    // ParamSelected shorter than kTrendParams.
    for (int p = 0; p < kTrendParams && p < static_cast<int>(trends->ParamSelected.size()); ++p) {
      if (trends->ParamSelected[p] != 1) continue;
      ChartSeries* s = trends->ParamSeries[p];
      // A selected parameter may have no series yet; it is still saved, as red with default marks
      // and pointer, so the selection itself is not lost.
      c.Trends.push_back({p, s ? s->Color() : clRed, MarksOf(s), PointerOf(s)});
    }
  }
  // The fixed series' marks: oscillogram marks and pointer, spectrum marks, then the table's.
  if (ChartWindow* osc = Chart(f, ViewWindow::Signal)) {
    c.FixedMarks[0] = MarksOf(osc->Series1);
    c.FixedMarks[1] = PointerOf(osc->Series1);
  }
  if (ChartWindow* bar = Chart(f, ViewWindow::Spectr)) c.FixedMarks[2] = MarksOf(bar->Series1);
  if (TTable_Graph* table = f.Forms.Table_Graph) {
    const auto series = TableSeries(*table);
    for (const TableMark& m : kTableMarks)
      c.FixedMarks[m.entry] = m.pointer ? PointerOf(series[m.series]) : MarksOf(series[m.series]);
  }

  if (settings) {
    c.ProtocolWord = settings->ProtocolWord();
    c.ProtocolPageKind = settings->ProtocolPageKind;
    c.ProtocolGraphs = settings->ProtocolGraphs;
    c.VisibilityPageKind = settings->VisibilityPageKind;
    // The cast to a signed 16-bit value keeps the bits: 0x8000 is stored as -32768, and Apply's
    // cast back gives 0x8000 again.
    for (int i = 0; i < 9; ++i)
      c.WindowVisibility[i] = static_cast<std::int16_t>(settings->WindowVisibility[i]);
  }
  std::uint16_t toolbars = 0;
  for (int i = 0; i < SessionWindow::kToolbarCount; ++i)
    if (w.ToolbarFlag(i)) toolbars |= static_cast<std::uint16_t>(1u << i);
  // Bit 15 is stored inverted, set when the automatic change is off. With toolbar flags 0 and 1 on
  // and the automatic change off the word is 0x8003; a word of 0 means the change is on.
  const bool autoChange =
      settings ? settings->AutoChangeForm_CheckBox->isChecked() : f.Options.AutoChangeForm;
  if (!autoChange) toolbars |= 0x8000;
  c.ToolbarWord = toolbars;

  if (TForm_SetDevice* d = f.Forms.Form_SetDevice) {
    c.MeterAuto = d->Meter_CheckBox->isChecked() ? 1 : 0;
    c.MeterSetSignal = static_cast<float>(d->Meter_SetSignal->GetValue());
    c.CharBuildChecks = {static_cast<std::uint8_t>(d->SIN_ACHCheckBox->isChecked()),
                         static_cast<std::uint8_t>(d->O131_ACHCheckBox->isChecked()),
                         static_cast<std::uint8_t>(d->O42_ACHCheckBox->isChecked())};
    c.CharBuildValues = {
        static_cast<float>(d->SIN_ACH->GetValue()), static_cast<float>(d->O131_ACH->GetValue()),
        static_cast<float>(d->O42_ACH->GetValue()), static_cast<float>(d->DELLEV_ACH->GetValue())};
  }
  // A button's font holds no system colour: the one read last stays while it shows the same.
  for (int i = 0; i < 2; ++i)
    if (const TColor colour = ChartRoleColor(f, 5 + i);
        colour != clNone && ColorFromTColor(colour) != ColorFromTColor(kept_.CursorFontColours[i]))
      c.CursorFontColours[i] = colour;
  // A chart can exist without a Cursors object, so both are tested; otherwise the kept records
  // stay.
  for (int i = 0; i < kCursorCharts; ++i)
    if (ChartWindow* w = Chart(f, kCursorOrder[i]); w && w->Cursors)
      c.Cursors[i] = {w->Cursors->Records[0], w->Cursors->Records[1]};
  // The highest unit button down.
  c.UnitButtonCode = static_cast<std::uint16_t>(w.UnitButtonDown());
  if (TForm_Bar* bar = f.Forms.Form_Bar) {
    bar->WriteAxisRanges(c.BarAxisRanges.data());
    bar->StoreCursors(0, 0);
    bar->StoreCursors(1, 0);
    bar->WriteCursorSlots(c.BarCursorSlots.data());
  }
  if (TForm_Signal* trends = f.Forms.Form_Signal) trends->WriteUnitRanges(c.UnitRanges.data());
  // The limits are read from the axes as they stand and go out unchecked; Apply does the checking
  // with Finite on the way back.
  for (int i = 0; i < kConfigAxisCharts; ++i)
    if (ChartWindow* w = Chart(f, kAxisOrder[i])) {
      c.LeftAxes[i] = {w->Chart1.LeftAxis().Minimum(), w->Chart1.LeftAxis().Maximum()};
      c.BottomAxes[i] = {w->Chart1.BottomAxis().Minimum(), w->Chart1.BottomAxis().Maximum()};
    }
  if (TTable_Graph* table = f.Forms.Table_Graph) {
    table->WriteAxisRanges(c.TableAxisRanges.data());
    for (int slot = 0; slot < 9; ++slot) table->StoreCursors(slot, 0);
    table->WriteCursorSlots(c.TableCursorSlots.data());
  }
  c.TrendSpan = w.TrendSpan();
  if (settings) c.ProtocolInterval = static_cast<float>(settings->TimeInterval_CSpinEdit->value());
  return c;
}

// Returns 1 on success and 0 on failure, when error, if given, gets the reason without the file's
// name.
int TConfigFiles::WriteConfig(const QString& path, QString* error) {
  const ConfigFile c = Gather();
  const std::vector<std::uint8_t> bytes = EncodeConfig(c);
  const int err = WriteFileReplacing(Std(path), bytes.data(), bytes.size());
  if (err != 0) {
    if (error) *error = QString::fromStdString(SystemErrorText(err));
    return 0;
  }
  // Set only after the file is written, so kept_ never claims a state that did not reach the disk.
  kept_ = c;
  return 1;
}

// Puts one decoded field into the running program. It is called during decoding, when kept_
// already holds the field named by the step but later ones may still be the old values, so a case
// must not rely on fields that follow it. Targets that do not exist are skipped, and many values
// are tested against their range first, because a damaged file can hold anything.
void TConfigFiles::Apply(const ConfigStep& step) {
  Session& f = session_;
  LinkShared& link = f.Link();
  const ConfigFile& c = kept_;
  const bool replay = f.SessionState.ReplayMode != 0;
  SessionWindow& w = f.Window();
  const bool noSession = w.StartEnabled();
  TForm_SetDevice* dev = f.Forms.Form_SetDevice;
  TForm_Settings* settings = f.Forms.Form_Settings;
  TTable_Graph* table = f.Forms.Table_Graph;
  switch (step.field) {
    case kCfgPlacements:
      for (int i = 0; i < kConfigWindows; ++i)
        if (MdiView* v = View(f, kStateOrder[i])) v->Placements = c.WindowPlacements[i];
      break;
    case kCfgPlotRects:
      for (int i = 0; i < kConfigPlotRects; ++i) {
        const auto& r = c.PlotRects[i];
        // Both corners are inclusive in QRect, as are the right() and bottom() that Gather saved.
        // A rectangle from 10 to 109 is 100 wide again; building it from a width of 109 - 10 would
        // shrink it by one at each round.
        const QRect rect(QPoint(r[0], r[1]), QPoint(r[2], r[3]));
        if (ChartWindow* w = Chart(f, kPlotOrder[i]); w && AcceptPlotRect(rect))
          w->Chart1.SetPlotRect(rect);
      }
      break;
    case kCfgColours:
      for (int role = 1; role <= 4; ++role) SetChartColor(f, role, c.Colours[role - 1]);
      for (const ColourSlot& slot : kColourSlots)
        if (ChartSeries* s = ColourSeries(f, slot)) {
          s->SetColor(c.Colours[slot.index]);
          if (slot.area) s->SetLinePenColor(c.Colours[slot.index]);
        }
      if (table) {
        // Series1 and Series2 are areas: their outline takes the colour too.
        const auto series = TableSeries(*table);
        for (int i = 0; i < 6; ++i) {
          series[i]->SetColor(c.Colours[6 + i]);
          if (i < 2) series[i]->SetLinePenColor(c.Colours[6 + i]);
        }
      }
      break;
    case kCfgMaskColours:
      if (TMasksPage* masks = DialogMasks(f))
        for (int k = 0; k < kConfigMaskKinds; ++k) masks->Masks[k].Color = c.MaskColours[k];
      break;
    case kCfgSaveFlags:
      SaveFlagsFromWord(c.SaveFlags);
      break;
    case kCfgScheduleChecks:
      if (settings)
        for (int i = 0; i < 10; ++i)
          settings->WindowBox[i]->setChecked((c.ScheduleChecks >> i) & 1);
      break;
    case kCfgScheduleTexts:
      if (settings)
        for (int i = 0; i < kScheduleTexts; ++i)
          settings->MaskEdit(i + 2)->SetText(Cp1251(c.ScheduleTexts[i]));
      break;
    case kCfgOptions:
      // Undoes the packing in Gather: 0x045 turns on beeps 0 and 2 and PrecisionMessages and
      // leaves Resolution01 off. Bit 0x100 has no place in Options, so it reaches only the dialog,
      // through SetExtraWord.
      for (int i = 0; i < 6; ++i) f.Options.BeepFlags[i] = (c.Options >> i & 1) != 0;
      f.Options.PrecisionMessages = (c.Options & 0x040) != 0;
      f.Options.Resolution01 = (c.Options & 0x080) != 0;
      if (settings) settings->SetExtraWord(c.Options);
      break;
    case kCfgPort:
      // Taken only while Start is enabled, so loading a file during a session does not change the
      // port under it. A number outside 1 to 255 leaves the dialog's port as it is.
      if (noSession && dev && c.Port >= 1 && c.Port <= 255) {
        dev->PortNumber = c.Port;
        dev->FillPortList();
      }
      break;
    case kCfgSpeed:
      // The list's length can differ from the one the file was saved with, so the index is tested
      // against the present list.
      if (noSession && dev && dev->Speed && c.SpeedIndex >= 0 && c.SpeedIndex < dev->Speed->count())
        dev->Speed->setCurrentIndex(c.SpeedIndex);
      break;
    case kCfgLineType:
      if (!replay && c.LineTypeIndex >= 0 && c.LineTypeIndex < w.TypeLineCount())
        w.SetTypeLineIndex(c.LineTypeIndex);
      break;
    case kCfgChannelCount:
      // Only noted here. ApplyConfig selects the channel later, once the names are in the window's
      // list.
      f.SessionState.CfgChannelCount = c.ChannelCount;
      break;
    case kCfgChannelIndex:
      f.SessionState.CfgChannel = c.ChannelIndex;
      break;
    case kCfgChannelNames: {
      QStringList names;
      // In a replay the list stays empty, and handing it over clears the window's names; the names
      // from the file remain in kept_.
      if (!replay)
        for (const std::string& name : c.ChannelNames) names << Cp1251(name);
      w.SetChannelNames(names);
      break;
    }
    case kCfgSettings:
      StoreUiSettings(link, [&c](DeviceSettings& s) { s = c.Settings; });
      break;
    case kCfgMaskLists:
      // The first list of a file switches the mask view on. A ViewMask field of 0 switches it off
      // again, which works only when it arrives after the lists; a file that ends between them
      // leaves the view on.
      if (step.sub == 0 && settings) settings->ViewMask->setChecked(true);
      if (TMasksPage* masks = DialogMasks(f)) {
        // The list is encoded back into bytes because ReadMaskList takes a FILE. The buffer must
        // outlive that stream, so it is closed before the string goes out of scope. If fmemopen
        // fails, the page keeps the list it had.
        std::string bytes = EncodeMaskList(c.MaskLists[step.sub]);
        if (std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb")) {
          masks->ReadMaskList(file, step.sub);
          std::fclose(file);
        }
      }
      break;
    case kCfgViewMask:
      if (c.ViewMask == 0 && settings) settings->ViewMask->setChecked(false);
      break;
    case kCfgGeneratorType:
      link.ResultsBlock.GeneratorType = c.GeneratorType;
      break;
    // A step with a negative sub marks the end of the list. Otherwise sub picks the entry, and
    // part tells what has been read of it: 0 the parameter and colour, 1 the marks, anything else
    // the pointer.
    case kCfgTrends: {
      TForm_Signal* trends = f.Forms.Form_Signal;
      // Parameters shown now and not in the file go, up to the one just read.
      const int upTo = step.sub < 0 ? kTrendParams : c.Trends[step.sub].Param;
      // nextTrend_ is the first parameter not settled yet. With entries for 2 and 5, the first
      // step removes 0 and 1 if shown, the second 3 and 4, and the closing step everything from 6
      // on. Later parts of the same entry find nextTrend_ already past it and remove nothing.
      for (; trends && nextTrend_ < upTo; ++nextTrend_)
        if (trends->ParamSelected[nextTrend_] == 1) w.SelectTrend(nextTrend_, -1);
      if (step.sub < 0) break;
      const TrendEntry& t = c.Trends[step.sub];
      nextTrend_ = t.Param + 1;
      if (step.part == 0) {
        // A system colour is no palette colour: the graph is added, then given it.
        w.SelectTrend(t.Param, t.Colour >= 0 ? t.Colour : clRed);
        if (t.Colour < 0 && trends && trends->ParamSeries[t.Param])
          trends->ParamSeries[t.Param]->SetColor(t.Colour);
      } else if (trends) {
        // Marks and pointer go on only if part 0 really got the graph selected; otherwise s is
        // null and the setters do nothing.
        ChartSeries* s =
            trends->ParamSelected[t.Param] == 1 ? trends->ParamSeries[t.Param] : nullptr;
        step.part == 1 ? SetMarks(s, t.Marks) : SetPointer(s, t.Pointer);
      }
      break;
    }
    case kCfgFixedMarks: {
      const SeriesMarkEntry& m = c.FixedMarks[step.sub];
      if (step.sub <= 1) {
        if (ChartWindow* osc = Chart(f, ViewWindow::Signal))
          step.sub == 0 ? SetMarks(osc->Series1, m) : SetPointer(osc->Series1, m);
      } else if (step.sub == 2) {
        if (ChartWindow* bar = Chart(f, ViewWindow::Spectr)) SetMarks(bar->Series1, m);
      } else if (table) {
        const auto series = TableSeries(*table);
        for (const TableMark& t : kTableMarks)
          if (t.entry == step.sub)
            t.pointer ? SetPointer(series[t.series], m) : SetMarks(series[t.series], m);
      }
      break;
    }
    case kCfgProtocolWord:
      if (settings) settings->SetProtocolWord(c.ProtocolWord);
      break;
    case kCfgProtocolPageKind:
      if (settings) settings->ProtocolPageKind = c.ProtocolPageKind;
      break;
    case kCfgProtocolGraphs:
      if (settings) settings->ProtocolGraphs = c.ProtocolGraphs;
      break;
    case kCfgVisibilityPageKind:
      if (settings) settings->VisibilityPageKind = c.VisibilityPageKind;
      break;
    case kCfgWindowVisibility:
      if (settings)
        for (int i = 0; i < 9; ++i)
          settings->WindowVisibility[i] = static_cast<std::uint16_t>(c.WindowVisibility[i]);
      break;
    case kCfgToolbarWord:
      for (int i = 0; i < SessionWindow::kToolbarCount; ++i)
        w.SetToolbarFlag(i, (c.ToolbarWord >> i & 1) != 0);
      // The option and the box are set together, because ApplyConfig asks the box when the dialog
      // exists and the option when it does not.
      f.Options.AutoChangeForm = (c.ToolbarWord & 0x8000) == 0;
      if (settings) settings->AutoChangeForm_CheckBox->setChecked((c.ToolbarWord & 0x8000) == 0);
      break;
    case kCfgMeterAuto:
      if (dev) {
        // The box's handler writes the manual range; the loaded range stays.
        float maxsig, minsig;
        {
          // The inner block ends the lock before setChecked. The box's handler runs inside that
          // call, and a std::mutex cannot be taken twice by one thread, so a handler that locked
          // it again would hang.
          std::lock_guard<std::mutex> lock(link.SettingsLock);
          maxsig = link.UiSettings.Maxsig;
          minsig = link.UiSettings.Minsig;
        }
        // Only 1 means automatic; any other value clears the box.
        dev->Meter_CheckBox->setChecked(c.MeterAuto == 1);
        StoreUiSettings(link, [maxsig, minsig](DeviceSettings& s) {
          s.Maxsig = maxsig;
          s.Minsig = minsig;
        });
      }
      break;
    case kCfgMeterSetSignal:
      if (dev && std::isfinite(c.MeterSetSignal)) dev->Meter_SetSignal->SetValue(c.MeterSetSignal);
      break;
    case kCfgCharBuild:
      if (dev) {
        // Three check bytes and four floats of 4 bytes make 19. The floats are laid out by shifts,
        // low byte first whatever the machine's own order: 1.0f as the second value fills bytes 7
        // to 10 with 00 00 80 3F. The block then goes through the dialog's own FILE reader.
        std::uint8_t block[19];
        std::memcpy(block, c.CharBuildChecks.data(), 3);
        for (int i = 0; i < 4; ++i) {
          const std::uint32_t u = std::bit_cast<std::uint32_t>(c.CharBuildValues[i]);
          for (int b = 0; b < 4; ++b)
            block[3 + 4 * i + b] = static_cast<std::uint8_t>(u >> (8 * b));
        }
        if (std::FILE* file = fmemopen(block, sizeof block, "rb")) {
          dev->ReadCharBuildSettings(file);
          std::fclose(file);
        }
      }
      break;
    case kCfgCursorFontColours:
      SetChartColor(f, 5, c.CursorFontColours[0]);
      SetChartColor(f, 6, c.CursorFontColours[1]);
      break;
    case kCfgCursors:
      for (int i = 0; i < kCursorCharts; ++i)
        if (ChartWindow* w = Chart(f, kCursorOrder[i]); w && w->Cursors) {
          // The records are copied into the Cursors object the chart already has; a chart without
          // one is left out and gets none here.
          w->Cursors->Records[0] = c.Cursors[i][0];
          w->Cursors->Records[1] = c.Cursors[i][1];
        }
      break;
    case kCfgUnitButton:
      // Codes 1 to 11 set that button down; any other sets none.
      w.SetUnitButtonDown(c.UnitButtonCode);
      break;
    case kCfgTableAxisRanges:
      if (table) table->ReadAxisRanges(c.TableAxisRanges.data());
      break;
    case kCfgTableCursorSlots:
      if (table) table->ReadCursorSlots(c.TableCursorSlots.data());
      break;
    case kCfgBarAxisRanges:
      if (f.Forms.Form_Bar) f.Forms.Form_Bar->ReadAxisRanges(c.BarAxisRanges.data());
      break;
    case kCfgUnitRanges:
      if (f.Forms.Form_Signal) f.Forms.Form_Signal->ReadUnitRanges(c.UnitRanges.data());
      break;
    case kCfgLeftAxes:
    case kCfgBottomAxes:
      for (int i = 0; i < kConfigAxisCharts; ++i) {
        // One loop serves both fields, with step.field choosing the stored pair and the axis
        // alike. A pair that is not finite or is out of order leaves that one axis alone and the
        // others are still set.
        const AxisPair& a = step.field == kCfgLeftAxes ? c.LeftAxes[i] : c.BottomAxes[i];
        if (ChartWindow* w = Chart(f, kAxisOrder[i]); w && Finite(a.Min, a.Max))
          (step.field == kCfgLeftAxes ? w->Chart1.LeftAxis() : w->Chart1.BottomAxis())
              .SetMinMax(a.Min, a.Max);
      }
      break;
    case kCfgBarCursorSlots:
      if (f.Forms.Form_Bar) f.Forms.Form_Bar->ReadCursorSlots(c.BarCursorSlots.data());
      break;
    case kCfgTrendSpan:
      if (std::isfinite(c.TrendSpan)) w.SetTrendSpan(c.TrendSpan);
      break;
    case kCfgProtocolInterval:
      // The bound keeps the cast within int, where a larger float would be undefined behaviour.
      // The cast drops the fraction, so 12.7 becomes 12.
      if (settings && std::isfinite(c.ProtocolInterval) && std::fabs(c.ProtocolInterval) < 2e9f)
        settings->TimeInterval_CSpinEdit->setValue(static_cast<int>(c.ProtocolInterval));
      break;
    default:
      break;
  }
}

// Decodes the file and applies each field as it comes; nothing is rolled back if the data ends
// early. A file that could not be opened and one that is cut short both return Short, so a caller
// that must tell them apart has to pass opened.
ConfigReadResult TConfigFiles::ReadConfig(const QString& path, std::uint16_t& windowState,
                                          bool* opened) {
  // Set before anything can fail, so a file that breaks off ahead of the window-state field leaves
  // the windows as they are now.
  windowState = CurrentWindowState();
  // Only regular files, asked before opening: opening a FIFO named here would block the program.
  std::FILE* file = QFileInfo(path).isFile() ? std::fopen(Std(path).c_str(), "rb") : nullptr;
  if (opened) *opened = file != nullptr;
  if (!file) return ConfigReadResult::Short;
  struct stat st {};
  // The length is asked of the open stream, not of the path, so it belongs to the very file that
  // is read next. If fstat itself fails, decoding goes ahead.
  if (::fstat(fileno(file), &st) == 0 &&
      static_cast<unsigned long long>(st.st_size) > kConfigFileLimit) {
    std::fclose(file);
    return ConfigReadResult::TooLarge;
  }
  StreamSource src(file);
  // Every load must start its removal of trends at parameter 0; a value left by the load before
  // would keep graphs that this file does not contain.
  nextTrend_ = 0;
  // The fields go straight into the kept set, which Apply reads; a field not reached keeps
  // what it had.
  const ConfigReadResult r = DecodeConfig(src, kept_, [&](const ConfigStep& step) {
    // Apply has no case for this field. The state goes out to the caller, since ApplyConfig can
    // set the windows only after the rest is loaded.
    if (step.field == kCfgWindowState) windowState = kept_.WindowState;
    Apply(step);
  });
  std::fclose(file);
  return r;
}

// The second stage of a load, run once all the fields read are in kept_ and in the controls. The
// numbered steps build on one another: windows are arranged before they are shown or minimised,
// the dialog is filled before the generator buttons are clicked, and the window active at the
// start gets the focus back at the end.
void TConfigFiles::ApplyConfig(std::uint16_t windowState) {
  Session& f = session_;
  LinkShared& link = f.Link();
  const bool replay = f.SessionState.ReplayMode != 0;
  SessionWindow& w = f.Window();
  QMdiArea* area = w.Area();
  // 1. The window with the focus.
  QMdiSubWindow* focused = area ? area->activeSubWindow() : nullptr;
  // Makes a view the active subwindow before the steps that follow it. A view that is missing or
  // not framed by a QMdiSubWindow leaves the focus where it is, and the step after it still runs.
  auto focus = [&](ViewWindow v) {
    if (MdiView* w = View(f, v))
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w->Frame()); sub && area)
        area->setActiveSubWindow(sub);
  };
  int signalType;
  {
    WorkLock lock(link.Mutex, 1000);
    signalType = link.ResultsBlock.SignalType;
  }
  // 2. The arrangement of the current signal.
  TForm_Settings* settings = f.Forms.Form_Settings;
  const bool autoChange =
      settings ? settings->AutoChangeForm_CheckBox->isChecked() : f.Options.AutoChangeForm;
  // Comes before the loop over the windows, so the states saved in the file have the last word
  // over the automatic arrangement.
  if (autoChange) w.ArrangeWindowsForSignal(signalType);
  // 3. Shown when saved so and visible for kind 0, else minimised.
  const std::uint16_t visibility =
      w.WindowVisibility(0).value_or(static_cast<std::uint16_t>(kept_.WindowVisibility[0]));
  for (int i = 0; i < kConfigWindows; ++i)
    w.ShowViewByMask(kStateOrder[i], (windowState >> i & 1) != 0, visibility);
  // 4, 5. The save options and the beep boxes of the program settings.
  if (settings) {
    // The jitter boxes take their items: CheckBox25 the phase, CheckBox26 the amplitude.
    settings->SetRecordItemBoxes(SaveFlagsToWord());
    // These boxes repeat bits 0 to 5 of the options word, which Apply has already put into
    // Options.
    for (int i = 0; i < 6; ++i) settings->BeepBox[i]->setChecked((kept_.Options >> i) & 1);
    settings->CheckBox33->setChecked((kept_.Options & 0x040) != 0);
  }
  // 6. The settings dialog from the loaded settings, no command pending, the line type kept.
  TForm_SetDevice* dev = f.Forms.Form_SetDevice;
  // Read before the dialog is refreshed and set again afterwards, so a handler that moves the
  // selection on the way has no lasting effect.
  const int lineItem = w.TypeLineIndex();
  StoreUiSettings(link, [](DeviceSettings& s) { s.CommandFlags = 0; });
  if (f.Device) f.Device->SettingsToDialog();
  // The dialog's change handlers mark what they would send; a replay sends nothing, and no
  // command it marked may wait for the next live session.
  StoreUiSettings(link, [replay](DeviceSettings& s) {
    // The channel and remote marks are dropped in either case. CommandFlags raised by the refresh
    // survive outside a replay, because those are the loaded settings still to be sent.
    s.CommutatorChannel = 0;
    s.RemoteFlags = 0;
    if (replay) s.CommandFlags = 0;
  });
  w.SetTypeLineIndex(lineItem);
  // Steps 7 to 9 run the handlers for generator, channel and line type; a replay has no use for
  // them and skips all three.
  if (!replay) {
    // 7. The generator mode the file was saved with.
    if (dev) {
      switch (link.ResultsBlock.GeneratorType) {
        case 0:
          dev->SINClick(dev->SIN);
          break;
        case 1:
          dev->O131Click(dev->O131);
          break;
        case 2:
          dev->MTTSClick(dev->MTTS);
          break;
        case 3:
          dev->O42Click(dev->O42);
          break;
        case 4:
          dev->ImpedClick(dev->Imped);
          break;
        case 5:
          dev->ECHO_ButtonClick(dev->ECHO_Button);
          break;
        case 6:
          dev->Block_Gen_ButtonClick(dev->Block_Gen_Button);
          break;
        // Mode 7 has no button of its own: SweepOwner tells which generator does the sweep, 1 for
        // SIN, 2 for O131 and 3 for O42. Any other owner is still stored in the dialog, but no
        // button is clicked.
        case 7: {
          std::uint8_t owner;
          {
            // Only the copy is made under the lock; it is free again before the click handlers
            // run.
            std::lock_guard<std::mutex> lock(link.SettingsLock);
            owner = link.UiSettings.SweepOwner;
          }
          // Stored before the click, so the handler already sees the owner from the file.
          dev->SweepOwner = static_cast<std::int8_t>(owner);
          if (owner == 1)
            dev->SINClick(dev->SIN);
          else if (owner == 2)
            dev->O131Click(dev->O131);
          else if (owner == 3)
            dev->O42Click(dev->O42);
          break;
        }
        case 8:
          dev->O81_ButtonClick(dev->O81_Button);
          break;
        default:
          break;
      }
    }
    // 8. The stored channel, when the analyser has a commutator.
    if (f.DeviceCalibr[24] != 0 && f.SessionState.CfgChannelCount > 0 &&
        f.SessionState.CfgChannel >= 0 && f.SessionState.CfgChannel < w.ChannelCount()) {
      // The index has been tested against the window's present list, so a file saved with more
      // channels selects nothing. CommutatorChange must follow the selection, as it is called
      // without an argument.
      w.SetChannelIndex(f.SessionState.CfgChannel);
      w.CommutatorChange();
    }
    // 9. The line type.
    w.TypeLineChange();
  }
  // 10, 11. The protocol and visibility pages.
  if (settings && kept_.ProtocolPageKind <= 7) {
    // A kind above 7 leaves the page as it was. CheckSignal is called outright because setChecked
    // emits no clicked signal, and no toggled signal either when the button was already down.
    QRadioButton* page = settings->GraphRep[kept_.ProtocolPageKind];
    page->setChecked(true);
    settings->CheckSignal(page);
  }
  if (settings && kept_.VisibilityPageKind <= 7) {
    // The same pattern as for the protocol page, with its own buttons and handler.
    QRadioButton* page = settings->KindVis[kept_.VisibilityPageKind];
    page->setChecked(true);
    settings->CheckSignalVis(page);
  }
  // 12. The toolbars and their popup checks.
  // 13. The cursor bar by its popup check.
  w.ShowToolbarsByFlags();
  // 14. The trend unit.
  focus(ViewWindow::Param);
  w.CheckDownUnitButtons();
  // 15. The frequency table for the current signal.
  focus(ViewWindow::Modul);
  if (TTable_Graph* table = f.Forms.Table_Graph) {
    // Each known signal type has its own table layout. Types above 0 share one, and a negative
    // type not named here, such as -2, leaves the table as it stands.
    if (signalType == -9)
      table->SetupO81();
    else if (signalType == -7)
      table->SetupImpedance();
    else if (signalType == -1)
      table->SetupMcs();
    else if (signalType == 0)
      table->SetupSelectiveNoise();
    else if (signalType > 0)
      table->SetupParasiticModulation();
  }
  // 16. The spectrum window's mode.
  focus(ViewWindow::Spectr);
  // Called with the spectrum window already active, and last of the window steps, just before the
  // focus goes back.
  if (f.Forms.Form_Bar) f.Forms.Form_Bar->SetMode();
  // 17.
  if (focused && area) area->setActiveSubWindow(focused);
}

// Returns true when ApplyConfig may follow. The message for each failure is shown here, so callers
// need not report anything themselves.
bool TConfigFiles::Load(const QString& path, std::uint16_t& windowState) {
  bool opened = false;
  const ConfigReadResult r = ReadConfig(path, windowState, &opened);
  // Tested before the result, because a file that did not open also reports Short and would
  // otherwise be called cut short.
  if (!opened) {
    CurrentDialogs().MessageBox(session_.Window().Widget(),
                                QString::fromUtf8(kCannotOpenText) + " '" + path + "'.", LoadStr(5),
                                MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  // The decoder never ran for this result, so the kept set and the windows are unchanged.
  if (r == ConfigReadResult::TooLarge) {
    CurrentDialogs().MessageBox(
        session_.Window().Widget(),
        LoadStr(279) + " '" + path + "' " + QString::fromUtf8(kTooLargeText) +
            QString::fromStdString(TooLargeFileText(QFileInfo(path).size(), kConfigFileLimit)) +
            ".",
        LoadStr(5), MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  if (r == ConfigReadResult::BadVersion) {
    CurrentDialogs().MessageBox(
        session_.Window().Widget(),
        LoadStr(279) + " '" + path + "' " + QString::fromUtf8(kNotConfigText), LoadStr(5),
        MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  // The fields read so far are already in the program, so refusing now would leave the load half
  // done; the user is warned and the second stage still runs.
  if (r != ConfigReadResult::Complete)
    CurrentDialogs().MessageBox(
        session_.Window().Widget(),
        LoadStr(279) + " '" + path + "' " + QString::fromUtf8(kCutShortText), LoadStr(7),
        MsgButtons::Ok, MsgIcon::Warning);
  return true;
}

// Does both stages without touching the session's threads; the suspending is done only in
// OpenConfigButtonClick.
void TConfigFiles::LoadConfig(const QString& path) {
  std::uint16_t windowState = 0;
  if (Load(path, windowState)) ApplyConfig(windowState);
}

namespace {

QString ConfigFilter() {
  // Captions and patterns alternate between the bars, which makes two choices: the .cfg files and
  // all files.
  return LoadStr(173) + " ( *.cfg)|*.cfg|" + LoadStr(96) + " (*.*)|*.*";
}

}  // namespace

void TConfigFiles::SaveConfigButtonClick() {
  FileDialogRequest request;
  request.title = LoadStr(172);
  request.defaultExt = "cfg";
  request.filter = ConfigFilter();
  request.folder = session_.ProgramDir + "CFG";
  QString name;
  // Refusing to replace a file brings the dialog back; cancelling it leaves without writing.
  for (;;) {
    const QString chosen = CurrentDialogs().SaveFile(session_.Window().Widget(), request);
    if (chosen.isEmpty()) return;
    name = ConfigFileName(chosen);
    // The test uses the finished name. For a typed "setup" it is "setup.cfg" that may exist, and a
    // question about the bare name would miss it.
    if (!QFileInfo::exists(name) || AskReplaceFile(session_.Window().Widget(), name)) break;
  }
  // Without a session the dialog's controls are the settings; during one, the link's copy.
  TForm_SetDevice* dev = session_.Forms.Form_SetDevice;
  // Has to come before WriteConfig, because Gather saves UiSettings and not the dialog's controls.
  if (session_.Window().StartEnabled() && dev) dev->DialogToSettings();
  QString error;
  if (!WriteConfig(name, &error))
    CurrentDialogs().MessageBox(session_.Window().Widget(),
                                QString::fromUtf8(kWriteFailedText) + " '" + name + "': " + error,
                                LoadStr(5), MsgButtons::Ok, MsgIcon::Error);
}

// Loads a chosen file with the session's threads held back, so that they do not run while their
// settings and windows are being replaced.
void TConfigFiles::OpenConfigButtonClick() {
  FileDialogRequest request;
  request.defaultExt = "cfg";
  request.filter = ConfigFilter();
  request.folder = session_.ProgramDir + "CFG";
  const QString chosen = CurrentDialogs().OpenFile(session_.Window().Widget(), request);
  if (chosen.isEmpty()) return;
  // The display thread first, then the link thread; both wait at their gates meanwhile.
  SessionThreads* threads = session_.Threads;
  // Noted once, before suspending, so that the calls at the end address exactly the threads that
  // were stopped here.
  const bool display = threads && threads->DisplayThreadExists();
  const bool linkThread = threads && threads->LinkThreadExists();
  // The threads stay suspended while Load shows a message too, until the user closes it.
  if (display) threads->SuspendDisplay(true);
  if (linkThread) threads->SuspendLink(true);
  std::uint16_t windowState = 0;
  // A failed load must not return early: the calls below still have to release the threads.
  if (Load(chosen, windowState)) ApplyConfig(windowState);
  // They run on unless the session was stopped.
  if (display) threads->SuspendDisplay(session_.SessionState.Stop != 0);
  // The argument means suspend when true, so a Stop other than 0 keeps the thread at its gate and
  // 0 lets it go on.
  if (linkThread) threads->SuspendLink(session_.SessionState.Stop != 0);
}

}  // namespace vrk
