#pragma once

// A live session's link as the main window drives it: the link thread's start and stop, the
// link's calls into the program (queued onto the main thread where they come from the link
// thread) and the link's message boxes.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "link/link_control.h"
#include "link/link_errors.h"
#include "link/link_shared.h"
#include "link/receive_data.h"
#include "session/session_threads.h"

namespace vrk {

class TMainForm;

class TLiveSession : public SessionThreads,
                     public LinkHost,
                     public LinkMessageBox,
                     public DisplayUi {
 public:
  TLiveSession(TMainForm& form, LinkShared& shared, std::string ident);
  ~TLiveSession() override;

  LinkControl& Control() { return control_; }
  // Starts the link thread (the first commands run here); the link error code.
  int Start(std::int16_t& port, std::int32_t& baud);
  // Starts the display thread (StartReceiveData); 0, or 7 when it cannot be made.
  int StartDisplay();
  // The analyser's identification and calibration items as the link received them.
  std::array<std::int16_t, 25> Calibration();

  // SessionThreads
  bool LinkThreadExists() override;
  bool DisplayThreadExists() override;
  void SuspendLink(bool suspended) override;
  void SuspendDisplay(bool suspended) override;
  bool StopObrThread() override;
  void ResumeDisplay() override;
  bool DisplaySuspended() override;
  int RemoteReply() override;

  // LinkHost
  void ClockTick() override;
  void ShowNoDataStatus(bool noData) override;
  void LinkThreadEnded() override;
  void SetBusyCursor(bool busy) override;
  void Beep() override;

  // DisplayUi (on the main thread through Synchronize, except LastEditTick)
  void ShowSending() override;
  void ShowMeterWarning(std::int16_t status) override;
  void ShowFrame(std::uint8_t& newFrame, std::uint32_t badBlocks,
                 std::uint32_t badAnswers) override;
  void RefreshChartsStep() override;
  void EndOfRun() override;
  // The settings dialog's (nothing without one).
  void SettingsToDialog() override;
  void CheckSettingsChanged() override;
  void CheckDeferredSend() override;
  std::uint32_t LastEditTick() override;
  int ReadRecord() override;
  void ShowClock() override;
  void ClearStatus() override;
  void ClearSession() override;
  bool ReplayWindowExists() override;
  bool ReplayShowFlag() override;

  // LinkMessageBox
  void Warning(const std::string& caption, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;

 private:
  void EndOfLiveRun();

  TMainForm& form_;
  LinkShared& shared_;
  LinkControl control_;
  // The link thread resumes the display from its hand-over, which may come while the main
  // thread is still making the display of a new run.
  std::mutex displayMutex_;
  std::unique_ptr<TReceiveData> display_;
};

}  // namespace vrk
