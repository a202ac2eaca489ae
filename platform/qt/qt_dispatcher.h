// Synchronize onto the Qt main thread: a queued call wakes the event loop, which runs the
// queue; while the main thread waits on the work mutex or a thread, the wait itself runs it.
#pragma once

#include <QObject>

#include "platform/dispatcher.h"

namespace vrk {

class QtDispatcher : public Dispatcher {
 public:
  // Create on the Qt main thread once the application object exists. It becomes the process
  // dispatcher and shuts down when the application is about to quit.
  QtDispatcher();
  ~QtDispatcher() override;

  // Runs the window system's pending events and the queued calls (a long job on the main
  // thread calls this to stay responsive).
  void PumpMessages();

 protected:
  void Wake() override;

 private:
  QObject* receiver_;
};

}  // namespace vrk
