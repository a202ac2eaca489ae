#include "platform/work_mutex.h"

#include "platform/dispatcher.h"

namespace vrk {

namespace {
// The UI thread running a synchronized call acts for the caller, which waits meanwhile: what
// the caller holds, the call holds too (else a call that takes the mutex would deadlock).
bool ActsFor(std::thread::id owner) {
  return owner == std::this_thread::get_id() ||
         (owner != std::thread::id() && owner == SynchronizedCaller());
}
}  // namespace

bool WorkMutex::Wait(uint32_t ms) {
  const auto me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(mutex_);
  if (depth_ > 0 && ActsFor(owner_)) {
    ++depth_;
    return true;
  }
  if (!WaitServingUi(released_, lock, ms, [&] { return depth_ == 0; })) return false;
  owner_ = me;
  depth_ = 1;
  return true;
}

void WorkMutex::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (depth_ == 0 || !ActsFor(owner_)) return;
  if (--depth_ == 0) {
    owner_ = {};
    released_.notify_all();
  }
}

bool WorkMutex::OwnedByCurrentThread() {
  std::lock_guard<std::mutex> lock(mutex_);
  return depth_ > 0 && ActsFor(owner_);
}

}  // namespace vrk
