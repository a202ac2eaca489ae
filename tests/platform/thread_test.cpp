/*
 * Checks how Thread starts, suspends, terminates and waits. A thread is created suspended, its
 * body runs once Resume has brought the suspend count to zero, and the body reports back through
 * atomics or through variables read after WaitFor. The tests that need a clock or a dispatcher
 * install their own for the duration.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/dispatcher.h"

namespace vrk {
namespace {

TEST(ThreadTest, NothingRunsUntilTheSuspendCountReachesZero) {
  std::atomic<bool> ran{false};
  Thread t([&](Thread&) { ran = true; });
  t.Suspend();  // count 2
  EXPECT_FALSE(t.WaitFor(0));
  t.Resume();
  EXPECT_TRUE(t.Suspended());
  EXPECT_FALSE(ran);
  t.Resume();
  EXPECT_TRUE(t.WaitFor(10000));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(t.Finished());
}

// A resume that lands between a body's decision to suspend and its suspension must not be
// lost: every one of N resumes lets the body pass exactly one self-suspension.
TEST(ThreadTest, NoResumeIsLostUnderStress) {
  constexpr int kRounds = 20000;
  std::atomic<int> passed{0};
  Thread t([&](Thread& self) {
    for (int i = 0; i < kRounds; ++i) {
      if (!self.SuspendSelf()) return;
      passed.fetch_add(1);
    }
  });
  // The thread begins with a count of 1, so this resume only starts the body; the kRounds resumes
  // below pay for its kRounds self-suspensions.
  t.Resume();  // start
  for (int i = 0; i < kRounds; ++i) {
    t.Resume();
    if (i % 7 == 0) std::this_thread::yield();
  }
  ASSERT_TRUE(t.WaitFor(60000)) << "body stuck after " << passed.load() << " passes";
  EXPECT_EQ(passed.load(), kRounds);
}

TEST(ThreadTest, TerminateReleasesASuspendedBody) {
  std::atomic<int> state{0};
  Thread t([&](Thread& self) {
    state = 1;
    while (!self.Terminated()) {
      if (!self.SuspendSelf()) break;
    }
    state = 2;
  });
  t.Resume();
  while (state.load() == 0) std::this_thread::yield();
  t.Terminate();
  EXPECT_TRUE(t.Terminated());
  ASSERT_TRUE(t.WaitFor(10000));
  EXPECT_EQ(state.load(), 2);
}

TEST(ThreadTest, WaitForTimesOutOnTheReplacedClock) {
  ManualClock clock(0, 10);
  ScopedClock scope(clock);
  Thread t([](Thread& self) {
    while (self.SuspendPoint() && !self.Terminated()) self.SuspendSelf();
  });
  t.Resume();
  // The body keeps suspending itself, so only the timeout can end this wait, and it is measured on
  // the manual clock.
  EXPECT_FALSE(t.WaitFor(15000));
  EXPECT_GE(clock.TickCount(), 15000u);
  t.Terminate();
  EXPECT_TRUE(t.WaitFor(Thread::kInfinite));
}

class CountingThread : public Thread {
 public:
  // Ends the body while the derived part still exists: the base destructor runs after runs and
  // onItself are gone, too late for a body that uses them.
  ~CountingThread() override {
    Terminate();
    WaitFor();
  }
  std::atomic<int> runs{0};
  std::atomic<bool> onItself{false};

 protected:
  void Execute() override {
    onItself = IsCurrent();
    ++runs;
  }
};

TEST(ThreadTest, DerivedExecuteRunsOnceOnItsOwnThread) {
  CountingThread t;
  EXPECT_FALSE(t.IsCurrent());
  t.Resume();
  ASSERT_TRUE(t.WaitFor(10000));
  EXPECT_EQ(t.runs.load(), 1);
  EXPECT_TRUE(t.onItself.load());
}

TEST(ThreadTest, UiThreadWaitingForAWorkerServesItsSynchronize) {
  TestDispatcher ui;
  SetDispatcher(&ui);
  std::thread::id ranOn;
  Thread t([&](Thread&) { Synchronize([&] { ranOn = std::this_thread::get_id(); }); });
  t.Resume();
  // No event loop runs here, so the wait itself has to serve the body's Synchronize call.
  EXPECT_TRUE(t.WaitFor(30000));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  SetDispatcher(nullptr);
}

}  // namespace
}  // namespace vrk
