/*
 * Sounds tones and the message beep, each through its handler if one is set, otherwise through the
 * tone player or the application's beep. Beep logs a tone under the mutex before choosing, so the
 * log also holds tones that a handler took. Setting an empty handler brings the default back.
 */
#include "controls/beep.h"

#include <QApplication>
#include <QMetaObject>
#include <deque>
#include <mutex>

#include "controls/tone_player.h"

namespace vrk {
namespace {

std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}

std::function<void(int, int)>& ToneHandler() {
  static std::function<void(int, int)> handler;
  return handler;
}

std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::deque<ToneRecord>& Log() {
  static std::deque<ToneRecord> log;
  return log;
}

// The callback queues the message beep to the application object, so it sounds from that object's
// thread; without an application it does nothing.
TonePlayer& Player() {
  // Never destroyed: tones may still be queued while the program ends.
  static TonePlayer* player = new TonePlayer([] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [] { MessageBeep(); }, Qt::QueuedConnection);
  });
  return *player;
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

void Beep(int frequency, int ms) {
  {
    std::lock_guard<std::mutex> lock(LogMutex());
    Log().push_back({frequency, ms});
    // The oldest tone makes room once the log exceeds its limit.
    if (Log().size() > kToneLogSize) Log().pop_front();
  }
  if (ToneHandler()) {
    ToneHandler()(frequency, ms);
    return;
  }
  Player().Play(frequency, ms);
}

void SetToneHandler(std::function<void(int, int)> handler) {
  ToneHandler() = std::move(handler);
}

std::vector<ToneRecord> ToneLog() {
  std::lock_guard<std::mutex> lock(LogMutex());
  return {Log().begin(), Log().end()};
}

void ClearToneLog() {
  std::lock_guard<std::mutex> lock(LogMutex());
  Log().clear();
}

}  // namespace vrk
