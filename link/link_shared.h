// What the link thread shares with the program: the UI copies of the settings and the results,
// the link fields of the session, the hand-over flags (all under the work mutex) and the
// program's side of the few calls the link makes into it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/device_settings.h"
#include "link/results_block.h"
#include "link/results_tools.h"

namespace vrk {

class WorkMutex;

struct LinkShared {
  explicit LinkShared(WorkMutex& m) : Mutex(m), Oscillogram(2 * kOscPoints, 0.0f) {}

  WorkMutex& Mutex;
  // Dialog writers hold it for each edit of UiSettings; the hand-over takes it after the work
  // mutex, so pending bits set meanwhile are never lost.
  std::mutex SettingsLock;

  DeviceSettings UiSettings{};
  TResultsBlock ResultsBlock{};
  // The oscillogram of the frame handed over, a copy the view may read under the work mutex.
  std::vector<float> Oscillogram;
  bool OscillogramReady = false;  // false until the link has made one (the null address)
  std::atomic<uint8_t> SettingsChanged{0};
  std::atomic<uint32_t> SettingsEdits{0};  // counts EditUiSettings and StoreUiSettings
  std::atomic<uint32_t> SettingsSends{0};  // counts RequestSettingsSend
  uint8_t SettingsEchoPending = 0;
  std::atomic<uint8_t> LinkEnded{0};

  // Link fields of the session record.
  int32_t LinkError = 0;
  uint32_t BadBlockCount = 0;
  uint32_t BadAnswerCount = 0;
  int16_t MeterStatus = 0;
  std::atomic<uint8_t> StopRequest{0};
  uint8_t RemoteEvent = 0;
  std::atomic<uint8_t> NewFrame{0};
  std::atomic<uint64_t> HandOvers{0};  // counts every hand-over that copied the results

  // The display side's part of the session record (guarded by the work mutex as well).
  std::atomic<uint8_t> ReplayMode{0};
  std::atomic<uint8_t> Pause{0};
  int RefreshStage = 0;
  uint8_t DialogRefreshPending = 0;
  uint8_t OwnGenChanged = 0;
  uint16_t ContentFlags = 0;
  std::atomic<uint8_t> EndRequested{0};
  std::atomic<uint8_t> FrameStepHeld{0};
  int ReplayRecordRead = 0;

  // A new frame waits for the display thread; the link's next hand-over lets it be presented
  // first (for a while), so no frame is overwritten unseen.
  std::atomic<bool> DisplayRunning{false};
  std::atomic<uint64_t> PresentedHandOver{0};  // HandOvers at the last frame presented
  std::mutex PresentMutex;
  std::condition_variable Presented;
};

// The program's side. ClockTick and ShowNoDataStatus run on the UI thread (Synchronize).
class LinkHost {
 public:
  virtual ~LinkHost() = default;
  virtual void ClockTick() {}
  // noData: "Нет данных от анализатора!" in red; false clears the status.
  virtual void ShowNoDataStatus(bool noData) { (void)noData; }
  // A hand-over happened: wake the display thread.
  virtual void ResumeDisplay() {}
  // The link thread has ended (the main window's timer goes on again).
  virtual void LinkThreadEnded() {}
  virtual void SetBusyCursor(bool busy) { (void)busy; }
  virtual void Beep() {}
};

// Hands UiSettings to the link thread at its next cycle. Counted, so that a request made while
// the link applies the last record survives that record's copy back.
inline void RequestSettingsSend(LinkShared& shared) {
  ++shared.SettingsSends;
  shared.SettingsChanged = 1;
}

// A dialog's edit of the settings: the pending bits and fields change together, under the lock.
template <class Edit>
void EditUiSettings(LinkShared& shared, Edit edit) {
  std::lock_guard<std::mutex> lock(shared.SettingsLock);
  edit(shared.UiSettings);
  ++shared.SettingsEdits;
  RequestSettingsSend(shared);
}

// The same for a write that is sent later or only stored: the changed flag is left alone, but
// it counts as an edit, so a hand-over's copy back keeps it.
template <class Edit>
void StoreUiSettings(LinkShared& shared, Edit edit) {
  std::lock_guard<std::mutex> lock(shared.SettingsLock);
  edit(shared.UiSettings);
  ++shared.SettingsEdits;
}

}  // namespace vrk
