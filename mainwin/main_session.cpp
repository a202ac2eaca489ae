// The main window's session control: status bar, clocks, Pause, Stop, recording, the end of a
// session and the exit.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>

#include "controls/beep.h"
#include "controls/dialogs.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "controls/screen_cursor.h"
#include "controls/string_table.h"
#include "mainwin/live_session.h"
#include "mainwin/main_form.h"
#include "platform/clock.h"
#include "platform/work_mutex.h"
#include "session/session_state.h"
#include "session/session_threads.h"
#include "settings/set_device_form.h"
#include "views/chart_window.h"
#include "views/diagram_window.h"
#include "views/rand_form.h"
#include "views/trend_window.h"

namespace vrk {
namespace {

struct StatusEntry {
  const char* text;
  int panel;
};

const StatusEntry kStatusTable[] = {
    {" ", 2},
    {"Режим работы с анализатором", 2},
    {"Инициализация анализатора", 2},
    {"Режим просмотра записи", 2},
    {"Команда не выполнена", 2},
    {"Команда выполнена", 2},
    {"Линия свободна", 2},
    {"Подключите анализатор", 2},
    {"Завершение сеанса работы", 2},
    {"Передача команды", 2},
    {" ", 2},
    {"Удаленный генератор блокирован", 2},
    {"Отключение удаленного генератора", 2},
    {"Перегрузка измерителя", 3},
    {"Потеря точности измерения уровня сигнала", 3},
    {"Потеря точности измерения уровня шума", 3},
    {"Потеря точности измерения сигнал/шум", 3},
    {"", 3},
    {" ", 3},
    {" ", 2},
    {"Импеданс: Калибровка", 2},
    {"Нет данных от анализатора!", 2},
};
constexpr int kStatusCount = sizeof(kStatusTable) / sizeof(kStatusTable[0]);

void CloseStream(std::FILE*& f) {
  // The readers test the stream, so a closed one is also a null one.
  if (f) std::fclose(f);
  f = nullptr;
}

}  // namespace

QString TMainForm::StatusText(int index) {
  if (index < 0 || index >= kStatusCount) return " ";
  return QString::fromUtf8(kStatusTable[index].text);
}

int TMainForm::StatusPanelOf(int index) {
  if (index < 0 || index >= kStatusCount) return 2;
  return kStatusTable[index].panel;
}

void TMainForm::ShowStatus(int index, const QString& extra, const QColor& colour) {
  StatusPanel(StatusPanelOf(index))->SetCaption(StatusText(index) + " " + extra);
  QPalette pal = statusBar()->palette();
  pal.setColor(QPalette::Window,
               colour.isValid() ? colour : QApplication::palette().color(QPalette::Button));
  statusBar()->setPalette(pal);
}

void TMainForm::ShowPortStatus(int baud, int port) {
  if (Forms.Form_SetDevice) Forms.Form_SetDevice->ShowPortSpeed(baud);
  StatusPanel(0)->SetCaption(" " + LoadStr(25) + ":" + QString::number(port));
  StatusPanel(1)->SetCaption(QString::number(baud));
}

void TMainForm::ShowClock() {
  if (SessionState.ReplayMode && Results.ShowClock) {
    Results.ShowClock();
    return;
  }
  const CalendarTime now = GetClock().Now();
  char text[32];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d", now.hour, now.minute, now.second);
  Time_Panel->SetCaption(text);
  std::snprintf(text, sizeof text, " %02d.%02d.%04d", now.day, now.month, now.year);
  Date_Panel->SetCaption(text);
}

void TMainForm::Timer1Timer() {
  const bool workers = Threads && (Threads->LinkThreadExists() || Threads->DisplayThreadExists());
  if (!SessionState.ReplayMode && !workers) ShowClock();
}

void TMainForm::EnableSessionControls(bool enabled) {
  Start_Button->setEnabled(enabled);
  N2->setEnabled(enabled);
  if (Forms.Form_SetDevice) Forms.Form_SetDevice->EnableSessionControls(enabled);
  Commutator->setEnabled(enabled);
  TypeLine->setEnabled(enabled);
  Commut_Label->setEnabled(enabled);
}

void TMainForm::ShowMeterWarning(int code, int lineType, int resultCode, bool precisionMessages,
                                 bool outOfRangeBeep) {
  // With the generator alone on the line only echo and impedance frames measure.
  if ((lineType == 0 || lineType == 3) && resultCode != -6 && resultCode != -7) return;
  auto precision = [&](int status, int state) {
    ShowStatus(precisionMessages ? status : 17);
    if (outOfRangeBeep) {
      Beep(100, 90);
      Beep(40, 60);
    }
    SessionState.MeterState = static_cast<std::uint8_t>(state);
  };
  switch (code) {
    case 1000:
      ShowStatus(17);
      SessionState.MeterState = 5;
      break;
    case 1001:
      precision(14, 1);
      break;
    case 1002:
      ShowStatus(13, {}, Qt::red);
      if (outOfRangeBeep) {
        Beep(100, 20);
        Beep(4040, 10);
      }
      SessionState.MeterState = 2;
      break;
    case 1003:
      precision(15, 3);
      break;
    case 1004:
      precision(16, 4);
      break;
    default:
      break;
  }
}

void TMainForm::TypeLineChange() {
  int signalType = -999;
  {
    WorkLock lock(Link().Mutex, 1000);
    if (lock) signalType = Link().ResultsBlock.SignalType;
  }
  // The line must not change under an O.81, echo or impedance measurement.
  if (signalType == -9 || signalType == -6 || signalType == -7) {
    int code;
    {
      std::lock_guard<std::mutex> guard(Link().SettingsLock);
      code = Link().UiSettings.LineType;
    }
    if (const int item = TypeLineItemOf(code); item >= 0) TypeLine->setCurrentIndex(item);
    return;
  }
  const int item = TypeLine->currentIndex();
  SessionState.ContentFlags |= 0x0002;
  if (item < 0) {
    std::lock_guard<std::mutex> guard(Link().SettingsLock);
    Link().UiSettings.CommandFlags &= static_cast<std::uint16_t>(~kCmdLineType);
    Link().SettingsChanged = 0;
    return;
  }
  EditUiSettings(Link(), [item](DeviceSettings& s) {
    s.CommandFlags |= kCmdLineType;
    s.LineType = static_cast<std::uint16_t>(TypeLineCodeOf(item));
  });
  if (Device) Device->NoteEdit(false);  // the settings check waits for it
}

void TMainForm::Blok_ButtonClick() {
  EditUiSettings(Link(),
                 [](DeviceSettings& s) { s.CommandFlags |= kCmdOwnGenerator | kCmdNextGenerator; });
}

void TMainForm::Freq_SpectrChange() {
  const double value = Freq_Spectr->GetValue();
  {
    std::lock_guard<std::mutex> guard(Link().SettingsLock);
    Link().UiSettings.CommandFlags |= kCmdBandWidth;
    Link().UiSettings.Freq_Spectr = static_cast<float>(value);
  }
  // The settings dialog sends it 2 s after its last edit.
  if (Device) Device->NoteEdit(true);
}

void TMainForm::ClearPendingCommands() {
  std::lock_guard<std::mutex> guard(Link().SettingsLock);
  Link().UiSettings.CommandFlags = 0;
  Link().UiSettings.RemoteFlags = 0;
  Link().UiSettings.MeterFlags = 0;
}

void TMainForm::ResetAutoSweepDefaults() {
  std::lock_guard<std::mutex> guard(Link().SettingsLock);
  DeviceSettings& s = Link().UiSettings;
  s.SweepOwner = 0;
  s.FreqLaw = s.SinLevelLaw = s.O131LevelLaw = s.O42LevelLaw = 1;
  s.AUTO_F1 = 300;
  s.AUTO_F2 = 3400;
  s.AUTO_DF = 100;
  s.AUTO_DT1 = 30;
  for (float* level : {&s.SIN_AUTO_L1, &s.O131_AUTO_L1, &s.O42_AUTO_L1}) *level = -30;
  for (float* level : {&s.SIN_AUTO_L2, &s.O131_AUTO_L2, &s.O42_AUTO_L2}) *level = 0;
  for (float* step : {&s.SIN_AUTO_DL, &s.O131_AUTO_DL, &s.O42_AUTO_DL}) *step = 10;
  for (float* dwell : {&s.SIN_AUTO_DT2, &s.O131_AUTO_DT2, &s.O42_AUTO_DT2}) *dwell = 30;
}

void TMainForm::SyncSessionFlags() {
  Link().Pause = SessionState.Pause.load();
  Link().StopRequest = SessionState.StopRequest.load();
  Link().EndRequested = session_.EndRequested.load();
  Link().ReplayMode = SessionState.ReplayMode.load();
}

void TMainForm::PrepareSession() {
  session_.EndRequested = 0;
  // The first frame shows the generator's state, not the last session's.
  SessionState.OwnGenChanged = 1;
  SessionState.DialogRefreshPending = 0;
  SessionState.BadBlockCount = 0;
  SessionState.BadAnswerCount = 0;
  SessionState.ProtocolRecordNo = 1;
  SessionState.LastSignalType = -999;
  // The data names a replay may have replaced by "no data".
  SetDataCaption(GetViewWindow(ViewWindow::Result), LoadStr(119));
  SetDataCaption(GetViewWindow(ViewWindow::Rand), LoadStr(120));
  if (Forms.Form_SetDevice) Forms.Form_SetDevice->RestorePageCaptions();
  SetDataCaption(GetViewWindow(ViewWindow::Modul), " ");
  // The cursors read out what the last session drew; their next draw reads them out afresh.
  for (QLineEdit* e : {Curs1x, Curs1y, Curs2x, Curs2y, CursDelx, CursDely})
    if (e) e->clear();
  SessionState.ContentFlags = 0;
  SessionState.RemoteEvent = 0;
  SessionState.NewFrame = 0;
  SessionState.RefreshStage = 0;
  session_.StartTimeKnown = 0;
  SessionState.StopRequest = 0;
  WorkLock lock(Link().Mutex, 5000);
  if (lock) {
    Link().ResultsBlock.SignalType = -999;
    Link().ResultsBlock.GeneratorType = 6;  // as the link starts it: off
    Link().RefreshStage = 0;
    Link().ContentFlags = 0;
    Link().NewFrame = 0;
  }
  Link().LinkEnded = 0;
  SyncSessionFlags();
}

void TMainForm::ClearSessionData() {
  SessionState.ShownGenFreq = -998.0f;
  SessionState.ShownGenLevel = -998.0f;
  if (!SessionState.ReplayMode) SessionState.EventLatch = 0;
  LastRefreshType = -999;
  // The spectrum and table windows set their axes up again at the first frame.
  for (ViewWindow v : {ViewWindow::Spectr, ViewWindow::Modul})
    if (auto* w = dynamic_cast<ChartWindow*>(GetViewWindow(v))) w->LastMode = -999;
  // The trends start afresh: their points go, the selection and the series stay.
  if (auto* trends = dynamic_cast<TForm_Signal*>(GetViewWindow(ViewWindow::Param)))
    for (int n = 0; n < kParamCount; ++n)
      if (trends->ParamSelected[n] && trends->ParamSeries[n]) trends->ParamSeries[n]->Clear();
  for (ViewWindow v : {ViewWindow::SN, ViewWindow::Kg, ViewWindow::SNF})
    if (auto* w = dynamic_cast<DiagramWindow*>(GetViewWindow(v)))
      for (chart::ChartSeries* s : w->Points)
        if (s) s->Clear();
  {
    WorkLock lock(Link().Mutex, 5000);
    if (lock) {
      Link().ResultsBlock.TimeSec = 0;
      Link().ResultsBlock.RemoteReply = -999;  // no remote generator's state carried over
    }
    if (lock && Hooks.ProtocolSessionStarted) Hooks.ProtocolSessionStarted();
  }
  StatusPanel(3)->SetCaption(" ");
  StatusPanel(2)->SetCaption(" ");
  ShowStatus(19);  // the bar back to the button face; panel 2 keeps its blank
  session_.StartTimeKnown = 0;
  if (!SessionState.ReplayMode && Results.ClearSessionFiles) Results.ClearSessionFiles();
}

void TMainForm::StartClick() {
  // One link at a time: a link that has not ended yet still holds the port.
  if (ending_ || (Threads && Threads->LinkThreadExists())) {
    Start_Button->setChecked(true);
    return;
  }
  PrepareSession();
  ClearSessionData();
  Timer1->stop();
  if (SessionState.ReplayMode) {
    setWindowTitle("Vrkwin: " + LoadStr(125));
    ShowStatus(3);
    EnableSessionControls(false);
    if (Results.ReplayStarted) Results.ReplayStarted();
    StartedLink = true;  // the display thread paces the replay
  } else {
    ShowStatus(2);
    SetScreenCursor(Qt::WaitCursor);
    QApplication::processEvents();
    SessionState.FileMagic = 0x43400;
    SessionState.CommutatorPresent = 0;
    if (Hooks.DialogToSettings) Hooks.DialogToSettings();
    SessionState.ComPort = StartPort;
    SessionState.Baud = StartBaud;
    if (live_) {
      std::int16_t port = SessionState.ComPort;
      std::int32_t baud = SessionState.Baud;
      live_->Start(port, baud);
      SessionState.ComPort = port;
      SessionState.Baud = baud;
    }
    StartedLink = true;
    MessageBeep();
    Start_Button->setEnabled(false);
    Start_Button->setChecked(true);
    Open_Button->setEnabled(false);
    N2->setEnabled(false);
    N13->setChecked(false);
    N13->setEnabled(false);
    ShowPortStatus(SessionState.Baud, SessionState.ComPort);
    const std::array<std::int16_t, 25> calibr =
        live_ ? live_->Calibration() : std::array<std::int16_t, 25>{};
    DeviceCalibr = calibr;
    SetupCommutator(calibr[24]);
    ShowInstrumentInfo(calibr);
    ShowStatus(1);
    setWindowTitle("Vrkwin: " + LoadStr(124));
  }
  SetScreenCursor(Qt::ArrowCursor);
  if (live_ && StartedLink) live_->StartDisplay();
  StartedLink = false;
}

void TMainForm::EndOfRun() {
  EnableStartWhenPortFree();
  Open_Button->setEnabled(true);
  Start_Button->setChecked(false);
  Timer1->start();
  ShowProgramVersion();
}

void TMainForm::Pause_ButtonClick() {
  SessionState.Pause = !SessionState.Pause;
  Link().Pause = SessionState.Pause.load();
  Pause_Button->setChecked(SessionState.Pause);
  N3->setChecked(Pause_Button->isChecked());
}

void TMainForm::StopClick() {
  SessionState.Stop = !SessionState.Stop;
  Stop_Button->setChecked(SessionState.Stop);
  N12->setChecked(Stop_Button->isChecked());
  // The display thread first, then the link thread.
  if (Threads && Threads->DisplayThreadExists()) Threads->SuspendDisplay(SessionState.Stop);
  if (Threads && Threads->LinkThreadExists()) Threads->SuspendLink(SessionState.Stop);
}

void TMainForm::Save_ButtonClick() {
  SessionState.Recording = !SessionState.Recording;
  N14->setChecked(SessionState.Recording);
  Save_Button->setChecked(SessionState.Recording);
  N13->setChecked(false);
}

bool TMainForm::WaitPumping(std::uint32_t ms, const std::function<bool()>& done) {
  Clock& clock = GetClock();
  const std::uint32_t start = clock.TickCount();
  for (;;) {
    if (done()) return true;
    if (clock.TickCount() - start > ms) return false;
    QApplication::processEvents();
    clock.Sleep(10);
  }
}

bool TMainForm::StopLink(std::uint32_t limit) {
  return WaitPumping(limit, [this] { return !Threads || Threads->StopObrThread(); });
}

void TMainForm::End_ButtonClick() {
  // The waits serve window messages, so End, Exit and Start could come in again meanwhile.
  if (ending_) return;
  if (CurrentDialogs().MessageBox(this, LoadStr(153), LoadStr(7), MsgButtons::YesNo,
                                  MsgIcon::Warning) != IdYes)
    return;
  ending_ = true;
  session_.EndRequested = 1;
  SyncSessionFlags();
  std::uint32_t limit = 15000;
  if (SessionState.ReplayMode) {
    // A replay step under way reads the pair and the replay state: the steps end before either
    // changes, else a step that then reads nothing would clear the session as a live one and
    // delete the protocol.
    SessionState.StopRequest = 1;
    SyncSessionFlags();
    if (Threads && Threads->DisplayThreadExists()) {
      Threads->ResumeDisplay();  // a paused replay ends too
      WaitPumping(limit, [this] { return !Threads->DisplayThreadExists(); });
    }
    EnableSessionControls(true);
    Interval_Sel_Par->SetMaxValue(30);
    // A span only a replay allows does not stay for the live trends.
    if (Interval_Sel_Par->GetValue() > 30) Interval_Sel_Par->SetValue(30);
    SessionState.StopRequest = 1;
    SessionState.ReplayMode = 0;
    CloseStream(SessionState.IndexFile);
    CloseStream(SessionState.DataFile);
    // The pair's version goes with it: what is recorded next is of this program's version, also
    // when the replay never started (its end of run puts the version back too).
    ShowProgramVersion();
    if (Results.ReplayEnded) Results.ReplayEnded();
    UnlightGenerators();
    RedrawWithoutReplayMarks();
  } else {
    ShowStatus(8);
    UnlightGenerators();
    SetScreenCursor(Qt::WaitCursor);
    limit = Threads && Threads->RemoteReply() > 0 ? 30000 : 15000;
    StopLink(limit);  // one that does not end keeps Start away until it does
    if (Hooks.SaveResults) Hooks.SaveResults();
    if (Forms.Form_SetDevice) Forms.Form_SetDevice->DimInstrumentInfo();
  }
  if (Threads && Threads->DisplayThreadExists()) {
    SessionState.StopRequest = 1;
    SyncSessionFlags();
    Threads->ResumeDisplay();
    GetClock().Sleep(1000);
  }
  WaitPumping(limit, [this] { return !Threads || !Threads->DisplayThreadExists(); });
  if (Hooks.SaveProtocol) Hooks.SaveProtocol();
  TrendStarted = 0;  // the next session's first frame starts the trends afresh
  SessionState.Stop = 0;
  SessionState.Pause = 0;
  ResetControlsAfterEnd();
  ending_ = false;
  EnableStartWhenPortFree();
}

void TMainForm::EnableStartWhenPortFree() {
  if (ending_) return;  // the end brings Start back itself
  if (Threads && Threads->LinkThreadExists()) {
    // A link that has ended its work has only its thread's last steps to go: look again shortly
    // rather than wait here. One that still runs brings Start back through its own end.
    if (Link().LinkEnded && !startCheckQueued_) {
      startCheckQueued_ = true;
      QTimer::singleShot(10, this, [this] {
        startCheckQueued_ = false;
        EnableStartWhenPortFree();
      });
    }
    return;
  }
  Start_Button->setEnabled(true);
  N2->setEnabled(true);
}

void TMainForm::RedrawWithoutReplayMarks() {
  // The charts keep what the replay drew, but the mark of an item it did not record is the
  // replay's own.
  for (int v = 0; v < static_cast<int>(ViewWindow::Count); ++v) {
    QWidget* w = GetViewWindow(static_cast<ViewWindow>(v));
    if (auto* c = dynamic_cast<ChartWindow*>(w)) c->Chart1.Invalidate();
    if (auto* r = dynamic_cast<TRand_Form*>(w))
      for (chart::Chart* c : {r->Jitter_Phase, r->Jitter_Am})
        if (c) c->Invalidate();
  }
}

void TMainForm::UnlightGenerators() {
  if (Hooks.HighlightGenerator) Hooks.HighlightGenerator(GeneratorPanel::Block, Qt::black);
  if (Hooks.HighlightRemote) Hooks.HighlightRemote(RemotePanel::Block, Qt::black);
}

void TMainForm::ResetControlsAfterEnd() {
  for (QToolButton* b : {Stop_Button, Pause_Button, Save_Button, Open_Button}) {
    b->setEnabled(true);
    b->setChecked(false);
  }
  N14->setEnabled(true);
  N13->setChecked(false);
  N13->setEnabled(true);
  N3->setEnabled(true);
  N12->setEnabled(true);
  N3->setChecked(false);
  N12->setChecked(false);
  ResetAutoSweepDefaults();
  ClearPendingCommands();
  Start_Button->setToolTip(LoadStr(154));
  N2->setText(LoadStr(154));
  setWindowTitle("Vrkwin");
  SetScreenCursor(Qt::ArrowCursor);
  Start_Button->setChecked(false);
  // Until the link's thread has gone it holds the port, and Start would do nothing: Start comes
  // back when it has (EnableStartWhenPortFree).
  Start_Button->setEnabled(false);
  N2->setEnabled(false);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (ending_) {
    event->ignore();
    return;
  }
  if (CurrentDialogs().MessageBox(this, LoadStr(126), LoadStr(7), MsgButtons::YesNo,
                                  MsgIcon::Warning) != IdYes) {
    event->ignore();
    return;
  }
  ending_ = true;
  if (Threads && Threads->RemoteReply() != 0) ShowStatus(12);
  Exit_Button->setEnabled(false);
  SessionState.Stop = 0;
  ShowStatus(8);
  SetScreenCursor(Qt::WaitCursor);
  std::uint32_t limit = 15000;
  if (!SessionState.ReplayMode) {
    limit = Threads && Threads->RemoteReply() > 0 ? 30000 : 15000;
    StopLink(limit);
  }
  if (Threads && Threads->DisplayThreadExists()) {
    SessionState.StopRequest = 1;
    session_.EndRequested = 1;
    SyncSessionFlags();
    Threads->ResumeDisplay();
    GetClock().Sleep(1000);
  }
  WaitPumping(limit, [this] { return !Threads || !Threads->DisplayThreadExists(); });
  if (Hooks.SaveProtocol) Hooks.SaveProtocol();
  if (Hooks.SaveResults) Hooks.SaveResults();
  for (QToolButton* b : {Stop_Button, Pause_Button, Open_Button}) {
    b->setEnabled(true);
    b->setChecked(false);
  }
  N2->setEnabled(true);
  N13->setEnabled(true);
  if (SessionState.ReplayMode) {
    SessionState.StopRequest = 1;
    SessionState.ReplayMode = 0;
  }
  SetScreenCursor(Qt::ArrowCursor);
  Exit_Button->setEnabled(true);
  Start_Button->setEnabled(true);
  Start_Button->setChecked(false);
  ending_ = false;
  event->accept();
  // Workers that did not end still use the work mutex and the session records: end the
  // process rather than destroy what they use.
  if (Threads && (Threads->LinkThreadExists() || Threads->DisplayThreadExists())) {
    FormStorage1.SavePlacement(this);
    if (EndProcess) EndProcess();
  }
}

}  // namespace vrk
