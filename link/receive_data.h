// The display thread: woken by each hand-over of the link thread (or pacing a replay), it has
// the UI thread present the frame and suspends itself again.
#pragma once

#include <cstdint>
#include <memory>

#include "link/link_shared.h"
#include "platform/thread.h"

namespace vrk {

// The UI-side callees. Except CheckDeferredSend, LastEditTick and the replay window queries
// (called on the display thread), each runs on the UI thread through Synchronize.
class DisplayUi {
 public:
  virtual ~DisplayUi() = default;
  virtual void ShowSending() {}  // status "Передача команды"
  virtual void ShowMeterWarning(int16_t status) { (void)status; }
  virtual void SettingsToDialog() {}
  virtual void CheckSettingsChanged() {}
  virtual void ShowFrame(uint8_t& newFrame, uint32_t badBlocks, uint32_t badAnswers) {
    (void)newFrame, (void)badBlocks, (void)badAnswers;
  }
  // One step of the staged chart refresh; it moves LinkShared::RefreshStage on.
  virtual void RefreshChartsStep() {}
  virtual int ReadRecord() { return 0; }  // replay: 1 when a frame was read
  virtual void ShowClock() {}
  virtual void ClearStatus() {}
  virtual void ClearSession() {}
  virtual void EndOfRun() {}
  virtual void CheckDeferredSend() {}
  virtual uint32_t LastEditTick() { return 0; }
  virtual bool ReplayWindowExists() { return true; }
  virtual bool ReplayShowFlag() { return true; }
};

class TReceiveData {
 public:
  TReceiveData(LinkShared& shared, DisplayUi& ui);
  ~TReceiveData();
  TReceiveData(const TReceiveData&) = delete;
  TReceiveData& operator=(const TReceiveData&) = delete;

  // Creates the thread and resumes it (StartReceiveData); 0, or 7 when it cannot be made.
  int Start();
  // The link thread's hand-over wakes it; the replay window pauses and resumes it.
  void Resume() { thread_->Resume(); }
  void Suspend() { thread_->Suspend(); }
  bool Suspended() { return thread_->Suspended(); }
  // Waits for the thread's end (ms) and joins it.
  bool WaitFor(uint32_t ms) { return thread_->WaitFor(ms); }
  bool Finished() { return thread_->Finished(); }

 private:
  void Execute();
  void LiveStep();
  void ReplayStep();
  void SuspendSelf();
  void TakeMutex();
  bool Stopped() const { return shared_.StopRequest || shared_.LinkEnded; }
  void SyncShowFrame(bool withDialog = false);
  void SyncRefreshCharts();

  LinkShared& shared_;
  DisplayUi& ui_;
  std::unique_ptr<Thread> thread_;
  bool owned_ = false;  // the display thread holds the work mutex
  bool shown_ = false;
};

}  // namespace vrk
