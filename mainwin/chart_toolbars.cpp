// The four chart toolbars of the main window (scale, units, colour, cursor): their controls,
// the binding to the active chart window and the actions on its chart.
#include "mainwin/chart_toolbars.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <cstring>

#include "chart/color.h"
#include "chart/export.h"
#include "controls/dialogs.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/string_table.h"
#include "mainwin/main_form.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "platform/system_error.h"
#include "views/axis_helpers.h"
#include "views/cursor_on_graph.h"
#include "views/distortion_diagram.h"
#include "views/frequency_diagram.h"
#include "views/level_diagram.h"
#include "views/mask_table.h"
#include "views/oscillogram_form.h"
#include "views/rand_form.h"
#include "views/result_form.h"
#include "views/spectrum_form.h"
#include "views/table_graph.h"
#include "views/trend_window.h"

namespace vrk {

// The single link between these toolbars and the table window, a function-local static.
// LinkTableWindow fills it and the window's destruction resets it to an empty value, so its
// function members must be tested before a call.
TableToolbarLink& TableToolbar() {
  static TableToolbarLink link;
  return link;
}

namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// A button at the end of the bar, or before the action given.
QToolButton* AddButton(QToolBar* tb, const char* name, const QString& hint, const QString& text,
                       bool checkable = false, QAction* before = nullptr) {
  auto* b = new QToolButton(tb);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setText(text);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Inserting before a fixed action keeps successive buttons in call order: with the same anchor,
  // the first button added ends up leftmost and the anchored widget stays to the right of them
  // all. A null anchor appends instead.
  if (before)
    tb->insertWidget(before, b);
  else
    tb->addWidget(b);
  return b;
}

QToolButton* AddIconButton(QToolBar* tb, const char* name, const QString& hint,
                           QStyle::StandardPixmap icon, QAction* before) {
  QToolButton* b = AddButton(tb, name, hint, hint, false, before);
  b->setIcon(tb->style()->standardIcon(icon));
  // AddButton has set the text-only style, so this must follow it. The hint passed as text stays
  // stored on the button but is not drawn.
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return b;
}

QLineEdit* AddReadout(QToolBar* tb, const char* name, int width) {
  auto* e = new QLineEdit(tb);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFixedWidth(width);
  // With no focus policy a click on a read-out leaves the keyboard focus where it was.
  e->setFocusPolicy(Qt::NoFocus);
  tb->addWidget(e);
  return e;
}

// The disabled look stays grey, so that a button the binding switched off looks it.
void SetFontColor(QAbstractButton* b, TColor c) {
  QPalette p = b->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
    p.setColor(g, QPalette::ButtonText, ColorFromTColor(c));
  b->setPalette(p);
}

// The palette is where a button's colour is kept: SetFontColor writes it and CursSerColor reads it
// back through here.
TColor FontColor(const QAbstractButton* b) {
  return TColorFromColor(b->palette().color(QPalette::ButtonText));
}

// A colour-bar button keeps the caption its binding gave it, but shows it only while enabled:
// a disabled button would otherwise name a series or axis of the window bound before.
constexpr const char* kCaption = "vrkCaption";

QString Caption(const QAbstractButton* b) {
  return b->property(kCaption).toString();
}

// Hiding touches the text and leaves the property alone, so enabling the button again brings the
// caption back with no new binding.
void ShowCaption(QAbstractButton* b) {
  b->setText(b->isEnabled() ? Caption(b) : QString());
}

// May be called on a disabled button: the caption is stored and appears once the button is
// enabled. CheckBar can therefore caption a button and switch it off in either order.
void SetCaption(QAbstractButton* b, const QString& text) {
  b->setProperty(kCaption, text);
  ShowCaption(b);
}

// Follows every change of a button's enabled state, its toolbar's included.
class CaptionWhileEnabled : public QObject {
 public:
  using QObject::QObject;
  // Qt delivers EnabledChange after the state has switched, so ShowCaption already reads the new
  // one. Returning false passes the event on to the button, which still has to react to it itself.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::EnabledChange)
      if (auto* b = qobject_cast<QAbstractButton*>(o)) ShowCaption(b);
    return false;
  }
};

// The cursors of every chart window report to the cursor toolbar.
class MainCursorBar : public CursorBar {
 public:
  explicit MainCursorBar(TMainForm* f) : f_(f) {}
  // In these methods c is zero for the first cursor and non-zero for the second.
  bool CursDown(int c) const override { return (c ? f_->Curs2 : f_->Curs1)->isChecked(); }
  // The pair shares an exclusive group, so the chosen button has to be checked first: such a group
  // refuses to uncheck its current button. By the second call the other one is already released.
  // Setting the state from code emits no clicked signal, so Curs1Click and Curs2Click do not run.
  void SetCursDown(int c) override {
    (c ? f_->Curs2 : f_->Curs1)->setChecked(true);
    (c ? f_->Curs1 : f_->Curs2)->setChecked(false);
  }
  bool CursSerDown(int c) const override { return (c ? f_->CursSer2 : f_->CursSer1)->isChecked(); }
  TColor CursSerColor(int c) const override { return FontColor(c ? f_->CursSer2 : f_->CursSer1); }
  // The field is used directly as the index, so the order of edits must follow the Field
  // enumerators: x and y of the first cursor, x and y of the second, then the two differences.
  void SetReadout(Field field, const QString& text) override {
    QLineEdit* const edits[] = {f_->Curs1x, f_->Curs1y,   f_->Curs2x,
                                f_->Curs2y, f_->CursDelx, f_->CursDely};
    edits[field]->setText(text);
  }

 private:
  TMainForm* f_;
};

// Sets the Recheck flag on the given mask kinds, which are the same indexes that CheckBar and
// MaskColorClick use. Without a mask table it does nothing; the kinds themselves are not
// range-checked.
void Recheck(std::initializer_list<int> kinds) {
  MaskTable* table = Masks();
  if (!table) return;
  for (int k : kinds) (*table)[k].Recheck = true;
}

// The colour bar's axis buttons and Graph_Button4 as the table window reads and captions them.
class MainTableAxisButtons : public TableAxisButtons {
 public:
  explicit MainTableAxisButtons(TMainForm* f) : f_(f) {}
  bool RightScaleDown() const override { return f_->RightScale_Button->isChecked(); }
  // Checks one button of the pair and leaves it to the exclusive group to release the other. No
  // clicked signal follows, so LeftScale_ButtonClick does not call back into the table window.
  void SetRightScaleDown(bool down) override {
    (down ? f_->RightScale_Button : f_->LeftScale_Button)->setChecked(true);
  }
  // The captions go through SetCaption and not setText, or a text given while the button is
  // disabled would show at once and be lost at the next change of state.
  void SetLeftScaleCaption(const QString& text) override { SetCaption(f_->LeftScale_Button, text); }
  void SetRightScaleCaption(const QString& text) override {
    SetCaption(f_->RightScale_Button, text);
  }
  void SetGraphButton4Caption(const QString& text) override { SetCaption(f_->Graph_Button4, text); }

 private:
  TMainForm* f_;
};

}  // namespace

// Points the toolbars at a table window. The lambdas keep the raw window pointer, which is why the
// link is emptied when that window is destroyed. The reset does not look at which window the link
// holds, so one table window is to be linked at a time.
void LinkTableWindow(TMainForm* main, TTable_Graph* w) {
  TableToolbarLink& t = TableToolbar();
  // CheckBar returns early while a table window is expected and Window is still null.
  t.Expected = true;
  t.Window = w;
  // Series are numbered from 1: n = 4 gives s[3], which is Series4, while 0 or 9 gives null. The
  // array is built anew on each call, so it reads the window's present pointers.
  t.Series = [w](int n) -> chart::ChartSeries* {
    chart::ChartSeries* const s[] = {w->Series1, w->Series2, w->Series3, w->Series4,
                                     w->Series5, w->Series6, w->Series7, w->Series8};
    return n >= 1 && n <= 8 ? s[n - 1] : nullptr;
  };
  t.SwitchRightAxis = [w] { w->SwitchRightAxis(); };
  t.ScaleButtonClick = [w] { w->ScaleButtonClick(); };
  // Series3 is the parasitic modulation's bars.
  t.BarNarrowing = [w] { return w->Series3->Active() ? w->BarWidth / 2 : 0; };
  auto* buttons = new MainTableAxisButtons(main);
  w->SetAxisButtons(buttons);
  // The adapter is freed here, so the window must not delete it. The destroyed signal comes from
  // the QObject base destructor, after the window's own destructor has run, so the adapter
  // outlives that destructor too.
  QObject::connect(w, &QObject::destroyed, [buttons] {
    delete buttons;
    TableToolbar() = {};
  });
}

// Creates the controls on four toolbars that must already exist. Scale and unit buttons share one
// path: a click calls CheckBar with the button as sender, CheckBar refreshes the bars for the
// active window and then passes the button to ActionBar, which performs the action.
void TMainForm::BuildChartToolbars() {
  using SP = QStyle::StandardPixmap;
  QToolBar* scale = Scale_ToolBar2;
  // The spectrum step edit stays last on its bar.
  QAction* step = scale->actions().value(0);
  auto scaleButton = [&](const char* name, const char* hint, SP icon) {
    return AddIconButton(scale, name, U(hint), icon, step);
  };
  Restore_ToolButton =
      scaleButton("Restore_ToolButton", "Восстановить масштаб", SP::SP_DirHomeIcon);
  Zoom_ToolButton = scaleButton("Zoom_ToolButton", "Увеличить", SP::SP_TitleBarMaxButton);
  UndoZoom_ToolButton = scaleButton("UndoZoom_ToolButton", "Уменьшить", SP::SP_TitleBarMinButton);
  ZoomY_ToolButton =
      scaleButton("ZoomY_ToolButton", "Увеличение по  Y", SP::SP_ToolBarVerticalExtensionButton);
  ZoomX_ToolButton =
      scaleButton("ZoomX_ToolButton", "Увеличение по X", SP::SP_ToolBarHorizontalExtensionButton);
  StepUp_ToolButton = scaleButton("StepUp_ToolButton", "Сдвиг вверх", SP::SP_ArrowUp);
  StepDown_ToolButton = scaleButton("StepDown_ToolButton", "Сдвиг вниз", SP::SP_ArrowDown);
  StepLeft_ToolButton = scaleButton("StepLeft_ToolButton", "Сдвиг влево", SP::SP_ArrowLeft);
  StepRight_ToolButton = scaleButton("StepRight_ToolButton", "Сдвиг вправо", SP::SP_ArrowRight);
  SavePict_ToolButton =
      scaleButton("SavePict_ToolButton", "Запись графика в файл", SP::SP_DialogSaveButton);
  Clear_ToolButton = scaleButton("Clear_ToolButton", "Очистить форму", SP::SP_DialogResetButton);
  // SavePict_ToolButton is left out because it has a slot of its own and ActionBar has no case for
  // it.
  for (QToolButton* b : {Restore_ToolButton, Zoom_ToolButton, UndoZoom_ToolButton, ZoomY_ToolButton,
                         ZoomX_ToolButton, StepUp_ToolButton, StepDown_ToolButton,
                         StepLeft_ToolButton, StepRight_ToolButton, Clear_ToolButton})
    connect(b, &QToolButton::clicked, this, [this, b] { CheckBar(b); });
  connect(SavePict_ToolButton, &QToolButton::clicked, this, &TMainForm::SavePict_ToolButtonClick);

  // The units bar: the unit buttons before the time span, the removal list after it.
  QToolBar* units = SelSignal_ToolBar5;
  QAction* span = units->actions().value(0);
  const QString unitHint = U("Единицы измерения вертикальной оси");
  // A button group is exclusive by default, so one unit is checked at a time.
  auto* unitGroup = new QButtonGroup(this);
  auto unit = [&](const char* name, const char* text) {
    QToolButton* b = AddButton(units, name, unitHint, U(text), true, span);
    unitGroup->addButton(b);
    connect(b, &QToolButton::clicked, this, [this, b] { CheckBar(b); });
    return b;
  };
  dB_Button = unit("dB_Button", "дБ");
  dBm_Button = unit("dBm_Button", "дБм");
  Hz_Button = unit("Hz_Button", "Гц");
  Procent_Button = unit("Procent_Button", "%");
  Cht_Button = unit("Cht_Button", "шт");
  Gr_Button = unit("Gr_Button", "град");
  Otn_Button = unit("Otn_Button", "отн");
  ms_Button = unit("ms_Button", "мс");
  Om_Button = unit("Om_Button", "Ом");
  Farad_Button = unit("Farad_Button", "мкФ");
  mGn_Button = unit("mGn_Button", "мГн");
  dBm_Button->setChecked(true);
  ComboBox1 = new QComboBox(units);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setToolTip(U("Исключение графиков"));
  ComboBox1->setMinimumContentsLength(12);
  // Together with the minimum length of 12 this fixes the width of the list, which would otherwise
  // follow the length of the series titles put into it.
  ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  units->addWidget(ComboBox1);
  // The activated signal comes from a choice by the user and not from setCurrentIndex, so the
  // reset at the end of ComboBox1Change does not trigger the slot again.
  connect(ComboBox1, &QComboBox::activated, this, &TMainForm::ComboBox1Change);

  // The colour bar.
  QToolBar* colour = Color_ToolBar7;
  auto* axisGroup = new QButtonGroup(this);
  LeftScale_Button =
      AddButton(colour, "LeftScale_Button", U("Управление масштабом по левой оси"), U("мс"), true);
  RightScale_Button = AddButton(colour, "RightScale_Button",
                                U("Управление масштабом по правой оси"), U("дБ"), true);
  axisGroup->addButton(LeftScale_Button);
  axisGroup->addButton(RightScale_Button);
  RightScale_Button->setChecked(true);
  // The width of a caption, so that the bar does not jump when a binding hides them.
  for (QToolButton* b : {LeftScale_Button, RightScale_Button})
    b->setMinimumWidth(b->sizeHint().width());
  // Comes after the width is measured and before the caption filter is installed. The text is
  // therefore still on the button when the loop below copies it into the caption property.
  LeftScale_Button->setEnabled(false);
  RightScale_Button->setEnabled(false);
  connect(LeftScale_Button, &QToolButton::clicked, this, &TMainForm::LeftScale_ButtonClick);
  connect(RightScale_Button, &QToolButton::clicked, this, &TMainForm::LeftScale_ButtonClick);
  // These buttons start with neither text nor hint; CheckBar supplies both. The frame and the
  // minimum width keep an empty button visible and the bar steady.
  auto graph = [&](const char* name, void (TMainForm::*slot)()) {
    QToolButton* b = AddButton(colour, name, QString(), QString());
    b->setAutoRaise(false);
    b->setMinimumWidth(60);
    connect(b, &QToolButton::clicked, this, slot);
    return b;
  };
  Graph_Button1 = graph("Graph_Button1", &TMainForm::Graph_Button1Click);
  Graph_Button2 = graph("Graph_Button2", &TMainForm::Graph_Button2Click);
  Graph_Button3 = graph("Graph_Button3", &TMainForm::Graph_Button3Click);
  Graph_Button4 = graph("Graph_Button4", &TMainForm::Graph_Button4Click);
  Graph_Button5 = graph("Graph_Button5", &TMainForm::Graph_Button5Click);
  Graph_Button6 = graph("Graph_Button6", &TMainForm::Graph_Button6Click);
  Graph_Button7 = graph("Graph_Button7", &TMainForm::Graph_Button7Click);
  auto* captions = new CaptionWhileEnabled(colour);
  for (QToolButton* b :
       {LeftScale_Button, RightScale_Button, Graph_Button1, Graph_Button2, Graph_Button3,
        Graph_Button4, Graph_Button5, Graph_Button6, Graph_Button7}) {
    // From here on, disabling a button blanks its text. SetCaption must store the present text
    // right away: for the two disabled axis buttons it saves the unit and then hides it.
    b->installEventFilter(captions);
    SetCaption(b, b->text());
  }
  // CheckBar switches Graph_Button4 on and off but never captions it, so this text holds until the
  // table window gives another through SetGraphButton4Caption.
  SetCaption(Graph_Button4, U("мкФ"));

  // The cursor bar: the steering pair, each cursor's follow button in its colour and read-outs.
  QToolBar* cursor = Cursor_ToolBar12;
  auto* cursGroup = new QButtonGroup(this);
  Curs1 = AddButton(cursor, "Curs1", U("Курсор 1"), U("1"), true);
  CursSer1 = AddButton(cursor, "CursSer1", U("Курсор 1 на графике"), U("К1"), true);
  Curs1x = AddReadout(cursor, "Curs1x", 72);
  Curs1y = AddReadout(cursor, "Curs1y", 64);
  cursor->addSeparator();
  Curs2 = AddButton(cursor, "Curs2", U("Курсор 2"), U("2"), true);
  CursSer2 = AddButton(cursor, "CursSer2", U("Курсор 2 на графике"), U("К2"), true);
  Curs2x = AddReadout(cursor, "Curs2x", 72);
  Curs2y = AddReadout(cursor, "Curs2y", 64);
  cursor->addSeparator();
  CursDelx = AddReadout(cursor, "CursDelx", 72);
  CursDely = AddReadout(cursor, "CursDely", 64);
  // The group holds just the two steering buttons. CursSer1 and CursSer2 stay outside it and can
  // be down together or not at all.
  cursGroup->addButton(Curs1);
  cursGroup->addButton(Curs2);
  Curs1->setChecked(true);
  SetFontColor(CursSer1, clRed);
  SetFontColor(CursSer2, clAqua);
  connect(Curs1, &QToolButton::clicked, this, &TMainForm::Curs1Click);
  connect(Curs2, &QToolButton::clicked, this, &TMainForm::Curs2Click);
  // ActionBar has no case for these two, so a click refreshes the bars and changes no chart here.
  // The new state can be read through CursSerDown.
  for (QToolButton* b : {CursSer1, CursSer2})
    connect(b, &QToolButton::clicked, this, [this, b] { CheckBar(b); });
  cursorBar_ = std::make_unique<MainCursorBar>(this);
  // The adapter reaches straight into the cursor controls, so it is registered once they exist.
  // The form keeps ownership and SetCursorBar receives a plain pointer.
  SetCursorBar(cursorBar_.get());
}

namespace {

QWidget* ActiveChild(const TMainForm* f) {
  QMdiSubWindow* sub = f->MdiArea ? f->MdiArea->activeSubWindow() : nullptr;
  return sub ? sub->widget() : nullptr;
}

// The active window; a window that reports its own activation counts as active even before the
// MDI area has caught up with it.
QWidget* ActiveChild(const TMainForm* f, QObject* sender) {
  // A toolbar button is a widget too, but its parent is a toolbar and not an MDI subwindow, so it
  // falls through to the area's active window. A null sender takes the same path.
  if (auto* w = qobject_cast<QWidget*>(sender)) {
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (sub && sub->mdiArea() == f->MdiArea && (sub->windowState() & Qt::WindowActive)) return w;
  }
  return ActiveChild(f);
}

// The active window as one of the seven chart windows, else null.
ChartWindow* ActiveChartWindow(const TMainForm* f, QObject* sender = nullptr) {
  QWidget* w = ActiveChild(f, sender);
  if (!w) return nullptr;
  const FormRegistry& v = f->Forms;
  ChartWindow* const charts[] = {v.Form_Bar,           v.Form_Signal, v.Form_Spectr_Signal,
                                 v.Form_DiagLev,       v.Form_KgDiag, v.Form_FreqDiag,
                                 TableToolbar().Window};
  for (ChartWindow* c : charts)
    if (c && w == c) return c;
  return nullptr;
}

// Null when no table window is linked or the number is outside 1 to 8; callers have to test the
// result.
chart::ChartSeries* TableSeries(int n) {
  const TableToolbarLink& t = TableToolbar();
  return t.Series ? t.Series(n) : nullptr;
}

}  // namespace

// ToolbarFlags[5] has the last word: while it is false the bar stays disabled, whatever the active
// window asks for. The other three bars follow the same pattern with flags 6, 7 and 8.
void TMainForm::EnableScaleBar(bool on) {
  const bool e = on && ToolbarFlags[5];
  Scale_ToolBar2->setEnabled(e);
  for (QToolButton* b :
       {Restore_ToolButton, Zoom_ToolButton, UndoZoom_ToolButton, ZoomY_ToolButton,
        ZoomX_ToolButton, StepUp_ToolButton, StepDown_ToolButton, StepLeft_ToolButton,
        StepRight_ToolButton, SavePict_ToolButton, Clear_ToolButton})
    b->setEnabled(e);
}

void TMainForm::EnableUnitsBar(bool on) {
  const bool e = on && ToolbarFlags[6];
  SelSignal_ToolBar5->setEnabled(e);
  for (QToolButton* b : {dB_Button, dBm_Button, Hz_Button, Procent_Button, Cht_Button, Gr_Button,
                         Otn_Button, ms_Button, Om_Button, Farad_Button, mGn_Button})
    b->setEnabled(e);
  Interval_Sel_Par->setEnabled(e);
  ComboBox1->setEnabled(e);
}

// The buttons are set one by one because CheckBar disables some of them individually, and enabling
// the toolbar alone would not undo that. Each change also shows or hides the button's caption
// through the event filter.
void TMainForm::EnableColorBar(bool on) {
  const bool e = on && ToolbarFlags[7];
  Color_ToolBar7->setEnabled(e);
  for (QToolButton* b : {LeftScale_Button, RightScale_Button, Graph_Button1, Graph_Button2,
                         Graph_Button3, Graph_Button4, Graph_Button5, Graph_Button6, Graph_Button7})
    b->setEnabled(e);
}

void TMainForm::EnableCursorBar(bool on) {
  const bool e = on && ToolbarFlags[8];
  Cursor_ToolBar12->setEnabled(e);
  for (QWidget* w : std::initializer_list<QWidget*>{Curs1, CursSer1, Curs1x, Curs1y, Curs2,
                                                    CursSer2, Curs2x, Curs2y, CursDelx, CursDely})
    w->setEnabled(e);
}

// Brings the four bars in line with the active window and the signal type, then lets ActionBar
// carry out the sender's action. The sender may be a toolbar button, a window reporting its
// activation, or null. Nothing happens until the windows and bars tested first exist, so early
// calls during start-up have no effect.
void TMainForm::CheckBar(QObject* sender) {
  const TableToolbarLink& table = TableToolbar();
  if (!Forms.Form_Bar || !Forms.Form_Signal || !Forms.Form_Spectr_Signal || !Forms.Form_DiagLev ||
      !Forms.Form_KgDiag || (table.Expected && !table.Window) || !Scale_ToolBar2 ||
      !SelSignal_ToolBar5 || !Color_ToolBar7 || !Cursor_ToolBar12)
    return;
  QWidget* w = ActiveChild(this, sender);
  // The test of w matters: with no active window and a result form not yet created, two null
  // pointers would compare equal and switch all the bars off.
  if (w && (w == static_cast<QWidget*>(Forms.Form_Result) ||
            w == static_cast<QWidget*>(Forms.Rand_Form))) {
    EnableScaleBar(false);
    EnableUnitsBar(false);
    EnableColorBar(false);
    EnableCursorBar(false);
    return;
  }
  EnableCursorBar(true);
  const int mode = Host().SignalType();
  // The base state for the chart windows other than Form_Signal, which is the one that gets the
  // units bar.
  auto standard = [this] {
    EnableScaleBar(true);
    EnableUnitsBar(false);
    EnableColorBar(true);
  };
  // Must run after standard, since EnableColorBar sets all nine buttons and would switch these on
  // again.
  auto off = [](std::initializer_list<QToolButton*> buttons) {
    for (QToolButton* b : buttons) b->setEnabled(false);
  };
  // A series button takes the series' title and colour, a mask button "M: " and the title with
  // the mask kind's colour.
  auto series = [](QToolButton* b, const chart::ChartSeries* s) {
    if (!s) return;
    SetCaption(b, s->Title());
    SetFontColor(b, s->Color());
  };
  auto mask = [](QToolButton* b, const chart::ChartSeries* s, int kind) {
    if (!s) return;
    SetCaption(b, "M: " + s->Title());
    // A kind without a mask leaves the colour as it was; the caption is set either way.
    if (const TMASK* m = MaskOf(kind)) SetFontColor(b, m->Color);
  };
  ChartWindow* cw = ActiveChartWindow(this, sender);
  if (cw && cw == Forms.Form_Bar) {
    standard();
    const bool echo = mode == -6;
    SetCaption(Graph_Button1, echo ? U("Эхо") : U("Спектр"));
    SetFontColor(Graph_Button1, Forms.Form_Bar->Series1->Color());
    off({Graph_Button2, Graph_Button3, Graph_Button4, Graph_Button5, Graph_Button6, Graph_Button7,
         LeftScale_Button, RightScale_Button});
  } else if (cw && cw == Forms.Form_Signal) {
    EnableScaleBar(true);
    EnableUnitsBar(true);
    EnableColorBar(false);
  } else if (cw && cw == Forms.Form_Spectr_Signal) {
    standard();
    SetCaption(Graph_Button1, U("Сигнал"));
    SetFontColor(Graph_Button1, Forms.Form_Spectr_Signal->Series1->Color());
    off({Graph_Button2, Graph_Button3, Graph_Button4, Graph_Button5, Graph_Button6, Graph_Button7,
         LeftScale_Button, RightScale_Button});
  } else if (cw && cw == table.Window) {
    standard();
    off({Graph_Button7});
    // With mode -1 buttons 1 to 3 stand for series 4 to 6, button 5 for mask kind 1 on series 4
    // and button 6 for kind 0 on series 6. Mode -9 differs in that button 2 is switched off, which
    // also hides the caption just given to it.
    if (mode == -9 || mode == -1) {
      series(Graph_Button1, TableSeries(4));
      series(Graph_Button2, TableSeries(5));
      series(Graph_Button3, TableSeries(6));
      if (mode == -9) off({Graph_Button2});
      off({Graph_Button4});
      mask(Graph_Button5, TableSeries(4), 1);
      mask(Graph_Button6, TableSeries(6), 0);
    } else if (mode == -7) {
      // Graph_Button4 and the two axis buttons stay enabled here; their clicks go to the table
      // window through the link.
      series(Graph_Button1, TableSeries(4));
      series(Graph_Button2, TableSeries(5));
      series(Graph_Button3, TableSeries(6));
      off({Graph_Button6});
      mask(Graph_Button5, TableSeries(4), 8);
    } else if (mode == 0) {
      SetCaption(Graph_Button1, U("Сел.Пом."));
      if (const chart::ChartSeries* s = TableSeries(1)) SetFontColor(Graph_Button1, s->Color());
      SetCaption(Graph_Button2, U("Сел.Пом.Пс"));
      if (const chart::ChartSeries* s = TableSeries(2)) SetFontColor(Graph_Button2, s->Color());
      off({Graph_Button3, Graph_Button4, Graph_Button5, Graph_Button6, LeftScale_Button,
           RightScale_Button});
    } else if (mode > 0) {
      SetCaption(Graph_Button1, U("Пар.Мод."));
      if (const chart::ChartSeries* s = TableSeries(3)) SetFontColor(Graph_Button1, s->Color());
      off({Graph_Button2, Graph_Button3, Graph_Button4, Graph_Button5, Graph_Button6, Graph_Button7,
           LeftScale_Button, RightScale_Button});
    } else {
      // No series of the window to recolour in these modes: the buttons would do nothing.
      off({Graph_Button1, Graph_Button2, Graph_Button3, Graph_Button6});
    }
  } else if (cw && cw == Forms.Form_DiagLev) {
    standard();
    off({Graph_Button4, LeftScale_Button, RightScale_Button});
    const auto& p = Forms.Form_DiagLev->Points;
    // Points[0] carries mask kind 4 in mode -2 and kind 2 in the positive modes, where Points[1]
    // joins it with kind 3. Any other mode turns off the colour bar that standard has just
    // enabled. MaskColorClick repeats this mapping, so the two must change together.
    if (mode == -2) {
      series(Graph_Button1, p[0]);
      off({Graph_Button2, Graph_Button3, Graph_Button6, Graph_Button7});
      mask(Graph_Button5, p[0], 4);
    } else if (mode > 0) {
      series(Graph_Button1, p[0]);
      series(Graph_Button2, p[1]);
      off({Graph_Button3, Graph_Button7});
      mask(Graph_Button5, p[0], 2);
      mask(Graph_Button6, p[1], 3);
    } else {
      EnableColorBar(false);
    }
  } else if (cw && cw == Forms.Form_KgDiag) {
    standard();
    off({Graph_Button4, LeftScale_Button, RightScale_Button});
    const auto& p = Forms.Form_KgDiag->Points;
    if (mode == -3 || mode > 0) {
      for (int i = 0; i < 3; ++i)
        series(std::array{Graph_Button1, Graph_Button2, Graph_Button3}[i], p[i]);
      // The mask belongs to the third series, not the first.
      mask(Graph_Button5, p[2], 5);
      off({Graph_Button6, Graph_Button7});
    } else {
      EnableColorBar(false);
    }
  } else if (cw && cw == Forms.Form_FreqDiag) {
    standard();
    off({Graph_Button4, LeftScale_Button, RightScale_Button});
    const auto& p = Forms.Form_FreqDiag->Points;
    if (mode > 0) {
      for (int i = 0; i < 3; ++i)
        series(std::array{Graph_Button1, Graph_Button2, Graph_Button3}[i], p[i]);
      // Buttons 5, 6 and 7 map to kinds 0, 6 and 7 in the order of the three series.
      mask(Graph_Button5, p[0], 0);
      mask(Graph_Button6, p[1], 6);
      mask(Graph_Button7, p[2], 7);
    } else {
      EnableColorBar(false);
    }
  }
  if (cw) {
    // Only the spectrum outside echo has a display step to set.
    Freq_Spectr->setEnabled(cw == Forms.Form_Bar && mode != -6);
    // Runs once the bars are set. When the sender is not one of the scale or unit buttons,
    // ActionBar finds no match and leaves the chart alone.
    ActionBar(sender, &cw->Chart1, cw);
  }
  // The hints are built from the visible text, so this comes after all captioning and enabling.
  // For a disabled button the part after the colon is empty.
  for (QToolButton* b : {Graph_Button1, Graph_Button2, Graph_Button3})
    b->setToolTip(U("Цвет графика") + ": " + b->text());
  for (QToolButton* b : {Graph_Button5, Graph_Button6, Graph_Button7})
    b->setToolTip(U("Цвет маски") + ": " + b->text());
}

// Finds the action by comparing the sender with the buttons, and performs it on the given chart.
// The window decides the extra work: a graph update, a mask recheck or a change of units.
void TMainForm::ActionBar(QObject* sender, chart::Chart* chart, QWidget* window) {
  if (!sender || !chart) return;
  if (sender == Restore_ToolButton) {
    chart->UndoZoom();
    DrawChart(window, chart);
    return;
  }
  if (sender == Zoom_ToolButton || sender == UndoZoom_ToolButton) {
    // Despite its name, UndoZoom_ToolButton does not restore the view: it zooms by 80 percent
    // where Zoom_ToolButton uses 120. The call to UndoZoom belongs to Restore_ToolButton above.
    chart->ZoomPercent(sender == Zoom_ToolButton ? 120 : 80);
    DrawChart(window, chart);
    return;
  }
  const std::pair<QToolButton*, int> steps[] = {
      {ZoomY_ToolButton, 1},    {ZoomX_ToolButton, 2},    {StepUp_ToolButton, 7},
      {StepDown_ToolButton, 8}, {StepLeft_ToolButton, 9}, {StepRight_ToolButton, 10}};
  for (const auto& [button, code] : steps) {
    if (sender != button) continue;
    const TableToolbarLink& table = TableToolbar();
    // Non-zero only for the table window, and there only while its Series3 is active. The null
    // test keeps a call without a window from matching an empty link.
    const int narrow =
        table.Window && window == table.Window && table.BarNarrowing ? table.BarNarrowing() : 0;
    StepZoomRect(*chart, code, narrow);
    DrawChart(window, chart);
    return;
  }
  if (sender == Clear_ToolButton) {
    for (int i = 0; i < chart->SeriesCount(); ++i) chart->Series(i)->Clear();
    // The kinds listed are those CheckBar binds to each window, so a mask added to a window there
    // needs its number here as well. For Form_DiagLev, kinds 2 and 3 come from the positive modes
    // and 4 from mode -2.
    if (window && window == static_cast<QWidget*>(Forms.Form_DiagLev)) Recheck({2, 3, 4});
    if (window && window == static_cast<QWidget*>(Forms.Form_KgDiag)) Recheck({5});
    if (window && window == static_cast<QWidget*>(Forms.Form_FreqDiag)) Recheck({0, 6, 7});
    // Does not go through DrawChart, so UpdateGraph is not run on the emptied chart.
    chart->Invalidate();
    return;
  }
  // The position in this array is the slot number given to SetUnitsSlot: dB_Button is 0 and
  // mGn_Button is 10. Reordering the entries changes the units selected, and kUnitSlots must not
  // exceed the eleven entries.
  QToolButton* const unitButtons[] = {dB_Button,  dBm_Button,   Hz_Button,  Procent_Button,
                                      Cht_Button, Gr_Button,    Otn_Button, ms_Button,
                                      Om_Button,  Farad_Button, mGn_Button};
  for (int slot = 0; slot < kUnitSlots; ++slot) {
    if (sender != unitButtons[slot]) continue;
    if (Forms.Form_Signal && window == static_cast<QWidget*>(Forms.Form_Signal))
      Forms.Form_Signal->SetUnitsSlot(slot);
    return;
  }
}

void TMainForm::DrawChart(QWidget* window, chart::Chart* chart) {
  // Form_Signal and Form_FreqDiag are not in the list, so for them the chart is repainted without
  // UpdateGraph. Every entry is a chart window, which the cast below depends on.
  QWidget* const redrawn[] = {Forms.Form_Bar, Forms.Form_DiagLev, Forms.Form_KgDiag,
                              Forms.Form_Spectr_Signal, TableToolbar().Window};
  for (QWidget* w : redrawn)
    if (w && w == window) static_cast<ChartWindow*>(w)->UpdateGraph();
  if (chart) chart->Repaint();
}

void TMainForm::Graph_Button1Click() {
  SeriesColorClick(1);
}
void TMainForm::Graph_Button2Click() {
  SeriesColorClick(2);
}
void TMainForm::Graph_Button3Click() {
  SeriesColorClick(3);
}
void TMainForm::Graph_Button5Click() {
  MaskColorClick(5);
}
void TMainForm::Graph_Button6Click() {
  MaskColorClick(6);
}
void TMainForm::Graph_Button7Click() {
  MaskColorClick(7);
}

// Resolves the button to a series by window and signal type, with the same mapping as CheckBar;
// the two must stay in step, or a button would recolour a series other than the one it names. In
// mode -7, for example, button 2 of the table window leads to series 5.
void TMainForm::SeriesColorClick(int button) {
  ChartWindow* cw = ActiveChartWindow(this);
  if (!cw) return;
  const int mode = Host().SignalType();
  const TableToolbarLink& table = TableToolbar();
  chart::ChartSeries* s = nullptr;
  QString caption;
  bool pen = false;  // line series whose pen follows the colour
  auto pick = [&](chart::ChartSeries* series, const char* text) {
    s = series;
    caption = U(text);
  };
  if (cw == Forms.Form_Bar) {
    if (button == 1) pick(Forms.Form_Bar->Series1, mode == -6 ? "Эхограмма" : "Спектр сигнала");
    pen = true;
  } else if (cw == Forms.Form_Spectr_Signal) {
    if (button == 1) pick(Forms.Form_Spectr_Signal->Series1, "Сигнал");
  } else if (cw == table.Window) {
    const bool mcs = mode == -9 || mode == -1;
    if (mode == 0) {
      if (button == 1) pick(TableSeries(1), "Селективные помехи - невзвешенные");
      if (button == 2) pick(TableSeries(2), "Селективные помехи - псофометрические");
      pen = true;
    } else if (mcs) {
      if (button == 1) pick(TableSeries(4), "ГВП");
      if (button == 2) pick(TableSeries(5), "Сиг/Шум");
      if (button == 3) pick(TableSeries(6), "АЧХ");
    } else if (mode == -7) {
      if (button == 1) pick(TableSeries(4), "Импеданс");
      if (button == 2) pick(TableSeries(5), "С(мкФ)");
      if (button == 3) pick(TableSeries(6), "L(мГн)");
    } else if (mode > 0) {
      if (button == 1) pick(TableSeries(3), "Затухание продуктов паразитной модуляции");
    }
  } else if (cw == Forms.Form_DiagLev) {
    const auto& p = Forms.Form_DiagLev->Points;
    if (button == 1 && (mode == -2 || mode > 0)) pick(p[0], "Сиг/Шум(L)");
    if (button == 2 && mode > 0) pick(p[1], "С/ШумПс(L)");
  } else if (cw == Forms.Form_KgDiag) {
    const auto& p = Forms.Form_KgDiag->Points;
    if (mode == -3) {
      if (button == 1) pick(p[0], "Продукты нелинейных искажений 2-го  порядка K2(L)");
      if (button == 2) pick(p[1], "Продукты нелинейных искажений 3-го  порядка К3(L)");
      if (button == 3) pick(p[2], "Продукты нелинейных искажений 2-го и 3-го порядка К+(L)");
    } else if (mode > 0) {
      if (button == 1) pick(p[0], "Коэффициент 2-й гармоники K2(L)");
      if (button == 2) pick(p[1], "Коэффициент 3-й гармоники K3(L)");
      if (button == 3) pick(p[2], "Коэффициент 2-й и 3-й гармоник К+(L)");
    }
  } else if (cw == Forms.Form_FreqDiag) {
    const auto& p = Forms.Form_FreqDiag->Points;
    if (mode > 0) {
      if (button == 1) pick(p[0], "Затухание A(f)");
      if (button == 2) pick(p[1], "С/ШумПс(f)");
      if (button == 3) pick(p[2], "Сиг/Шум(f)");
    }
  }
  // Covers a combination with no series as well as a pick whose series pointer was itself null.
  if (!s) return;
  ChooseSeriesColor(cw->Chart1, *s, caption);
  QToolButton* const buttons[] = {Graph_Button1, Graph_Button2, Graph_Button3};
  // The colour is read back from the series, so button and series agree whatever was chosen in the
  // dialog.
  SetFontColor(buttons[button - 1], s->Color());
  if (pen) s->SetLinePenColor(s->Color());
}

// Derives the mask kind from the button, the signal type and, in the positive modes, the window.
// There button 5 means kind 0 on Form_FreqDiag, 5 on Form_KgDiag and 2 on Form_DiagLev. A kind of
// -1 means there is no mask to colour, and the click ends before the dialog.
void TMainForm::MaskColorClick(int button) {
  ChartWindow* cw = ActiveChartWindow(this);
  const int mode = Host().SignalType();
  const bool freq = cw && cw == Forms.Form_FreqDiag, kg = cw && cw == Forms.Form_KgDiag,
             lev = cw && cw == Forms.Form_DiagLev;
  int kind = -1;
  if (button == 5) {
    if (mode == -9 || mode == -1)
      kind = 1;
    else if (mode == -7)
      kind = 8;
    else if (mode == -3)
      kind = 5;
    else if (mode == -2)
      kind = 4;
    else if (mode > 0)
      kind = freq ? 0 : kg ? 5 : lev ? 2 : -1;
  } else if (button == 6) {
    if (mode == -9 || mode == -1)
      kind = 0;
    else if (mode > 0)
      kind = freq ? 6 : lev ? 3 : -1;
  } else if (button == 7) {
    if (mode > 0 && freq) kind = 7;
  }
  MaskTable* table = Masks();
  if (kind < 0 || !table) return;
  TMASK& m = (*table)[kind];
  QToolButton* b = button == 5 ? Graph_Button5 : button == 6 ? Graph_Button6 : Graph_Button7;
  // Passed in as the present colour and changed by the dialog; when ChooseColor returns false, the
  // mask and the button keep theirs.
  QColor colour = ColorFromTColor(m.Color);
  if (!CurrentDialogs().ChooseColor(this, b->text(), colour)) return;
  m.Color = TColorFromColor(colour);
  SetFontColor(b, m.Color);
  const bool tableWindow = cw && cw == TableToolbar().Window;
  // Each term implies a non-null cw, and the repaint below relies on that. A new term has to keep
  // this property.
  const bool repaint = button == 7 ? freq : tableWindow || lev || freq || (kg && button == 5);
  if (repaint) cw->Chart1.Repaint();
}

// The function is empty while no table window is linked, and the click then does nothing.
void TMainForm::Graph_Button4Click() {
  if (const auto& f = TableToolbar().SwitchRightAxis) f();
}

void TMainForm::LeftScale_ButtonClick() {
  if (const auto& f = TableToolbar().ScaleButtonClick) f();
}

// The exclusive group has already released the other button when clicked arrives, so this call
// confirms a state that is in place.
void TMainForm::Curs1Click() {
  Curs2->setChecked(!Curs1->isChecked());
}

void TMainForm::Curs2Click() {
  Curs1->setChecked(!Curs2->isChecked());
}

void TMainForm::ComboBox1Change() {
  const QString title = ComboBox1->currentText();
  if (title.isEmpty()) return;
  // The qualifier selects the free function of the same name; without it the call would resolve to
  // this method.
  vrk::ComboBox1Change(session_, title);
  // Leaves the box blank, so that a title already handled does not stay displayed as a selection.
  ComboBox1->setCurrentIndex(-1);
}

void TMainForm::SavePict_ToolButtonClick() {
  FileDialogRequest request;
  request.folder = ProgramDir + "PICTURE";
  request.fileName = "graphic";
  request.defaultExt = "wmf";
  request.filter = "(*.wmf)|*.wmf|(*.bmp)|*.bmp|" + LoadStr(96) + " (*.*)|*.*";
  QString name;
  bool existed = false;
  // Repeats until the name is new, the user agrees to replace the file, or the dialog returns an
  // empty name, which ends the save. Refusing to replace test.bmp opens the dialog again with
  // test.bmp offered; the folder is the PICTURE one again, since only the file name is carried
  // over.
  for (;;) {
    name = CurrentDialogs().SaveFile(nullptr, request);
    if (name.isEmpty()) return;
    existed = QFileInfo::exists(name);
    if (!existed) break;
    // The old file stays until a new picture has been written in full.
    if (AskReplaceFile(nullptr, name)) break;
    request.fileName = QFileInfo(name).fileName();
  }
  ChartWindow* cw = ActiveChartWindow(this);
  if (!cw) return;
  // The filter also admits *.*, so the name can carry an extension with no picture format. Nothing
  // has been written at this point, which makes the remark about the kept file true whenever one
  // existed.
  if (chart::PictureKindOf(name) == chart::PictureKind::None) {
    CurrentDialogs().MessageBox(nullptr,
                                U("Рисунок записывается только в файлы .wmf и .bmp: '") + name +
                                    U("' не записан.") +
                                    (existed ? U(" Прежний файл сохранён.") : QString()),
                                LoadStr(7), MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  // A non-zero result is a system error code and is shown as text after the file name.
  if (const int err = chart::SaveChartPicture(cw->Chart1, name))
    CurrentDialogs().MessageBox(nullptr, name + ": " + QString::fromStdString(SystemErrorText(err)),
                                LoadStr(5), MsgButtons::Ok, MsgIcon::Error);
}

// Switches a bar by its flag number, the same 5 to 8 that index ToolbarFlags in the Enable
// methods. The check mark is set before the handler runs. QAction::setChecked does not emit
// triggered, so the handler is called directly. Another flag with a menu item gets its check mark
// and nothing more.
void TMainForm::RunChartToolbarToggle(int flag, bool checked) {
  QAction* item = ToolbarItem(flag);
  if (!item) return;
  item->setChecked(checked);
  switch (flag) {
    case 5:
      N30Click();
      break;
    case 6:
      N31Click();
      break;
    case 7:
      N32Click();
      break;
    case 8:
      N45Click();
      break;
    default:
      break;
  }
}

}  // namespace vrk
