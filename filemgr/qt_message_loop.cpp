#include "filemgr/qt_message_loop.h"

#include <QCoreApplication>
#include <QEvent>

namespace vrk::fm {

namespace {

const QEvent::Type kSioEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class SioEvent : public QEvent {
 public:
  SioEvent(MessageLoop::Handle h, const SioMessage& m) : QEvent(kSioEvent), handle(h), msg(m) {}
  MessageLoop::Handle handle;
  SioMessage msg;
};

}  // namespace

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
  // postEvent takes the event in any thread and never refuses it.
  QCoreApplication::postEvent(this, new SioEvent(h, m));
}

bool QtMessageLoop::event(QEvent* e) {
  if (e->type() != kSioEvent) return QObject::event(e);
  auto* ev = static_cast<SioEvent*>(e);
  auto it = windows_.find(ev->handle);
  if (it == windows_.end()) return true;
  Procedure proc = it->second;  // the procedure may release its own window
  SioMessage m = ev->msg;
  proc(m);
  return true;
}

}  // namespace vrk::fm
