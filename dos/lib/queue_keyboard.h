// The text interface's keyboard over the DOS key queue, and the queue's sources as a program
// starts them: the terminal, the key script of VRK_KEYS, the window's keys, and script waits
// that look at the text screen.
#pragma once

#include <memory>

#include "dos/lib/text_ui.h"
#include "dos/platform/keys.h"

namespace vrk::dos {

class QueueKeyboard : public Keyboard {
 public:
  explicit QueueKeyboard(KeyQueue& queue) : queue_(queue) {}
  bool KeyWaiting() override { return queue_.KeyWaiting(); }
  int ReadKey() override { return queue_.ReadKey(); }

 private:
  KeyQueue& queue_;
};

// Everything a program needs for its keys; undone when it ends.
class ProgramKeys {
 public:
  ProgramKeys();
  ~ProgramKeys();
  ProgramKeys(const ProgramKeys&) = delete;
  ProgramKeys& operator=(const ProgramKeys&) = delete;

 private:
  KeyQueue& queue_;
  QueueKeyboard keyboard_;
  TerminalKeys terminal_;
  std::unique_ptr<FileKeyScript> script_;
};

}  // namespace vrk::dos
