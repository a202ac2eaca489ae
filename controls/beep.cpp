#include "controls/beep.h"

#include <QApplication>

namespace vrk {
namespace {
std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace

void MessageBeep() {
  if (Handler()) {
    Handler()();
    return;
  }
  QApplication::beep();
}

void SetMessageBeepHandler(std::function<void()> handler) {
  Handler() = std::move(handler);
}

}  // namespace vrk
