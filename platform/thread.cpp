/*
 * Runs a body on a std::thread behind a counting gate. The std::thread is made by the Resume that
 * first brings the count to 0; Run then records its id, calls Execute and marks the end. The mutex
 * guards the counts and the started and finished marks. One condition variable serves both the
 * gate and those waiting for the end, so notifications go to all waiters.
 */
#include "platform/thread.h"

#include "platform/dispatcher.h"

namespace vrk {

Thread::Thread() = default;

Thread::Thread(std::function<void(Thread&)> body) : body_(std::move(body)) {}

Thread::~Thread() {
  Terminate();
  std::unique_lock<std::mutex> lock(mutex_);
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // destroyed by its own body: nothing left to join
      return;
    }
    // The handle is moved out and the lock dropped before the join, because Run needs mutex_ to
    // set finished_; joining with it held would never return.
    std::thread t = std::move(thread_);
    lock.unlock();
    t.join();
  }
}

void Thread::Execute() {
  if (body_) body_(*this);
}

void Thread::Run() {
  id_ = std::this_thread::get_id();
  Execute();
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

void Thread::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (suspendCount_ == 0) {
    ++bankedResumes_;
    return;
  }
  if (--suspendCount_ > 0) return;
  if (!started_) {
    started_ = true;
    thread_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

void Thread::Suspend() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A banked resume is spent here instead of raising the count, so Resume followed by SuspendSelf
  // passes the gate at once.
  if (bankedResumes_ > 0)
    --bankedResumes_;
  else
    ++suspendCount_;
}

bool Thread::Suspended() {
  std::lock_guard<std::mutex> lock(mutex_);
  return suspendCount_ > 0;
}

bool Thread::SuspendPoint() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A suspended body waits for a real resume, not for a clock deadline.
  changed_.wait(lock, [&] { return suspendCount_ == 0 || terminated_.load(); });
  return !terminated_.load();
}

bool Thread::SuspendSelf() {
  Suspend();
  return SuspendPoint();
}

void Thread::Terminate() {
  terminated_ = true;
  // Taking the mutex before notifying closes the gap in which a waiter has tested the flag but
  // does not sleep yet; without it that waiter could miss the wake.
  std::lock_guard<std::mutex> lock(mutex_);
  changed_.notify_all();
}

bool Thread::WaitFor(uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_) return false;
  auto done = [&] { return finished_; };
  bool ended = false;
  if (ms == kInfinite) {
    Dispatcher* d = GetDispatcher();
    if (d && d->IsUiThread()) {
      while (!(ended = WaitServingUi(changed_, lock, 1000, done))) {
      }
    } else {
      changed_.wait(lock, done);
      ended = true;
    }
  } else {
    ended = WaitServingUi(changed_, lock, ms, done);
  }
  if (!ended) return false;
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    std::thread t = std::move(thread_);
    lock.unlock();
    t.join();
  }
  return true;
}

bool Thread::Finished() {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

bool Thread::IsCurrent() const {
  return id_.load() == std::this_thread::get_id();
}

}  // namespace vrk
