#include "controls/beep.h"

#include <QApplication>

#include "platform/clock.h"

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

namespace {
std::function<void(int, int)>& ToneHandler() {
  static std::function<void(int, int)> handler;
  return handler;
}
}  // namespace

void Beep(int frequency, int ms) {
  if (ToneHandler()) {
    ToneHandler()(frequency, ms);
    return;
  }
  QApplication::beep();
  if (ms > 0) GetClock().Sleep(static_cast<std::uint32_t>(ms));
}

void SetToneHandler(std::function<void(int, int)> handler) {
  ToneHandler() = std::move(handler);
}

}  // namespace vrk
