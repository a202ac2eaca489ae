#include "platform/dispatcher.h"

#include <algorithm>
#include <atomic>

#include "platform/clock.h"

namespace vrk {

namespace {
std::atomic<Dispatcher*> gDispatcher{nullptr};
thread_local std::thread::id tSynchronizedCaller;
}  // namespace

std::thread::id SynchronizedCaller() {
  return tSynchronizedCaller;
}

Dispatcher* GetDispatcher() {
  return gDispatcher.load();
}
void SetDispatcher(Dispatcher* dispatcher) {
  gDispatcher.store(dispatcher);
}

bool Synchronize(const std::function<void()>& fn) {
  Dispatcher* d = GetDispatcher();
  if (!d) {
    fn();
    return true;
  }
  return d->Synchronize(fn);
}

Dispatcher::Dispatcher() : uiThread_(std::this_thread::get_id()) {}

Dispatcher::~Dispatcher() {
  Shutdown();
  Dispatcher* self = this;
  gDispatcher.compare_exchange_strong(self, nullptr);
}

bool Dispatcher::Synchronize(const std::function<void()>& fn) {
  if (IsUiThread()) {
    fn();
    return true;
  }
  auto call = std::make_shared<Call>();
  call->fn = fn;
  call->caller = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (shutDown_) return false;
    queue_.push_back(call);
    queueChanged_.notify_all();
  }
  {
    // Lock each waiter's mutex once before notifying, so a waiter between its check and its
    // sleep cannot miss the call.
    std::lock_guard<std::mutex> lock(waitersMutex_);
    for (const Waiter& w : waiters_) {
      { std::lock_guard<std::mutex> inner(*w.mutex); }
      w.cv->notify_all();
    }
  }
  Wake();
  // The caller waits without a limit, as a synchronized call does; only a shut-down ends it.
  std::unique_lock<std::mutex> lock(queueMutex_);
  queueChanged_.wait(lock, [&] { return call->done; });
  return call->ran;
}

int Dispatcher::Pump() {
  int ran = 0;
  for (;;) {
    std::shared_ptr<Call> call;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      if (queue_.empty()) break;
      call = queue_.front();
      queue_.pop_front();
    }
    const std::thread::id outer = tSynchronizedCaller;
    tSynchronizedCaller = call->caller;
    call->fn();
    tSynchronizedCaller = outer;
    ++ran;
    std::lock_guard<std::mutex> lock(queueMutex_);
    call->ran = true;
    call->done = true;
    queueChanged_.notify_all();
  }
  return ran;
}

bool Dispatcher::HasPending() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return !queue_.empty();
}

bool Dispatcher::WaitPending(uint32_t ms) {
  std::unique_lock<std::mutex> lock(queueMutex_);
  return GetClock().WaitCondition(queueChanged_, lock, ms, [&] { return !queue_.empty(); });
}

void Dispatcher::Shutdown() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  shutDown_ = true;
  for (auto& call : queue_) call->done = true;
  queue_.clear();
  queueChanged_.notify_all();
}

// Registers a UI-thread wait so that queued calls wake it. Made with the waiter's own mutex
// released: the notifier takes the registry lock first and the waiter's mutex second.
class UiWaitRegistration {
 public:
  UiWaitRegistration(Dispatcher& d, std::unique_lock<std::mutex>& lock, std::condition_variable& cv)
      : d_(d), lock_(lock), waiter_{lock.mutex(), &cv} {
    lock_.unlock();
    {
      std::lock_guard<std::mutex> g(d_.waitersMutex_);
      d_.waiters_.push_back(waiter_);
    }
    lock_.lock();
  }
  ~UiWaitRegistration() {
    lock_.unlock();
    {
      std::lock_guard<std::mutex> g(d_.waitersMutex_);
      auto& w = d_.waiters_;
      auto it = std::find_if(w.begin(), w.end(), [&](const Dispatcher::Waiter& x) {
        return x.mutex == waiter_.mutex && x.cv == waiter_.cv;
      });
      if (it != w.end()) w.erase(it);
    }
    lock_.lock();
  }

 private:
  Dispatcher& d_;
  std::unique_lock<std::mutex>& lock_;
  Dispatcher::Waiter waiter_;
};

bool WaitServingUi(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                   const std::function<bool()>& pred) {
  Clock& clock = GetClock();
  Dispatcher* d = GetDispatcher();
  if (!d || !d->IsUiThread()) return clock.WaitCondition(cv, lock, ms, pred);
  const uint32_t start = clock.TickCount();
  for (;;) {
    bool met = false;
    {
      UiWaitRegistration registration(*d, lock, cv);
      for (;;) {
        if ((met = pred())) break;
        uint32_t spent = clock.TickCount() - start;
        if (spent >= ms) break;
        clock.WaitCondition(cv, lock, ms - spent, [&] { return pred() || d->HasPending(); });
        if ((met = pred())) break;
        if (d->HasPending()) {
          lock.unlock();
          d->Pump();
          lock.lock();
          continue;
        }
        if (clock.TickCount() - start >= ms) break;
      }
    }
    // Leaving the registry lets go of the lock for a moment: another thread may have taken
    // what was found meanwhile (a worker the mutex this waits for), so it counts only if it
    // still holds with the lock back.
    if (pred()) return true;
    if (!met || clock.TickCount() - start >= ms) return false;
  }
}

}  // namespace vrk
