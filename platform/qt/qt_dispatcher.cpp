#include "platform/qt/qt_dispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vrk {

namespace {

// The wake-up is a queued call by name, so its event is made inside Qt and carries nothing the
// worker wrote: the call itself crosses over through the dispatcher's locked queue, where a
// thread checker sees the hand-over (it cannot see the locks inside Qt's libraries).
class PumpReceiver : public QObject {
  Q_OBJECT

 public:
  explicit PumpReceiver(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
  Q_INVOKABLE void Pump() { dispatcher_.Pump(); }

 private:
  Dispatcher& dispatcher_;
};

}  // namespace

QtDispatcher::QtDispatcher() : receiver_(new PumpReceiver(*this)) {
  if (auto* app = QCoreApplication::instance()) {
    SetUiThread(std::this_thread::get_id());
    QObject::connect(app, &QCoreApplication::aboutToQuit, receiver_, [this] { Shutdown(); });
  }
  SetDispatcher(this);
}

QtDispatcher::~QtDispatcher() {
  Shutdown();
  if (GetDispatcher() == this) SetDispatcher(nullptr);
  // Deleting the receiver drops the wake-ups still queued for it.
  delete receiver_;
}

void QtDispatcher::PumpMessages() {
  QCoreApplication::processEvents();
  Pump();
}

void QtDispatcher::Wake() {
  QMetaObject::invokeMethod(receiver_, "Pump", Qt::QueuedConnection);
}

}  // namespace vrk

#include "qt_dispatcher.moc"
