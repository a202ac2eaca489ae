/*
 * Passes messages from any thread to procedures that run in the thread calling Pump. One mutex
 * guards the queue and the window table; Pump lets go of it while a procedure runs.
 */
#include "filemgr/core/message_loop.h"

#include "platform/clock.h"

namespace vrk::fm {

MessageLoop::Handle PumpedMessageLoop::Allocate(Procedure proc) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Numbers are not reused, so a late message cannot reach a newer window.
  const Handle h = next_++;
  windows_[h] = std::move(proc);
  return h;
}

void PumpedMessageLoop::Release(Handle h) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(h);
  std::erase_if(queue_, [h](const auto& e) { return e.first == h; });
}

void PumpedMessageLoop::Post(Handle h, const SioMessage& m) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.emplace_back(h, m);
  posted_.notify_all();
}

int PumpedMessageLoop::Pump() {
  int delivered = 0;
  // Only what was queued at the start, so a procedure that posts cannot keep this loop alive.
  size_t budget;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    budget = queue_.size();
  }
  while (budget-- > 0) {
    Procedure proc;
    SioMessage m;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Release in an earlier procedure may have removed messages already counted in budget.
      if (queue_.empty()) break;
      auto [h, msg] = queue_.front();
      queue_.pop_front();
      auto it = windows_.find(h);
      if (it == windows_.end()) continue;
      proc = it->second;  // a copy: the procedure may release its own window
      m = msg;
    }
    // Called without the lock, since the procedure may call Post or Release, which take it.
    proc(m);
    ++delivered;
  }
  return delivered;
}

int PumpedMessageLoop::PumpFor(uint32_t ms) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    GetClock().WaitCondition(posted_, lock, ms, [&] { return !queue_.empty(); });
  }
  return Pump();
}

size_t PumpedMessageLoop::Queued() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

}  // namespace vrk::fm
