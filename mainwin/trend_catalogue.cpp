#include "mainwin/trend_catalogue.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>
#include <cstddef>
#include <cstring>
#include <optional>

#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "link/link_shared.h"
#include "mainwin/main_form.h"
#include "mainwin/views_setup.h"
#include "mainwin/window_arrangement.h"
#include "platform/byte_order.h"
#include "platform/work_mutex.h"
#include "results/core/result_codec.h"
#include "session/session_state.h"

namespace vrk {

namespace {

constexpr size_t kSignalTypeOffset = offsetof(TResultsBlock, SignalType);

// The main window's answers; the plain ones while it is gone (it is rebuilt in tests).
class MainChartHost : public ChartWindowHost {
 public:
  QPointer<TMainForm> main;
  bool StartButtonEnabled() const override {
    return !main || !main->Start_Button || main->Start_Button->isEnabled();
  }
  void CheckBar(QWidget* window) override {
    if (main) main->CheckBar(window);
  }
  bool ReplayMode() const override { return main && main->SessionState.ReplayMode != 0; }
  // The save items of the record last replayed (each replayed record sets them).
  bool ItemRecorded(int item) const override {
    return item < 0 || item >= kRecordItemCount || RecordItems[item] != 0;
  }
  int SignalType() const override { return main ? CurrentSignalType(main->Shared()) : 0; }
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
    const TForm_Signal* trends = main ? main->Forms.Form_Signal.data() : nullptr;
    return trends && c == &trends->Chart1;
  }
  void RunToolbarToggle(Toolbar bar, bool checked) override {
    // The toolbar flags of the scale, cursor, colour and units bars.
    constexpr int kFlags[] = {5, 8, 7, 6};
    if (main) main->RunChartToolbarToggle(kFlags[bar], checked);
  }
};

QWidget* FrameOf(QWidget* view) {
  if (!view) return nullptr;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget())) return sub;
  return view;
}

bool SamePlacements(const Placements& a, const Placements& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Top != b[i].Top || a[i].Left != b[i].Left || a[i].Height != b[i].Height ||
        a[i].Width != b[i].Width || a[i].Enabled != b[i].Enabled)
      return false;
  return true;
}

// The main window is laid out only when it is first shown, and its tool bars settle over a
// few resizes: the trend window's default bounds follow the MDI area until they are changed
// (by the operator or a configuration).
class DefaultPlacementFilter : public QObject {
 public:
  explicit DefaultPlacementFilter(TMainForm* main) : QObject(main->MdiArea), main_(main) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    const TForm_Signal* trends = main_->Forms.Form_Signal;
    if (e->type() != QEvent::Resize || !trends || main_->MdiArea->height() <= 0) return false;
    if (applied_ && !SamePlacements(trends->Placements, defaults_)) {
      watched->removeEventFilter(this);
      deleteLater();
      return false;
    }
    PlaceViewsByDefault(main_);
    PlaceTrendWindowByDefault(main_);
    defaults_ = trends->Placements;
    applied_ = true;
    return false;
  }

 private:
  TMainForm* main_;
  Placements defaults_{};
  bool applied_ = false;
};

}  // namespace

void UseResultsBlock(Session& session, const TResultsBlock* block) {
  if (!block) {
    session.WithCurrentResults = nullptr;
    return;
  }
  session.WithCurrentResults = [block](const std::function<void(const TResultsBlock&)>& f) {
    f(*block);
    return true;
  };
}

void InstallChartHost(TMainForm* main) {
  static MainChartHost host;
  host.main = main;
  SetChartWindowHost(&host);
}

namespace {

// The inputs over a record image of their own, with the session's clock and state.
TrendInputs InputsOver(std::vector<uint8_t> record, const TSessionState& state) {
  TrendInputs in;
  in.image = std::make_shared<const std::vector<uint8_t>>(std::move(record));
  const std::vector<uint8_t>& image = *in.image;
  in.results = image.data();
  in.size = image.size();
  if (image.size() >= kSignalTypeOffset + 2) {
    in.timeSec = le::GetI32(image.data());
    in.signalType = le::GetI16(image.data() + kSignalTypeOffset);
  }
  const TimeB& t = state.StartTime;
  in.start = {t.time, t.millitm, t.timezone, t.dstflag};
  in.paused = state.Pause != 0;
  in.replay = state.ReplayMode != 0;
  return in;
}

}  // namespace

TrendInputs CurrentTrendInputs(const Session& session) {
  std::optional<TrendInputs> in;
  if (session.WithCurrentResults)
    session.WithCurrentResults(
        [&](const TResultsBlock& r) { in = FrameTrendInputs(r, session.SessionState); });
  return in ? *std::move(in) : InputsOver({}, session.SessionState);
}

TrendInputs FrameTrendInputs(const TResultsBlock& r, const TSessionState& state) {
  std::vector<uint8_t> image(kResultsBlockSize);
  StoreResultsBlock(r, image.data());
  return InputsOver(std::move(image), state);
}

int CurrentSignalType(const Session& session) {
  int type = -999;
  if (session.WithCurrentResults)
    session.WithCurrentResults([&](const TResultsBlock& r) { type = r.SignalType; });
  return type;
}

QWidget* CreateTrendWindow(TMainForm* main) {
  InstallChartHost(main);
  auto* w = new TForm_Signal;
  Session* session = &main->Shared();
  w->Inputs = [session] { return CurrentTrendInputs(*session); };
  // The record handed over by the link, read under the work mutex. While a frame is presented
  // the display thread holds it and its synchronized call shares that ownership; a read at any
  // other time (the time span edit, a pick from the catalogue) waits for the hand-over.
  session->WithCurrentResults = [session](const std::function<void(const TResultsBlock&)>& f) {
    WorkLock lock(session->Link().Mutex, 30000);
    if (!lock) return false;
    f(session->Link().ResultsBlock);
    return true;
  };
  // The removal list "Исключение графиков" holds the titles of the graphs shown.
  QPointer<QComboBox> list(main->ComboBox1);
  w->OnTitleAdded = [list, chained = w->OnTitleAdded](const QString& title) {
    if (chained) chained(title);
    if (!list) return;
    list->addItem(title);
    list->setCurrentIndex(-1);
  };
  w->OnTitleRemoved = [list, chained = w->OnTitleRemoved](const QString& title) {
    if (chained) chained(title);
    if (!list) return;
    if (const int i = list->findText(title); i >= 0) list->removeItem(i);
    list->setCurrentIndex(-1);
  };
  main->Forms.Form_Signal = w;
  main->AddMdiChild(w);
  main->SetViewWindow(ViewWindow::Param, w);
  main->SelectTrendParam = [session](int n, std::uint32_t color) {
    vrk::SelectTrendParam(*session, n, static_cast<int>(color));
  };
  main->MdiArea->installEventFilter(new DefaultPlacementFilter(main));
  // The trend window is the first view the arrangement covers that is built.
  InstallWindowArrangement(main);
  // The time span edit drives the trend window's span, once now and at every change.
  QObject::connect(main->Interval_Sel_Par, &TNvQXCSpinEdit::Change, w,
                   [main] { ApplyTrendTimeSpan(main); });
  ApplyTrendTimeSpan(main);
  // Frame presentation feeds the trends.
  main->Hooks.UpdateTrends = [session](const TrendInputs& frame) {
    if (session->Forms.Form_Signal) session->Forms.Form_Signal->UpdateGraph(frame);
  };
  return w;
}

void ApplyTrendTimeSpan(TMainForm* main) {
  TNvQXCSpinEdit* edit = main->Interval_Sel_Par;
  TForm_Signal* trends = main->Forms.Form_Signal;
  if (!edit || !trends) return;
  if (edit->GetValue() > edit->GetMaxValue()) edit->SetValue(edit->GetMaxValue());
  const double minutes = edit->GetValue();
  const long seconds = static_cast<long>(minutes * 60);
  if (main->Interval_Edit)
    main->Interval_Edit->setText(
        QString::asprintf(" %02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60));
  trends->SetTimeWindow(static_cast<float>(minutes));
}

void SelectTrendParam(Session& session, int n, int action) {
  TForm_Signal* trends = session.Forms.Form_Signal;
  if (!trends || n < 0 || n >= kParamCount) return;
  if (n >= 50 && n < 880) {
    const TrendInputs in = CurrentTrendInputs(session);
    const std::vector<float> f = ImpedanceFrequencies(in.results, in.size);
    trends->ParamNames[n] = CatalogueName(n, f.data());
  }
  QWidget* source = session.TrendSourceControl ? session.TrendSourceControl(n) : nullptr;
  trends->SelectParameter(source, n, action);
}

void ComboBox1Change(Session& session, const QString& title) {
  TForm_Signal* trends = session.Forms.Form_Signal;
  if (!trends) return;
  for (int n = 0; n < kParamCount; ++n) {
    const chart::ChartSeries* s = trends->ParamSeries[n];
    if (trends->ParamSelected[n] && s && s->Title() == title) SelectTrendParam(session, n, -1);
  }
}

void EndDefaultTrendPlacement(TMainForm* main) {
  if (!main->MdiArea) return;
  for (QObject* c : main->MdiArea->children())
    if (auto* f = dynamic_cast<DefaultPlacementFilter*>(c)) {
      main->MdiArea->removeEventFilter(f);
      delete f;
    }
}

void PlaceTrendWindowByDefault(TMainForm* main) {
  TForm_Signal* trends = main ? main->Forms.Form_Signal.data() : nullptr;
  if (!trends || !main->MdiArea) return;
  Placements& p = trends->Placements;
  // Below the spectrum window and as wide as the main-parameters window; the whole area's
  // width while those are not there. The MDI area is the client height less the tool bars.
  // Their bounds are those they were placed at, not their icons' while start-up has them
  // minimised.
  const int client = static_cast<int>(main->MdiArea->height() * 0.95);
  const auto* spectrum = dynamic_cast<const MdiView*>(main->GetViewWindow(ViewWindow::Spectr));
  const auto* results = dynamic_cast<const MdiView*>(main->GetViewWindow(ViewWindow::Result));
  const WindowPlacement* below = spectrum ? &spectrum->Placements[0] : nullptr;
  const WindowPlacement* beside = results ? &results->Placements[0] : nullptr;
  const int top = below ? below->Top + below->Height : 0;
  const int left = beside ? beside->Left : 0;
  const int width = beside ? beside->Width : main->MdiArea->width();
  const int resultsHeight = beside ? beside->Height : 0;
  for (int slot : {0, 1, 7}) SetPlacementSlot(p, top, left, slot, width, client - top);
  for (int slot : {2, 3, 4})
    SetPlacementSlot(p, resultsHeight, left, slot, width, client - resultsHeight);
  SetPlacementSlot(p, client / 2, left, 5, width, client / 2);
  SetPlacementSlot(p, 0, left, 6, width, client);
  if (QWidget* frame = FrameOf(trends)) PlaceWindow(*frame, QRect(left, top, width, client - top));
}

}  // namespace vrk
