/*
 * Runs QtDispatcher under a real QCoreApplication and checks the ways a worker's Synchronize can
 * end: served by the event loop, served while the main thread waits for a WorkMutex, or released
 * unserved once the application quits.
 */
#include "platform/qt/qt_dispatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/thread.h"
#include "platform/work_mutex.h"

namespace vrk {
namespace {

class QtDispatcherTest : public ::testing::Test {
 protected:
  // QCoreApplication keeps using argc and argv after construction, so they are members declared
  // before app_ and outlive it; ui_ comes last and is destroyed first.
  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
  QtDispatcher ui_;
};

TEST_F(QtDispatcherTest, WorkerCallRunsOnTheMainThreadFromTheEventLoop) {
  EXPECT_EQ(GetDispatcher(), &ui_);
  std::thread::id ranOn;
  QEventLoop loop;
  std::thread worker([&] {
    EXPECT_TRUE(Synchronize([&] { ranOn = std::this_thread::get_id(); }));
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // a hang fails instead of blocking
  loop.exec();
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(QtDispatcherTest, MainThreadWaitingOnTheMutexServesTheOwnersCall) {
  WorkMutex m;
  std::atomic<bool> holding{false};
  bool ran = false;
  std::thread worker([&] {
    ASSERT_TRUE(m.Wait(1000));
    holding = true;
    Synchronize([&] { ran = true; });
    m.Release();
  });
  while (!holding) std::this_thread::yield();
  EXPECT_TRUE(m.Wait(30000));  // no event loop runs here
  EXPECT_TRUE(ran);
  m.Release();
  worker.join();
}

TEST_F(QtDispatcherTest, QuittingReleasesAWaitingWorker) {
  Thread t([](Thread&) {
    // Runs only once the main thread serves calls; after the quit it must return unserved.
    while (Synchronize([] {})) {
    }
  });
  t.Resume();
  // The zero timer fires inside exec; a quit called before exec would find no loop to end.
  QTimer::singleShot(0, &app_, &QCoreApplication::quit);
  app_.exec();
  EXPECT_TRUE(t.WaitFor(30000));
}

}  // namespace
}  // namespace vrk
