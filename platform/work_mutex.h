// The work mutex: owned by one thread at a time, recursive, and every wait has a time limit
// whose result the caller must test. A release by a thread that does not own it does nothing.
// On the UI thread a wait keeps serving Synchronize calls, so a worker that synchronizes while
// holding the mutex cannot deadlock the UI; and a synchronized call owns the mutex whenever its
// caller does, so the call may take it again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vrk {

class WorkMutex {
 public:
  // True when the calling thread now owns the mutex (once more when it already did); false
  // when ms passed first, and then the caller does not own it.
  [[nodiscard]] bool Wait(uint32_t ms);
  // Gives up one level of ownership; nothing when the caller does not own the mutex.
  void Release();
  bool OwnedByCurrentThread();

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::thread::id owner_;
  int depth_ = 0;
};

// Scoped ownership: waits at construction, releases at destruction when it got the mutex.
class WorkLock {
 public:
  WorkLock(WorkMutex& mutex, uint32_t ms) : mutex_(mutex), owned_(mutex.Wait(ms)) {}
  ~WorkLock() {
    if (owned_) mutex_.Release();
  }
  WorkLock(const WorkLock&) = delete;
  WorkLock& operator=(const WorkLock&) = delete;
  bool Owned() const { return owned_; }
  explicit operator bool() const { return owned_; }

 private:
  WorkMutex& mutex_;
  bool owned_;
};

}  // namespace vrk
