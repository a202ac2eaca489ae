// Both forms of the hidden window: ordered delivery from worker threads, nothing after a
// release, and a procedure that releases its own window.
#include "filemgr/core/message_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "filemgr/qt_message_loop.h"

namespace vrk::fm {
namespace {

template <typename Loop>
void Exercise(Loop& loop, const std::function<void()>& pump) {
  std::vector<int> got;
  MessageLoop::Handle other = 0;
  const auto h = loop.Allocate([&](SioMessage& m) {
    got.push_back(m.wParam);
    if (m.wParam == 2000) loop.Release(other);  // a procedure may release windows
  });
  std::vector<int> otherGot;
  other = loop.Allocate([&](SioMessage& m) { otherGot.push_back(m.wParam); });
  std::thread a([&] {
    for (int i = 0; i < 1000; ++i) loop.Post(h, {1, i, 0});
  });
  std::thread b([&] {
    for (int i = 1000; i < 2000; ++i) loop.Post(h, {1, i, 0});
  });
  a.join();
  b.join();
  loop.Post(h, {1, 2000, 0});
  loop.Post(other, {1, 7, 0});  // queued behind the release
  pump();
  ASSERT_EQ(got.size(), 2001u);
  // Each thread's messages keep their order.
  int lastA = -1, lastB = 999;
  for (int v : got) {
    if (v < 1000) {
      EXPECT_GT(v, lastA);
      lastA = v;
    } else if (v < 2000) {
      EXPECT_GT(v, lastB);
      lastB = v;
    }
  }
  EXPECT_EQ(got.back(), 2000);
  EXPECT_TRUE(otherGot.empty());
  loop.Release(h);
  loop.Post(h, {1, 1, 0});
  pump();
  EXPECT_EQ(got.size(), 2001u);
}

TEST(MessageLoop, PumpedForm) {
  PumpedMessageLoop loop;
  Exercise(loop, [&] { loop.Pump(); });
}

TEST(MessageLoop, QtForm) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QtMessageLoop loop;
  Exercise(loop, [&] { QCoreApplication::sendPostedEvents(&loop); });
}

}  // namespace
}  // namespace vrk::fm
