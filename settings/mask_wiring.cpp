#include "settings/mask_wiring.h"

#include <QPointer>

#include "mainwin/main_form.h"
#include "mainwin/session_state.h"
#include "platform/work_mutex.h"
#include "settings/edit_mask.h"
#include "settings/masks.h"

namespace vrk {

QWidget* CreateMaskEditor(TMainForm* main) {
  MaskHooks& hooks = MaskWindowHooks();
  // Every change of a kind's file list makes the next recorded frame carry the lists again.
  hooks.ContentChanged = [] { SessionState.ContentFlags |= 0x0010; };
  QPointer<TMainForm> guard(main);
  hooks.SignalType = [guard]() -> int {
    if (!guard) return -999;
    WorkLock lock(guard->Link().Mutex, 30000);
    if (!lock) return -999;
    return guard->Link().ResultsBlock.SignalType;
  };
  ColorMaskLegend(main);
  auto* editor = new TForm_MaskEdit(main, main->ProgramDir);
  return editor;
}

}  // namespace vrk
