/*
 * Answers the protocol writer's questions from the live session: options, device settings, times,
 * chart pictures and dialogs. The constructor creates the TProtocol object with this object as its
 * host and with the addresses of the session's counters, and the overrides then fetch what is
 * asked for at the moment of the call. Forms are looked up anew each time because they may not
 * exist, in which case defaults or empty values are returned. UiSettings is shared under
 * SettingsLock and is therefore copied out under that lock.
 */
#include "results/protocol.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QToolButton>
#include <cstring>
#include <mutex>

#include "chart/export.h"
#include "controls/dialogs.h"
#include "controls/string_table.h"
#include "platform/code_page.h"
#include "platform/system_error.h"
#include "results/result_files.h"
#include "session/session.h"
#include "settings/masks_page.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "views/chart_window.h"
#include "views/mask_table.h"
#include "views/param_numbers.h"
#include "views/result_form.h"

namespace vrk {
namespace {

// The switch has no default, so a compiler that warns about switches can point out a new chart
// kind without a view. Count is what a value outside the enumeration gives.
ViewWindow ViewOf(ProtocolChart chart) {
  switch (chart) {
    case ProtocolChart::Oscillogram:
      return ViewWindow::Signal;
    case ProtocolChart::Spectrum:
      return ViewWindow::Spectr;
    case ProtocolChart::Trends:
      return ViewWindow::Param;
    case ProtocolChart::Table:
      return ViewWindow::Modul;
    case ProtocolChart::LevelDiagram:
      return ViewWindow::SN;
    case ProtocolChart::FrequencyDiagram:
      return ViewWindow::SNF;
    case ProtocolChart::DistortionDiagram:
      return ViewWindow::Kg;
  }
  return ViewWindow::Count;
}

}  // namespace

QSize NormalChartSize(ChartWindow& window) {
  // A minimised MDI window hides its contents without laying them out again, so the chart
  // keeps the size it had in the normal window.
  QSize size = window.Chart1.Widget()->size();
  // A chart smaller than 100 by 80 counts as not laid out yet. The size hint then serves, raised
  // to at least 400 by 300 in each direction: a hint of 350 by 500 gives 400 by 500.
  if (size.width() < 100 || size.height() < 80) size = window.sizeHint().expandedTo({400, 300});
  return size;
}

TProtocolWindows::TProtocolWindows(Session& session)
    : QObject(session.Window().Widget()), session_(session) {
  TSessionState& state = session.SessionState;
  ProtocolCounters counters;
  // Addresses are passed rather than values, so the protocol is given the session's own fields and
  // the session must keep them in place.
  counters.Open = &state.ProtocolOpen;
  counters.RecordNo = &state.ProtocolRecordNo;
  counters.EventLatch = &state.EventLatch;
  counters.LastRefreshType = &session.LastRefreshType;
  counters.RemoteEvent = &state.RemoteEvent;
  protocol_ =
      std::make_unique<TProtocol>(*this, session.ProgramDir.toStdString(), session.InstanceNumber,
                                  &session.Link().ResultsBlock, counters);
}

TProtocolWindows::~TProtocolWindows() = default;

// Where a form or one of the tested boxes does not exist, the matching fields keep the defaults of
// ProtocolRecordOptions.
ProtocolRecordOptions TProtocolWindows::Options() const {
  ProtocolRecordOptions o;
  if (const TForm_Settings* s = session_.Forms.Form_Settings) {
    o.AutoRecord = s->AutoRep_CheckBox && s->AutoRep_CheckBox->isChecked();
    o.ByEvent = s->Event_CheckBox && s->Event_CheckBox->isChecked();
    o.ByInterval = s->Interval_CheckBox && s->Interval_CheckBox->isChecked();
    if (s->TimeInterval_CSpinEdit) o.IntervalSec = s->TimeInterval_CSpinEdit->value();
    o.Pictures = s->CheckBox36 && s->CheckBox36->isChecked();
    o.Graphs = s->ProtocolGraphs;
  }
  if (const TForm_SetDevice* device = session_.Forms.Form_SetDevice) {
    o.SinDiagrams = device->SIN_ACHCheckBox->isChecked();
    o.O131Diagram = device->O131_ACHCheckBox->isChecked();
    o.O42Diagram = device->O42_ACHCheckBox->isChecked();
  }
  return o;
}

DeviceSettings TProtocolWindows::Settings() const {
  // The whole structure is copied while the lock is held, so the caller gets one consistent set
  // and can use it without locking.
  std::lock_guard<std::mutex> guard(session_.Link().SettingsLock);
  return session_.Link().UiSettings;
}

void TProtocolWindows::FillSources(ProtocolSources& src) const {
  src.Text = [](int id) { return StringTableEntry(id); };
  const TForm_SetDevice* dialog = session_.Forms.Form_SetDevice;
  // The lambda below may be called after the settings dialog has gone. QPointer turns null when
  // the page is destroyed, and the lambda then returns an empty list, as it does for a kind
  // outside 0 to kMaskKinds - 1.
  QPointer<TMasksPage> page(dialog ? dialog->Masks_Page : nullptr);
  src.MaskFiles = [page](int kind) {
    std::vector<std::string> names;
    if (page && kind >= 0 && kind < kMaskKinds)
      for (const MaskFileRef& f : page->Masks[kind].Files) names.push_back(f.Name);
    return names;
  };
  src.MaskViolated = [](int kind, float value, float freq) {
    return MaskViolated(kind, value, freq);
  };
  src.CommutatorHasItems = session_.Window().ChannelCount() > 0;
  if (src.CommutatorHasItems) src.CommutatorText = session_.Window().ChannelText().toStdString();
  const TResultsBlock& r = session_.Link().ResultsBlock;
  // The frequencies are kept in a member because src receives only a raw pointer to them. The
  // pointer holds until the next FillSources call replaces the vector, so a filled src must not be
  // used beyond that.
  impedanceFreq_ = ImpedanceFrequencies(reinterpret_cast<const uint8_t*>(&r), sizeof r);
  // With fewer than kResponseTones values the pointer is left as the caller set it, since a reader
  // could otherwise run past the end.
  if (impedanceFreq_.size() >= static_cast<size_t>(kResponseTones))
    src.ImpedanceFreq = impedanceFreq_.data();
}

bool TProtocolWindows::Replaying() const {
  return session_.SessionState.ReplayMode != 0;
}

ResultStartTime TProtocolWindows::StartTime() const {
  const TimeB& t = session_.SessionState.StartTime;
  return {t.time, t.millitm, t.timezone, t.dstflag};
}

ZoneRule TProtocolWindows::Zone() const {
  // A replayed pair's frames carry its program's zone; live frames the PC's.
  if (session_.SessionState.ReplayMode)
    if (const TResultFiles* files = session_.ResultFiles) return files->Zone();
  // Reached for live frames, and also for a replay when the session has no TResultFiles object.
  return ZoneRule();
}

int TProtocolWindows::SerialNumber() const {
  // During a replay this is the recorded device's number: opening a DOS pair writes slots 9 and 10
  // from its trailer, and opening a Windows pair replaces the whole table with the one in its
  // header.
  return session_.DeviceCalibr[9];
}

int TProtocolWindows::SoftVersion() const {
  return session_.DeviceCalibr[10];
}

std::string TProtocolWindows::DataVersion() const {
  const char* v = session_.SessionState.DataVersion;
  // strnlen stops at the array's size, so a version text that fills the array without a closing
  // zero is still read within bounds.
  return ToUtf8(std::string(v, strnlen(v, sizeof session_.SessionState.DataVersion)),
                CodePage::Windows1251);
}

ProtocolHost::Picture TProtocolWindows::WritePicture(ProtocolChart chart, const std::string& path,
                                                     std::string& caption, std::string& error) {
  // The cast gives null both for a view that does not exist and for one that is no ChartWindow.
  // Either way the caller gets NoWindow, with caption and error untouched.
  auto* window = dynamic_cast<ChartWindow*>(session_.Forms.View(ViewOf(chart)));
  if (!window) return Picture::NoWindow;
  caption = window->windowTitle().toStdString();
  // Drawn here and now at the window's normal size, minimised or not; nothing goes through
  // the clipboard.
  const QImage image = window->Chart1.RenderImage(NormalChartSize(*window));
  // A nonzero result is a system error number, which is turned into text after the path. The
  // caption is already set by then, also when Failed is returned.
  if (const int err = chart::WriteFileReplacing(path, chart::EncodeBmp16(image)); err != 0) {
    error = "'" + path + "': " + SystemErrorText(err);
    return Picture::Failed;
  }
  return Picture::Written;
}

void TProtocolWindows::RefreshCharts() {
  session_.Window().RefreshChartsNow();
}

std::string TProtocolWindows::FrequencyText() const {
  const TForm_Result* result = session_.Forms.Form_Result;
  return result ? result->freq->text().toStdString() : std::string();
}

void TProtocolWindows::ShowRecordStatus(const std::string& text) {
  session_.Window().ShowStatus(0, QString::fromStdString(text));
}

void TProtocolWindows::Report(const std::string& text) {
  CurrentDialogs().MessageBox(session_.Window().Widget(), QString::fromStdString(text), LoadStr(7),
                              MsgButtons::Ok, MsgIcon::Warning);
}

std::string TProtocolWindows::AskSaveName() {
  FileDialogRequest request;
  request.title = LoadStr(277);
  request.defaultExt = "html";
  request.fileName = "protocol";
  request.filter = LoadStr(278) + "( *.html)|*.html|" + LoadStr(96) + " (*.*)|*.*";
  request.folder = session_.ProgramDir + "REPORT";
  // An empty string can come back; SavePair takes an empty result of the same dialog call as a
  // cancelled choice.
  return CurrentDialogs().SaveFile(session_.Window().Widget(), request).toStdString();
}

bool TProtocolWindows::AskOverwrite(const std::string& path) {
  return AskReplaceFile(session_.Window().Widget(), QString::fromStdString(path));
}

}  // namespace vrk
