#include "platform/qt/qt_dispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vrk {

QtDispatcher::QtDispatcher() : receiver_(new QObject) {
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
  QMetaObject::invokeMethod(
      receiver_, [this] { Pump(); }, Qt::QueuedConnection);
}

}  // namespace vrk
