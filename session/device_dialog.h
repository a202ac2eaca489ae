#pragma once

// What the main window and the display thread ask of the instrument settings dialog. The
// dialog's creation step sets the session's Device when it is made.

#include <cstdint>

namespace vrk {

// The own generator's controls the dialog lights to show the mode that runs.
enum class GeneratorPanel { Sine, O131, MultiTone, O42, Impedance, Echo, Block, O81 };
// The remote generator's controls the dialog lights to show its reply.
enum class RemotePanel {
  AutoProgram,
  Sine,
  O131,
  MultiTone,
  O42,
  Echo,
  Loop0dB,
  Loop17dB,
  Block,
  FreeLine
};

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
