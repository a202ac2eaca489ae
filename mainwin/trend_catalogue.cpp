#include "mainwin/trend_catalogue.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>
#include <cstring>

#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "link/link_shared.h"
#include "mainwin/main_form.h"
#include "mainwin/session_state.h"
#include "mainwin/window_arrangement.h"
#include "views/le_bytes.h"

namespace vrk {

TForm_Signal* Form_Signal = nullptr;
std::function<std::vector<uint8_t>()> CurrentResultsImage;
std::function<QWidget*(int n)> TrendSourceControl;

namespace {

constexpr size_t kSignalTypeOffset = 6;

// The main window's answers; the plain ones while it is gone (it is rebuilt in tests).
class MainChartHost : public ChartWindowHost {
 public:
  QPointer<TMainForm> main;
  bool StartButtonEnabled() const override {
    return !main || !main->Start_Button || main->Start_Button->isEnabled();
  }
  bool ReplayMode() const override { return SessionState.ReplayMode != 0; }
  int SignalType() const override { return CurrentTrendInputs().signalType; }
  QWidget* ActiveChild() const override {
    return main && main->MdiArea ? main->MdiArea->activeSubWindow() : nullptr;
  }
  QString DatePanelText() const override {
    return main && main->Date_Panel ? main->Date_Panel->text() : QString();
  }
  QString TimePanelText() const override {
    return main && main->Time_Panel ? main->Time_Panel->text() : QString();
  }
  bool IsTrendChart(const chart::Chart* c) const override {
    return Form_Signal && c == &Form_Signal->Chart1;
  }
};

}  // namespace

void UseResultsBlock(const TResultsBlock* block) {
  if (!block) {
    CurrentResultsImage = nullptr;
    return;
  }
  CurrentResultsImage = [block] {
    std::vector<uint8_t> image(kResultsBlockSize);
    StoreResultsBlock(*block, image.data());
    return image;
  };
}

void InstallChartHost(TMainForm* main) {
  static MainChartHost host;
  host.main = main;
  SetChartWindowHost(&host);
}

TrendInputs CurrentTrendInputs() {
  static std::vector<uint8_t> image;
  image = CurrentResultsImage ? CurrentResultsImage() : std::vector<uint8_t>();
  TrendInputs in;
  in.results = image.data();
  in.size = image.size();
  if (image.size() >= kSignalTypeOffset + 2) {
    in.timeSec = le::GetI32(image.data());
    in.signalType =
        static_cast<int16_t>(image[kSignalTypeOffset] | image[kSignalTypeOffset + 1] << 8);
  }
  const TimeB& t = SessionState.StartTime;
  in.start = {t.time, t.millitm, t.timezone, t.dstflag};
  in.paused = SessionState.Pause != 0;
  in.replay = SessionState.ReplayMode != 0;
  return in;
}

QWidget* CreateTrendWindow(TMainForm* main) {
  InstallChartHost(main);
  auto* w = new TForm_Signal;
  w->Inputs = CurrentTrendInputs;
  // The record handed over by the link. Views read it on the main thread without the work
  // mutex: the display thread holds that mutex for them while a frame is presented.
  QPointer<TMainForm> guard(main);
  CurrentResultsImage = [guard] {
    std::vector<uint8_t> image;
    if (!guard) return image;
    image.resize(kResultsBlockSize);
    StoreResultsBlock(guard->Link().ResultsBlock, image.data());
    return image;
  };
  QObject::connect(w, &QObject::destroyed, [] { Form_Signal = nullptr; });
  Form_Signal = w;
  main->AddMdiChild(w);
  main->SetViewWindow(ViewWindow::Param, w);
  main->SelectTrendParam = [](int n, std::uint32_t color) {
    SelectTrendParam(n, static_cast<int>(color));
  };
  // The trend window is the first view the arrangement covers that is built.
  InstallWindowArrangement(main);
  // The time span edit drives the trend window's span, once now and at every change.
  QObject::connect(main->Interval_Sel_Par, &TNvQXCSpinEdit::Change, w,
                   [main] { ApplyTrendTimeSpan(main); });
  ApplyTrendTimeSpan(main);
  // Frame presentation feeds the trends.
  main->Hooks.UpdateTrends = [] {
    if (Form_Signal) Form_Signal->UpdateGraph();
  };
  return w;
}

void ApplyTrendTimeSpan(TMainForm* main) {
  TNvQXCSpinEdit* edit = main->Interval_Sel_Par;
  if (!edit || !Form_Signal) return;
  if (edit->GetValue() > edit->GetMaxValue()) edit->SetValue(edit->GetMaxValue());
  const double minutes = edit->GetValue();
  const long seconds = static_cast<long>(minutes * 60);
  if (main->Interval_Edit)
    main->Interval_Edit->setText(
        QString::asprintf(" %02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60));
  Form_Signal->SetTimeWindow(static_cast<float>(minutes));
}

void SelectTrendParam(int n, int action) {
  if (!Form_Signal || n < 0 || n >= kParamCount) return;
  if (n >= 50 && n < 880) {
    const TrendInputs in = CurrentTrendInputs();
    const std::vector<float> f = ImpedanceFrequencies(in.results, in.size);
    Form_Signal->ParamNames[n] = CatalogueName(n, f.data());
  }
  QWidget* source = TrendSourceControl ? TrendSourceControl(n) : nullptr;
  Form_Signal->SelectParameter(source, n, action);
}

void ComboBox1Change(const QString& title) {
  if (!Form_Signal) return;
  for (int n = 0; n < kParamCount; ++n) {
    const chart::ChartSeries* s = Form_Signal->ParamSeries[n];
    if (Form_Signal->ParamSelected[n] && s && s->Title() == title) SelectTrendParam(n, -1);
  }
}

}  // namespace vrk
