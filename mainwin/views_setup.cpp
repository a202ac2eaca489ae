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
#include "mainwin/session_state.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/window_arrangement.h"
#include "platform/work_mutex.h"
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

TForm_Result* Form_Result = nullptr;
TRand_Form* Rand_Form = nullptr;
TForm_Bar* Form_Bar = nullptr;
TForm_Spectr_Signal* Form_Spectr_Signal = nullptr;
TFormScaleLabel* FormScaleLabel = nullptr;
TForm_DiagLev* Form_DiagLev = nullptr;
TForm_KgDiag* Form_KgDiag = nullptr;
TForm_FreqDiag* Form_FreqDiag = nullptr;
TTable_Graph* Table_Graph = nullptr;

namespace {

const TableUnitFactors* g_factors = nullptr;

// The record and oscillogram the link handed over, read under the work mutex. While a frame is
// presented the display thread holds it and its synchronized call shares that ownership.
class MainViewData : public ViewData {
 public:
  QPointer<TMainForm> main;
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
    if (!lock || !main->Link().OscillogramReady) return false;
    const std::vector<float>& osc = main->Link().Oscillogram;
    f(osc.data(), static_cast<int>(osc.size() / 2));
    return true;
  }
};

void InstallViewData(TMainForm* main) {
  static MainViewData data;
  data.main = main;
  SetViewData(&data);
  InstallChartHost(main);
  ParamPickers& pick = ParamPick();
  pick.SelectParameter = [](QWidget* sender, int n, int action) {
    if (Form_Signal) Form_Signal->SelectParameter(sender, n, action);
  };
  pick.ShowScaleLabel = [](int n) {
    if (FormScaleLabel) FormScaleLabel->ShowScaleLabel(n);
  };
  pick.SetParamName = [](int n, const QString& name) {
    if (Form_Signal && n >= 0 && n < kParamCount) Form_Signal->ParamNames[n] = name;
  };
}

template <class W>
void Track(W*& global, W* w) {
  global = w;
  QObject::connect(w, &QObject::destroyed, [&global] { global = nullptr; });
}

// The labels of 0-11 and the controls of 12-49 show their trend's colour.
void ChainTrendSource() {
  auto previous = TrendSourceControl;
  TrendSourceControl = [previous](int n) -> QWidget* {
    if (n >= 0 && n < 12 && Form_Result) return Form_Result->LabelOf(n);
    if (n >= 12 && n < 50 && Rand_Form) return Rand_Form->SourceOf(n);
    return previous ? previous(n) : nullptr;
  };
}

// The main parameters window's bounds as last placed (also while it is minimised).
QRect ResultFrame() {
  if (!Form_Result) return {};
  const WindowPlacement& p = Form_Result->Placements[0];
  return QRect(p.Left, p.Top, p.Width, p.Height);
}

// A window joins the MDI area at the size its contents ask for.
void AddAtOwnSize(TMainForm* main, QWidget* w) {
  QMdiSubWindow* sub = main->AddMdiChild(w);
  sub->resize(sub->sizeHint());
}

// A diagram joins the area; its button hint and menu item take its caption, the item alone the
// set-up's text. The staged refresh asks the settings dialog's check boxes whether it is built.
template <class W>
W* AddDiagram(TMainForm* main, W*& global, ViewWindow view, QToolButton* button, QAction* item) {
  InstallViewData(main);
  auto* w = new W;
  Track(global, w);
  main->AddMdiChild(w);
  main->SetViewWindow(view, w);
  QPointer<QToolButton> b(button);
  QPointer<QAction> a(item);
  w->OnCaptionChanged = [b, a](const QString& caption) {
    if (b) b->setToolTip(caption);
    if (a) a->setText(caption);
  };
  w->OnItemText = [a](const QString& text) {
    if (a) a->setText(text);
  };
  w->FormCreate(ResultFrame().left(), static_cast<int>(main->MdiArea->height() / 0.95), 0);
  QPointer<TMainForm> guard(main);
  MainArrangement(main).CheckBox = [guard](ArrangementHost::Check box) {
    static const char* const names[] = {"SIN_ACHCheckBox", "O131_ACHCheckBox", "O42_ACHCheckBox"};
    QWidget* dialog = guard ? guard->SetDeviceDialog() : nullptr;
    auto* check = dialog ? dialog->findChild<QCheckBox*>(names[box]) : nullptr;
    return check && check->isChecked();
  };
  return w;
}

}  // namespace

QWidget* CreateDiagLevWindow(TMainForm* main) {
  return AddDiagram(main, Form_DiagLev, ViewWindow::SN, main->SN_ToolButton, main->SN_Item);
}

QWidget* CreateKgDiagWindow(TMainForm* main) {
  return AddDiagram(main, Form_KgDiag, ViewWindow::Kg, main->Kg_ToolButton, main->Kg_Item);
}

QWidget* CreateFreqDiagWindow(TMainForm* main) {
  return AddDiagram(main, Form_FreqDiag, ViewWindow::SNF, main->SNF_ToolButton, main->SNF_Item);
}

QWidget* CreateResultWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TForm_Result;
  Track(Form_Result, w);
  AddAtOwnSize(main, w);
  main->SetViewWindow(ViewWindow::Result, w);
  w->FormCreate(main->MdiArea->width());
  ChainTrendSource();
  // A signal change enables the fields of the new mode before the windows are arranged.
  auto previous = main->Hooks.SignalChanged;
  main->Hooks.SignalChanged = [previous](int signalType) {
    if (Form_Result) Form_Result->EnableByMode(signalType);
    if (previous) previous(signalType);
  };
  return w;
}

QWidget* CreateRandWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TRand_Form;
  Track(Rand_Form, w);
  AddAtOwnSize(main, w);
  main->SetViewWindow(ViewWindow::Rand, w);
  w->FormCreate();
  ChainTrendSource();
  main->Hooks.ShowSinePanel = [](bool show) {
    if (Rand_Form) Rand_Form->ShowSinePanel(show);
  };
  main->Hooks.ShowJitterSpectra = [](const TResultsBlock& r) {
    if (!Rand_Form || !Rand_Form->Frame()->isVisible()) return;
    const bool replay = SessionState.ReplayMode != 0;
    Rand_Form->ShowJitterSpectra(r.PhaseJitterSpectrum, r.AmplJitterSpectrum,
                                 !replay || Host().ItemRecorded(kItemPhaseJitter),
                                 !replay || Host().ItemRecorded(kItemAmJitter));
  };
  return w;
}

QWidget* CreateBarWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TForm_Bar;
  Track(Form_Bar, w);
  main->AddMdiChild(w);
  main->SetViewWindow(ViewWindow::Spectr, w);
  w->FormCreate(ResultFrame(), main->MdiArea->size());
  QPointer<TMainForm> guard(main);
  w->OnCaptionChanged = [guard](const QString& caption) {
    if (!guard) return;
    guard->Spectr_Button->setToolTip(caption);
    guard->Spectr_Item->setText(caption);
  };
  return w;
}

QWidget* CreateTableWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TTable_Graph;
  Track(Table_Graph, w);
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
  SetTableUnitFactors(&w->UnitFactors());
  QObject::connect(w, &QObject::destroyed, [] { SetTableUnitFactors(nullptr); });
  LinkTableWindow(main, w);
  w->FormCreate(ResultFrame(),
                QSize(main->MdiArea->width(), static_cast<int>(main->MdiArea->height() / 0.95)));
  return w;
}

QWidget* CreateOscillogramWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TForm_Spectr_Signal;
  Track(Form_Spectr_Signal, w);
  main->AddMdiChild(w);
  main->SetViewWindow(ViewWindow::Signal, w);
  w->FormCreate(ResultFrame(), main->MdiArea->size());
  return w;
}

QWidget* CreateScaleLabelWindow(TMainForm* main) {
  InstallViewData(main);
  auto* w = new TFormScaleLabel(main);
  Track(FormScaleLabel, w);
  w->hide();
  w->Inputs = CurrentTrendInputs;
  w->ParamName = [](int n) {
    return Form_Signal && n >= 0 && n < kParamCount ? Form_Signal->ParamNames[n] : ParamBaseName(n);
  };
  QPointer<TMainForm> guard(main);
  w->Resolution01 = [guard] { return guard && guard->Options.Resolution01; };
  w->RelativeTimeText = [](int n) {
    QLineEdit* e = Rand_Form ? Rand_Form->EditOf(n) : nullptr;
    return e ? e->text() : QString();
  };
  w->Factors = g_factors;
  // Step 14 of the presentation refreshes the read-out after the trends.
  auto previous = main->Hooks.UpdateTrends;
  main->Hooks.UpdateTrends = [previous] {
    if (previous) previous();
    if (FormScaleLabel) FormScaleLabel->UpdateScaleLabel();
  };
  ConnectZeroButton(main);
  return w;
}

void PlaceViewsByDefault(TMainForm* main) {
  if (!main || !main->MdiArea) return;
  const QSize client = main->MdiArea->size();
  if (Form_Result) Form_Result->FormCreate(client.width());
  if (Rand_Form) Rand_Form->FormCreate();
  if (Form_Bar) Form_Bar->FormCreate(ResultFrame(), client);
  if (Form_Spectr_Signal) Form_Spectr_Signal->FormCreate(ResultFrame(), client);
  if (Table_Graph)
    Table_Graph->Place(ResultFrame(),
                       QSize(client.width(), static_cast<int>(client.height() / 0.95)));
  const int left = ResultFrame().left(), height = static_cast<int>(client.height() / 0.95);
  for (DiagramWindow* w :
       std::initializer_list<DiagramWindow*>{Form_DiagLev, Form_KgDiag, Form_FreqDiag})
    if (w) w->Place(left, height, 0);
}

void SetTableUnitFactors(const TableUnitFactors* factors) {
  g_factors = factors;
  if (FormScaleLabel) FormScaleLabel->Factors = factors;
}

void ConnectZeroButton(TMainForm* main) {
  if (!Rand_Form) return;
  QPointer<QWidget> dialog = main ? main->SetDeviceDialog() : nullptr;
  if (!dialog) return;
  if (dialog->metaObject()->indexOfMethod("Zero_ButtonClick()") >= 0) {
    Rand_Form->SetZeroButtonClick([dialog] {
      if (dialog) QMetaObject::invokeMethod(dialog, "Zero_ButtonClick", Qt::DirectConnection);
    });
  } else if (QPointer<QAbstractButton> b = dialog->findChild<QAbstractButton*>("Zero_Button")) {
    Rand_Form->SetZeroButtonClick([b] {
      if (b) b->click();
    });
  }
}

}  // namespace vrk
