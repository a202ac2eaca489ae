/*
 * Feeds the process key queue from the terminal, an optional key script and the screen window, and
 * makes it the text interface's keyboard for as long as a ProgramKeys object lives.
 */
#include "dos/lib/queue_keyboard.h"

#include "dos/platform/screen.h"

namespace vrk::dos {

ProgramKeys::ProgramKeys()
    : queue_(KeyQueue::Get()), keyboard_(queue_), script_(FileKeyScript::FromEnvironment()) {
  queue_.AddSource(&terminal_);
  if (script_) queue_.AddSource(script_.get());
  // The sink captures this, so the destructor has to clear it before the object goes.
  Screen::Get().SetKeySink([this](uint8_t k) { queue_.Push(k); });
  SetScreenTextProbe([](const std::string& t) { return Screen::Get().Grid().Contains(t); });
  SetKeyboard(&keyboard_);
}

ProgramKeys::~ProgramKeys() {
  SetKeyboard(nullptr);
  SetScreenTextProbe({});
  Screen::Get().SetKeySink({});
  queue_.RemoveSource(&terminal_);
  if (script_) queue_.RemoveSource(script_.get());
}

}  // namespace vrk::dos
