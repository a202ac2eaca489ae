// The hidden window of the link components on the Qt event loop: posted messages are delivered
// to one object on the main thread, in order; a released window's messages are dropped when
// they come up.
#pragma once

#include <QObject>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "filemgr/core/message_loop.h"

namespace vrk::fm {

class QtMessageLoop : public QObject, public MessageLoop {
  Q_OBJECT

 public:
  // Create on the main thread after the application object.
  QtMessageLoop();
  ~QtMessageLoop() override;
  // The process's loop, made on first use (main thread).
  static QtMessageLoop& Instance();

  Handle Allocate(Procedure proc) override;
  void Release(Handle h) override;
  void Post(Handle h, const SioMessage& m) override;

 private:
  // Delivers the messages posted so far (main thread).
  Q_INVOKABLE void Deliver();

  std::map<Handle, Procedure> windows_;
  // The messages cross over from the posting threads here, under a lock of the loop's own: the
  // wake-up through Qt's event queue carries nothing.
  std::mutex postedLock_;
  std::deque<std::pair<Handle, SioMessage>> posted_;
  Handle next_ = 1;
};

}  // namespace vrk::fm
