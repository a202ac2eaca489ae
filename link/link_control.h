// Start and stop of the link thread for the program: at most one link thread at a time.
#pragma once

#include <memory>
#include <string>

#include "link/link_errors.h"
#include "link/link_shared.h"
#include "link/obr_thread.h"
#include "platform/thread.h"

namespace vrk {

class LinkControl {
 public:
  LinkControl(LinkShared& shared, LinkHost& host, LinkMessageBox& box, std::string ident);
  ~LinkControl();
  LinkControl(const LinkControl&) = delete;
  LinkControl& operator=(const LinkControl&) = delete;

  // Tests replace how the port is opened.
  void SetPortOpener(TObrThread::PortOpener opener) { opener_ = std::move(opener); }

  // Connects, sends the first commands in the calling thread and starts the link thread.
  // Returns the link error code (7 when the thread cannot be made); port and speed are
  // written back.
  int StartObrThread(int16_t& port, int32_t& baud);
  // Asks the link thread to end, resuming it first when Stop holds it; returns LinkEnded (1
  // when there is no link thread).
  int StopObrThread();
  // Stop command: holds the link thread at its next safe point, or lets it go on.
  void SuspendLink(bool suspended);
  bool LinkSuspended() const { return suspended_; }
  // Waits until the link thread has ended and frees it; true when it has.
  bool WaitForEnd(uint32_t ms);
  // Ends the link thread and frees it (as the destructor does); for an owner whose callbacks the
  // thread's last steps still reach.
  void EndLink();
  TObrThread* ObrThread() { return obr_.get(); }

 private:
  LinkShared& shared_;
  LinkHost& host_;
  LinkMessageBox& box_;
  std::string ident_;
  TObrThread::PortOpener opener_;
  std::unique_ptr<TObrThread> obr_;
  std::unique_ptr<Thread> thread_;
  bool suspended_ = false;
};

}  // namespace vrk
