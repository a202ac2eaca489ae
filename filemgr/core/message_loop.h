// The hidden window of the link components: an ordered queue of messages from worker threads
// into the main thread. Posting never fails and never blocks; a released window's messages,
// queued or late, reach no procedure. The Qt form lives in filemgr/; the pumped form here
// serves tests and programs without an event loop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace vrk::fm {

struct SioMessage {
  unsigned msg = 0;
  int32_t wParam = 0;
  int32_t lParam = 0;
};

class MessageLoop {
 public:
  using Handle = uint64_t;
  using Procedure = std::function<void(SioMessage&)>;
  virtual ~MessageLoop() = default;

  // Main thread: a new window bound to proc.
  virtual Handle Allocate(Procedure proc) = 0;
  // Main thread: the window goes; its queued messages are dropped.
  virtual void Release(Handle h) = 0;
  // Any thread.
  virtual void Post(Handle h, const SioMessage& m) = 0;
};

class PumpedMessageLoop : public MessageLoop {
 public:
  Handle Allocate(Procedure proc) override;
  void Release(Handle h) override;
  void Post(Handle h, const SioMessage& m) override;

  // Main thread: delivers the messages queued so far, in order; returns how many reached a
  // procedure. A procedure may release windows (its own included) and post more.
  int Pump();
  // Main thread: waits until a message is queued or ms pass (process clock), then pumps.
  int PumpFor(uint32_t ms);
  size_t Queued();

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::pair<Handle, SioMessage>> queue_;
  std::map<Handle, Procedure> windows_;
  Handle next_ = 1;
};

}  // namespace vrk::fm
