#pragma once

// The worker threads of a session (link and display) as the session control sees them. The
// link side implements it; tests give a stand-in.

namespace vrk {

class SessionThreads {
 public:
  virtual ~SessionThreads() = default;
  virtual bool LinkThreadExists() = 0;
  virtual bool DisplayThreadExists() = 0;
  virtual void SuspendLink(bool suspended) = 0;
  virtual void SuspendDisplay(bool suspended) = 0;
  // Asks the link thread to stop (resuming it when suspended); true once it has ended or when
  // there is none.
  virtual bool StopObrThread() = 0;
  virtual void ResumeDisplay() = 0;
  // The display thread is held by a suspension (the replay window's pause).
  virtual bool DisplaySuspended() { return false; }
  // The link's remote-generator reply word; above 0 while the remote generator is engaged.
  virtual int RemoteReply() = 0;
};

}  // namespace vrk
