#include "link/receive_data.h"

#include <new>

#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/work_mutex.h"

namespace vrk {

TReceiveData::TReceiveData(LinkShared& shared, DisplayUi& ui) : shared_(shared), ui_(ui) {
  shared_.FrameStepHeld = 0;
}

TReceiveData::~TReceiveData() {
  if (thread_) {
    thread_->Terminate();
    thread_->WaitFor();
  }
}

int TReceiveData::Start() {
  thread_.reset(new (std::nothrow) Thread([this](Thread&) { Execute(); }));
  if (!thread_) return 7;
  shared_.DisplayRunning = true;
  thread_->Resume();
  return 0;
}

void TReceiveData::Execute() {
  // Live, the first presentation holds the work mutex like every later one: the link's first
  // hand-over must not write the record while it is shown.
  if (!shared_.ReplayMode) TakeMutex();
  while (!thread_->Terminated() && !Stopped()) {
    if (shared_.ReplayMode)
      ReplayStep();
    else
      LiveStep();
  }
  if (owned_) shared_.Mutex.Release();
  owned_ = false;
  shared_.DisplayRunning = false;
  shared_.Presented.notify_all();
  Synchronize([this] { ui_.EndOfRun(); });
}

void TReceiveData::SuspendSelf() {
  shared_.NewFrame = 0;
  { std::lock_guard<std::mutex> lock(shared_.PresentMutex); }
  shared_.Presented.notify_all();
  if (owned_) shared_.Mutex.Release();
  owned_ = false;
  if (!thread_->SuspendSelf()) return;
  TakeMutex();
}

void TReceiveData::TakeMutex() {
  // A wait that runs out presents nothing: the next wake tries again.
  while (!(owned_ = shared_.Mutex.Wait(30000))) {
    if (thread_->Terminated() || Stopped()) return;
  }
}

void TReceiveData::SyncShowFrame(bool withDialog) {
  Synchronize([this, withDialog] {
    if (withDialog) ui_.SettingsToDialog();
    const uint32_t sinceEdit = GetClock().TickCount() - ui_.LastEditTick();
    if ((shared_.SettingsChanged == 0 && sinceEdit > 2000) || shared_.ReplayMode)
      ui_.CheckSettingsChanged();
    shared_.PresentedHandOver = shared_.HandOvers.load();
    shown_ = true;
    uint8_t newFrame = shared_.NewFrame;
    ui_.ShowFrame(newFrame, shared_.BadBlockCount, shared_.BadAnswerCount);
    shared_.NewFrame = newFrame;
  });
}

void TReceiveData::SyncRefreshCharts() {
  Synchronize([this] {
    while (shared_.RefreshStage != 0) {
      const int before = shared_.RefreshStage;
      ui_.RefreshChartsStep();
      if (shared_.RefreshStage == before) shared_.RefreshStage = 0;
    }
  });
}

void TReceiveData::LiveStep() {
  if (shared_.RefreshStage == 0 && shown_ && shared_.PresentedHandOver == shared_.HandOvers &&
      !Stopped() && !shared_.EndRequested) {
    SuspendSelf();  // a wake without a new hand-over (the first step took it already)
    return;
  }
  if (shared_.RefreshStage == 0) {
    if (Stopped()) return;
    if (shared_.UiSettings.RemoteFlags != 0) Synchronize([this] { ui_.ShowSending(); });
    ui_.CheckDeferredSend();
    if (shared_.EndRequested || Stopped()) {
      shared_.RefreshStage = 0;
      // Waiting for the end is a suspend point: the thread must not spin holding the mutex.
      if (!Stopped()) SuspendSelf();
      return;
    }
    if (shared_.MeterStatus != 0) {
      if (Stopped()) return;
      Synchronize([this] { ui_.ShowMeterWarning(shared_.MeterStatus); });
      shared_.ContentFlags |= 0x100;
    }
  }
  if (shared_.SettingsChanged) {
    shared_.DialogRefreshPending = 1;
  } else if (shared_.DialogRefreshPending) {
    if (Stopped()) return;
    Synchronize([this] { ui_.SettingsToDialog(); });
    shared_.DialogRefreshPending = 0;
    shared_.ContentFlags |= 0x30;
    shared_.OwnGenChanged = 1;
  }
  if (Stopped()) return;
  if (shared_.RefreshStage == 0) SyncShowFrame();
  if (shared_.Pause == 0 && shared_.ResultsBlock.LineType != 10 && shared_.RefreshStage > 0)
    SyncRefreshCharts();
  else
    shared_.RefreshStage = 0;
  if (shared_.RefreshStage == 0 && !Stopped()) SuspendSelf();
}

void TReceiveData::ReplayStep() {
  if (!ui_.ReplayWindowExists()) shared_.StopRequest = 1;
  if (shared_.StopRequest) return;
  if (shared_.NewFrame == 0 && shared_.RefreshStage == 0) {
    Synchronize([this] { shared_.ReplayRecordRead = ui_.ReadRecord(); });
    // An end asked for while the record was read: nothing more of this step, neither a frame
    // nor a cleared session, acts on a replay that is being ended.
    if (shared_.StopRequest) return;
    if (shared_.ReplayRecordRead == 0) {
      Synchronize([this] { ui_.ClearStatus(); });
      shared_.NewFrame = 0;
      shared_.ResultsBlock.SignalType = -999;
      Synchronize([this] { ui_.ClearSession(); });
    } else {
      Synchronize([this] { ui_.ShowClock(); });
      SetGeneratorDisplay(shared_.ResultsBlock, shared_.UiSettings);
      shared_.NewFrame = ui_.ReplayShowFlag() ? 1 : 0;
      if (shared_.FrameStepHeld) GetClock().Sleep(100);
    }
    if (shared_.NewFrame) {
      // The UI thread keeps its own event loop; this thread only asks it to show the frame.
      SyncShowFrame(true);
    }
  }
  if (shared_.ResultsBlock.LineType != 10 && shared_.RefreshStage > 0) SyncRefreshCharts();
  if (shared_.NewFrame && shared_.RefreshStage == 0) shared_.NewFrame = 0;
  thread_->SuspendPoint();  // the replay window's pause holds the thread here
}

}  // namespace vrk
