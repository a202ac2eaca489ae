#include "settings/set_device_form.h"

namespace vrk {

void TForm_SetDevice::BuildMeterPage() {}

}  // namespace vrk
