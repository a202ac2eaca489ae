// The hidden window of the link components on the Qt event loop: posted messages become
// events of one object on the main thread, delivered in order; a released window's events
// are dropped when they come up.
#pragma once

#include <QObject>
#include <map>

#include "filemgr/core/message_loop.h"

namespace vrk::fm {

class QtMessageLoop : public QObject, public MessageLoop {
 public:
  // Create on the main thread after the application object.
  QtMessageLoop();
  ~QtMessageLoop() override;
  // The process's loop, made on first use (main thread).
  static QtMessageLoop& Instance();

  Handle Allocate(Procedure proc) override;
  void Release(Handle h) override;
  void Post(Handle h, const SioMessage& m) override;

 protected:
  bool event(QEvent* e) override;

 private:
  std::map<Handle, Procedure> windows_;
  Handle next_ = 1;
};

}  // namespace vrk::fm
