#pragma once

// A live session's link as the main window drives it: the link thread's start and stop, the
// link's calls into the program (queued onto the main thread where they come from the link
// thread) and the link's message boxes.

#include <array>
#include <cstdint>
#include <string>

#include "link/link_control.h"
#include "link/link_errors.h"
#include "link/link_shared.h"
#include "mainwin/session_threads.h"

namespace vrk {

class TMainForm;

class TLiveSession : public SessionThreads, public LinkHost, public LinkMessageBox {
 public:
  TLiveSession(TMainForm& form, LinkShared& shared, std::string ident);
  ~TLiveSession() override;

  LinkControl& Control() { return control_; }
  // Starts the link thread (the first commands run here); the link error code.
  int Start(std::int16_t& port, std::int32_t& baud);
  // The analyser's identification and calibration items as the link received them.
  std::array<std::int16_t, 25> Calibration();

  // SessionThreads
  bool LinkThreadExists() override;
  bool DisplayThreadExists() override { return false; }
  void SuspendLink(bool) override {}
  void SuspendDisplay(bool) override {}
  bool StopObrThread() override;
  void ResumeDisplay() override;
  int RemoteReply() override;

  // LinkHost
  void ClockTick() override;
  void ShowNoDataStatus(bool noData) override;
  void LinkThreadEnded() override;
  void SetBusyCursor(bool busy) override;
  void Beep() override;

  // LinkMessageBox
  void Warning(const std::string& caption, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;

 private:
  // Presents the frame handed over last (main thread).
  void PresentFrame();

  TMainForm& form_;
  LinkShared& shared_;
  LinkControl control_;
};

}  // namespace vrk
