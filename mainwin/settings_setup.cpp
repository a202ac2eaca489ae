/*
 * Builds the two settings dialogs and the mask editor and connects them to the rest of the program
 * through callbacks. Requests from the main window reach the instrument dialog through its frame
 * hooks, while the window arrangement and the masks ask the program dialog for visibility and mask
 * settings. Mask changes travel the other way, to the diagrams and the table, which re-test their
 * points and repaint. Hooks that may already have an owner are chained; the others are simply
 * replaced.
 */
#include "mainwin/settings_setup.h"

#include <QCheckBox>
#include <QPointer>
#include <QToolButton>

#include "mainwin/main_form.h"
#include "mainwin/window_arrangement.h"
#include "platform/work_mutex.h"
#include "results/core/result_codec.h"
#include "settings/edit_mask.h"
#include "settings/masks.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "views/distortion_diagram.h"
#include "views/frequency_diagram.h"
#include "views/level_diagram.h"
#include "views/table_graph.h"
#include "views/trend_window.h"

namespace vrk {

QWidget* CreateSetDeviceForm(TMainForm* main) {
  auto* dialog = new TForm_SetDevice(main->Shared(), main);
  main->Forms.Form_SetDevice = dialog;
  dialog->FormCreate();
  main->Device = dialog;  // before the commands are re-checked: the meter restart needs it
  // Both dialogs are set in one call, so the current program dialog is passed back to keep it;
  // CreateSettingsForm does the reverse.
  main->SetSettingsDialogs(dialog, main->SettingsDialog());
  TMainForm::FrameHooks& h = main->Hooks;
  // Hooks another unit may have set already are kept and run first.
  h.DialogToSettings = [main, dialog, previous = h.DialogToSettings] {
    if (previous) previous();
    dialog->DialogToSettings();
    dialog->SessionPort(main->StartPort, main->StartBaud);
  };
  // This hook and its neighbours hold the dialog as a plain pointer, so they may run only while it
  // exists. PanelOf turns the main window's panel code into the dialog's own panel.
  h.HighlightGenerator = [dialog, previous = h.HighlightGenerator](GeneratorPanel panel,
                                                                   QColor colour) {
    if (previous) previous(panel, colour);
    dialog->HighlightGeneratorPanel(dialog->PanelOf(panel), colour);
  };
  h.LineTypeApplied = [dialog, previous = h.LineTypeApplied](int lineType, int generatorType,
                                                             int remoteReply) {
    if (previous) previous(lineType, generatorType, remoteReply);
    dialog->LineTypeApplied(lineType, generatorType, remoteReply);
  };
  h.HighlightRemote = [dialog, previous = h.HighlightRemote](RemotePanel panel, QColor colour) {
    if (previous) previous(panel, colour);
    dialog->HighlightRemotePanel(dialog->PanelOf(panel), colour);
  };
  h.AutoRangeBySignal = [dialog, previous = h.AutoRangeBySignal] {
    if (previous) previous();
    dialog->AutoRangeBySignal();
  };
  MainArrangement(main).RangeChanged = [dialog] { return dialog->TakeRangeChanged(); };
  return dialog;
}

QWidget* CreateSettingsForm(TMainForm* main) {
  auto* dialog = new TForm_Settings(main->Shared(), main);
  main->Forms.Form_Settings = dialog;
  main->SetSettingsDialogs(main->SetDeviceDialog(), dialog);
  // Becomes null when the dialog is destroyed, which lets the callbacks below fall back to fixed
  // answers.
  QPointer<TForm_Settings> guard(dialog);
  MainArrangement(main).Visibility = [guard](int kind) -> uint16_t {
    // With the dialog gone the nine low bits are all set, so a test of any of them passes. A kind
    // outside the option table gets 0, with no bit set.
    if (!guard) return 0x1FF;
    return kind >= 0 && kind < kOptionKinds ? guard->WindowVisibility[kind] : 0;
  };
  MaskWindowHooks().ViewMask = [guard] { return !guard || guard->ViewMask->isChecked(); };
  RecordItemsFromBoxes = [guard] {
    if (guard) guard->RestoreRecordItemsFromBoxes();
  };
  // The trend window keeps the graph list's titles in step; hooks set before stay first.
  if (TForm_Signal* trends = main->Forms.Form_Signal) {
    // The previous handler is copied into the capture before the assignment replaces it. The trend
    // window must already exist here, or its titles are not passed to the dialog.
    trends->OnTitleAdded = [guard, previous = trends->OnTitleAdded](const QString& t) {
      if (previous) previous(t);
      if (guard) guard->AddTrendTitle(t);
    };
    trends->OnTitleRemoved = [guard, previous = trends->OnTitleRemoved](const QString& t) {
      if (previous) previous(t);
      if (guard) guard->RemoveTrendTitle(t);
    };
  }
  // The visibility callback needs no clearing here, since its guard already covers a destroyed
  // dialog.
  QObject::connect(dialog, &QObject::destroyed, [] {
    MaskWindowHooks().ViewMask = {};
    RecordItemsFromBoxes = {};
  });
  return dialog;
}

QWidget* CreateMaskEditor(TMainForm* main) {
  MaskHooks& hooks = MaskWindowHooks();
  // The masks outlive the main window: they act while it exists.
  QPointer<TMainForm> guard(main);
  // A plain pointer into the main window's session, so each callback tests the guard before using
  // it.
  Session* session = &main->Shared();
  // Every change of a kind's file list makes the next recorded frame carry the lists again.
  hooks.ContentChanged = [guard, session] {
    if (guard) session->SessionState.ContentFlags |= 0x0010;
  };
  hooks.SignalType = [guard, session]() -> int {
    if (!guard) return -999;
    // The link's record is read under the work mutex. A failed lock gives -999, the same answer as
    // a missing main window.
    WorkLock lock(session->Link().Mutex, 30000);
    if (!lock) return -999;
    return session->Link().ResultsBlock.SignalType;
  };
  // A recombined mask re-tests the points the diagrams already show.
  FormRegistry* forms = &main->Forms;
  hooks.FreqDiagram = [guard, forms] {
    TForm_FreqDiag* w = guard ? forms->Form_FreqDiag.data() : nullptr;
    if (!w) return;
    // The order matters: each mask kind is tested against the points of the same index, so
    // kMaskSnF goes with Points[1].
    const int kinds[3] = {kMaskAf, kMaskSnF, kMaskSnPsF};
    for (int i = 0; i < 3; ++i) RecheckMask(kinds[i], i, w->Points[i], w->MaskFlags);
    w->ShowMaskState();
    w->Chart1.Repaint();
  };
  hooks.FreqTable = [guard, forms] {
    TTable_Graph* w = guard ? forms->Table_Graph.data() : nullptr;
    if (!w) return;
    w->Chart1.Repaint();
    w->CheckTableMasks();
  };
  hooks.LevelDiagram = [guard, forms](int signalType) {
    TForm_DiagLev* w = guard ? forms->Form_DiagLev.data() : nullptr;
    if (!w) return;
    // A positive type re-tests two masks on Points[0] and Points[1], while -2 re-tests one mask on
    // Points[0]. For other values, such as 0 or -999, no points are re-tested, but the state is
    // still shown and the chart repainted.
    if (signalType > 0) {
      RecheckMask(kMaskSnL, 0, w->Points[0], w->MaskFlags);
      RecheckMask(kMaskSnPsL, 1, w->Points[1], w->MaskFlags);
    } else if (signalType == -2) {
      RecheckMask(kMaskSnL131, 2, w->Points[0], w->MaskFlags);
    }
    w->ShowMaskState(signalType);
    w->Chart1.Repaint();
  };
  hooks.DistortionDiagram = [guard, forms](bool retest) {
    TForm_KgDiag* w = guard ? forms->Form_KgDiag.data() : nullptr;
    if (!w) return;
    // Without a re-test the flags stay as they were and only the chart is redrawn.
    if (retest) {
      RecheckMask(kMaskDistortion, 0, w->Points[2], w->MaskFlags);
      w->ShowMaskState();
    }
    w->Chart1.Repaint();
  };
  ColorMaskLegend(main->Graph_Button5, main->Graph_Button6, main->Graph_Button7);
  // Built after the hooks are filled, so any that it calls during construction are already in
  // place.
  auto* editor = new TForm_MaskEdit(main->Shared(), main, main->ProgramDir);
  return editor;
}

}  // namespace vrk
