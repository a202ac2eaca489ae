/*
 * Builds the view windows, each by a creation step that provides the data source, makes the
 * window, records it in the form registry, adds it to its parent and connects its callbacks. Views
 * pull their data: they ask the shared view-data object, which lends the link's record under the
 * work mutex. Frame and signal events come in through hooks on the main window, and several steps
 * wrap the function already installed there. Callbacks look windows up in the registry when they
 * run, because a window may not be built yet or may be gone. The main parameters window is needed
 * before those that take their bounds from it.
 */
#include "mainwin/views_setup.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>

#include "link/link_shared.h"
#include "mainwin/chart_toolbars.h"
#include "mainwin/main_form.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/window_arrangement.h"
#include "platform/work_mutex.h"
#include "session/session_state.h"
#include "settings/set_device_form.h"
#include "views/distortion_diagram.h"
#include "views/frequency_diagram.h"
#include "views/level_diagram.h"
#include "views/oscillogram_form.h"
#include "views/rand_form.h"
#include "views/result_form.h"
#include "views/scale_label.h"
#include "views/spectrum_form.h"
#include "views/table_graph.h"
#include "views/view_data.h"

namespace vrk {

namespace {

// The record and oscillogram the link handed over, read under the work mutex. While a frame is
// presented the display thread holds it and its synchronized call shares that ownership.
class MainViewData : public ViewData {
 public:
  // Turns null when the main window is destroyed. The static object holding it lives on, and then
  // answers false instead of reaching for the link.
  QPointer<TMainForm> main;
  // The callback runs with the lock held, so the record may be used only during the call, and a
  // slow callback delays everyone waiting for the mutex. False means f was not called.
  bool WithResults(const std::function<void(const TResultsBlock&)>& f) override {
    if (!main) return false;
    WorkLock lock(main->Link().Mutex, 30000);
    if (!lock) return false;
    f(main->Link().ResultsBlock);
    return true;
  }
  bool WithOscillogram(const std::function<void(const float*, int)>& f) override {
    if (!main) return false;
    WorkLock lock(main->Link().Mutex, 30000);
    // The ready flag is tested under the lock, together with the samples it stands for; tested
    // earlier, it could change before they are read.
    if (!lock || !main->Link().OscillogramReady) return false;
    const std::vector<float>& osc = main->Link().Oscillogram;
    // The count passed on is half the number of floats, so 4096 floats arrive as a count of 2048.
    // The pointer is valid only until f returns.
    f(osc.data(), static_cast<int>(osc.size() / 2));
    return true;
  }
};

void InstallViewData(TMainForm* main) {
  // Each creation step calls this first, so the source is in place whichever window is built
  // first. Repeated calls assign the same object and equivalent picker functions again and do not
  // chain them.
  static MainViewData data;
  data.main = main;
  SetViewData(&data);
  InstallChartHost(main);
  // The pickers outlive the main window: they act while it exists.
  ParamPickers& pick = ParamPick();
  // Each picker tests guard before it looks into the registry, so a call after the main window's
  // end does nothing.
  QPointer<TMainForm> guard(main);
  FormRegistry* forms = &main->Forms;
  pick.SelectParameter = [guard, forms](QWidget* sender, int n, int action) {
    if (guard && forms->Form_Signal) forms->Form_Signal->SelectParameter(sender, n, action);
  };
  pick.ShowScaleLabel = [guard, forms](int n) {
    if (guard && forms->FormScaleLabel) forms->FormScaleLabel->ShowScaleLabel(n);
  };
  pick.SetParamName = [guard, forms](int n, const QString& name) {
    // The range test keeps the write inside ParamNames; a number outside 0 to kParamCount - 1 is
    // dropped.
    if (guard && forms->Form_Signal && n >= 0 && n < kParamCount)
      forms->Form_Signal->ParamNames[n] = name;
  };
}

// The labels of 0-11 and the controls of 12-49 show their trend's colour.
void ChainTrendSource(TMainForm* main) {
  FormRegistry* forms = &main->Forms;
  // Two creation steps call this, and each wraps the source it finds. A number passes to the
  // earlier source when its window is missing or it lies outside both ranges: 5 asks the main
  // parameters window, 20 the random events window, 50 the earlier source, and null comes back
  // when there is none. The full number is passed on, not an offset from 12.
  auto previous = main->Shared().TrendSourceControl;
  main->Shared().TrendSourceControl = [forms, previous](int n) -> QWidget* {
    if (n >= 0 && n < 12 && forms->Form_Result) return forms->Form_Result->LabelOf(n);
    if (n >= 12 && n < 50 && forms->Rand_Form) return forms->Rand_Form->SourceOf(n);
    return previous ? previous(n) : nullptr;
  };
}

// The main parameters window's bounds as last placed (also while it is minimised).
QRect ResultFrame(TMainForm* main) {
  const TForm_Result* result = main->Forms.Form_Result;
  // Without that window the rectangle is empty at 0,0, so windows placed from it start at the left
  // edge.
  if (!result) return {};
  const WindowPlacement& p = result->Placements[0];
  return QRect(p.Left, p.Top, p.Width, p.Height);
}

// A window joins the MDI area at the size its contents ask for.
void AddAtOwnSize(TMainForm* main, QWidget* w) {
  QMdiSubWindow* sub = main->AddMdiChild(w);
  // The hint is asked of the sub-window and not of w, so that the frame and title bar are counted
  // in.
  sub->resize(sub->sizeHint());
}

// A diagram joins the area; its button hint and menu item take its caption, the item alone the
// set-up's text. The staged refresh asks the settings dialog's check boxes whether it is built.
template <class W>
W* AddDiagram(TMainForm* main, QPointer<W>& slot, ViewWindow view, QToolButton* button,
              QAction* item) {
  InstallViewData(main);
  auto* w = new W;
  slot = w;
  main->AddMdiChild(w);
  main->SetViewWindow(view, w);
  // The button and menu item are not the diagram's own and may be destroyed before it, so the
  // callbacks hold guarded pointers to them.
  QPointer<QToolButton> b(button);
  QPointer<QAction> a(item);
  // Both callbacks are set before FormCreate, so a caption or item text reported during creation
  // is not lost.
  w->OnCaptionChanged = [b, a](const QString& caption) {
    if (b) b->setToolTip(caption);
    if (a) a->setText(caption);
  };
  w->OnItemText = [a](const QString& text) {
    if (a) a->setText(text);
  };
  // Dividing by 0.95 enlarges the area's height and the cast drops the fraction: 760 gives 800,
  // 700 gives 736.
  w->FormCreate(ResultFrame(main).left(), static_cast<int>(main->MdiArea->height() / 0.95), 0);
  QPointer<TMainForm> guard(main);
  // Each diagram installs an equivalent function, so building several changes nothing. The dialog
  // is looked up at each call; until it exists, every box counts as unticked.
  MainArrangement(main).CheckBox = [guard](ArrangementHost::Check box) {
    const TForm_SetDevice* dialog = guard ? guard->Forms.Form_SetDevice.data() : nullptr;
    if (!dialog) return false;
    // The array is indexed by the Check enum and has to keep its order: SIN, O131, O42.
    const QCheckBox* boxes[] = {dialog->SIN_ACHCheckBox, dialog->O131_ACHCheckBox,
                                dialog->O42_ACHCheckBox};
    return boxes[box]->isChecked();
  };
  return w;
}

}  // namespace

QWidget* CreateDiagLevWindow(TMainForm* main) {
  return AddDiagram(main, main->Forms.Form_DiagLev, ViewWindow::SN, main->SN_ToolButton,
                    main->SN_Item);
}

QWidget* CreateKgDiagWindow(TMainForm* main) {
  return AddDiagram(main, main->Forms.Form_KgDiag, ViewWindow::Kg, main->Kg_ToolButton,
                    main->Kg_Item);
}

QWidget* CreateFreqDiagWindow(TMainForm* main) {
  return AddDiagram(main, main->Forms.Form_FreqDiag, ViewWindow::SNF, main->SNF_ToolButton,
                    main->SNF_Item);
}

QWidget* CreateResultWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TForm_Result;
  main->Forms.Form_Result = w;
  AddAtOwnSize(main, w);
  main->SetViewWindow(ViewWindow::Result, w);
  w->FormCreate(main->MdiArea->width());
  ChainTrendSource(main);
  // A signal change enables the fields of the new mode before the windows are arranged.
  FormRegistry* forms = &main->Forms;
  // The fields are enabled first and the earlier function runs after. InstallWindowArrangement
  // does the reverse, calling the earlier function before it arranges, so the fields come first
  // whichever of the two was installed first.
  auto previous = main->Hooks.SignalChanged;
  main->Hooks.SignalChanged = [forms, previous](int signalType) {
    if (forms->Form_Result) forms->Form_Result->EnableByMode(signalType);
    if (previous) previous(signalType);
  };
  return w;
}

QWidget* CreateRandWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TRand_Form;
  main->Forms.Rand_Form = w;
  AddAtOwnSize(main, w);
  main->SetViewWindow(ViewWindow::Rand, w);
  w->FormCreate();
  ChainTrendSource(main);
  Session* session = &main->Shared();
  // This hook and the next are replaced, not wrapped. They find the window through the session at
  // each call and do nothing once it is gone.
  main->Hooks.ShowSinePanel = [session](bool show) {
    if (session->Forms.Rand_Form) session->Forms.Rand_Form->ShowSinePanel(show);
  };
  main->Hooks.ShowJitterSpectra = [session](const TResultsBlock& r) {
    TRand_Form* rand = session->Forms.Rand_Form;
    // Visibility is asked of the frame; while that is hidden the spectra are not passed on at all.
    if (!rand || !rand->Frame()->isVisible()) return;
    // Outside replay both flags are true. In replay each spectrum's flag is true only if the host
    // reports its item as recorded.
    const bool replay = session->SessionState.ReplayMode != 0;
    rand->ShowJitterSpectra(r.PhaseJitterSpectrum, r.AmplJitterSpectrum,
                            !replay || Host().ItemRecorded(kItemPhaseJitter),
                            !replay || Host().ItemRecorded(kItemAmJitter));
  };
  return w;
}

QWidget* CreateBarWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TForm_Bar;
  main->Forms.Form_Bar = w;
  main->AddMdiChild(w);
  main->SetViewWindow(ViewWindow::Spectr, w);
  w->FormCreate(ResultFrame(main), main->MdiArea->size());
  QPointer<TMainForm> guard(main);
  w->OnCaptionChanged = [guard](const QString& caption) {
    // The button and the menu item are reached through the main window, so a caption reported
    // after its end is dropped.
    if (!guard) return;
    guard->Spectr_Button->setToolTip(caption);
    guard->Spectr_Item->setText(caption);
  };
  return w;
}

QWidget* CreateTableWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TTable_Graph;
  main->Forms.Table_Graph = w;
  // Set before FormCreate, so the folder is known while the window sets itself up.
  w->ProgramDir = main->ProgramDir;
  main->AddMdiChild(w);
  main->SetViewWindow(ViewWindow::Modul, w);
  // Modul_Button's hint and its menu item Modul_Item follow the mode's caption.
  QPointer<TMainForm> guard(main);
  w->OnCaptionChanged = [guard](const QString& caption) {
    if (!guard) return;
    guard->Modul_Button->setToolTip(caption);
    guard->Modul_Item->setText(caption);
  };
  // The large digits keep a pointer to the factors inside this window. If their window does not
  // exist yet, this call does nothing and CreateScaleLabelWindow fetches the pointer itself, so
  // either order of creation works.
  SetTableUnitFactors(main->Forms, &w->UnitFactors());
  FormRegistry* forms = &main->Forms;
  // Clears the pointer when the table window is destroyed; otherwise the large digits would keep
  // one into a dead object. The registry is used here without a guard and must outlive the window.
  QObject::connect(w, &QObject::destroyed, [forms] { SetTableUnitFactors(*forms, nullptr); });
  LinkTableWindow(main, w);
  w->FormCreate(ResultFrame(main),
                QSize(main->MdiArea->width(), static_cast<int>(main->MdiArea->height() / 0.95)));
  return w;
}

QWidget* CreateOscillogramWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TForm_Spectr_Signal;
  main->Forms.Form_Spectr_Signal = w;
  main->AddMdiChild(w);
  main->SetViewWindow(ViewWindow::Signal, w);
  w->FormCreate(ResultFrame(main), main->MdiArea->size());
  return w;
}

QWidget* CreateScaleLabelWindow(TMainForm* main) {
  InstallViewData(main);
  // A child of the main window itself, not of the MDI area, and hidden at first.
  auto* w = new TFormScaleLabel(main);
  main->Forms.FormScaleLabel = w;
  w->hide();
  Session* session = &main->Shared();
  w->Inputs = [session] { return CurrentTrendInputs(*session); };
  w->ParamName = [session](int n) {
    const TForm_Signal* trends = session->Forms.Form_Signal;
    // Without a trend window, or for a number out of range, the parameter's base name is used.
    return trends && n >= 0 && n < kParamCount ? trends->ParamNames[n] : ParamBaseName(n);
  };
  QPointer<TMainForm> guard(main);
  w->Resolution01 = [guard] { return guard && guard->Options.Resolution01; };
  w->RelativeTimeText = [session](int n) {
    // An empty text is returned when there is no random events window or it has no edit for this
    // number.
    QLineEdit* e = session->Forms.Rand_Form ? session->Forms.Rand_Form->EditOf(n) : nullptr;
    return e ? e->text() : QString();
  };
  // The frequency table's units, once that window exists.
  w->Factors = main->Forms.Table_Graph ? &main->Forms.Table_Graph->UnitFactors() : nullptr;
  // Step 14 of the presentation refreshes the read-out after the trends.
  auto previous = main->Hooks.UpdateTrends;
  main->Hooks.UpdateTrends = [session, previous](const TrendInputs& frame) {
    if (previous) previous(frame);
    if (session->Forms.FormScaleLabel) session->Forms.FormScaleLabel->UpdateScaleLabel(frame);
  };
  // In the default creation order the random events window and the settings dialog both come
  // before this step. ConnectZeroButton needs the two of them and connects nothing if either is
  // missing.
  ConnectZeroButton(main);
  return w;
}

void PlaceViewsByDefault(TMainForm* main) {
  if (!main || !main->MdiArea) return;
  const FormRegistry& f = main->Forms;
  const QSize client = main->MdiArea->size();
  // Goes first, because ResultFrame below reads the placement of this window. FormCreate is run
  // again here on windows already built, so for these four it has to stay repeatable.
  if (f.Form_Result) f.Form_Result->FormCreate(client.width());
  if (f.Rand_Form) f.Rand_Form->FormCreate();
  if (f.Form_Bar) f.Form_Bar->FormCreate(ResultFrame(main), client);
  if (f.Form_Spectr_Signal) f.Form_Spectr_Signal->FormCreate(ResultFrame(main), client);
  if (f.Table_Graph)
    f.Table_Graph->Place(ResultFrame(main),
                         QSize(client.width(), static_cast<int>(client.height() / 0.95)));
  const int left = ResultFrame(main).left(), height = static_cast<int>(client.height() / 0.95);
  // The list's type is spelled out so that the three different guarded pointers convert to their
  // common base; a diagram not built gives null and is skipped.
  for (DiagramWindow* w :
       std::initializer_list<DiagramWindow*>{f.Form_DiagLev, f.Form_KgDiag, f.Form_FreqDiag})
    if (w) w->Place(left, height, 0);
}

void SetTableUnitFactors(FormRegistry& forms, const TableUnitFactors* factors) {
  if (forms.FormScaleLabel) forms.FormScaleLabel->Factors = factors;
}

void ConnectZeroButton(TMainForm* main) {
  // Returning quietly when either window is missing lets this be called before both are built.
  TRand_Form* rand = main ? main->Forms.Rand_Form.data() : nullptr;
  TForm_SetDevice* dialog = main ? main->Forms.Form_SetDevice.data() : nullptr;
  if (!rand || !dialog) return;
  // The dialog's own button: it runs the reset only while a session leaves it enabled.
  rand->SetZeroButtonClick([b = QPointer<QAbstractButton>(dialog->Zero_Button)] {
    if (b) b->click();
  });
}

}  // namespace vrk
