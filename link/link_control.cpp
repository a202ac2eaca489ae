/*
 * Owns the link object and the thread that runs it, from connecting to freeing both. Starting
 * prepares the link in the calling thread and then lets the new thread run its loop. Stopping only
 * raises a request; the objects live on until WaitForEnd or EndLink frees them.
 */
#include "link/link_control.h"

#include <new>

#include "platform/work_mutex.h"

namespace vrk {

LinkControl::LinkControl(LinkShared& shared, LinkHost& host, LinkMessageBox& box, std::string ident)
    : shared_(shared), host_(host), box_(box), ident_(std::move(ident)) {}

LinkControl::~LinkControl() {
  EndLink();
}

void LinkControl::EndLink() {
  if (!obr_) return;
  obr_->StopRequest = true;
  // A held thread can't see the stop request, so it is resumed before the wait.
  SuspendLink(false);
  if (thread_ && !thread_->WaitFor(60000)) obr_->Terminate();
  // The thread function uses a raw pointer to the link object, so the thread goes first.
  thread_.reset();
  obr_.reset();
}

int LinkControl::StartObrThread(int16_t& port, int32_t& baud) {
  if (obr_ && !WaitForEnd(0)) return kLinkSystemError;  // one link thread at a time
  std::unique_ptr<TObrThread> obr(new (std::nothrow) TObrThread(box_, ident_));
  if (!obr) {
    shared_.LinkEnded = 1;
    return kLinkSystemError;
  }
  {
    std::lock_guard<std::mutex> lock(shared_.SettingsLock);
    obr->LinkSettings = shared_.UiSettings;
  }
  obr->Attach(shared_, host_);
  if (opener_) obr->SetPortOpener(opener_);
  obr->ComPort = port;
  obr->Baud = baud;
  if (obr->Prepare()) {
    port = obr->ComPort;
    baud = obr->Baud;
  }
  // Set after Prepare, which clears it. InitAnalyser then returns at once, but the thread still
  // starts, and its loop reports the error and closes the link.
  if (obr->LinkErrorCode != 0) obr->StopRequest = true;
  obr->InitAnalyser();
  TObrThread* raw = obr.get();
  thread_ = std::make_unique<Thread>([raw](Thread&) { raw->Execute(); });
  Thread* gate = thread_.get();
  raw->SetSuspendPoint([gate] { gate->SuspendPoint(); });
  suspended_ = false;
  obr_ = std::move(obr);
  thread_->Resume();
  return obr_->LinkErrorCode;
}

int LinkControl::StopObrThread() {
  WorkLock lock(shared_.Mutex, 5000);
  if (!obr_) return 1;
  obr_->StopRequest = true;
  SuspendLink(false);
  return shared_.LinkEnded;
}

void LinkControl::SuspendLink(bool suspended) {
  if (!thread_ || suspended == suspended_) return;
  suspended_ = suspended;
  if (suspended)
    thread_->Suspend();
  else
    thread_->Resume();
}

bool LinkControl::WaitForEnd(uint32_t ms) {
  if (!obr_) return true;
  if (suspended_ && obr_->StopRequest) SuspendLink(false);
  if (thread_ && !thread_->WaitFor(ms)) return false;
  thread_.reset();
  obr_.reset();
  return true;
}

}  // namespace vrk
