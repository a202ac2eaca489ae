/*
 * Shows a measurement frame as a grid of numbers above a chart, in one of five set-ups.
 * RedrawSeries passes the current block to Update, which on a change of mode stores the old
 * cursors, runs Setup and then calls the Fill methods for cells and curves. Axis ranges and cursor
 * positions live in numbered slots that the set-ups, unit switches, zoom code and configuration
 * storage share. setupMode_ tells what the axes are laid out for, LastMode what Update last
 * switched to, and FilledMode what was last filled. Cell texts are announced to the view at Flush.
 */
#include "views/table_graph.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/string_table.h"
#include "platform/number_text.h"
#include "views/chart_helpers.h"
#include "views/diagram_window.h"
#include "views/keys.h"
#include "views/mask_table.h"
#include "views/view_data.h"

namespace vrk {

using chart::AxisId;
using chart::ChartAxis;
using chart::ChartSeries;

namespace {

constexpr int kParasitic = 1;  // any sine frame: the mode key of parasitic modulation
constexpr int kNoise = 0, kMcs = -1, kImpedance = -7, kO81 = -9;

// Each triple is maximum, minimum, resolution. Quantities with two units come in pairs exactly
// 1000 apart, such as 25 with 0.002 and 25000 with 2, so a remembered range multiplied by 1000 or
// 0.001 fits the limits of the other unit.
constexpr AxisLimits kFreqBottom{3800, 100, 1};
constexpr AxisLimits kDelayMs{25, -25, 0.002}, kDelayUs{25000, -25000, 2};
constexpr AxisLimits kZOhm{12000, 0, 1}, kZKOhm{12, 0, 0.001};
constexpr AxisLimits kCMicro{3, 0, 0.0002}, kCNano{3000, 0, 0.2}, kInductance{12000, 0, 0.2};
constexpr AxisLimits kResponseRight{100, -50, 0.2};
// A float holds -999 exactly, so the frame's float values can be compared with it by equality.
constexpr float kNotMeasuredF = -999.0f;

bool IsTableMode(int t) {
  return t == kNoise || t == kMcs || t == kImpedance || t == kO81 || t > 0;
}
// The modes whose cursors can measure on either vertical axis. Noise also draws against the right
// axis, but there both axes take the same range from slot 4 and the cursors stay on the left.
bool TwoAxes(int t) {
  return t == kMcs || t == kImpedance || t == kO81;
}
// Folds all positive types into one key, so the switches need a single case for them: 1020 becomes
// 1, while -9 stays -9.
int ModeKey(int t) {
  return t > 0 ? kParasitic : t;
}

QString Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return QString::fromLatin1(buf);
}

QString Num(double v) {
  return QString::fromStdString(FloatToStr(v));
}

// Only the first number is tested, so a slot must be filled or emptied as a whole pair.
bool Empty(const std::pair<double, double>& slot) {
  return slot.first == kEmptySlot;
}

// Reads the window's fields at each call, so a unit switch shows at once without telling anyone.
// It holds a bare pointer and must not outlive the window, which owns it through factors_.
class Factors : public TableUnitFactors {
 public:
  explicit Factors(const TTable_Graph* w) : w_(w) {}
  int McsDelayFactor() const override { return w_->McsDelayFactor; }
  int O81DelayFactor() const override { return w_->O81DelayFactor; }
  int ZUnitFactor() const override { return w_->ZUnitFactor; }
  int CUnitFactor() const override { return w_->CUnitFactor; }

 private:
  const TTable_Graph* w_;
};

}  // namespace

// ---- The grid ----------------------------------------------------------------------------

class TableParamGrid::Model : public QAbstractTableModel {
 public:
  explicit Model(TableParamGrid* grid) : QAbstractTableModel(grid), g_(grid) {}
  // Grid row 0 is the header, so the model has one row fewer, and model row r is grid row r + 1
  // throughout this class. A valid parent gets 0 because cells have no children.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : g_->rows_ - 1;
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : g_->cols_;
  }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role == Qt::DisplayRole) return g_->cells_[i.column()][i.row() + 1];
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < g_->cols_)
      return g_->cells_[section][0];
    if (o == Qt::Horizontal && role == Qt::TextAlignmentRole)
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex&) const override {
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  // SetCell writes only the array, so this announces the whole grid as changed. With 14 grid rows
  // the last model row is 12, hence rows_ - 2; a grid with nothing but its header has no model
  // cells to announce. The header needs its own signal.
  void Changed() {
    if (g_->rows_ > 1 && g_->cols_ > 0)
      emit dataChanged(index(0, 0), index(g_->rows_ - 2, g_->cols_ - 1));
    emit headerDataChanged(Qt::Horizontal, 0, g_->cols_ - 1);
  }

 private:
  TableParamGrid* g_;
};

// Paints the cell as usual and then lets OnDrawCell paint over it. The order matters: a cell that
// violates its mask is filled again and its text redrawn on top of the normal one.
class TableParamGrid::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(TableParamGrid* grid) : QStyledItemDelegate(grid), g_(grid) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (g_->OnDrawCell) g_->OnDrawCell(index.column(), index.row() + 1, *painter, option.rect);
  }

 private:
  TableParamGrid* g_;
};

TableParamGrid::TableParamGrid(QWidget* parent) : QTableView(parent), model_(new Model(this)) {
  setModel(model_);
  setItemDelegate(new Delegate(this));
  QFont f("Arial");
  f.setPixelSize(15);
  setFont(f);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(20);
  horizontalHeader()->setDefaultSectionSize(70);
  horizontalHeader()->setMinimumSectionSize(10);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setFixedHeight(20);
  horizontalHeader()->setFont(f);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(false);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  // Moves must arrive with no button pressed, since the column hints are set from them. The header
  // has its own tracking flag.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  horizontalHeader()->setMouseTracking(true);
}

TableParamGrid::~TableParamGrid() = default;

// There is at least one column and the header row. An unchanged size returns early, as a model
// reset would clear the selection. Text outside the new size stays in the array and shows again if
// the grid grows.
void TableParamGrid::SetSize(int cols, int rows) {
  cols = std::clamp(cols, 1, kTableColumns);
  rows = std::clamp(rows, 1, kTableRows);
  if (cols == cols_ && rows == rows_) return;
  cols_ = cols;
  rows_ = rows;
  model_->Reset();
}

// The bounds are the capacity of the array, not the current size, so headers may be written for
// columns not shown. The view hears of the text at the next Flush.
void TableParamGrid::SetCell(int col, int row, const QString& text) {
  if (col < 0 || col >= kTableColumns || row < 0 || row >= kTableRows) return;
  cells_[col][row] = text;
}

void TableParamGrid::Flush() {
  model_->Changed();
  // A column is at least as wide as its header text ("Частота,Гц" in 70 pixels loses its
  // last letter); a width the operator chose stays until that header changes.
  QHeaderView* h = horizontalHeader();
  const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 2;
  for (int c = 0; c < cols_; ++c) {
    const QString& text = cells_[c][0];
    if (text == fittedHeaders_[c]) continue;
    fittedHeaders_[c] = text;
    const int wanted =
        std::max(h->defaultSectionSize(), h->fontMetrics().horizontalAdvance(text) + margin);
    if (h->sectionSize(c) != wanted) h->resizeSection(c, wanted);
  }
}

// Takes a point in the grid's own coordinates and gives header hits as row 0. Header and cells are
// separate child widgets, so the point is mapped into each before asking it. Returns false beside
// the last column or below the last row, where col and row are not to be used.
bool TableParamGrid::CellAt(QPoint p, int& col, int& row) const {
  QHeaderView* h = horizontalHeader();
  if (h->geometry().contains(p)) {
    col = h->logicalIndexAt(h->mapFrom(this, p));
    row = 0;
    return col >= 0;
  }
  const QModelIndex i = indexAt(viewport()->mapFrom(this, p));
  if (!i.isValid()) return false;
  col = i.column();
  row = i.row() + 1;
  return true;
}

// The opposite of CellAt: the rectangle of a cell in the grid's coordinates. Row 0 is built from
// the header's section position, which already allows for horizontal scrolling.
QRect TableParamGrid::CellRect(int col, int row) const {
  QHeaderView* h = horizontalHeader();
  if (row == 0) {
    const QRect r(h->sectionViewportPosition(col), 0, h->sectionSize(col), h->height());
    return QRect(h->mapTo(this, r.topLeft()), r.size());
  }
  const QRect r = visualRect(model_->index(row - 1, col));
  return QRect(viewport()->mapTo(this, r.topLeft()), r.size());
}

// ---- The window ---------------------------------------------------------------------------

TTable_Graph::TTable_Graph(QWidget* parent)
    : ChartWindow(parent, 10, chart::SeriesKind::StairsArea),
      factors_(std::make_unique<Factors>(this)) {
  setObjectName("Table_Graph");
  QFont arial("Arial");
  setFont(arial);
  // The base class's Series2 and Series3 go on here as Series7 and Series8, which SetCursorAxis
  // moves together with the cursors. The names Series2 and Series3 then stand for new data series,
  // so the pointers must be taken over before the reassignment below.
  Series7 = ChartWindow::Series2;
  Series8 = ChartWindow::Series3;
  Series7->SetTitle({});
  Series8->SetTitle({});
  Series7->SetColor(clGreen);
  Series8->SetColor(clGreen);
  Series2 = Chart1.AddSeries(chart::SeriesKind::StairsArea, "Series2");
  Series3 = Chart1.AddSeries(chart::SeriesKind::Bars, "Series3");
  Series4 = Chart1.AddSeries(chart::SeriesKind::Line, "Series4");
  Series5 = Chart1.AddSeries(chart::SeriesKind::Line, "Series5");
  Series6 = Chart1.AddSeries(chart::SeriesKind::Line, "Series6");
  Series1->SetColor(clLime);
  Series1->SetLinePenColor(clLime);
  Series1->SetTitle(QString::fromUtf8("Невзв.уровни    "));
  Series2->SetColor(clRed);
  Series2->SetLinePenColor(clRed);
  Series2->SetVertAxis(AxisId::Right);
  Series2->SetTitle(QString::fromUtf8("Псоф. взв.уровни    "));
  Series3->SetColor(clLime);
  Series3->SetTitle({});
  const TColor lineColors[3] = {clRed, clYellow, clLime};
  ChartSeries* lines[3] = {Series4, Series5, Series6};
  for (int i = 0; i < 3; ++i) {
    lines[i]->SetColor(lineColors[i]);
    lines[i]->SetLineWidth(2);
  }
  Series5->SetVertAxis(AxisId::Right);
  Series6->SetVertAxis(AxisId::Right);
  for (ChartSeries* s : {Series2, Series3, Series4, Series5, Series6}) s->SetActive(false);

  Chart1.SetBackColor(clBlack);
  Chart1.SetLegendVisible(false);
  Chart1.SetTitle({});
  ChartAxis& bottom = Chart1.BottomAxis();
  bottom.SetTitle(LoadStr(106));
  bottom.SetValueFormat("###0.###");
  Chart1.LeftAxis().SetTitle(LoadStr(112));
  Chart1.LeftAxis().SetValueFormat("###0.#");
  Chart1.RightAxis().SetTitle(QString::fromUtf8("Уровень, дБмп"));
  Chart1.RightAxis().SetValueFormat("###0.##");

  Cursors->Role = CursorChartRole::FrequencyTable;
  // This list has to match the series put on the right axis above, Series2, Series5 and Series6; a
  // series moved to another axis must be changed in both places.
  Cursors->RightAxisSeries = {Series2, Series5, Series6};
  Cursors->BarSeries = Series3;
  // Passed as a function because FillParasiticModulation works out BarWidth again at each fill.
  Cursors->BarWidth = [this] { return BarWidth; };

  Table_Param = new TableParamGrid;
  Table_Param->setObjectName("Table_Param");
  Table_Param->OnDrawCell = [this](int c, int r, QPainter& p, const QRect& rect) {
    Table_ParamDrawCell(c, r, p, rect);
  };
  // Three filters are needed: keys come to the grid itself, while mouse events go to the cell
  // viewport and the header viewport. eventFilter tells them apart by the watched object.
  Table_Param->installEventFilter(this);
  Table_Param->viewport()->installEventFilter(this);
  Table_Param->horizontalHeader()->viewport()->installEventFilter(this);
  Splitter1 = new QSplitter(Qt::Vertical);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(10);
  Splitter1->setChildrenCollapsible(false);
  auto* box = static_cast<QVBoxLayout*>(layout());
  // The chart is taken out of the base window's layout and put under the grid in the splitter. The
  // cast relies on the base class having created a QVBoxLayout.
  box->removeWidget(Chart1.Widget());
  Splitter1->addWidget(Table_Param);
  Splitter1->addWidget(Chart1.Widget());
  Table_Param->setMinimumHeight(5);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({131, 300});
  box->addWidget(Splitter1);

  AxisRanges.fill({kEmptySlot, kEmptySlot});
  for (auto& c : CursorSlots) c.fill({kEmptySlot, kEmptySlot});
  LastMode = 0;
  setWindowTitle(LoadStr(151));
  SetHelpContext(92);
}

// The grid is a child widget, deleted by the QWidget destructor after this part of the object is
// gone. Its hook and filters point back here, so they are detached first; otherwise a late paint
// or event would call into a destroyed object.
TTable_Graph::~TTable_Graph() {
  Table_Param->OnDrawCell = nullptr;
  Table_Param->removeEventFilter(this);
  Table_Param->viewport()->removeEventFilter(this);
  Table_Param->horizontalHeader()->viewport()->removeEventFilter(this);
}

// Null falls back to plainButtons_, so the rest of the class can use buttons_ without testing it.
void TTable_Graph::SetAxisButtons(TableAxisButtons* buttons) {
  buttons_ = buttons ? buttons : &plainButtons_;
}

// Asks setupMode_ and not LastMode, because Setup can lay out a mode before any frame of it has
// arrived.
bool TTable_Graph::CursorsOnRight() const {
  return TwoAxes(setupMode_) && buttons_->RightScaleDown();
}

int TTable_Graph::CurrentSignalType() const {
  int t = LastMode;
  CurrentViewData().WithResults([&](const TResultsBlock& r) { t = r.SignalType; });
  return t;
}

// Outside replay everything counts as recorded, so the fills can use one test for live and
// replayed frames.
bool TTable_Graph::Recorded(int item) const {
  return !Host().ReplayMode() || Host().ItemRecorded(item);
}

// Created is set last on purpose: Setup calls Chart1Click, which does nothing until then, so the
// window is not activated while it is being built.
void TTable_Graph::FormCreate(const QRect& result, QSize client, int controlBarHeight) {
  Place(result, client, controlBarHeight);
  SetupSelectiveNoise();
  Created = 1;
}

// Slots 0 and 7 put the window below the results frame, the others use the height from the top.
// With a client 1000 high, a control bar of 30 and a results frame of 200, the heights are 950 -
// 30 - 200 = 720 and 950 - 30 = 920.
void TTable_Graph::Place(const QRect& result, QSize client, int controlBarHeight) {
  const int top = result.height();
  const int height = static_cast<int>(client.height() * 0.95) - controlBarHeight - top;
  QWidget* frame = Frame();
  const QRect g(0, top, result.left(), height);
  PlaceWindow(*frame, g);
  for (int slot = 0; slot < static_cast<int>(kPlacementSlots); ++slot)
    Placements[slot].Enabled = slot != 2 && slot != 3 && slot != 4;
  for (int slot : {0, 7}) SetPlacementSlot(Placements, g.top(), g.left(), slot, g.width(), height);
  const int wide = client.width() - result.width();
  const int tall = static_cast<int>(client.height() * 0.95 - controlBarHeight);
  for (int slot : {1, 5, 6}) SetPlacementSlot(Placements, 0, g.left(), slot, wide, tall);
}

// ---- Mode switch and set-ups -------------------------------------------------------------

void TTable_Graph::RedrawSeries() {
  CurrentViewData().WithResults([this](const TResultsBlock& r) { Update(r); });
}

void TTable_Graph::Update(const TResultsBlock& r) {
  const int t = r.SignalType;
  // Type -10 and a change between two sine frames keep the current layout. A type without a table,
  // such as -6, still goes through ModeSwitch, so the old cursors are stored, but Setup returns at
  // once and the last layout stays.
  if (t != LastMode && t != -10 && !(t > 0 && LastMode > 0)) {
    ModeSwitch(t);
    Setup(t, &r);
    if (OnCaptionChanged) OnCaptionChanged(windowTitle());
    Chart1.Repaint();
    Cursors->Refresh();
  }
  switch (ModeKey(t)) {
    case kO81:
      FillTable(r);
      FillO81(r);
      break;
    case kImpedance:
      FillTable(r);
      FillImpedance(r);
      break;
    case kMcs:
      FillTable(r);
      FillMcs(r);
      break;
    case kNoise:
      FillSelectiveNoise(r);
      break;
    case kParasitic:
      FillParasiticModulation(r);
      break;
    default:
      break;
  }
  Table_Param->Flush();
  // Chart1AfterDraw compares this with the host's signal type, so masks are not drawn over curves
  // that belong to another mode.
  FilledMode = t;
  Chart1.Invalidate();
}

// Stores the cursors of the mode being left in the slot of the axis they measured on. In impedance
// mode that is 0 for capacitance, 1 for inductance and 2 for the left axis. It must run before
// Setup, which may change RightContent and loads other positions into the same records.
void TTable_Graph::ModeSwitch(int t) {
  if (LastMode == kO81)
    StoreCursors(buttons_->RightScaleDown() ? 8 : 7, 0);
  else if (LastMode == kImpedance)
    StoreCursors(
        buttons_->RightScaleDown() ? (RightContent == RightAxisContent::Capacitance ? 0 : 1) : 2,
        0);
  else if (LastMode == kMcs)
    StoreCursors(buttons_->RightScaleDown() ? 6 : 5, 0);
  else if (LastMode == kNoise)
    StoreCursors(4, 0);
  else if (LastMode > 0)
    StoreCursors(3, 0);
  LastMode = t;
  // The flags are indexed by cell position, and the same position means another quantity in the
  // next mode, so marks left standing would colour the wrong cells.
  std::fill(std::begin(CellFlags), std::end(CellFlags), 0);
}

// Lays the window out without storing the old cursors and without touching LastMode. If there is
// no current frame Setup runs with null and only the level reference is left as it was.
void TTable_Graph::SetupForSignalType(int t) {
  if (!IsTableMode(t)) return;
  const TResultsBlock* none = nullptr;
  bool done = CurrentViewData().WithResults([&](const TResultsBlock& r) { Setup(t, &r); });
  if (!done) Setup(t, none);
}

void TTable_Graph::SetupParasiticModulation() {
  SetupForSignalType(kParasitic);
}
void TTable_Graph::SetupSelectiveNoise() {
  SetupForSignalType(kNoise);
}
void TTable_Graph::SetupMcs() {
  SetupForSignalType(kMcs);
}
void TTable_Graph::SetupImpedance() {
  SetupForSignalType(kImpedance);
}
void TTable_Graph::SetupO81() {
  SetupForSignalType(kO81);
}

void TTable_Graph::SetCaption(int res) {
  setWindowTitle(LoadStr(res));
}

void TTable_Graph::ActivateSeries(std::initializer_list<ChartSeries*> shown) {
  for (ChartSeries* s : {Series1, Series2, Series3, Series4, Series5, Series6}) {
    bool on = false;
    for (ChartSeries* x : shown) on |= x == s;
    // A series the user coloured like the background stays hidden.
    s->SetActive(on && s->Color() != Chart1.BackColor());
  }
}

// The two series and the cursors' own axes change together; with only one of them moved, the lines
// would be drawn on one scale and read on the other.
void TTable_Graph::SetCursorAxis(bool right) {
  const AxisId id = right ? AxisId::Right : AxisId::Left;
  Series7->SetVertAxis(id);
  Series8->SetVertAxis(id);
  ChartAxis* axis = &Chart1.Axis(id);
  Cursors->SetCursorAxes(axis, axis);
}

// Takes the remembered range as it is, so it must already be in the unit that factor selects;
// SwitchDelayUnit converts it before calling. An empty slot starts with the full limits of that
// unit.
void TTable_Graph::SetupLeftDelay(int32_t factor, int slot) {
  const bool ms = factor == 1;
  LeftLimits = ms ? kDelayMs : kDelayUs;
  if (Empty(AxisRanges[slot])) AxisRanges[slot] = {LeftLimits.Min, LeftLimits.Max};
  Chart1.LeftAxis().SetValueFormat(ms ? "###0.###" : "###0.");
  SetAxis(Chart1.LeftAxis(), LoadStr(ms ? 143 : 293), LeftLimits.Resolution, AxisRanges[slot].first,
          AxisRanges[slot].second);
  buttons_->SetLeftScaleCaption(LoadStr(ms ? 143 : 293));
}

// Lays out axes, series, headers and captions for a mode and finally brings back its cursors.
// Ranges already in a slot are kept, so a zoom survives leaving the mode. r may be null; it serves
// only to set the level reference.
void TTable_Graph::Setup(int t, const TResultsBlock* r) {
  const int mode = ModeKey(t);
  if (!IsTableMode(mode)) return;
  setupMode_ = mode;
  ChartAxis &left = Chart1.LeftAxis(), &right = Chart1.RightAxis(), &bottom = Chart1.BottomAxis();
  TableParamGrid& g = *Table_Param;
  auto headers = [&g](std::initializer_list<int> cols, const QString& text) {
    for (int c : cols) g.SetCell(c, 0, text);
  };
  const QString hz = LoadStr(140), freq = LoadStr(106);
  ChartSeries* cursorSeries = Series4;
  int restoreSlot = 0;
  bool rightShown = true;
  switch (mode) {
    case kParasitic: {
      SetCaption(289);
      BottomLimits = {400, -400, 1};
      LeftLimits = {120, 0, 0.2};
      RightLimits = {0, 0, 0};
      if (Empty(AxisRanges[3])) AxisRanges[3] = {0, 120};
      left.SetValueFormat("###0.#");
      SetAxis(left, LoadStr(10), LeftLimits.Resolution, AxisRanges[3].first, AxisRanges[3].second);
      SetAxis(bottom, LoadStr(242) + "," + hz, BottomLimits.Resolution, BottomLimits.Min,
              BottomLimits.Max);
      rightShown = false;
      ActivateSeries({Series3});
      // Four pairs of frequency and value columns with four rows under the header hold the sixteen
      // readings that FillParasiticModulation writes.
      g.SetSize(8, 5);
      headers({0, 2, 4, 6}, hz);
      headers({1, 3, 5, 7}, LoadStr(107));
      cursorSeries = Series3;
      restoreSlot = 3;
      break;
    }
    case kNoise: {
      SetCaption(151);
      BottomLimits = {6400, 0, 20};
      LeftLimits = {20, -140, 0.2};
      RightLimits = {20, -140, 0.2};
      // Both vertical axes take slot 4, so the two noise curves can be compared directly on the
      // same scale.
      if (Empty(AxisRanges[4])) AxisRanges[4] = {-140, 20};
      left.SetValueFormat("###0.#");
      right.SetValueFormat("###0.#");
      SetAxis(left, LoadStr(112), LeftLimits.Resolution, AxisRanges[4].first, AxisRanges[4].second);
      SetAxis(right, LoadStr(290), RightLimits.Resolution, AxisRanges[4].first,
              AxisRanges[4].second);
      SetAxis(bottom, freq, BottomLimits.Resolution, BottomLimits.Min, BottomLimits.Max);
      RightContent = RightAxisContent::Other;
      ActivateSeries({Series1, Series2});
      // Four groups of three columns with 64 rows under the header give 256 places for the 255
      // bands; the last place stays without a band.
      g.SetSize(12, 65);
      headers({0, 3, 6, 9}, hz);
      headers({1, 4, 7, 10}, LoadStr(2));
      headers({2, 5, 8, 11}, LoadStr(291));
      cursorSeries = Series1;
      restoreSlot = 4;
      break;
    }
    case kMcs:
    case kO81: {
      const bool mcs = mode == kMcs;
      const int leftSlot = mcs ? 5 : 7, rightSlot = mcs ? 6 : 8;
      SetCaption(mcs ? 292 : 296);
      BottomLimits = kFreqBottom;
      SetupLeftDelay(mcs ? McsDelayFactor : O81DelayFactor, leftSlot);
      RightLimits = kResponseRight;
      if (Empty(AxisRanges[rightSlot])) AxisRanges[rightSlot] = {-50, 100};
      if (mcs) right.SetValueFormat("###0.#");
      SetAxis(right, LoadStr(107), RightLimits.Resolution, AxisRanges[rightSlot].first,
              AxisRanges[rightSlot].second);
      SetAxis(bottom, freq, BottomLimits.Resolution, BottomLimits.Min, BottomLimits.Max);
      RightContent = RightAxisContent::Other;
      if (mcs)
        ActivateSeries({Series4, Series5, Series6});
      else
        ActivateSeries({Series4, Series6});
      Series4->SetTitle(LoadStr(349) + " ");
      Series5->SetTitle(LoadStr(103));
      Series6->SetTitle(LoadStr(350) + " ");
      const QString af = LoadStr(350) + "," + LoadStr(107);
      if (mcs) {
        // Three groups of four columns, 13 tones each; O.81 below uses four groups of three with
        // 10 tones. The delay headers are missing here because FillTable writes them with the unit
        // in force.
        g.SetSize(12, 14);
        headers({0, 4, 8}, freq);
        headers({2, 6, 10}, af);
        headers({3, 7, 11}, LoadStr(103) + "," + LoadStr(107));
      } else {
        g.SetSize(12, 11);
        headers({0, 3, 6, 9}, freq);
        headers({2, 5, 8, 11}, af);
      }
      buttons_->SetRightScaleCaption(LoadStr(107));
      restoreSlot = buttons_->RightScaleDown() ? rightSlot : leftSlot;
      break;
    }
    case kImpedance: {
      SetCaption(294);
      BottomLimits = kFreqBottom;
      const bool ohm = ZUnitFactor == 1;
      LeftLimits = ohm ? kZOhm : kZKOhm;
      if (Empty(AxisRanges[2])) AxisRanges[2] = {LeftLimits.Min, LeftLimits.Max};
      left.SetValueFormat(ohm ? "###0." : "###0.###");
      SetAxis(left, LoadStr(ohm ? 254 : 295), LeftLimits.Resolution, AxisRanges[2].first,
              AxisRanges[2].second);
      buttons_->SetLeftScaleCaption(LoadStr(ohm ? 254 : 295));
      // Both right-hand slots get a default although only one is shown, as the user can change
      // over to the other quantity later. Capacitance depends on its unit: 3 or 3000.
      if (Empty(AxisRanges[1])) AxisRanges[1] = {0, 12000};
      if (Empty(AxisRanges[0])) AxisRanges[0] = {0, CUnitFactor == 1 ? 3.0 : 3000.0};
      const bool cap = RightContent == RightAxisContent::Capacitance;
      int res;
      if (cap) {
        const bool micro = CUnitFactor == 1;
        RightLimits = micro ? kCMicro : kCNano;
        right.SetValueFormat(micro ? "###0.####" : "###0.#");
        res = micro ? 257 : 255;
      } else {
        RightLimits = kInductance;
        right.SetValueFormat("###0.#");
        res = 256;
      }
      // Anything but Capacitance counts as inductance here. Noise, MCS and O.81 set Other, so
      // after one of them the right axis comes back with inductance.
      RightContent = cap ? RightAxisContent::Capacitance : RightAxisContent::Inductance;
      const int rightSlot = cap ? 0 : 1;
      SetAxis(right, LoadStr(res), RightLimits.Resolution, AxisRanges[rightSlot].first,
              AxisRanges[rightSlot].second);
      SetAxis(bottom, freq, BottomLimits.Resolution, BottomLimits.Min, BottomLimits.Max);
      ActivateSeries({Series4, Series5, Series6});
      Series4->SetTitle(LoadStr(144));
      Series5->SetTitle(LoadStr(258));
      Series6->SetTitle(LoadStr(259));
      g.SetSize(12, 14);
      headers({0, 4, 8}, freq);
      headers({3, 7, 11}, "L," + LoadStr(256));
      buttons_->SetRightScaleCaption(LoadStr(res));
      buttons_->SetGraphButton4Caption(right.Title());
      // The cursors come back from the slot of the axis they measure on.
      restoreSlot = buttons_->RightScaleDown() ? rightSlot : 2;
      break;
    }
    default:
      return;
  }
  right.SetVisible(rightShown);
  Table_Param->Flush();
  Chart1Click();
  Host().CheckBar(this);
  // Takes the new frame's own level as reference, so the fill that follows in the same Update
  // finds no difference and draws the curves instead of leaving the chart empty.
  if (r && mode == kMcs) LevelReference = r->McsMain.Signal;
  if (r && mode == kImpedance) LevelReference = r->Impedance;
  Cursors->SetCursorSeries(cursorSeries, cursorSeries);
  SetCursorAxis(CursorsOnRight());
  SetHelpContext(mode == kParasitic ? 80
                 : mode == kNoise   ? 92
                 : mode == kMcs     ? 83
                 : mode == kO81     ? 96
                                    : 94);
  // Comes last because the records are loaded for the axis, series and slot range chosen above.
  StoreCursors(restoreSlot, 1);
}

// ---- Fills --------------------------------------------------------------------------------

void TTable_Graph::FillSelectiveNoise(const TResultsBlock& r) {
  Series1->Clear();
  Series2->Clear();
  const bool rec = Recorded(4);
  TableParamGrid& g = *Table_Param;
  // A cell has three states: dashes when the replayed record lacks the item, blank when the value
  // was not measured, otherwise the number. The other fills follow the same scheme.
  auto level = [rec](float v) {
    if (!rec) return QString("-----");
    return v == kNotMeasuredF ? QString() : Fmt("%5.2f", v);
  };
  for (int i = 0; i < 255; ++i) {
    // Bands run down a group and then on to the next: i = 130 gives column 6 and row 3. CellParam
    // reverses this, so both must change together.
    const int c = 3 * (i / 64), row = i % 64 + 1;
    g.SetCell(c, row, "     " + Num(r.BandFreq[i]));
    g.SetCell(c + 1, row, level(r.BandNoise[i]));
    g.SetCell(c + 2, row, level(r.BandNoisePs[i]));
    if (rec) {
      Series1->Add(r.BandFreq[i] - 12.5, r.BandNoise[i]);
      Series2->Add(r.BandFreq[i] - 12.5, r.BandNoisePs[i]);
    }
  }
  Series1->SetLinePenColor(Series1->Color());
}

void TTable_Graph::FillParasiticModulation(const TResultsBlock& r) {
  Series3->Clear();
  // Half the plot width shared among 16 bars: 640 pixels give 320 / 16 = 20. The integer division
  // yields 0 below 32 pixels, so the series is given at least 1.
  BarWidth = (Chart1.PlotRect().width() * 50 / 100) / 16;
  Series3->SetBarWidth(std::max(1, BarWidth));
  const bool rec = Recorded(3);
  for (int i = 0; i <= 16; ++i) {
    if (i == 8) continue;
    // Element 8 has no cell or bar, and j closes the gap it leaves: i = 9 becomes j = 8, which is
    // column 4, row 1.
    const int j = i < 8 ? i : i - 1;
    const int c = 2 * (j / 4), row = j % 4 + 1;
    if (rec) Series3->Add(r.ParasiticModFreq[i], r.ParasiticMod[i]);
    Table_Param->SetCell(c, row, "     " + Num(r.ParasiticModFreq[i]));
    const float v = r.ParasiticMod[i];
    Table_Param->SetCell(c + 1, row,
                         !rec                 ? QString("-----")
                         : v == kNotMeasuredF ? QString()
                                              : Fmt("%5.2f", v));
  }
}

// With flagsOnly set only the mask flags are worked out again and the texts stay; CheckTableMasks
// uses this. Otherwise the same pass writes texts and flags, so both come from the same frame.
void TTable_Graph::FillTable(const TResultsBlock& r, bool flagsOnly) {
  TableParamGrid& g = *Table_Param;
  auto cell = [&](int c, int row, const QString& text) {
    if (!flagsOnly) g.SetCell(c, row, text);
  };
  // The mask gets the frame's raw value, not the one converted for display, so a unit switch does
  // not change the verdict. Callers pass an unrecorded value as not measured.
  auto flag = [this](int c, int row, int kind, float value, float f) {
    CellFlags[c * kFlagRows + row] = MaskViolated(kind, value, f) ? 1 : 0;
  };
  auto orEmpty = [](float v, const QString& text) { return v == kNotMeasuredF ? QString() : text; };
  const QString dash = "-----";
  const bool rec5 = Recorded(5), rec6 = Recorded(6), rec7 = Recorded(7);
  const int t = ModeKey(r.SignalType);
  if (t == kMcs || t == kO81) {
    const bool mcs = t == kMcs;
    const ResponseSeriesImage& s = mcs ? r.McsSeries : r.O81Series;
    const int32_t factor = mcs ? McsDelayFactor : O81DelayFactor;
    // The numbers follow the grid sizes chosen in Setup. Tone k = 20 lands in column 4, row 8 for
    // MCS and in column 6, row 1 for O.81.
    const int per = mcs ? 13 : 10, width = mcs ? 4 : 3;
    const QString delayHeader = LoadStr(349) + "," + LoadStr(factor == 1 ? 143 : 293);
    for (int c = 1; c < kTableColumns; c += width) cell(c, 0, delayHeader);
    for (int k = 0; k < kResponseTones; ++k) {
      const int c = width * (k / per), row = k % per + 1;
      const float f = s.Freq[k], d = s.GroupDelay[k], a = s.Attenuation[k];
      const bool any = rec5 || rec6 || (mcs && rec7);
      cell(c, row, any ? orEmpty(f, "     " + Fmt("%5.0f", f)) : dash);
      cell(c + 1, row,
           !rec6 ? dash
                 : orEmpty(d, factor == 1 ? Fmt("%5.3f", d) : Fmt("%5.0f", double(d) * factor)));
      flag(c + 1, row, kMaskGd, rec6 ? d : kNotMeasuredF, f);
      cell(c + 2, row, rec5 ? orEmpty(a, Fmt("%5.1f", a)) : dash);
      flag(c + 2, row, kMaskAf, rec5 ? a : kNotMeasuredF, f);
      if (mcs) {
        const float sn = s.SignalNoise[k];
        cell(c + 3, row, rec7 ? orEmpty(sn, Fmt("%5.1f", sn)) : dash);
      }
    }
    // The last group has fewer tones than rows. Noise mode writes to these same cells, so without
    // clearing they would keep showing its numbers.
    if (mcs) {
      for (int c = 8; c <= 11; ++c) cell(c, 13, {});
    } else {
      for (int row : {9, 10})
        for (int c = 9; c <= 11; ++c) cell(c, row, {});
    }
    return;
  }
  if (t != kImpedance) return;
  // Without a positive state nothing counts as recorded, and all cells of the tones show dashes
  // even for a live frame.
  const bool valid = r.ImpedanceState > 0;
  const bool rec10 = valid && Recorded(10), rec11 = valid && Recorded(11),
             rec12 = valid && Recorded(12);
  for (int c : {1, 5, 9}) cell(c, 0, "Z," + LoadStr(ZUnitFactor == 1 ? 254 : 295));
  for (int c : {2, 6, 10}) cell(c, 0, "C," + LoadStr(CUnitFactor == 1 ? 257 : 255));
  for (int k = 0; k < kResponseTones; ++k) {
    const int c = 4 * (k / 13), row = k % 13 + 1;
    const float f = r.ResponseRaw.Freq[k], z = r.ImpedanceZ[k], cap = r.ImpedanceC[k],
                l = r.ImpedanceL[k];
    cell(c, row, rec10 || rec11 || rec12 ? orEmpty(f, "     " + Fmt("%5.0f", f)) : dash);
    QString zt = dash;
    // Values at or above the upper limit of the quantity show blank like unmeasured ones. The
    // second unit works in opposite directions: Z is divided, so 1500 shows as 1.5000, while C is
    // multiplied, so 0.5 shows as 500.0.
    if (rec10 && (z == kNotMeasuredF || z >= 12000))
      zt.clear();
    else if (rec10)
      zt = ZUnitFactor == 1 ? Fmt("%5.1f", z) : Fmt("%5.4f", double(z) / ZUnitFactor);
    cell(c + 1, row, zt);
    flag(c + 1, row, kMaskZ, rec10 ? z : kNotMeasuredF, f);
    QString ct = dash;
    if (rec11 && (cap == kNotMeasuredF || cap >= 3))
      ct.clear();
    else if (rec11)
      ct = CUnitFactor == 1 ? Fmt("%5.4f", cap) : Fmt("%5.1f", double(cap) * CUnitFactor);
    cell(c + 2, row, ct);
    QString lt = dash;
    if (rec12) lt = (l == kNotMeasuredF || l >= 12000) ? QString() : Fmt("%5.1f", l);
    cell(c + 3, row, lt);
  }
  for (int c = 8; c <= 11; ++c) cell(c, 13, {});
}

// Compares with the level of the previous curve fill, so it detects a jump from one fill to the
// next, not drift away from a fixed value.
bool TTable_Graph::LevelSteady(float level) const {
  return std::fabs(double(LevelReference) - level) <= CurrentCharBuild().DelLevAch;
}

// After a level jump larger than allowed the chart stays empty for this frame, though the table is
// filled. The new level still becomes the reference, so the curves return with the next frame if
// the level holds. A replayed frame with none of the three items leaves the reference alone.
void TTable_Graph::FillMcs(const TResultsBlock& r) {
  for (ChartSeries* s : {Series4, Series5, Series6}) s->Clear();
  const bool rec5 = Recorded(5), rec6 = Recorded(6), rec7 = Recorded(7);
  if (Host().ReplayMode() && !rec5 && !rec6 && !rec7) return;
  const ResponseSeriesImage& s = r.McsSeries;
  if (LevelSteady(r.McsMain.Signal)) {
    for (int k = 0; k < kResponseTones; ++k) {
      const float f = s.Freq[k];
      if (f == kNotMeasuredF) continue;
      const float d = rec6 ? s.GroupDelay[k] : kNotMeasuredF;
      if (d != kNotMeasuredF) Series4->Add(f, McsDelayFactor > 1 ? double(d) * 1000 : d);
      const float sn = rec7 ? s.SignalNoise[k] : kNotMeasuredF;
      if (sn != kNotMeasuredF) Series5->Add(f, sn);
      const float a = rec5 ? s.Attenuation[k] : kNotMeasuredF;
      if (a != kNotMeasuredF) Series6->Add(f, a);
    }
  }
  LevelReference = r.McsMain.Signal;
}

void TTable_Graph::FillImpedance(const TResultsBlock& r) {
  ChartSeries* series[3] = {Series4, Series5, Series6};
  for (ChartSeries* s : series) s->Clear();
  bool gap[3] = {false, false, false};
  if (!(r.ImpedanceState > 0)) return;
  const bool rec[3] = {Recorded(10), Recorded(11), Recorded(12)};
  if (Host().ReplayMode() && !rec[0] && !rec[1] && !rec[2]) return;
  if (LevelSteady(r.Impedance)) {
    const float* values[3] = {r.ImpedanceZ, r.ImpedanceC, r.ImpedanceL};
    // These limits apply to the raw values, before any unit conversion, and have to agree with the
    // ones FillTable uses to blank its cells.
    const float limits[3] = {12000, 3, 12000};
    for (int k = 0; k < kResponseTones; ++k) {
      const float f = r.ResponseRaw.Freq[k];
      if (f == kNotMeasuredF) continue;
      for (int q = 0; q < 3; ++q) {
        const float v = rec[q] ? values[q][k] : kNotMeasuredF;
        ChartSeries* s = series[q];
        if (v == kNotMeasuredF || v >= limits[q]) {
          // A gap is only noted here and added before the next good point. Several bad values in a
          // row therefore give one break, and bad values before the first or after the last good
          // point give none.
          if (s->Count() > 0) gap[q] = true;
          continue;
        }
        double shown = v;
        if (q == 0 && ZUnitFactor > 1) shown = v / 1000.0;
        if (q == 1 && CUnitFactor > 1) shown = v * 1000.0;
        // A missing or out-of-range value leaves a gap in the curve.
        if (gap[q]) s->AddNull(f);
        gap[q] = false;
        s->Add(f, shown);
      }
    }
  }
  LevelReference = r.Impedance;
}

// Unlike the MCS and impedance fills this one has no level test, so the curves are drawn for each
// frame that has the data. A missing value is left out without a break in the line.
void TTable_Graph::FillO81(const TResultsBlock& r) {
  for (ChartSeries* s : {Series4, Series5, Series6}) s->Clear();
  const bool rec5 = Recorded(5), rec6 = Recorded(6);
  if (Host().ReplayMode() && !rec5 && !rec6) return;
  const ResponseSeriesImage& s = r.O81Series;
  for (int k = 0; k < kResponseTones; ++k) {
    const float f = s.Freq[k];
    if (f == kNotMeasuredF) continue;
    const float d = rec6 ? s.GroupDelay[k] : kNotMeasuredF;
    if (d != kNotMeasuredF) Series4->Add(f, O81DelayFactor > 1 ? double(d) * 1000 : d);
    const float a = rec5 ? s.Attenuation[k] : kNotMeasuredF;
    if (a != kNotMeasuredF) Series6->Add(f, a);
  }
}

void TTable_Graph::CheckTableMasks() {
  if (!TwoAxes(LastMode)) return;
  CurrentViewData().WithResults([this](const TResultsBlock& r) {
    // The flags belong to the layout of LastMode. A frame of another type would put its flags into
    // cells with a different meaning, so it is passed over.
    if (r.SignalType == LastMode) FillTable(r, true);
  });
  Table_Param->viewport()->update();
}

// ---- Painting -----------------------------------------------------------------------------

void TTable_Graph::Table_ParamDrawCell(int col, int row, QPainter& painter, const QRect& rect) {
  const int t = LastMode;
  if (!TwoAxes(t) || col < 0 || col >= kTableColumns || row < 0 || row >= kFlagRows) return;
  if (!CellFlags[col * kFlagRows + row]) return;
  int kind = -1;
  // The column within its group tells which mask coloured the cell: remainder 1 is delay or Z,
  // remainder 2 is attenuation. Groups are four columns wide for MCS and impedance and three for
  // O.81, as FillTable writes them.
  if (t == kMcs || t == kImpedance) {
    if (col % 4 == 1) kind = t == kMcs ? kMaskGd : kMaskZ;
    if (col % 4 == 2 && t == kMcs) kind = kMaskAf;
  } else {
    if (col % 3 == 1) kind = kMaskGd;
    if (col % 3 == 2) kind = kMaskAf;
  }
  const TMASK* m = kind >= 0 ? MaskOf(kind) : nullptr;
  painter.save();
  // The fill covers the text the delegate has already painted, so the text is drawn again in the
  // chart's background colour, moved right by the width of one '|'.
  painter.fillRect(rect, ColorFromTColor(m ? m->Color : clBlack));
  painter.setPen(ColorFromTColor(Chart1.BackColor()));
  const int x = rect.left() + painter.fontMetrics().horizontalAdvance('|');
  painter.drawText(QRect(x, rect.top(), rect.width(), rect.height()), Qt::AlignLeft | Qt::AlignTop,
                   Table_Param->Cell(col, row));
  painter.restore();
}

void TTable_Graph::Chart1AfterDraw(chart::ChartCanvas& canvas) {
  const int t = Host().SignalType();
  const bool replay = Host().ReplayMode();
  // The left axis may be in either unit, so the mask drawing is given the current factors.
  // Capacitance has none here because no mask is drawn for it.
  const MaskUnitFactors f{double(McsDelayFactor), double(O81DelayFactor), double(ZUnitFactor)};
  if (t == kNoise) {
    if (replay && !Recorded(4)) DrawNoDataMark(canvas);
  } else if (t == kMcs || t == kO81) {
    if (replay && !Recorded(5) && !Recorded(6) && (t == kO81 || !Recorded(7)))
      DrawNoDataMark(canvas);
    // The host may already report a new type while the chart still holds the curves and axes of
    // the old one; masks wait until the chart has been filled for that type.
    if (t != FilledMode) return;
    if (Recorded(6))
      DrawMaskKind(canvas, kMaskGd, AxisId::Left, chart::BrushStyle::BDiagonal, true, t, f);
    if (Recorded(5))
      DrawMaskKind(canvas, kMaskAf, AxisId::Right, chart::BrushStyle::FDiagonal, false, t, f);
  } else if (t == kImpedance) {
    if (replay && !Recorded(10) && !Recorded(11) && !Recorded(12)) DrawNoDataMark(canvas);
    if (t == FilledMode && Recorded(10))
      DrawMaskKind(canvas, kMaskZ, AxisId::Left, chart::BrushStyle::BDiagonal, true, t, f);
  } else if (t > 0) {
    if (replay && !Recorded(3)) DrawNoDataMark(canvas);
  }
}

// ---- Unit switches --------------------------------------------------------------------------

void TTable_Graph::PressScaleButton(bool right) {
  buttons_->SetRightScaleDown(right);
  ScaleButtonClick();
}

// Expects the button state to have changed already: the records still hold positions from the
// other axis, so they are stored there before the slot of the chosen axis is loaded. Called
// without a change it would store them under the wrong axis, which is why the unit switches test
// the state before PressScaleButton.
void TTable_Graph::ScaleButtonClick() {
  const int t = setupMode_;
  if (!TwoAxes(t)) {
    Cursors->Refresh();
    return;
  }
  const bool right = buttons_->RightScaleDown();
  SetCursorAxis(right);
  const int rightSlot = t == kO81   ? 8
                        : t == kMcs ? 6
                                    : (RightContent == RightAxisContent::Capacitance ? 0 : 1);
  const int leftSlot = t == kO81 ? 7 : t == kMcs ? 5 : 2;
  StoreCursors(right ? leftSlot : rightSlot, 0);
  StoreCursors(right ? rightSlot : leftSlot, 1);
  Cursors->Refresh();
}

void TTable_Graph::ScaleCursorsY(double factor) {
  for (CursorRecord& c : Cursors->Records) c.YValue *= factor;
}

void TTable_Graph::SwitchDelayUnit(int32_t& factor, int slot) {
  if (buttons_->RightScaleDown()) PressScaleButton(false);
  factor = factor > 1 ? 1 : 1000;
  const double k = factor == 1 ? 0.001 : 1000;
  AxisRanges[slot].first *= k;
  AxisRanges[slot].second *= k;
  SetupLeftDelay(factor, slot);
  ScaleCursorsY(k);
}

void TTable_Graph::SwitchZUnit() {
  if (buttons_->RightScaleDown()) PressScaleButton(false);
  ZUnitFactor = ZUnitFactor > 1 ? 1 : 1000;
  const bool ohm = ZUnitFactor == 1;
  // The multiplier runs opposite to the delay switch, as factor 1000 selects the larger unit here:
  // 0..12000 becomes 0..12, and switching back multiplies by 1000.
  const double k = ohm ? 1000 : 0.001;
  LeftLimits = ohm ? kZOhm : kZKOhm;
  AxisRanges[2].first *= k;
  AxisRanges[2].second *= k;
  SetAxis(Chart1.LeftAxis(), LoadStr(ohm ? 254 : 295), LeftLimits.Resolution, AxisRanges[2].first,
          AxisRanges[2].second);
  buttons_->SetLeftScaleCaption(LoadStr(ohm ? 254 : 295));
  Chart1.LeftAxis().SetValueFormat(ohm ? "###0." : "###0.###");
  ScaleCursorsY(k);
}

void TTable_Graph::SwitchCUnit() {
  // Both steps come before the conversion, because it multiplies slot 0 and the cursor records:
  // the cursors should measure on the right axis, and that axis should carry capacitance. Going to
  // factor 1000 turns 0..3 into 0..3000.
  if (!buttons_->RightScaleDown()) PressScaleButton(true);
  if (RightContent == RightAxisContent::Inductance) SwitchRightAxis();
  CUnitFactor = CUnitFactor == 1 ? 1000 : 1;
  const bool micro = CUnitFactor == 1;
  const double k = micro ? 0.001 : 1000;
  RightLimits = micro ? kCMicro : kCNano;
  AxisRanges[0].first *= k;
  AxisRanges[0].second *= k;
  ChartAxis& right = Chart1.RightAxis();
  SetAxis(right, LoadStr(micro ? 257 : 255), RightLimits.Resolution, AxisRanges[0].first,
          AxisRanges[0].second);
  buttons_->SetRightScaleCaption(LoadStr(micro ? 257 : 255));
  right.SetValueFormat(micro ? "###0.####" : "###0.#");
  ScaleCursorsY(k);
  RightContent = RightAxisContent::Capacitance;
  buttons_->SetGraphButton4Caption(right.Title());
}

// Only the delay, Z and C headers switch a unit, in whichever column group they are clicked. Cells
// and curves still hold the old unit on return; the caller redraws them through UpdateGraph.
void TTable_Graph::HeaderClick(int col) {
  const int t = ModeKey(CurrentSignalType());
  if (t == kMcs && col % 4 == 1) SwitchDelayUnit(McsDelayFactor, 5);
  if (t == kO81 && col % 3 == 1) SwitchDelayUnit(O81DelayFactor, 7);
  if (t == kImpedance && col % 4 == 1) SwitchZUnit();
  if (t == kImpedance && col % 4 == 2) SwitchCUnit();
}

void TTable_Graph::SwitchRightAxis() {
  if (Host().ActiveChild() != Frame()) return;
  if (setupMode_ == kImpedance) {
    ChartAxis &left = Chart1.LeftAxis(), &right = Chart1.RightAxis();
    AxisRanges[2] = {left.Minimum(), left.Maximum()};
    if (Empty(AxisRanges[1])) AxisRanges[1] = {0, 12000};
    if (Empty(AxisRanges[0])) AxisRanges[0] = {0, CUnitFactor == 1 ? 3.0 : 3000.0};
    // The outgoing quantity's range is read from the axis before SetAxis changes it, and its
    // cursors are stored before the other slot is loaded. In either branch SetAxis first gives the
    // full span, and SetAxisRange then narrows it to the remembered one.
    if (RightContent == RightAxisContent::Capacitance) {
      RightLimits = kInductance;
      AxisRanges[0] = {right.Minimum(), right.Maximum()};
      SetAxis(right, LoadStr(256), 0.2, 0, 12000);
      SetAxisRange(right, 0.2, AxisRanges[1].first, AxisRanges[1].second);
      right.SetValueFormat("###0.");
      StoreCursors(0, 0);
      StoreCursors(1, 1);
      RightContent = RightAxisContent::Inductance;
    } else {
      AxisRanges[1] = {right.Minimum(), right.Maximum()};
      const bool micro = CUnitFactor == 1;
      RightLimits = micro ? kCMicro : kCNano;
      SetAxis(right, LoadStr(micro ? 257 : 255), RightLimits.Resolution, 0, micro ? 3 : 3000);
      right.SetValueFormat(micro ? "###0.####" : "###0.#");
      SetAxisRange(right, RightLimits.Resolution, AxisRanges[0].first, AxisRanges[0].second);
      StoreCursors(1, 0);
      StoreCursors(0, 1);
      RightContent = RightAxisContent::Capacitance;
    }
    buttons_->SetGraphButton4Caption(right.Title());
    buttons_->SetRightScaleCaption(right.Title());
    SetAxisRange(left, LeftLimits.Resolution, AxisRanges[2].first, AxisRanges[2].second);
  }
  Chart1.Repaint();
  Cursors->Refresh();
}

// ---- Slots, zoom and undo-zoom ----------------------------------------------------------------

std::pair<double, double> TTable_Graph::DrawnRange(const ChartAxis& axis) const {
  return {axis.DrawnMinimum(), axis.DrawnMaximum()};
}

// restore 0 saves both cursors into the slot and 1 brings them back. A slot number out of range is
// ignored.
void TTable_Graph::StoreCursors(int slot, int restore) {
  if (slot < 0 || slot >= kTableSlots) return;
  StoreCursorSlot(Cursors->Records, Chart1.BottomAxis(), CursorSlots[0][slot], CursorSlots[1][slot],
                  AxisRanges[slot], restore);
}

void TTable_Graph::SaveAxisRanges() {
  const int t = CurrentSignalType();
  ChartAxis &left = Chart1.LeftAxis(), &right = Chart1.RightAxis();
  if (t >= -14 && t <= -1) {
    // Only the bottom axis and the vertical axis under cursor control follow the mouse.
    const bool rightDown = buttons_->RightScaleDown();
    ChartAxis& other = rightDown ? left : right;
    const AxisLimits& lim = rightDown ? LeftLimits : RightLimits;
    SetAxisRange(other, lim.Resolution, other.DrawnMinimum(), other.DrawnMaximum());
  }
  // Read only after the other axis has been put back, so that its slot does not pick up a range
  // from the mouse zoom.
  const std::pair<double, double> l{left.Minimum(), left.Maximum()},
      rr{right.Minimum(), right.Maximum()};
  if (t == kO81) {
    AxisRanges[7] = l;
    AxisRanges[8] = rr;
  } else if (t == kImpedance) {
    AxisRanges[2] = l;
    AxisRanges[RightContent == RightAxisContent::Capacitance ? 0 : 1] = rr;
  } else if (t == kMcs) {
    AxisRanges[5] = l;
    AxisRanges[6] = rr;
  } else if (t == kNoise) {
    // Only the left range is kept, as slot 4 serves both vertical axes in this mode.
    AxisRanges[4] = l;
  } else if (t > 0) {
    AxisRanges[3] = l;
  }
}

void TTable_Graph::Chart1UndoZoom() {
  const int t = CurrentSignalType();
  ChartAxis &left = Chart1.LeftAxis(), &right = Chart1.RightAxis();
  const bool leftDown = !buttons_->RightScaleDown();
  int leftSlot = -1, rightSlot = -1;
  if (t == kO81 || t == kMcs) {
    leftSlot = t == kO81 ? 7 : 5;
    rightSlot = t == kO81 ? 8 : 6;
    // Both slots first take the range on screen, and then only the axis the cursors measure on
    // goes back to its full limits. The other vertical axis therefore keeps its zoom, while the
    // bottom axis is always reset.
    AxisRanges[leftSlot] = DrawnRange(left);
    AxisRanges[rightSlot] = DrawnRange(right);
    if (leftDown)
      AxisRanges[leftSlot] = {LeftLimits.Min, LeftLimits.Max};
    else
      AxisRanges[rightSlot] = {RightLimits.Min, RightLimits.Max};
  } else if (t == kImpedance) {
    const bool cap = RightContent == RightAxisContent::Capacitance;
    leftSlot = 2;
    rightSlot = cap ? 0 : 1;
    AxisRanges[2] = DrawnRange(left);
    AxisRanges[rightSlot] = DrawnRange(right);
    // The full span follows the unit in force: 12000 / 1000 = 12 for Z and 3 * 1000 = 3000 for C.
    // Inductance has a single unit.
    if (leftDown)
      AxisRanges[2] = {0, 12000.0 / ZUnitFactor};
    else
      AxisRanges[rightSlot] = cap ? std::pair{0.0, 3.0 * CUnitFactor} : std::pair{0.0, 12000.0};
  } else if (t == kNoise) {
    AxisRanges[4] = {LeftLimits.Min, LeftLimits.Max};
    leftSlot = rightSlot = 4;
  } else if (t > 0) {
    AxisRanges[3] = {LeftLimits.Min, LeftLimits.Max};
    leftSlot = 3;
  }
  // In modes without a table both slots stay -1, so only the bottom axis is reset.
  if (leftSlot >= 0)
    SetAxisRange(left, LeftLimits.Resolution, AxisRanges[leftSlot].first,
                 AxisRanges[leftSlot].second);
  if (rightSlot >= 0)
    SetAxisRange(right, RightLimits.Resolution, AxisRanges[rightSlot].first,
                 AxisRanges[rightSlot].second);
  SetAxisRange(Chart1.BottomAxis(), BottomLimits.Resolution, BottomLimits.Min, BottomLimits.Max);
  Chart1.Repaint();
  UpdateGraph();
}

void TTable_Graph::Chart1Click() {
  if (!Created) return;
  // Activating the window must not put the focus into the grid.
  Table_Param->setEnabled(false);
  ActivateChartWindow(this);
  Table_Param->setEnabled(true);
}

// The slots are stored by position, so changing their numbering would give saved ranges another
// meaning when they are read back.
void TTable_Graph::WriteAxisRanges(uint8_t* out) const {
  WriteRangeSlots(out, AxisRanges.data(), AxisRanges.size());
}

void TTable_Graph::ReadAxisRanges(const uint8_t* in) {
  ReadRangeSlots(in, AxisRanges.data(), AxisRanges.size());
}

void TTable_Graph::WriteCursorSlots(uint8_t* out) const {
  WriteCursorSlotPairs(out, CursorSlots[0].data(), CursorSlots[1].data(), CursorSlots[0].size());
}

void TTable_Graph::ReadCursorSlots(const uint8_t* in) {
  ReadCursorSlotPairs(in, CursorSlots[0].data(), CursorSlots[1].data(), CursorSlots[0].size());
}

// ---- Cells ----------------------------------------------------------------------------------

int TTable_Graph::CellParam(int col, int row, QString* name) const {
  if (row < 1 || col < 0 || col >= Table_Param->ColCount() || row >= Table_Param->RowCount())
    return -1;
  // Maps a cell back to its parameter number, reversing the fills, and builds the name from the
  // frame's frequency. It stays -1 for frequency columns, for places without a reading and when
  // there is no current frame.
  int n = -1;
  QString text;
  CurrentViewData().WithResults([&](const TResultsBlock& r) {
    const int t = ModeKey(r.SignalType);
    const QString hz = LoadStr(140);
    auto named = [&](int number, const QString& head, float f) {
      n = number;
      text = head + Num(f) + hz;
    };
    if (t == kParasitic && col % 2 == 1 && row <= 4) {
      // Column 3, row 2 gives 559 + 4 + 2 = 565 and element 5. Numbers above 567 subtract one less
      // to step over element 8, which the fill leaves out: 568 reads element 9.
      const int p = 559 + 2 * (col - 1) + row;
      named(p, LoadStr(178), r.ParasiticModFreq[p <= 567 ? p - 560 : p - 559]);
    } else if (t == kNoise && col % 3 != 0 && !(col >= 10 && row == 64)) {
      if (col % 3 == 1) {
        // Column 4, row 3 gives 64 + 3 + 49 = 116, which is band 66, the one FillSelectiveNoise
        // put there. The third column of the same group gives 371 and the same band.
        const int p = 64 * ((col - 1) / 3) + row + 49;
        named(p, LoadStr(176), r.BandFreq[p - 50]);
      } else {
        const int p = 64 * ((col - 2) / 3) + row + 304;
        named(p, LoadStr(177), r.BandFreq[p - 305]);
      }
    } else if (t == kMcs && col % 4 != 0 && row <= 13 && !(col >= 9 && row == 13)) {
      const QString mcs = LoadStr(141) + " ";
      const float* f = r.McsSeries.Freq;
      // base counts tones from 1, hence f[base - 1]: column 5, row 2 gives base 15, number 590 and
      // element 14.
      const int base = 13 * (col / 4) + row;
      if (col % 4 == 1) named(base + 575, mcs + LoadStr(349) + " ", f[base - 1]);
      if (col % 4 == 2) named(base + 613, mcs + LoadStr(350) + " ", f[base - 1]);
      if (col % 4 == 3) named(base + 841, mcs + LoadStr(103) + " ", f[base - 1]);
    } else if (t == kImpedance && col % 4 != 0 && row <= 13 && !(col >= 9 && row == 13)) {
      const float* f = r.ResponseRaw.Freq;
      const int base = 13 * (col / 4) + row;
      if (col % 4 == 1) named(base + 727, "Z ", f[base - 1]);
      if (col % 4 == 2) named(base + 765, "C ", f[base - 1]);
      if (col % 4 == 3) named(base + 803, "L ", f[base - 1]);
    } else if (t == kO81 && col % 3 != 0 && row <= 10 && !(col >= 10 && row >= 9) &&
               !(col <= 2 && row == 1)) {
      // The first tone and the unused cells of the last group have no parameter here. Column 4,
      // row 3 gives base 13, number 664 and element 12.
      const float* f = r.O81Series.Freq;
      const int base = 10 * (col / 3) + row;
      if (col % 3 == 1) named(base + 651, "O.81 " + LoadStr(349) + " ", f[base - 1]);
      if (col % 3 == 2) named(base + 689, "O.81 " + LoadStr(350) + " ", f[base - 1]);
    }
  });
  if (n >= 0 && name) *name = text;
  return n;
}

void TTable_Graph::Table_ParamMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                        int col, int row) {
  if (row == 0) {
    HeaderClick(col);
    Chart1.Repaint();
    UpdateGraph();
    return;
  }
  QString name;
  const int n = CellParam(col, row, &name);
  if (n < 0) return;
  // The name is handed over before the pick, so it is already in place when the parameter is taken
  // up.
  ParamPickers& pick = ParamPick();
  if (pick.SetParamName) pick.SetParamName(n, name);
  PickParameter(Table_Param, n, button == Qt::LeftButton, button == Qt::RightButton,
                (modifiers & Qt::ShiftModifier) != 0);
}

// Only the header has hints; over a cell the hint is cleared. In a mode without a table res stays
// 0 and the earlier hint is left unchanged.
void TTable_Graph::Table_ParamMouseMove(int col, int row) {
  if (row != 0) {
    Table_Param->Hint.clear();
  } else {
    const int t = ModeKey(CurrentSignalType());
    int res = 0;
    if (t == kParasitic && col < 8) res = col % 2 == 0 ? 297 : 289;
    if (t == kNoise) res = col % 3 == 0 ? 184 : col % 3 == 1 ? 266 : 274;
    static const int mcs[4] = {184, 349, 350, 103}, impedance[4] = {184, 144, 258, 259},
                     o81[3] = {184, 349, 350};
    if (t == kMcs) res = mcs[col % 4];
    if (t == kImpedance) res = impedance[col % 4];
    if (t == kO81) res = o81[col % 3];
    if (res) Table_Param->Hint = LoadStr(res);
  }
  Table_Param->horizontalHeader()->setToolTip(Table_Param->Hint);
  Table_Param->viewport()->setToolTip(Table_Param->Hint);
}

bool TTable_Graph::eventFilter(QObject* watched, QEvent* e) {
  QWidget* header = Table_Param->horizontalHeader()->viewport();
  const bool cells = watched == Table_Param->viewport() || watched == header;
  if (cells && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove)) {
    auto* m = static_cast<QMouseEvent*>(e);
    // CellAt expects grid coordinates, but the event's position is relative to the header or cell
    // viewport that received it.
    const QPoint p = static_cast<QWidget*>(watched)->mapTo(Table_Param, m->position().toPoint());
    int col = 0, row = 0;
    if (Table_Param->CellAt(p, col, row)) {
      if (e->type() == QEvent::MouseMove)
        Table_ParamMouseMove(col, row);
      else
        Table_ParamMouseDown(m->button(), m->modifiers(), col, row);
    }
    // The event is passed on even when it was used, so the grid can still select cells and drag
    // column borders.
    return false;
  }
  if (watched == Table_Param) {
    int key = 0, shift = 0;
    if (!ControlKeyForWindow(*e, key, shift)) return false;
    GridKeyDown(key, shift);
    // The grid keeps its own moves between cells; the window's shortcuts end here.
    return (shift & ssCtrl) != 0;
  }
  return ChartWindow::eventFilter(watched, e);
}

// ---- Keys and the report --------------------------------------------------------------------

void TTable_Graph::FormKeyDown(int key, int shift) {
  // The cursors get the full limits of the current set-up, not the zoomed range. Keys pressed
  // while the grid has the focus reach GridKeyDown through eventFilter and so skip this step.
  Cursors->KeyDown(key, shift, BottomLimits.Max, BottomLimits.Min, LeftLimits.Max, LeftLimits.Min,
                   RightLimits.Max, RightLimits.Min);
  GridKeyDown(key, shift);
}

void TTable_Graph::GridKeyDown(int key, int shift) {
  ChartWindowKeys(key, shift, this);
  KeySaveTable(key, shift);
}

}  // namespace vrk
