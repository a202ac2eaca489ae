/*
 * Keeps the process-wide source the views read from and the callbacks that mouse clicks on
 * parameter labels are sent to.
 */
#include "views/view_data.h"

namespace vrk {

namespace {
ViewData* g_data = nullptr;
}  // namespace

ViewData& CurrentViewData() {
  static ViewData plain;
  return g_data ? *g_data : plain;
}

// Only the pointer is kept, so data must outlive its installation.
void SetViewData(ViewData* data) {
  g_data = data;
}

ParamPickers& ParamPick() {
  static ParamPickers pickers;
  return pickers;
}

void PickParameter(QWidget* sender, int n, bool left, bool right, bool shift) {
  ParamPickers& p = ParamPick();
  if (left) {
    if (p.SelectParameter) p.SelectParameter(sender, n, shift ? -1 : -2);
  } else if (right && shift) {
    if (p.ShowScaleLabel) p.ShowScaleLabel(n);
  }
}

}  // namespace vrk
