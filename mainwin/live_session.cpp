#include "mainwin/live_session.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "controls/beep.h"
#include "controls/dialogs.h"
#include "controls/screen_cursor.h"
#include "link/dsp/measure_engine.h"
#include "mainwin/main_form.h"
#include "mainwin/session_state.h"
#include "platform/dispatcher.h"
#include "platform/work_mutex.h"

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

TLiveSession::~TLiveSession() = default;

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
  // Called by the link thread after each hand-over: the frame is shown on the main thread.
  Queue(form_, [this] { PresentFrame(); });
}

void TLiveSession::PresentFrame() {
  WorkLock lock(shared_.Mutex, 30000);
  if (!lock) return;
  SessionState.BadBlockCount = shared_.BadBlockCount;
  SessionState.BadAnswerCount = shared_.BadAnswerCount;
  SessionState.MeterStatus = shared_.MeterStatus;
  SessionState.LinkError = shared_.LinkError;
  if (shared_.RemoteEvent) SessionState.RemoteEvent = 1;
  shared_.RemoteEvent = 0;
  const bool newFrame = shared_.NewFrame;
  shared_.NewFrame = 0;
  DeviceSettings ui;
  {
    std::lock_guard<std::mutex> guard(shared_.SettingsLock);
    ui = shared_.UiSettings;
  }
  form_.ShowFrame(shared_.ResultsBlock, ui, newFrame, SessionState.BadBlockCount,
                  SessionState.BadAnswerCount);
  form_.ShowMeterWarning(SessionState.MeterStatus, shared_.ResultsBlock.LineType,
                         shared_.ResultsBlock.ResultCode, form_.Options.PrecisionMessages,
                         form_.Options.BeepFlags[0]);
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
  // The end of a run: Start comes back and the clock timer runs again.
  Queue(form_, [this] { form_.EndOfRun(); });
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
