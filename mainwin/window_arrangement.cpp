/*
 * Decides which view windows are open for a signal type and where they stand, and redraws the
 * charts in stages after a frame. A fixed table gives each handled type its placements and the
 * views it rules out, and ArrangeWindowsForSignal applies it through the ArrangementHost
 * interface. The refresh is a small state machine whose stage the caller keeps; RunStagedRefresh
 * drives it to the end in one go. MainArrangementHost answers from the main window and from
 * functions set by other parts, with one host for each main window.
 */
#include "mainwin/window_arrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <initializer_list>
#include <map>
#include <memory>

#include "session/session_state.h"
#include "settings/core/program_options.h"
#include "views/chart_window.h"
#include "views/table_graph.h"

namespace vrk {

namespace {

using V = ViewWindow;
using Views = std::initializer_list<V>;

// The views checked against the mask on each arrangement, placed or not. One left out here would
// be neither minimised nor restored.
constexpr V kAllViews[] = {V::Signal, V::Spectr, V::Param,  V::Modul, V::SN,
                           V::SNF,    V::Kg,     V::Result, V::Rand};

// slot picks the placement within each window and kind the visibility mask; they are numbered
// differently, as sine has slot 7 but kind 1. For views in byCheck the check box decides in place
// of notAllowed.
struct Arrangement {
  int slot;
  Views placed;
  int kind;
  Views notAllowed;
  Views byCheck;
  ArrangementHost::Check check;
};

// The entries are static because the returned pointer is used after the call and a Views list only
// refers to its elements. Every positive type shares the sine entry; a type without an entry, such
// as -4, gives null and the windows stay as they are.
const Arrangement* ArrangementOf(int t) {
  using H = ArrangementHost;
  static const Arrangement noise{0,  {V::Result, V::Param, V::Spectr, V::Signal, V::Modul, V::Rand},
                                 0,  {V::SN, V::Kg, V::SNF},
                                 {}, H::SIN_ACHCheckBox};
  static const Arrangement mcs{1,  {V::Result, V::Param, V::Spectr, V::Signal, V::Modul},
                               2,  {V::Rand, V::SN, V::Kg, V::SNF},
                               {}, H::SIN_ACHCheckBox};
  static const Arrangement o131{2,       {V::Result, V::Param, V::Spectr, V::Signal, V::SN},
                                3,       {V::Kg, V::Modul, V::Rand, V::SNF},
                                {V::SN}, H::O131_ACHCheckBox};
  static const Arrangement o42{3,       {V::Result, V::Param, V::Spectr, V::Signal, V::Kg},
                               4,       {V::SNF, V::SN, V::Modul, V::Rand},
                               {V::Kg}, H::O42_ACHCheckBox};
  static const Arrangement echo{4,  {V::Result, V::Spectr, V::Param},
                                5,  {V::Signal, V::Modul, V::Rand, V::SN, V::SNF, V::Kg},
                                {}, H::SIN_ACHCheckBox};
  static const Arrangement impedance{5,  {V::Spectr, V::Signal, V::Modul, V::Param},
                                     6,  {V::Signal, V::Result, V::Rand, V::SN, V::SNF, V::Kg},
                                     {}, H::SIN_ACHCheckBox};
  static const Arrangement o81{6,  {V::Modul, V::Param},
                               7,  {V::Result, V::Spectr, V::Signal, V::Rand, V::SN, V::SNF, V::Kg},
                               {}, H::SIN_ACHCheckBox};
  static const Arrangement sine{
      7,
      {V::Result, V::Param, V::Spectr, V::Signal, V::Modul, V::Rand, V::SN, V::Kg, V::SNF},
      1,
      {},
      {V::SN, V::Kg, V::SNF},
      H::SIN_ACHCheckBox};
  switch (t) {
    case 0:
      return &noise;
    case -1:
      return &mcs;
    case -2:
      return &o131;
    case -3:
      return &o42;
    case -6:
      return &echo;
    case -7:
      return &impedance;
    case -9:
      return &o81;
    default:
      return t > 0 ? &sine : nullptr;
  }
}

bool In(Views list, V v) {
  for (V x : list)
    if (x == v) return true;
  return false;
}

}  // namespace

int SignalKindIndexOf(int signalType) {
  return OptionKindOf(signalType);
}

uint16_t VisibilityBitOf(ViewWindow view) {
  // These values fix the layout of the masks: 131 is 128 + 2 + 1 and wants Result, Spectr and
  // Signal. A view without a bit gets 0, which no mask can match, so ShowWindowByMask takes it as
  // not wanted.
  switch (view) {
    case V::Signal:
      return 1;
    case V::Spectr:
      return 2;
    case V::Param:
      return 4;
    case V::Modul:
      return 8;
    case V::SN:
      return 16;
    case V::SNF:
      return 32;
    case V::Kg:
      return 64;
    case V::Result:
      return 128;
    case V::Rand:
      return 256;
    default:
      return 0;
  }
}

void ShowWindowByMask(QWidget* window, bool allowed, uint16_t kindMask, uint16_t bit) {
  if (!window) return;
  const bool wanted = allowed && (kindMask & bit);
  // A window is touched only when its state must change; calling showNormal on one already open
  // would undo a maximised state.
  if (!window->isMinimized()) {
    if (!wanted) window->showMinimized();
  } else if (wanted) {
    window->showNormal();
  }
}

void ArrangeWindowsForSignal(ArrangementHost& host, int signalType) {
  const Arrangement* a = ArrangementOf(signalType);
  if (!a) return;
  // The focused dialog and the active sub-window are noted before anything moves, because placing,
  // minimising and restoring windows can shift the activation.
  const ArrangementHost::Dialog dialog = host.FocusedDialog();
  QMdiArea* area = host.Area();
  QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr;
  // Views not built yet, or without placements, are passed over.
  for (V v : a->placed)
    if (QWidget* frame = host.ViewFrame(v); frame && host.ViewPlacements(v))
      ApplyWindowPlacement(*frame, *host.ViewPlacements(v), a->slot);
  const uint16_t mask = host.WindowVisibility(a->kind);
  const bool checked = host.Checked(a->check);
  for (V v : kAllViews) {
    bool allowed = !In(a->notAllowed, v);
    // The check box opens the way but the mask must still agree: with O131_ACHCheckBox ticked, SN
    // is shown for type -2 only if bit 16 is set as well.
    if (In(a->byCheck, v)) allowed = checked;
    ShowWindowByMask(host.ViewFrame(v), allowed, mask, VisibilityBitOf(v));
  }
  // A dialog that had the focus gets it back in preference to the sub-window, so a signal change
  // does not pull the user out of it.
  if (dialog != ArrangementHost::NoDialog)
    host.FocusDialog(dialog);
  else if (active && area)
    area->setActiveSubWindow(active);
}

namespace {

// Draws a view: its UpdateGraph when it is not minimised or its picture is wanted.
void Draw(ArrangementHost& host, V view, int bit) {
  // The frame is tested, not the chart inside it, since it is the sub-window that gets minimised.
  QWidget* frame = host.ViewFrame(view);
  if (!frame) return;
  if (!frame->isMinimized() || host.IsGraphWanted(bit)) host.UpdateGraph(view);
}

void DiagramStep(ArrangementHost& host, ArrangementHost::Check box,
                 std::initializer_list<V> views) {
  // The box is tested first, so a pending range change is not used up while the box is unticked.
  // Taking the flag clears it, and that one redraw is skipped for all the views listed. Unlike
  // Draw, this also updates minimised diagrams.
  if (!host.Checked(box)) return;
  if (host.TakeRangeChanged()) return;  // a meter range change skips one redraw
  for (V v : views)
    if (host.ViewFrame(v)) host.UpdateGraph(v);
}

}  // namespace

void RefreshChartsStep(ArrangementHost& host, int t, int32_t& stage, int& lastRefreshType) {
  // Stage 1 only moves on, 2 draws the spectrum, 3 the oscillogram, and 4 the charts of the signal
  // type before returning to 0. For type 5 the stages run 1, 2, 3, 4, 0.
  auto end = [&] {
    lastRefreshType = t;
    stage = 0;
  };
  // A type below -15 cancels a refresh under way; the test below then records the type and
  // returns.
  if (t < -15) stage = 0;
  if (stage == 0) {
    lastRefreshType = t;
    return;
  }
  if (stage == 1) {
    stage = 2;
    return;
  }
  // This type has the spectrum alone, so it finishes here: 1, 2, 0.
  if (t == -6) {
    Draw(host, V::Spectr, 2);
    end();
    return;
  }
  if (stage == 2) {
    Draw(host, V::Spectr, 2);
    stage = 3;
    return;
  }
  if (stage == 3) {
    // In replay the oscillogram is not drawn, but the stage still moves on.
    if (!host.Replaying()) Draw(host, V::Signal, 1);
    stage = 4;
    return;
  }
  if (t == 0) {
    Draw(host, V::Modul, kTableGraphBit);
    end();
  } else if ((t == -1 || t == -7 || t == -9) && stage == 4) {
    Draw(host, V::Modul, kTableGraphBit);
    end();
  } else if (t == -2) {
    if (stage == 4) DiagramStep(host, ArrangementHost::O131_ACHCheckBox, {V::SN});
    end();
  } else if (t == -3) {
    if (stage == 4) DiagramStep(host, ArrangementHost::O42_ACHCheckBox, {V::Kg});
    end();
  } else if (t > 0 && stage == 4) {
    Draw(host, V::Modul, kTableGraphBit);
    DiagramStep(host, ArrangementHost::SIN_ACHCheckBox, {V::SN, V::Kg, V::SNF});
    end();
  }
  // Any other type draws nothing and leaves the stage.
}

void RunStagedRefresh(ArrangementHost& host, int signalType, int32_t& stage, int& lastRefreshType) {
  while (stage > 0) {
    const int32_t before = stage;
    RefreshChartsStep(host, signalType, stage, lastRefreshType);
    // A type with no branch of its own, such as -4, stays at stage 4; without this the loop would
    // never end. lastRefreshType keeps its old value in that case.
    if (stage == before) stage = 0;
  }
}

QWidget* MainArrangementHost::ViewFrame(ViewWindow view) const {
  QWidget* w = main_->GetViewWindow(view);
  if (!w) return nullptr;
  // Placing and minimising have to act on the sub-window around the view; a view without one
  // stands for itself.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) return sub;
  return w;
}

Placements* MainArrangementHost::ViewPlacements(ViewWindow view) const {
  // The cast gives null both for a view not built and for one that is no MdiView; either way
  // OtherPlacements is asked if it is set.
  if (auto* w = dynamic_cast<MdiView*>(main_->GetViewWindow(view))) return &w->Placements;
  return OtherPlacements ? OtherPlacements(view) : nullptr;
}

void MainArrangementHost::UpdateGraph(ViewWindow view) {
  // A view that is not a chart window, or is not built, is skipped.
  if (auto* chart = dynamic_cast<ChartWindow*>(main_->GetViewWindow(view))) chart->UpdateGraph();
}

QMdiArea* MainArrangementHost::Area() const {
  return main_->MdiArea;
}

uint16_t MainArrangementHost::WindowVisibility(int kindIndex) const {
  // 0x1FF is 511, the sum of the nine view bits from 1 to 256, so without a Visibility function
  // every view is wanted.
  return Visibility ? Visibility(kindIndex) : 0x1FF;
}

bool MainArrangementHost::Checked(Check box) const {
  return CheckBox && CheckBox(box);
}

bool MainArrangementHost::TakeRangeChanged() {
  // With no function set there is never a range change, and no redraw is skipped.
  return RangeChanged && RangeChanged();
}

bool MainArrangementHost::IsGraphWanted(int bit) const {
  return GraphWanted && GraphWanted(bit);
}

bool MainArrangementHost::Replaying() const {
  return main_->SessionState.ReplayMode != 0;
}

ArrangementHost::Dialog MainArrangementHost::FocusedDialog() const {
  if (QWidget* d = main_->SetDeviceDialog(); d && d->isActiveWindow()) return SetDeviceDialog;
  if (QWidget* d = main_->SettingsDialog(); d && d->isActiveWindow()) return SettingsDialog;
  return NoDialog;
}

void MainArrangementHost::FocusDialog(Dialog d) {
  QWidget* w = d == SetDeviceDialog  ? main_->SetDeviceDialog()
               : d == SettingsDialog ? main_->SettingsDialog()
                                     : nullptr;
  // Nothing is activated for NoDialog or for a dialog that no longer exists.
  if (w) w->activateWindow();
}

MainArrangementHost& MainArrangement(TMainForm* main) {
  static std::map<TMainForm*, std::unique_ptr<MainArrangementHost>> hosts;
  auto& host = hosts[main];
  if (!host) {
    host = std::make_unique<MainArrangementHost>(main);
    // The hosts are keyed by address, so the entry must go with its window; a later main window at
    // the same address would otherwise inherit the old functions. References to the host end here
    // too.
    QObject::connect(main, &QObject::destroyed, [main] { hosts.erase(main); });
  }
  return *host;
}

void InstallWindowArrangement(TMainForm* main) {
  auto previous = main->Hooks.SignalChanged;
  main->Hooks.SignalChanged = [main, previous](int signalType) {
    if (previous) previous(signalType);
    // The option is read at each signal change, so switching it takes effect without installing
    // again. The earlier function has already run by then, whatever the option says.
    if (main->Options.AutoChangeForm) ArrangeWindowsForSignal(MainArrangement(main), signalType);
  };
}

}  // namespace vrk
