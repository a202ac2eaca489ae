#include "platform/work_mutex.h"

#include "platform/dispatcher.h"

namespace vrk {

bool WorkMutex::Wait(uint32_t ms) {
  const auto me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(mutex_);
  if (depth_ > 0 && owner_ == me) {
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
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;
  if (--depth_ == 0) {
    owner_ = {};
    released_.notify_all();
  }
}

bool WorkMutex::OwnedByCurrentThread() {
  std::lock_guard<std::mutex> lock(mutex_);
  return depth_ > 0 && owner_ == std::this_thread::get_id();
}

}  // namespace vrk
