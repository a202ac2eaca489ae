/*
 * Fills the shared mask hooks with functions that reach the current frame, the session flags and
 * the diagram windows, so the mask code need not know any of them. The refresh hooks look up their
 * window at each call and do nothing while it does not exist.
 */
#include "settings/mask_wiring.h"

#include <QPointer>

#include "mainwin/main_form.h"
#include "mainwin/session_state.h"
#include "mainwin/views_setup.h"
#include "platform/work_mutex.h"
#include "settings/edit_mask.h"
#include "settings/masks.h"
#include "views/distortion_diagram.h"
#include "views/frequency_diagram.h"
#include "views/level_diagram.h"
#include "views/table_graph.h"

namespace vrk {

QWidget* CreateMaskEditor(TMainForm* main) {
  MaskHooks& hooks = MaskWindowHooks();
  // Every change of a kind's file list makes the next recorded frame carry the lists again.
  hooks.ContentChanged = [] { SessionState.ContentFlags |= 0x0010; };
  // The hooks are held in a static object and can outlast the main window; the QPointer turns null
  // when that window is deleted.
  QPointer<TMainForm> guard(main);
  hooks.SignalType = [guard]() -> int {
    if (!guard) return -999;
    // The type is read under the mutex; when the lock is not obtained the answer is the same -999
    // as for no frame.
    WorkLock lock(guard->Link().Mutex, 30000);
    if (!lock) return -999;
    return guard->Link().ResultsBlock.SignalType;
  };
  // A recombined mask re-tests the points the diagrams already show.
  hooks.FreqDiagram = [] {
    if (!Form_FreqDiag) return;
    const int kinds[3] = {kMaskAf, kMaskSnF, kMaskSnPsF};
    for (int i = 0; i < 3; ++i)
      RecheckMask(kinds[i], i, Form_FreqDiag->Points[i], Form_FreqDiag->MaskFlags);
    Form_FreqDiag->ShowMaskState();
    Form_FreqDiag->Chart1.Repaint();
  };
  hooks.FreqTable = [] {
    if (!Table_Graph) return;
    Table_Graph->Chart1.Repaint();
    Table_Graph->CheckTableMasks();
  };
  hooks.LevelDiagram = [](int signalType) {
    TForm_DiagLev* w = Form_DiagLev;
    if (!w) return;
    // Type -2 tests kMaskSnL131 under index 2, but on the same Points[0] that positive types test
    // under index 0. Other types, -999 among them, re-test nothing and only refresh the state and
    // the chart.
    if (signalType > 0) {
      RecheckMask(kMaskSnL, 0, w->Points[0], w->MaskFlags);
      RecheckMask(kMaskSnPsL, 1, w->Points[1], w->MaskFlags);
    } else if (signalType == -2) {
      RecheckMask(kMaskSnL131, 2, w->Points[0], w->MaskFlags);
    }
    w->ShowMaskState(signalType);
    w->Chart1.Repaint();
  };
  hooks.DistortionDiagram = [](bool retest) {
    TForm_KgDiag* w = Form_KgDiag;
    if (!w) return;
    if (retest) {
      RecheckMask(kMaskDistortion, 0, w->Points[2], w->MaskFlags);
      w->ShowMaskState();
    }
    w->Chart1.Repaint();
  };
  ColorMaskLegend(main);
  auto* editor = new TForm_MaskEdit(main, main->ProgramDir);
  return editor;
}

}  // namespace vrk
