#include "filemgr/qt_message_loop.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vrk::fm {

QtMessageLoop::QtMessageLoop() = default;
QtMessageLoop::~QtMessageLoop() = default;

QtMessageLoop& QtMessageLoop::Instance() {
  static QtMessageLoop* loop = [] {
    auto* l = new QtMessageLoop;
    // Goes with the application; no window may outlive it.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [l] { delete l; });
    return l;
  }();
  return *loop;
}

MessageLoop::Handle QtMessageLoop::Allocate(Procedure proc) {
  const Handle h = next_++;
  windows_[h] = std::move(proc);
  return h;
}

void QtMessageLoop::Release(Handle h) {
  windows_.erase(h);
}

void QtMessageLoop::Post(Handle h, const SioMessage& m) {
  {
    std::lock_guard<std::mutex> lock(postedLock_);
    posted_.emplace_back(h, m);
  }
  // A queued call by name is made inside Qt and taken in any thread; it never refuses.
  QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void QtMessageLoop::Deliver() {
  // One message a wake-up, as each post makes one: what a procedure posts comes after what was
  // posted before it.
  std::pair<Handle, SioMessage> next;
  {
    std::lock_guard<std::mutex> lock(postedLock_);
    if (posted_.empty()) return;
    next = std::move(posted_.front());
    posted_.pop_front();
  }
  auto it = windows_.find(next.first);
  if (it == windows_.end()) return;
  Procedure proc = it->second;  // the procedure may release its own window
  proc(next.second);
}

}  // namespace vrk::fm

#include "moc_qt_message_loop.cpp"
