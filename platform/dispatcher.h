// Synchronize: worker threads run code on the UI thread and wait for it. The UI thread runs
// such calls at once. A test dispatcher is pumped by hand; the Qt one lives in platform/qt.
// While the UI thread itself waits (work mutex, thread end) it keeps serving queued calls.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vrk {

class Dispatcher {
 public:
  // The calling thread becomes the UI thread.
  Dispatcher();
  virtual ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Runs fn on the UI thread and waits until it has run. On the UI thread fn runs at once.
  // False when fn did not run because the dispatcher was shut down.
  bool Synchronize(const std::function<void()>& fn);
  bool IsUiThread() const { return std::this_thread::get_id() == uiThread_; }

  // UI thread: runs the calls queued so far; returns how many ran.
  int Pump();
  bool HasPending();
  // UI thread: waits until a call is queued, at most ms (on the process clock).
  bool WaitPending(uint32_t ms);
  // Pending and later calls from workers return false without running.
  void Shutdown();

 protected:
  // A call was queued (any thread). The Qt dispatcher posts an event to the UI thread here.
  virtual void Wake() {}
  // Subclasses that wake through their own event loop must shut down in their destructor.
  void SetUiThread(std::thread::id id) { uiThread_ = id; }

 private:
  friend class UiWaitRegistration;
  struct Call {
    std::function<void()> fn;
    std::thread::id caller;
    bool done = false;
    bool ran = false;
  };
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable* cv;
  };

  std::thread::id uiThread_;
  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::deque<std::shared_ptr<Call>> queue_;
  bool shutDown_ = false;
  std::mutex waitersMutex_;
  std::vector<Waiter> waiters_;
};

// The process dispatcher (null: none; Synchronize then runs the call directly).
Dispatcher* GetDispatcher();
void SetDispatcher(Dispatcher* dispatcher);
// Synchronize on the process dispatcher.
bool Synchronize(const std::function<void()>& fn);

// On the UI thread while it runs a synchronized call: the thread that made the call (blocked
// until it returns, so the call may use what that thread holds); otherwise no thread.
std::thread::id SynchronizedCaller();

// Waits like Clock::WaitCondition; on the UI thread it also runs queued Synchronize calls
// meanwhile (with the lock released), so a worker that synchronizes never deadlocks the wait.
bool WaitServingUi(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                   const std::function<bool()>& pred);

// A dispatcher whose UI thread is the one that created it and that runs calls only when the
// test pumps it.
class TestDispatcher : public Dispatcher {
 public:
  ~TestDispatcher() override { Shutdown(); }
};

}  // namespace vrk
