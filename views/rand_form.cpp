#include "views/rand_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

#include "controls/help_service.h"
#include "controls/splash_progress.h"
#include "controls/string_table.h"
#include "views/chart_window.h"
#include "views/trend_window.h"
#include "views/view_data.h"

namespace vrk {

namespace {

struct Value {
  const char* label;  // null: the counter edit is its own click target
  const char* caption;
  const char* hint;
  int n;
  const char* edit;
  const char* unit;
};

constexpr Value kJitter[] = {
    {"Label9", "ф(4-20)", "Дрожание фазы в диапазоне 4-20 Гц", 12, "ph4", "гр"},
    {"Label10", "ф(20-300)", "Дрожание фазы в диапазоне 20-300 Гц", 13, "ph20", "гр"},
    {"Label11", "ф(4-300)", "Дрожание фазы в диапазоне 4-300 Гц", 14, "ph", "гр"},
    {"Label6", "А(4-20)", "Дрожание амплитуды в диапазоне 4-20 Гц", 15, "am4", "%"},
    {"Label7", "A(20-300)", "Дрожание амплитуды в диапазоне 20-300 Гц", 16, "am20", "%"},
    {"Label8", "А(4-300)", "Дрожание амплитуды в диапазоне 4-300 Гц", 17, "am", "%"},
};
constexpr Value kPhaseHits[] = {
    {"Label22", "фпрг", "Порог анализа скачков фазы", 18, "phPorog", "гр"},
    {"Label16", "фмax", "Максимальный скачок фазы на интервале усреднения", 19, "phMax", "гр"},
    {"Label17", "фсч", "Количество скачков фазы на интервале счета", 20, "phCnt", ""},
    {"Label21", "фсч+", "Количество скачков фазы на интервале усреднения", 21, "phCnp", ""},
};
constexpr Value kGainHits[] = {
    {"Label15", "Апрг", "Порог анализа скачков амплитуды", 22, "aPorog", "дБ"},
    {"Label18", "Амах", "Максимальный скачок амплитуды на интервале усреднения", 23, "amMax", "дБ"},
    {"Label19", "Асч", "Количество скачков амплитуды на интервале счета", 24, "amCnt", ""},
    {"Label20", "Асч+", "Количество скачков амплитуды на интервале усреднения", 25, "amCnp", ""},
};
constexpr Value kBoth[] = {
    {"Label65", "С%",
     "Процент секундных интервалов, испорченных импульсными помехами и перерывами связи "
     "длительностью более 3мс",
     26, "ipSec", ""},
    {"Label66", "Сотн",
     "Относительное время действия импульсных помех и перерывов связи длительностью от 3мс до "
     "60с",
     27, "ipRel", ""},
    {"Label67", "Ссч",
     "Суммарное количество импульсных помех и перерывов связи длительностью более 3 мс на "
     "интервале счета",
     28, "ipCnt", ""},
    {"Label68", "Ссч+", "Количество помех и перерывов на интервале усреднения", 29, "ipCnp", ""},
};
constexpr Value kImpulses[] = {
    {"Label69", "И%", "Процент секундных интервалов, испорченных импульсными помехами", 30, "pSec",
     ""},
    {"Label70", "Иотн", "Относительное время действия импульсных помех", 31, "pRel", ""},
    {"Label72", "Ипрг", "Порог анализа импульсных помех", 32, "pPorog", "дБм"},
    {"Label73", "Имах", "Максимальный уровень импульсной помехи на интервале усреднения", 33,
     "pAmMax", "дБм"},
    {"Label71", "Исч", "Количество импульсных помех на интервале счета", 34, "pCnt", ""},
    {"Label74", "Исч+", "Количество импульсных помех на интервале усреднения", 35, "pCnp", ""},
};
constexpr Value kInterruptions[] = {
    {"Label75", "П%",
     "Процент секундных интервалов, испорченных перерывами связи длительностью более 3мс", 36,
     "iSec", ""},
    {"Label76", "Потн", "Относительное время действия перерывов связи длительностью от 3мс до 60с",
     37, "iRel", ""},
    {"Label77", "Ппрг", "Порог анализа перерывов связи", 38, "iPorog", "дБм"},
    {"Label78", "Пmin", "Минимальный уровень сигнала на интервале усреднения", 39, "iAmMin", "дБм"},
};
constexpr Value kCounters[] = {
    {nullptr, "", "Количество перерывов связи длительностью менее 3 мс на интервале счета", 40,
     "iCnt1", ""},
    {nullptr, "", "Количество перерывов связи длительностью от 3 мс до 30мс  на интервале счета",
     41, "iCnt2", ""},
    {nullptr, "", "Количество перерывов связи длительностью от 30мс до 300мс на интервале счета",
     42, "iCnt3", ""},
    {nullptr, "", "Количество перерывов связи длительностью от 300мс до 60с на интервале счета", 43,
     "iCnt4", ""},
    {nullptr, "", "Количество перерывов связи длительностью более 60с на интервале счета", 44,
     "iCnt5", ""},
    {nullptr, "", "Количество перерывов связи длительностью менее 3мс на интервале усреднения", 45,
     "iCnp1", ""},
    {nullptr, "", "Количество перерывов связи длительностью от 3мс до 30мс на интервале усреднения",
     46, "iCnp2", ""},
    {nullptr, "",
     "Количество перерывов связи длительностью от 30мс до 300мс на интервале усреднения", 47,
     "iCnp3", ""},
    {nullptr, "",
     "Количество перерывов связи длительностью от 300мс до 60с на интервале усреднения", 48,
     "iCnp4", ""},
    {nullptr, "", "Количество перерывов связи длительностью более 60с на интервале усреднения", 49,
     "iCnp5", ""},
};

QString U(const char* s) {
  return QString::fromUtf8(s);
}

QLineEdit* ValueEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit("0", parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFixedSize(64, 20);
  return e;
}

// Group boxes packed as tightly as the form was designed.
void Compact(QLayout* l) {
  l->setContentsMargins(4, 2, 4, 2);
  l->setSpacing(2);
}

// The small chart of a jitter spectrum: black, 4 to 300 Hz, a hidden 0-1 left axis, one lime
// stairs area without outline.
chart::ChartSeries* SetUpJitterChart(chart::Chart& c, const char* name, const char* title) {
  c.Widget()->setObjectName(name);
  c.Widget()->setFixedSize(150, 66);
  c.AllowZoom = false;
  c.SetBackColor(clBlack);
  c.SetLegendVisible(false);
  c.BottomAxis().SetMinMax(4, 300);
  c.BottomAxis().SetValueFormat("###0.###");
  c.LeftAxis().SetMinMax(0, 1);
  c.LeftAxis().SetVisible(false);
  chart::ChartSeries* s = c.AddSeries(chart::SeriesKind::StairsArea, U(title));
  s->SetColor(clLime);
  s->SetLinePenColor(clNone);
  return s;
}

}  // namespace

TRand_Form::TRand_Form(QWidget* parent) : MdiView(parent) {
  StepSplashProgress(10);
  HelpService::SetHelpContext(this, 77);
  setObjectName("Rand_Form");
  setWindowTitle(U("Случайные события"));
  QFont f("Arial");
  f.setPixelSize(13);
  setFont(f);

  auto addValues = [this](QGridLayout* grid, int row, int col, const Value* values, int count,
                          QWidget* parent) {
    for (int i = 0; i < count; ++i) {
      const Value& v = values[i];
      auto* label = new QLabel(U(v.caption), parent);
      label->setObjectName(v.label);
      label->setToolTip(U(v.hint));
      label->installEventFilter(this);
      QLineEdit* edit = ValueEdit(parent, v.edit);
      RouteKeys(edit);
      grid->addWidget(label, row + i, col);
      grid->addWidget(edit, row + i, col + 1);
      if (*v.unit) grid->addWidget(new QLabel(U(v.unit), parent), row + i, col + 2);
      params_[label] = v.n;
      sources_[v.n] = label;
      edits_[v.n] = edit;
    }
  };
  auto box = [this](const char* name, const char* title, QWidget* parent) {
    auto* b = new QGroupBox(U(title), parent);
    b->setObjectName(name);
    return b;
  };

  auto* outer = new QVBoxLayout(this);
  // Lower bounds than the rows need (a slot, the operator) clip the window as the designed form
  // does; its rows are never squeezed onto one another.
  outer->setSizeConstraint(QLayout::SetMinimumSize);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(4);
  auto* top = new QHBoxLayout;
  outer->addLayout(top);

  GroupBox10 = box("GroupBox10", "Время регистрации случайных событий", this);
  auto* g10 = new QGridLayout(GroupBox10);
  Compact(g10);
  Label23 = new QLabel(U("Заданный интервал"), GroupBox10);
  Label23->setObjectName("Label23");
  Rand_Timer = ValueEdit(GroupBox10, "Rand_Timer");
  Rand_Timer->setFixedSize(80, 20);
  Label3 = new QLabel(U("Истекло:"), GroupBox10);
  Label3->setObjectName("Label3");
  TimeRand = ValueEdit(GroupBox10, "TimeRand");
  TimeRand->setFixedSize(80, 20);
  RouteKeys(Rand_Timer);
  RouteKeys(TimeRand);
  Button1 = new QPushButton(U("Сброс счета"), GroupBox10);
  Button1->setObjectName("Button1");
  Button1->setToolTip(
      U("Запуск таймера счета случайных событий и сброс предыдущих показаний "
        "счета случайных событий"));
  Button1->setEnabled(false);
  QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  g10->addWidget(Label23, 0, 0);
  g10->addWidget(Rand_Timer, 0, 1);
  g10->addWidget(Label3, 1, 0);
  g10->addWidget(TimeRand, 1, 1);
  g10->addWidget(Button1, 2, 0, 1, 2);
  top->addWidget(GroupBox10);

  GroupBox2 = box("GroupBox2", "Имп.помехи  и перерывы", this);
  auto* g2 = new QGridLayout(GroupBox2);
  Compact(g2);
  addValues(g2, 0, 0, kBoth, 4, GroupBox2);
  top->addWidget(GroupBox2);

  GroupBox3 = box("GroupBox3", "Импульсные помехи", this);
  auto* g3 = new QGridLayout(GroupBox3);
  Compact(g3);
  addValues(g3, 0, 0, kImpulses, 6, GroupBox3);
  top->addWidget(GroupBox3);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* p1 = new QHBoxLayout(Panel1);
  p1->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(Panel1);

  GroupBox5 = box("GroupBox5", "Дрожание", Panel1);
  auto* g5 = new QGridLayout(GroupBox5);
  Compact(g5);
  addValues(g5, 0, 0, kJitter, 3, GroupBox5);
  addValues(g5, 3, 0, kJitter + 3, 3, GroupBox5);
  Jitter_Phase = new chart::Chart(GroupBox5);
  Jitter_Am = new chart::Chart(GroupBox5);
  Series2 = SetUpJitterChart(*Jitter_Phase, "Jitter_Phase", "Series2");
  Series1 = SetUpJitterChart(*Jitter_Am, "Jitter_Am", "Jitter_Ampl");
  Jitter_Phase->OnClick = [this] { Jitter_PhaseClick(); };
  Jitter_Am->OnClick = [this] { Jitter_AmClick(); };
  Jitter_Phase->OnAfterDraw = [this](chart::ChartCanvas& c) { Jitter_PhaseAfterDraw(c); };
  Jitter_Am->OnAfterDraw = [this](chart::ChartCanvas& c) { Jitter_AmAfterDraw(c); };
  g5->addWidget(Jitter_Phase->Widget(), 0, 3, 3, 1);
  g5->addWidget(Jitter_Am->Widget(), 3, 3, 3, 1);
  p1->addWidget(GroupBox5);

  GroupBox6 = box("GroupBox6", "Скачки", Panel1);
  auto* g6 = new QGridLayout(GroupBox6);
  Compact(g6);
  QFont italic = font();
  italic.setItalic(true);
  auto* phaseCaption = new QLabel(U("Фаза:"), GroupBox6);
  phaseCaption->setFont(italic);
  g6->addWidget(phaseCaption, 0, 0, 1, 3);
  addValues(g6, 1, 0, kPhaseHits, 4, GroupBox6);
  auto* gainCaption = new QLabel(U("Амплитуда:"), GroupBox6);
  gainCaption->setFont(italic);
  g6->addWidget(gainCaption, 5, 0, 1, 3);
  addValues(g6, 6, 0, kGainHits, 4, GroupBox6);
  p1->addWidget(GroupBox6);

  GroupBox4 = box("GroupBox4", "Перерывы связи ", Panel1);
  auto* g4 = new QVBoxLayout(GroupBox4);
  auto* g4values = new QGridLayout;
  Compact(g4values);
  Compact(g4);
  g4->addLayout(g4values);
  addValues(g4values, 0, 0, kInterruptions, 4, GroupBox4);
  Panel7 = new QWidget(GroupBox4);
  Panel7->setObjectName("Panel7");
  auto* g7 = new QGridLayout(Panel7);
  g7->setContentsMargins(0, 0, 0, 0);
  g7->setVerticalSpacing(1);
  const char* columns[] = {"мс", "Псч", "Псч+"};
  for (int c = 0; c < 3; ++c) g7->addWidget(new QLabel(U(columns[c]), Panel7), 0, c);
  const char* rows[] = {"3", "30", "300", "<1м", ">1м"};
  for (int r = 0; r < 5; ++r) {
    g7->addWidget(new QLabel(U(rows[r]), Panel7), r + 1, 0);
    for (int c = 0; c < 2; ++c) {
      const Value& v = kCounters[c * 5 + r];
      QLineEdit* edit = ValueEdit(Panel7, v.edit);
      edit->setFixedSize(52, 20);
      edit->setToolTip(U(v.hint));
      edit->installEventFilter(this);
      RouteKeys(edit);
      g7->addWidget(edit, r + 1, c + 1);
      params_[edit] = v.n;
      sources_[v.n] = edit;
      edits_[v.n] = edit;
    }
  }
  g4->addWidget(Panel7);
  p1->addWidget(GroupBox4);
  for (WindowPlacement& p : Placements) p.Enabled = 0;
  resize(sizeHint());
}

TRand_Form::~TRand_Form() {
  // No chart event may reach a half-destroyed window.
  for (chart::Chart* c : {Jitter_Phase, Jitter_Am}) {
    c->OnClick = nullptr;
    c->OnAfterDraw = nullptr;
  }
  delete Jitter_Phase;
  delete Jitter_Am;
}

void TRand_Form::FormCreate() {
  QWidget* frame = Frame();
  if (!frame->isMinimized()) frame->move(0, 0);
  const WindowPlacement& last = Placements[0];
  const QSize size =
      frame->isMinimized() && last.Width > 0 ? QSize(last.Width, last.Height) : frame->size();
  for (int slot = 0; slot < static_cast<int>(kPlacementSlots); ++slot)
    Placements[slot].Enabled = slot == 0 || slot == 7;
  for (int slot : {0, 7}) SetPlacementSlot(Placements, 0, 0, slot, size.width(), size.height());
}

void TRand_Form::ParamMouseDown(QWidget* sender, Qt::MouseButton button,
                                Qt::KeyboardModifiers modifiers) {
  const auto it = params_.find(sender);
  if (it == params_.end()) return;
  PickParameter(sender, it->second, button == Qt::LeftButton, button == Qt::RightButton,
                modifiers & Qt::ShiftModifier);
}

void TRand_Form::SetZeroButtonClick(std::function<void()> f) {
  ZeroButtonClick = std::move(f);
  Button1->setEnabled(static_cast<bool>(ZeroButtonClick));
}

void TRand_Form::Button1Click() {
  if (ZeroButtonClick) ZeroButtonClick();
}

void TRand_Form::Jitter_PhaseClick() {
  ChooseSeriesColor(*Jitter_Phase, *Series2, LoadStr(298));
}

void TRand_Form::Jitter_AmClick() {
  ChooseSeriesColor(*Jitter_Am, *Series1, LoadStr(299));
}

void TRand_Form::Jitter_PhaseAfterDraw(chart::ChartCanvas& canvas) {
  if (Host().ReplayMode() && !Host().ItemRecorded(kItemPhaseJitter)) DrawNoDataMark(canvas);
}

void TRand_Form::Jitter_AmAfterDraw(chart::ChartCanvas& canvas) {
  if (Host().ReplayMode() && !Host().ItemRecorded(kItemAmJitter)) DrawNoDataMark(canvas);
}

void TRand_Form::ShowSinePanel(bool show) {
  if (show == !Panel1->isHidden()) return;
  Panel1->setHidden(!show);
  layout()->activate();
  const int client = show ? Panel1->y() + Panel1->sizeHint().height() + 5 : Panel1->y() + 5;
  QWidget* frame = Frame();
  if (frame->isMinimized()) return;  // an icon keeps its size; the panel shows when restored
  // The frame's title and borders; the window itself may be clipped by a lower frame.
  const int extra = frame == this ? 0 : frame->height() - frame->contentsRect().height();
  frame->resize(frame->width(), client + extra);
}

void TRand_Form::ShowJitterSpectra(const float* phase, const float* ampl, bool drawPhase,
                                   bool drawAmpl) {
  auto fill = [](chart::Chart& c, chart::ChartSeries& s, const float* j, bool draw, double k,
                 double ref) {
    if (s.Count() > 0) s.Clear();
    if (draw && j)
      for (int i = 0; i <= 96; ++i)
        if (j[i] > 0) s.Add(3.125 * i, k * std::log10(j[i] / ref) + 1);
    c.Invalidate();
  };
  fill(*Jitter_Phase, *Series2, phase, drawPhase, 0.5, 45);
  fill(*Jitter_Am, *Series1, ampl, drawAmpl, 0.333, 70);
}

QWidget* TRand_Form::SourceOf(int n) const {
  const auto it = sources_.find(n);
  return it == sources_.end() ? nullptr : it->second;
}

QLineEdit* TRand_Form::EditOf(int n) const {
  const auto it = edits_.find(n);
  return it == edits_.end() ? nullptr : it->second;
}

bool TRand_Form::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress)
    if (auto* w = qobject_cast<QWidget*>(watched); w && w->isEnabled() && params_.count(w)) {
      auto* m = static_cast<QMouseEvent*>(e);
      ParamMouseDown(w, m->button(), m->modifiers());
      return true;
    }
  return MdiView::eventFilter(watched, e);
}

}  // namespace vrk
