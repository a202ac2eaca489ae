// The send rule and the copies between the controls and the shared settings.
#include "platform/clock.h"
#include "settings/set_device_impl.h"

namespace vrk {

DeviceSettings TForm_SetDevice::Settings() const {
  std::lock_guard<std::mutex> lock(Link().SettingsLock);
  return Link().UiSettings;
}

void TForm_SetDevice::SendAtOnce() {
  Link().SettingsChanged = 1;
}

void TForm_SetDevice::SendDeferred() {
  // The tick goes first: the display thread reads the flag, then the tick.
  LastEditTick_.store(GetClock().TickCount(), std::memory_order_release);
  SendPending.store(true, std::memory_order_release);
}

void TForm_SetDevice::NoteEdit(bool sendPending) {
  if (sendPending)
    SendDeferred();
  else
    LastEditTick_.store(GetClock().TickCount(), std::memory_order_release);
}

bool TForm_SetDevice::DeferredSendDue() const {
  if (!SendPending.load(std::memory_order_acquire)) return false;
  const auto since = static_cast<std::int32_t>(GetClock().TickCount() -
                                               LastEditTick_.load(std::memory_order_acquire));
  return since > 2000;
}

bool TForm_SetDevice::CheckDeferredSend() {
  if (!DeferredSendDue()) return false;
  // An edit between the test and here sets the flag again; the exchange leaves that one be.
  bool expected = true;
  if (!SendPending.compare_exchange_strong(expected, false)) return false;
  SendAtOnce();
  return true;
}

void TForm_SetDevice::SettingsToDialog() {}

}  // namespace vrk
