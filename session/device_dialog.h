#pragma once

// What the main window and the display thread ask of the instrument settings dialog. The
// dialog's creation step sets the session's Device when it is made.

#include <cstdint>

namespace vrk {

class DeviceDialog {
 public:
  virtual ~DeviceDialog() = default;
  // Main thread (the display thread through Synchronize): the shared settings into the controls.
  virtual void SettingsToDialog() = 0;
  // Display thread: releases a deferred send that is due; true when it did.
  virtual bool CheckDeferredSend() = 0;
  // Display thread: the tick of the last edit to be sent deferred.
  virtual std::uint32_t LastEditTick() const = 0;
  // Main thread: an edit of the main window. sendPending: it is to be sent deferred; otherwise it
  // only moves the tick on.
  virtual void NoteEdit(bool sendPending) = 0;
  // Main thread: the main window's meter restart, the same as the dialog's own button.
  virtual void RestartMeter() = 0;
};

}  // namespace vrk
