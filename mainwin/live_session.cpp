#include "mainwin/live_session.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <mutex>

#include "controls/beep.h"
#include "controls/dialogs.h"
#include "controls/screen_cursor.h"
#include "link/dsp/measure_engine.h"
#include "mainwin/main_form.h"
#include "mainwin/window_arrangement.h"
#include "platform/dispatcher.h"
#include "platform/work_mutex.h"
#include "session/session_state.h"

namespace vrk {
namespace {

// Runs fn on the main thread later; nothing when the window is gone by then.
void Queue(TMainForm& form, std::function<void()> fn) {
  QPointer<TMainForm> guard(&form);
  QMetaObject::invokeMethod(
      &form,
      [guard, fn = std::move(fn)] {
        if (guard) fn();
      },
      Qt::QueuedConnection);
}

}  // namespace

TLiveSession::TLiveSession(TMainForm& form, LinkShared& shared, std::string ident)
    : form_(form), shared_(shared), control_(shared, *this, *this, std::move(ident)) {}

TLiveSession::~TLiveSession() {
  // A link still running calls back into this session as it closes (ResumeDisplay): end it while
  // the display it reaches is still there.
  control_.EndLink();
}

int TLiveSession::Start(std::int16_t& port, std::int32_t& baud) {
  shared_.LinkEnded = 0;
  return control_.StartObrThread(port, baud);
}

std::array<std::int16_t, 25> TLiveSession::Calibration() {
  std::array<std::int16_t, 25> items{};
  WorkLock lock(shared_.Mutex, 5000);
  if (lock && control_.ObrThread() && control_.ObrThread()->Engine)
    items = control_.ObrThread()->Engine->DeviceCalibr;
  return items;
}

bool TLiveSession::LinkThreadExists() {
  return !control_.WaitForEnd(0);
}

bool TLiveSession::StopObrThread() {
  return control_.StopObrThread() != 0;
}

int TLiveSession::RemoteReply() {
  WorkLock lock(shared_.Mutex, 1000);
  return lock ? shared_.ResultsBlock.RemoteReply : 0;
}

void TLiveSession::ResumeDisplay() {
  std::lock_guard<std::mutex> lock(displayMutex_);
  if (display_) display_->Resume();
}

int TLiveSession::StartDisplay() {
  std::unique_ptr<TReceiveData> last;
  {
    std::lock_guard<std::mutex> lock(displayMutex_);
    last = std::move(display_);
  }
  last.reset();  // the thread of the last run has ended
  // Made and started under the lock: a hand-over meanwhile resumes the new display, never a
  // half-made one, and its resume is not lost.
  std::lock_guard<std::mutex> lock(displayMutex_);
  display_ = std::make_unique<TReceiveData>(shared_, *this);
  return display_->Start();
}

bool TLiveSession::DisplayThreadExists() {
  std::lock_guard<std::mutex> lock(displayMutex_);
  return display_ && !display_->Finished();
}

void TLiveSession::SuspendDisplay(bool suspended) {
  std::lock_guard<std::mutex> lock(displayMutex_);
  if (!display_) return;
  if (suspended)
    display_->Suspend();
  else
    display_->Resume();
}

void TLiveSession::SuspendLink(bool suspended) {
  control_.SuspendLink(suspended);
}

void TLiveSession::ShowSending() {
  form_.ShowStatus(9);
}

void TLiveSession::ShowMeterWarning(std::int16_t status) {
  form_.ShowMeterWarning(status, shared_.ResultsBlock.LineType, shared_.ResultsBlock.ResultCode,
                         form_.Options.PrecisionMessages, form_.Options.BeepFlags[0]);
}

void TLiveSession::ShowFrame(std::uint8_t& newFrame, std::uint32_t badBlocks,
                             std::uint32_t badAnswers) {
  // The display thread holds the work mutex while this runs.
  form_.SessionState.BadBlockCount = badBlocks;
  form_.SessionState.BadAnswerCount = badAnswers;
  form_.SessionState.MeterStatus = shared_.MeterStatus;
  form_.SessionState.LinkError = shared_.LinkError;
  if (shared_.RemoteEvent) form_.SessionState.RemoteEvent = 1;
  shared_.RemoteEvent = 0;
  if (shared_.OwnGenChanged) form_.SessionState.OwnGenChanged = 1;
  form_.SessionState.ContentFlags |= shared_.ContentFlags;
  DeviceSettings ui;
  {
    std::lock_guard<std::mutex> guard(shared_.SettingsLock);
    ui = shared_.UiSettings;
  }
  form_.ShowFrame(shared_.ResultsBlock, ui, newFrame != 0, badBlocks, badAnswers);
  shared_.OwnGenChanged = form_.SessionState.OwnGenChanged;
  shared_.ContentFlags = form_.SessionState.ContentFlags;
  shared_.RefreshStage = form_.SessionState.RefreshStage;
}

void TLiveSession::RefreshChartsStep() {
  vrk::RefreshChartsStep(MainArrangement(&form_), shared_.ResultsBlock.SignalType,
                         shared_.RefreshStage, form_.LastRefreshType);
  form_.SessionState.RefreshStage = shared_.RefreshStage;
}

void TLiveSession::EndOfRun() {
  EndOfLiveRun();
}

void TLiveSession::EndOfLiveRun() {
  // A live run that ended by itself (its link failed or did not start) leaves the window as
  // between sessions, not in the working mode its start announced; End and Exit say their own.
  if (!form_.SessionState.ReplayMode && !form_.Shared().EndRequested) {
    form_.setWindowTitle("Vrkwin");
    form_.ShowStatus(0);
  }
  form_.EndOfRun();
}

void TLiveSession::SettingsToDialog() {
  if (form_.Device) form_.Device->SettingsToDialog();
}

void TLiveSession::CheckSettingsChanged() {
  // A remote-generator reply of this step counts already: its level and frequency are no
  // settings change.
  if (shared_.RemoteEvent) form_.SessionState.RemoteEvent = 1;
  shared_.RemoteEvent = 0;
  if (form_.Hooks.CheckSettingsChanged) form_.Hooks.CheckSettingsChanged();
}

void TLiveSession::CheckDeferredSend() {
  if (form_.Device) form_.Device->CheckDeferredSend();
}

std::uint32_t TLiveSession::LastEditTick() {
  return form_.Device ? form_.Device->LastEditTick() : 0;
}

bool TLiveSession::DisplaySuspended() {
  std::lock_guard<std::mutex> lock(displayMutex_);
  return display_ && display_->Suspended();
}

int TLiveSession::ReadRecord() {
  return form_.Results.ReadRecord ? form_.Results.ReadRecord() : 0;
}

void TLiveSession::ShowClock() {
  form_.ShowClock();
}

void TLiveSession::ClearStatus() {
  form_.ShowStatus(0);
}

void TLiveSession::ClearSession() {
  form_.ClearSessionData();
}

bool TLiveSession::ReplayWindowExists() {
  return !form_.Results.WindowExists || form_.Results.WindowExists();
}

bool TLiveSession::ReplayShowFlag() {
  return !form_.Results.ShowFlag || form_.Results.ShowFlag();
}

void TLiveSession::ClockTick() {
  form_.ShowClock();
}

void TLiveSession::ShowNoDataStatus(bool noData) {
  if (noData)
    form_.ShowStatus(21, {}, Qt::red);
  else
    form_.ShowStatus(0);
}

void TLiveSession::LinkThreadEnded() {
  // The display thread brings Start back when it ends; without one, the end of the link does.
  Queue(form_, [this] {
    if (DisplayThreadExists())
      form_.Timer1->start();
    else
      EndOfLiveRun();
  });
}

void TLiveSession::SetBusyCursor(bool busy) {
  Queue(form_, [busy] { SetScreenCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor); });
}

void TLiveSession::Beep() {
  Queue(form_, [] { MessageBeep(); });
}

void TLiveSession::Warning(const std::string& caption, const std::string& text) {
  Synchronize([&] {
    CurrentDialogs().MessageBox(&form_, QString::fromStdString(text),
                                QString::fromStdString(caption), MsgButtons::Ok, MsgIcon::Warning);
  });
}

bool TLiveSession::AskYesNo(const std::string& caption, const std::string& text) {
  bool yes = false;
  Synchronize([&] {
    yes = CurrentDialogs().MessageBox(&form_, QString::fromStdString(text),
                                      QString::fromStdString(caption), MsgButtons::YesNo,
                                      MsgIcon::Warning) == IdYes;
  });
  return yes;
}

}  // namespace vrk
