#pragma once

// The dialog's writes of the shared settings, for its units.

#include <mutex>

#include "link/link_shared.h"
#include "session/session.h"
#include "settings/set_device_form.h"

namespace vrk {

inline LinkShared& TForm_SetDevice::Link() const {
  return session_.Link();
}

template <class Fn>
void TForm_SetDevice::Edit(Fn fn) {
  EditUiSettings(Link(), fn);
}

template <class Fn>
void TForm_SetDevice::Store(Fn fn) {
  StoreUiSettings(Link(), fn);
}

}  // namespace vrk
