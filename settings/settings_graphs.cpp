// Page "Графики" of the program settings: one colour role on every chart at once, and the marks
// and point symbols of one chosen graph.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/dialogs.h"
#include "controls/vcl.h"
#include "session/session.h"
#include "settings/set_device_controls.h"
#include "settings/settings_form.h"
#include "views/chart_window.h"
#include "views/cursor_on_graph.h"
#include "views/diagram_window.h"
#include "views/rand_form.h"
#include "views/table_graph.h"
#include "views/trend_window.h"

namespace vrk {

// The index is the contract: GraphSeries switches on it, GraphHasPointer, SetMark and GetMark test
// ranges of it, and trend titles start right after the last one. Moving an entry means changing
// all of these. The two adjacent literals of item 3 join into one string, so no comma belongs
// between them.
const char* const kGraphListItems[kFixedGraphItems] = {
    "Осциллограмма сигнала",
    "Спектр сигнала  и  Эхограмма",
    "Невзвешенная селективная помеха",
    "Псофометрическая c"  // the Latin c, as the list has always shown it
    "елективная помеха",
    "Паразитная модуляция. Затухание продуктов.",
    "ГВП и  Импеданс",
    "Сиг/Шум  и Емкость",
    "АЧХ  и  Индуктивность",
    "Сиг/Шум(L)",
    "С/ШумПс(L)",
    "Нелинейные продукты 2-го порядка (2-я гармоника) К2(L)  ",
    "Нелинейные продукты 3-го порядка (3-я гармоника) К3(L)  ",
    "Нелинейные продукты суммарные К+(L)  ",
    "Затухание A(f)",
    "Сиг/Шум(f)",
    "С/ШумПс(f)",
};

// An index here is cast straight to chart::PointerStyle and back by SetSeriesPointer and
// GetSeriesPointer, so the order must follow that enumeration.
const char* const kPointStyleNames[kPointerStyles] = {
    "Квадрат",           "Круг",   "Треугольник", "Перевернутый Треугольник", "Пересечение",
    "Косое пересечение", "Звезда", "Алмаз",       "Маленькая точка"};

namespace {

using chart::AxisId;
using chart::Chart;
using chart::ChartSeries;

QString U(const char* s) {
  return QString::fromUtf8(s);
}

// A chart and the axes the grid, label and title colours go to.
struct ColorTarget {
  // Borrowed from the window that holds the chart; the list is rebuilt for each colour change and
  // not kept.
  Chart* chart;
  std::vector<AxisId> axes;
};

// Null when the view is not built or is not a ChartWindow, so callers test the result before
// touching Chart1.
ChartWindow* ChartOf(const Session& session, ViewWindow v) {
  return dynamic_cast<ChartWindow*>(session.Forms.View(v));
}

// Collects the charts that exist at the moment of the call. A window that is not built is skipped,
// so a colour set now does not reach it through this list.
std::vector<ColorTarget> ColorTargets(const Session& session) {
  std::vector<ColorTarget> t;
  const AxisId B = AxisId::Bottom, L = AxisId::Left, R = AxisId::Right;
  // Each view is paired with the axes to recolour; Param and Modul also use a right axis, the
  // others do not.
  const struct {
    ViewWindow view;
    std::vector<AxisId> axes;
  } windows[] = {{ViewWindow::Spectr, {B, L}}, {ViewWindow::Param, {B, L, R}},
                 {ViewWindow::Signal, {L, B}}, {ViewWindow::Modul, {B, L, R}},
                 {ViewWindow::SN, {B, L}},     {ViewWindow::SNF, {B, L}},
                 {ViewWindow::Kg, {B, L}}};
  for (const auto& w : windows)
    if (ChartWindow* c = ChartOf(session, w.view)) t.push_back({&c->Chart1, w.axes});
  // The random events window's two jitter charts: their bottom axes only.
  if (auto* rand = dynamic_cast<TRand_Form*>(session.Forms.View(ViewWindow::Rand))) {
    // The two charts are tested one by one, as either pointer may be null while the window itself
    // exists.
    if (rand->Jitter_Phase) t.push_back({rand->Jitter_Phase, {B}});
    if (rand->Jitter_Am) t.push_back({rand->Jitter_Am, {B}});
  }
  return t;
}

// The cursor number is zero-based: role 5 gives cursor 0, role 6 gives cursor 1. The result may be
// null, which both callers check.
QWidget* CursorButton(Session& session, int cursor) {
  return session.Window().CursorSeriesButton(cursor);
}

// A sample of the chosen colour: a rectangle with a frame two pixels wide.
class ColorShape : public QFrame {
 public:
  explicit ColorShape(QWidget* parent) : QFrame(parent) {}
  QColor fill = Qt::cyan;

 protected:
  // A pen two pixels wide is centred on the outline, so the rectangle is pulled in by one pixel on
  // each side to keep the frame from being clipped. At 48 by 40 the rectangle is 46 by 38 and the
  // stroke just reaches the widget's edges.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(fill);
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }
};

}  // namespace

// A code that is neither the Value nor the XValue one, an unknown number included, gives Percent.
chart::MarkStyle MarksStyleFromCode(int32_t code) {
  return code == kMarksStyleValue    ? chart::MarkStyle::Value
         : code == kMarksStyleXValue ? chart::MarkStyle::XValue
                                     : chart::MarkStyle::Percent;
}

// Only three codes exist, so any style besides Value and XValue is stored as the percent code and
// its identity is lost.
int32_t MarksStyleCode(chart::MarkStyle style) {
  return style == chart::MarkStyle::Value    ? kMarksStyleValue
         : style == chart::MarkStyle::XValue ? kMarksStyleXValue
                                             : kMarksStylePercent;
}

// Cursor roles are handled first and return early, as they touch no chart: the button's font and
// the active cursor bar both get the colour, so the two stay in step even when there is no button.
void SetChartColor(Session& session, int role, TColor colour) {
  if (role == 5 || role == 6) {
    const int cursor = role - 5;
    if (QWidget* b = CursorButton(session, cursor)) SetFontColor(b, ColorFromTColor(colour));
    ActiveCursorBar().SetCursSerColor(cursor, colour);
    return;
  }
  // Without this check a role such as 0 or 7 would change no colour but still redraw every chart
  // through the loop below.
  if (role < 1 || role > 4) return;
  for (const ColorTarget& t : ColorTargets(session)) {
    if (role == 1) {
      t.chart->SetBackColor(colour);
    } else {
      for (AxisId id : t.axes) {
        chart::ChartAxis& a = t.chart->Axis(id);
        if (role == 2) a.SetGridColor(colour);
        if (role == 3) a.SetLabelsFontColor(colour);
        if (role == 4) a.SetTitleFontColor(colour);
      }
    }
    t.chart->Invalidate();
  }
}

// The bottom axis stands for all axes of the chart, since SetChartColor gives them one colour per
// role. For the cursors the button is asked first and the cursor bar serves when there is no
// button.
TColor ChartRoleColor(Session& session, int role) {
  if (role == 5 || role == 6) {
    if (QWidget* b = CursorButton(session, role - 5)) return TColorFromColor(FontColor(b));
    return ActiveCursorBar().CursSerColor(role - 5);
  }
  ChartWindow* w = ChartOf(session, ViewWindow::Spectr);
  if (!w) return clNone;
  Chart& c = w->Chart1;
  switch (role) {
    case 1:
      return c.BackColor();
    case 2:
      return c.BottomAxis().GridColor();
    case 3:
      return c.BottomAxis().LabelsFontColor();
    case 4:
      return c.BottomAxis().TitleFontColor();
    default:
      return clNone;
  }
}

// Needs TabSheet2 to exist already. Controls are created before the handlers that use them can be
// reached by the user, and the member pointers set here are what the other methods of the page
// read.
void TForm_Settings::BuildGraphsPage() {
  auto* page = new QVBoxLayout(TabSheet2);
  auto* colors = new QGroupBox(U("Установка цвета графических компонент"), TabSheet2);
  colors->setObjectName("GroupBox9");
  auto* cl = new QGridLayout(colors);
  const struct {
    QRadioButton** button;
    const char* name;
    const char* caption;
  } radios[] = {{&BackColorRadioButton, "BackColorRadioButton", "Фон графиков"},
                {&GridColorRadioButton, "GridColorRadioButton", "Сетка"},
                {&LabelColorRadioButton, "LabelColorRadioButton", "Цифровые метки"},
                {&AxisNameColorRadioButton, "AxisNameColorRadioButton", "Название осей"},
                {&CursColor1, "CursColor1", "Цвет 1-го курсора"},
                {&CursColor2, "CursColor2", "Цвет 2-го курсора"}};
  for (int i = 0; i < 6; ++i) {
    auto* b = new QRadioButton(U(radios[i].caption), colors);
    b->setObjectName(radios[i].name);
    *radios[i].button = b;
    // Fills by columns of three: i = 4, the first cursor, lands in row 1, column 1.
    cl->addWidget(b, i % 3, i / 3);
    // Roles are the table position plus one, the same numbering CheckedColorRole produces, so both
    // lists must keep one order.
    const int role = i + 1;
    OnRadioClick(b, [this, role] { LoadColorSample(role); });
  }
  // Must be a ColorShape although the member is a plain QFrame pointer: SetShape1Color casts it
  // without a check.
  Shape1 = new ColorShape(colors);
  Shape1->setObjectName("Shape1");
  Shape1->setFixedSize(48, 40);
  cl->addWidget(Shape1, 0, 2, 2, 1, Qt::AlignCenter);
  Button1 = new QPushButton(U("Цвет"), colors);
  Button1->setObjectName("Button1");
  // Push buttons in a dialog are auto-default, so this one would take over as the default button
  // on gaining focus; Button2 below is meant to hold that place.
  Button1->setAutoDefault(false);
  cl->addWidget(Button1, 2, 2);
  OnButtonClick(Button1, [this] { Button1Click(); });
  BackColorRadioButton->setChecked(true);
  // Set after the radio button, so aqua is the starting sample until LoadColorSample reads a real
  // colour.
  SetShape1Color(ColorFromTColor(clAqua));
  page->addWidget(colors);

  auto* marks = new QGroupBox(U("Маркеры графиков"), TabSheet2);
  marks->setObjectName("GroupBox10");
  auto* ml = new QGridLayout(marks);
  Graph_List = new QComboBox(marks);
  Graph_List->setObjectName("Graph_List");
  Graph_List->setToolTip(U("Выбор графика"));
  // The fixed names go in first, which makes the combo index equal to the item number GraphSeries
  // expects.
  for (const char* item : kGraphListItems) Graph_List->addItem(U(item));
  ml->addWidget(Graph_List, 0, 0, 1, 2);
  // Connected only after the list is filled: the first item added to an empty combo becomes
  // current, and GetMark uses GroupBox6 and other controls not created yet at this point.
  OnComboChange(Graph_List, [this] { GetMark(Graph_List); });

  RadioGroup2 = new QGroupBox(U("Тип марки"), marks);
  RadioGroup2->setObjectName("RadioGroup2");
  auto* rl = new QVBoxLayout(RadioGroup2);
  CheckBox34 = new QCheckBox(U("Видимость марки"), RadioGroup2);
  CheckBox34->setObjectName("CheckBox34");
  RadioButton3 = new QRadioButton(U("Значение по оси Y"), RadioGroup2);
  RadioButton3->setObjectName("RadioButton3");
  RadioButton6 = new QRadioButton(U("Значение по оси X"), RadioGroup2);
  RadioButton6->setObjectName("RadioButton6");
  // The two radio buttons share a parent and so exclude each other; the check box beside them
  // stays independent.
  RadioButton3->setChecked(true);
  rl->addWidget(CheckBox34);
  rl->addWidget(RadioButton3);
  rl->addWidget(RadioButton6);
  ml->addWidget(RadioGroup2, 1, 0);

  GroupBox6 = new QGroupBox(U("Маркер"), marks);
  GroupBox6->setObjectName("GroupBox6");
  auto* pl = new QVBoxLayout(GroupBox6);
  CheckBox35 = new QCheckBox(U("Видимость маркера"), GroupBox6);
  CheckBox35->setObjectName("CheckBox35");
  pl->addWidget(CheckBox35);
  pl->addWidget(new QLabel(U("Тип маркера:"), GroupBox6));
  Point_ComboBox = new QComboBox(GroupBox6);
  Point_ComboBox->setObjectName("Point_ComboBox");
  for (const char* name : kPointStyleNames) Point_ComboBox->addItem(U(name));
  pl->addWidget(Point_ComboBox);
  ml->addWidget(GroupBox6, 1, 1);

  Button2 = new QPushButton(U("Установить"), marks);
  Button2->setObjectName("Button2");
  Button2->setDefault(true);
  ml->addWidget(Button2, 2, 1, Qt::AlignRight);
  OnButtonClick(Button2, [this] { SetMark(Button2); });
  page->addWidget(marks, 1);
}

QColor TForm_Settings::Shape1Color() const {
  return shapeColor_;
}

// The colour is held twice: shapeColor_ is what Button1Click and Shape1Color read, fill is what
// gets painted. Change it only here to keep them equal.
void TForm_Settings::SetShape1Color(const QColor& c) {
  shapeColor_ = c;
  static_cast<ColorShape*>(Shape1)->fill = c;
  Shape1->update();
}

// Returns the role number SetChartColor takes, so CursColor1 at index 4 gives 5; 0 means that no
// button is checked.
int TForm_Settings::CheckedColorRole() const {
  const QRadioButton* radios[] = {
      BackColorRadioButton,     GridColorRadioButton, LabelColorRadioButton,
      AxisNameColorRadioButton, CursColor1,           CursColor2};
  for (int i = 0; i < 6; ++i)
    if (radios[i] && radios[i]->isChecked()) return i + 1;
  return 0;
}

void TForm_Settings::LoadColorSample(int role) {
  const TColor c = ChartRoleColor(session_, role);
  // With nothing to read from, the previous sample stays on show.
  if (c != clNone) SetShape1Color(ColorFromTColor(c));
}

// The dialog opens on the current sample, and cancelling leaves both sample and charts as they
// were.
void TForm_Settings::Button1Click() {
  QColor chosen = shapeColor_;
  if (!CurrentDialogs().ChooseColor(this, U("Цвет"), chosen)) return;
  SetShape1Color(chosen);
  const int role = CheckedColorRole();
  if (role == 0) return;
  SetChartColor(session_, role, TColorFromColor(chosen));
}

// Items 1 to 4 have marks only. SetMark and GetMark hide GroupBox6 by the same range, so the tests
// must change together; they differ only for index -1, where GraphSeries returns nothing to set.
bool TForm_Settings::GraphHasPointer(int item) {
  return item == 0 || item >= 5;
}

namespace {

// Series1 .. Series6 of the frequency table window; null while it is not built.
ChartSeries* TableSeriesOf(const Session& session, int n) {
  auto* t = dynamic_cast<TTable_Graph*>(session.Forms.View(ViewWindow::Modul));
  if (!t) return nullptr;
  ChartSeries* const series[] = {t->Series1, t->Series2, t->Series3,
                                 t->Series4, t->Series5, t->Series6};
  // n counts from 1; anything outside 1 to 6 gives null.
  return n >= 1 && n <= 6 ? series[n - 1] : nullptr;
}

}  // namespace

// Fixed items return exactly one entry, possibly null, so callers must test each pointer. Trend
// items return only real series, and the result may be empty.
std::vector<ChartSeries*> TForm_Settings::GraphSeries(int item) const {
  auto TableSeries = [this](int n) { return TableSeriesOf(session_, n); };
  auto window = [this](ViewWindow v) { return ChartOf(session_, v); };
  auto diagram = [this](ViewWindow v, int i) -> ChartSeries* {
    auto* d = dynamic_cast<DiagramWindow*>(session_.Forms.View(v));
    return d ? d->Points[i] : nullptr;
  };
  switch (item) {
    case 0:
      return {window(ViewWindow::Signal) ? window(ViewWindow::Signal)->Series1 : nullptr};
    case 1:
      return {window(ViewWindow::Spectr) ? window(ViewWindow::Spectr)->Series1 : nullptr};
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      // Items 2 to 7 map to Series1 to Series6: item 5 asks for n = 4 and gets Series4.
      return {TableSeries(item - 1)};
    case 8:
    case 9:
      return {diagram(ViewWindow::SN, item - 8)};
    case 10:
    case 11:
    case 12:
      return {diagram(ViewWindow::Kg, item - 10)};
    case 13:
    case 14:
    case 15:
      // Each diagram group subtracts its first item, so item 14 reads Points[1] of the SNF window.
      return {diagram(ViewWindow::SNF, item - 13)};
    default:
      break;
  }
  std::vector<ChartSeries*> out;
  auto* trend = dynamic_cast<TForm_Signal*>(session_.Forms.View(ViewWindow::Param));
  // Also catches index -1, when nothing is selected in the list. The first trend title is item 16.
  if (!trend || item < kFixedGraphItems || item >= Graph_List->count()) return out;
  const QString title = Graph_List->itemText(item);
  // Trend series are found by title, not by position, so parameters sharing a title are all
  // returned and are then set together.
  for (int n = 0; n < kParamCount; ++n)
    if (trend->ParamSelected[n] && trend->ParamSeries[n] && trend->ParamSeries[n]->Title() == title)
      out.push_back(trend->ParamSeries[n]);
  return out;
}

void TForm_Settings::SetSeriesMarks(ChartSeries* s) {
  s->SetMarksVisible(CheckBox34->isChecked());
  if (RadioButton3->isChecked()) {
    s->SetMarksStyle(chart::MarkStyle::Value);
  } else if (RadioButton6->isChecked()) {
    s->SetMarksStyle(chart::MarkStyle::XValue);
  } else {
    // With neither button checked, Value is used and the button is checked to show it.
    s->SetMarksStyle(chart::MarkStyle::Value);
    RadioButton3->setChecked(true);
  }
}

void TForm_Settings::SetSeriesPointer(ChartSeries* s) {
  s->SetPointerVisible(CheckBox35->isChecked());
  const int i = Point_ComboBox->currentIndex();
  // An empty selection is index -1 and leaves the series' symbol alone.
  if (i >= 0 && i < kPointerStyles) s->SetPointer(static_cast<chart::PointerStyle>(i));
}

// Reading can also write: the page offers only Y and X values, so a series in any other style,
// Percent for example, is switched to Value as soon as its graph is chosen.
void TForm_Settings::GetSeriesMarks(ChartSeries* s) {
  CheckBox34->setChecked(s->MarksVisible());
  if (s->MarksStyle() == chart::MarkStyle::XValue) {
    RadioButton6->setChecked(true);
  } else {
    RadioButton3->setChecked(true);
    s->SetMarksStyle(chart::MarkStyle::Value);
  }
}

void TForm_Settings::GetSeriesPointer(ChartSeries* s) {
  CheckBox35->setChecked(s->PointerVisible());
  const int i = static_cast<int>(s->Pointer());
  // A symbol outside the nine listed leaves the combo's previous choice standing.
  if (i >= 0 && i < kPointerStyles) Point_ComboBox->setCurrentIndex(i);
}

// The sender is ignored; the item comes from Graph_List. The controls' state goes to every series
// found, and windows not built are skipped.
void TForm_Settings::SetMark(QObject*) {
  const int item = Graph_List->currentIndex();
  GroupBox6->setVisible(!(item >= 1 && item <= 4));
  for (ChartSeries* s : GraphSeries(item)) {
    if (!s) continue;
    SetSeriesMarks(s);
    if (GraphHasPointer(item)) SetSeriesPointer(s);
  }
}

// The reverse of SetMark. When several series share a trend title each one overwrites the
// controls, so the last one's marks are shown, and a following SetMark gives that state to all of
// them.
void TForm_Settings::GetMark(QObject*) {
  const int item = Graph_List->currentIndex();
  GroupBox6->setVisible(!(item >= 1 && item <= 4));
  for (ChartSeries* s : GraphSeries(item)) {
    if (!s) continue;
    GetSeriesMarks(s);
    if (GraphHasPointer(item)) GetSeriesPointer(s);
  }
}

// Appending keeps the fixed items' numbers intact. Duplicates are not filtered: the same title
// added twice makes two entries, and both resolve to the same series.
void TForm_Settings::AddTrendTitle(const QString& title) {
  Graph_List->addItem(title);
}

void TForm_Settings::RemoveTrendTitle(const QString& title) {
  // Starts past the fixed items, so a trend title that equals a fixed name cannot remove it. One
  // call removes one entry, so repeated titles need as many removals as additions.
  for (int i = kFixedGraphItems; i < Graph_List->count(); ++i) {
    if (Graph_List->itemText(i) != title) continue;
    Graph_List->removeItem(i);
    return;
  }
}

}  // namespace vrk
