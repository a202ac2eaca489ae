// Worker threads in the manner of the desktop program's thread objects: created suspended
// (nothing runs before the first Resume), suspended and resumed through a counting gate that
// the body passes at its own safe points (Linux cannot stop a thread from outside), stopped by a
// flag the body polls, and joined with a time limit.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vrk {

class Thread {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

  // Either derive and override Execute, or pass the body.
  Thread();
  explicit Thread(std::function<void(Thread&)> body);
  // Asks the body to stop and joins it; the body must end on Terminated(). A derived class
  // whose Execute uses its own members must stop and join in its own destructor.
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Suspend count semantics: Suspend adds one, Resume takes one off, the body runs past its
  // gate while the count is 0. The thread starts with a count of 1. A Resume that finds the
  // count at 0 is kept and cancels the next Suspend, so a resume racing with a self-suspend is
  // never lost.
  void Resume();
  void Suspend();
  bool Suspended();

  // Called by the body: blocks while suspended. False once terminated.
  bool SuspendPoint();
  // Called by the body: Suspend, then wait at the gate.
  bool SuspendSelf();

  // Sets the stop flag and wakes the gate; the body ends at its own pace.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }

  // Waits for the body to end (ms on the process clock; on the UI thread queued Synchronize
  // calls are served meanwhile). True when it has ended and the thread was joined. A thread
  // never resumed never ends.
  bool WaitFor(uint32_t ms = kInfinite);
  bool Finished();
  // True on the thread that runs the body.
  bool IsCurrent() const;

 protected:
  virtual void Execute();

 private:
  void Run();

  std::function<void(Thread&)> body_;
  std::atomic<bool> terminated_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  int suspendCount_ = 1;
  int bankedResumes_ = 0;
  bool started_ = false;
  bool finished_ = false;
  std::thread thread_;
  std::atomic<std::thread::id> id_{};
};

}  // namespace vrk
