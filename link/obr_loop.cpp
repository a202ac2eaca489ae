// The link thread's life: preparation and first commands, the poll loop, the hand-over to the
// display side and the shut-down.
#include <cstring>
#include <new>

#include "link/dsp/dsp_link.h"
#include "link/obr_thread.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/work_mutex.h"

namespace vrk {
namespace {

uint32_t Now() {
  return GetClock().TickCount();
}
uint32_t Since(uint32_t t) {
  return static_cast<uint32_t>(Now() - t);
}

}  // namespace

void TObrThread::Attach(LinkShared& shared, LinkHost& host) {
  shared_ = &shared;
  host_ = &host;
}

bool TObrThread::Prepare() {
  AckTimeout = 3000;
  NoDataTiming = NoDataShown = false;
  NoDataSince = 0;
  RemoteEvent = false;
  ApplyPending = false;
  StopRequest = false;
  BadAnswerCount = 0;
  BadBlockCount = 0;
  LineType = 10;
  LinkStatusCode = -1;
  SignalType = -100;
  if (shared_) shared_->LinkEnded = 0;
  OscBuffer.assign(2 * kOscPoints, 0.0f);
  ClearEventTotals();
  UseDsp(std::unique_ptr<DspLink>(
      new (std::nothrow) DspLink(*this, State, [this](int16_t code) { LinkStatusCode = code; })));
  if (!Dsp || !Engine->AllocResultBuffers()) {
    LinkErrorCode = kLinkSystemError;
    return false;
  }
  OpenPort();
  if (LinkErrorCode == 0) {
    Rx->SetAckSeen(true);
    ResetChunk();
    LastFrameTick = Now();
    CheckIdent();
    if (LinkErrorCode == kLinkNotReady) ShowLinkError("Ошибка!", kLinkNotReady, "", ComPort);
    InitGenerator();
    ClockTickTime = Now();
  }
  return true;
}

void TObrThread::UseDsp(std::unique_ptr<DspLink> dsp) {
  Dsp = std::move(dsp);
  Engine = Dsp ? &Dsp->Engine : nullptr;
  Cmd = Dsp ? &Dsp->Commands : nullptr;
  SetDecoder(Dsp.get());
}

void TObrThread::InitAnalyser() {
  auto stop = [this] { return Terminated() || StopRequest; };
  if (stop()) return;
  const int r = RequestCalibration();
  if (r < 0) {
    if (r == -140000)
      LinkErrorCode = kLinkNoCalibration;
    else if (LinkErrorCode == 0)
      LinkErrorCode = -r / 10000;
    ShowLinkError("Ошибка!", LinkErrorCode, "", ComPort);
    StopRequest = true;
  }
  if (stop()) return;
  Cmd->SetBandWidth(State.Freq_Spectr);
  if (stop()) return;
  Cmd->SetMode(0);
  Cmd->SendCurrentMode();
  if (stop()) return;
  Cmd->SetMinSignalNoise(State.Minsignoise);
  if (stop()) return;
  State.Maxsig = Cmd->SetInputRange(State.Maxsig, State.Minsig);
  if (stop()) return;
  Cmd->SetEventThresholds(State.P_Porog, State.I_Porog, State.Am_Porog, State.Fi_Porog);
  if (stop()) return;
  Cmd->SetEventDurations(State.P_tm, State.I_tm, State.Am_tm, State.Fi_tm);
  if (stop()) return;
  Cmd->SetGenSine(-200, State.SIN_FREQ);
  if (stop()) return;
  Cmd->SendMeasureMode();
  if (stop()) return;
  Cmd->ResetEventCounters();
  if (stop()) return;
  Cmd->SetAverageTime(static_cast<float>(State.Aver_T));
  if (LinkSettings.CommandFlags & kCmdLineType) {
    SetLineType(LinkSettings.LineType);
  } else {
    LineType = 10;
    LinkSettings.LineType = 10;
  }
}

void TObrThread::ClockTick() {
  ClockTickTime = Now();
  if (host_) Synchronize([this] { host_->ClockTick(); });
}

void TObrThread::Execute() {
  while (!Terminated()) {
    if (suspendPoint_) suspendPoint_();
    if (Terminated()) break;
    if (Since(ClockTickTime) > 1000) ClockTick();
    if (LinkErrorCode != 0) {
      StopRequest = true;
      // A port that did not open has had its box at the start, with its device and reason.
      if (!(openFailureShown_ && LinkErrorCode == kLinkPortBusy))
        ShowLinkError("Ошибка!", LinkErrorCode, "", ComPort);
    }
    if (StopRequest) {
      CloseLink();
    } else {
      if (ApplyPending) {
        ApplySettings();
        ApplyPending = false;
      }
      if (GeneratorType == 7) StepSweep();
      PollAnalyser();
      LinkRunning = 1;
    }
  }
  WorkLock lock(shared_->Mutex, 30000);
  LinkRunning = 0;
  if (host_) host_->LinkThreadEnded();
}

void TObrThread::PollAnalyser() {
  if (Terminated()) return;
  const int r = ReceiveFrame();
  LastResult = r;
  if (Terminated() || LinkErrorCode != 0) return;
  if (r >= -999) {
    if (StopRequest) return;
    if (NoDataShown) {
      if (host_) Synchronize([this] { host_->ShowNoDataStatus(false); });
      NoDataShown = false;
    }
    NoDataTiming = false;
    if (r != -4 && r != -5 && r != -10) SignalType = static_cast<int16_t>(r);
    DispatchResult();
    HandOverNewData();
    LastFrameTick = Now();
    return;
  }
  if (r != kNothingNew) return;  // a bad block moves neither timer
  if (!NoDataTiming) {
    NoDataSince = Now();
    NoDataTiming = true;
  } else if (!NoDataShown) {
    uint32_t limit = 30000;
    // The shared record is the UI's under the work mutex; the frame last handed over is this
    // thread's own copy.
    if (shared_ && LinkResults.ResultCode > -6) limit += static_cast<uint32_t>(State.Aver_T) * 1000;
    if (Since(NoDataSince) > limit) {
      if (host_) Synchronize([this] { host_->ShowNoDataStatus(true); });
      NoDataShown = true;
      NoDataTiming = false;
    }
  }
  if (Since(LastFrameTick) > 4000) {
    UpdateGeneratorDisplay();
    HandOverIdle();
    LastFrameTick = Now();
  }
}

void TObrThread::HandOverStep(bool newData) {
  LinkShared& s = *shared_;
  // A hand-over that cannot get the mutex copies nothing; the next one tries again.
  if (!s.Mutex.Wait(30000)) return;
  auto presented = [&] { return s.PresentedHandOver == s.HandOvers || !s.DisplayRunning; };
  if (!presented()) {
    // The display thread has not presented the previous hand-over yet: give it a while.
    s.Mutex.Release();
    {
      std::unique_lock<std::mutex> lock(s.PresentMutex);
      GetClock().WaitCondition(s.Presented, lock, 2000, presented);
    }
    if (!s.Mutex.Wait(30000)) return;
  }
  HandOver();
  s.NewFrame = newData ? 1 : 0;
  if (host_) host_->ResumeDisplay();
  s.Mutex.Release();
}

bool TObrThread::HandOver() {
  LinkShared& s = *shared_;
  LinkResults.LineType = static_cast<uint8_t>(LineType);
  s.LinkError = LinkErrorCode;
  s.BadBlockCount = BadBlockCount;
  s.BadAnswerCount = BadAnswerCount;
  s.MeterStatus = LinkStatusCode;
  LinkStatusCode = -99;
  if (StopRequest) {
    s.StopRequest = 1;
    return false;
  }
  if (s.RemoteEvent == 0) s.RemoteEvent = RemoteEvent ? 1 : 0;
  RemoteEvent = false;
  s.ResultsBlock = LinkResults;
  s.Oscillogram = OscBuffer;
  s.OscillogramReady = OscWritten;
  ++s.HandOvers;
  if (!ApplyPending) {
    std::lock_guard<std::mutex> settings(s.SettingsLock);
    if (s.SettingsEchoPending) {
      s.SettingsEchoPending = 0;
      // Fields the UI wrote since the take, and its new pending bits, win over the echo. They
      // go out when the UI asks for a send: at once, or after the edit's delay.
      MergeSettingsEcho(s.UiSettings, takenUi_, LinkSettings);
      if (s.SettingsSends == sendsAtTake_) s.SettingsChanged = 0;
    }
    if (s.SettingsChanged) {
      LinkSettings = s.UiSettings;
      ApplyPending = true;
      s.UiSettings.CommandFlags = s.UiSettings.RemoteFlags = s.UiSettings.MeterFlags = 0;
      takenUi_ = s.UiSettings;
      sendsAtTake_ = s.SettingsSends;
      s.SettingsEchoPending = 1;
    }
  }
  if (s.LinkEnded) s.StopRequest = 1;  // only ever set here, never cleared
  return true;
}

void TObrThread::CloseLink() {
  if (Terminated()) return;
  WorkLock lock(shared_->Mutex, 5000);
  if (LinkErrorCode > 0 && host_) host_->SetBusyCursor(true);
  // Without a port set up (busy, failed set-up, no such port) or with the line gone there is
  // nobody to tell.
  const int32_t code = LinkErrorCode;
  const bool noLine = code == kLinkPortBusy || code == kLinkNoDsr || code == kLinkNoCts ||
                      code == kLinkSystemError || code == kLinkBadPort;
  if (PortOpen() && Rx && !noLine) {
    if (Engine->RemoteReply > 0) {
      Cmd->RemoteGenFreeLine(Cmd->CommandToneLevel);
      AckTimeout = 12500;
    }
    if (Engine->DeviceCalibr[24] != 0) {
      Cmd->SelectCommutatorChannel(256);
      AckTimeout = 3000;
    }
    GeneratorOff();
    while (!Rx->AckSeen()) {
      if (static_cast<int64_t>(Since(LastSendTick)) > AckTimeout || LinkErrorCode != 0) break;
      ReceivePump();
      Rx->FrameComplete = 0;
    }
    WriteByte(kEsc);
    WriteByte('Z');
    if (PortHandle) PortHandle->Flush(1000);
    if (host_) host_->Beep();
    GetClock().Sleep(200);
    if (host_) host_->Beep();
  }
  LineType = 10;
  if (PortHandle && !PortHandle->Close())
    ShowLastError(box_, "Exit::CloseHandle", PortHandle->LastError());
  PortHandle.reset();
  Rx.reset();
  if (LinkErrorCode > 0 && host_) host_->SetBusyCursor(false);
  Terminate();
  shared_->LinkEnded = 1;
  if (host_) host_->ResumeDisplay();
}

}  // namespace vrk
