/*
 * Builds the frame window with its menus, toolbars, status bar and MDI area, and turns clicks into
 * actions on views, dialogs and session hooks. Start-up runs in stages: the constructor makes the
 * widgets and the live session, FormCreate restores the stored layout, and AppIdle finishes the
 * work once StartIdle has armed its timer and the event loop turns. The switchable toolbars share
 * one index across DockToolbar, ToolbarItem and ToolbarFlags, which ties bar, check mark and flag
 * together. A command found both in a menu and on a toolbar leads to one handler.
 */
#include "mainwin/main_form.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <clocale>
#include <cstring>

#include "controls/dialogs.h"
#include "controls/help_service.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "controls/screen_cursor.h"
#include "controls/string_table.h"
#include "controls/vcl.h"
#include "link/identification.h"
#include "mainwin/about_form.h"
#include "mainwin/globals.h"
#include "mainwin/live_session.h"
#include "mainwin/mdi_layout.h"
#include "mainwin/splash_form.h"
#include "mainwin/trend_catalogue.h"
#include "platform/work_mutex.h"
#include "session/session_state.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "views/cursor_on_graph.h"

namespace vrk {
namespace {

// Russian captions stand in this source as UTF-8 literals and pass through here on their way to
// Qt.
QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The line types in the order of the TypeLine items.
const char* const kTypeLineItems[] = {
    "PSTN 2  G  600",    "PSTN 2  M  600",      "PSTN 2  M  40000",   "PSTN 2 G 600  M  40000",
    "LL 2  G  600",      "LL 2  M  600",        "LL 2  M  40000",     "LL 2 G 600 M 40000",
    "VFC 4 G 600 M 600", "VFC 4 G 600 M 40000", "Отключ.анализатора",
};

// The keys FormCreate hands to the layout storage. The part before the dot must also be a name in
// its ToolBars or Actions map, or the key is skipped silently. The first key of a toolbar also
// fixes its turn among toolbars with equal stored places.
const char* const kStoredProps[] = {
    "TypeLine_ToolBar1.Visible",
    "TypeLine_ToolBar1.Top",
    "TypeLine_ToolBar1.Left",
    "Scale_ToolBar2.Visible",
    "Scale_ToolBar2.Top",
    "Scale_ToolBar2.Left",
    "Scale_ToolBar2.Enabled",
    "Signal_ToolBar3.Visible",
    "Signal_ToolBar3.Top",
    "Signal_ToolBar3.Left",
    "Control_ToolBar4.Visible",
    "Control_ToolBar4.Top",
    "Control_ToolBar4.Left",
    "Control_ToolBar4.Enabled",
    "SelSignal_ToolBar5.Visible",
    "SelSignal_ToolBar5.Top",
    "SelSignal_ToolBar5.Left",
    "SelSignal_ToolBar5.Enabled",
    "Set_ToolBar6.Visible",
    "Set_ToolBar6.Top",
    "Set_ToolBar6.Left",
    "Color_ToolBar7.Visible",
    "Color_ToolBar7.Top",
    "Color_ToolBar7.Left",
    "Color_ToolBar7.Enabled",
    "Save_ToolBar8.Visible",
    "Save_ToolBar8.Top",
    "Save_ToolBar8.Left",
    "Save_ToolBar8.Enabled",
    "FormShow_ToolBar9.Visible",
    "FormShow_ToolBar9.Top",
    "FormShow_ToolBar9.Left",
    "FormShow_ToolBar9.Enabled",
    "Help_ToolBar10.Visible",
    "Help_ToolBar10.Top",
    "Help_ToolBar10.Left",
    "Help_ToolBar10.Enabled",
    "Time_ToolBar11.Visible",
    "Time_ToolBar11.Top",
    "Time_ToolBar11.Left",
    "Cursor_ToolBar12.Visible",
    "Cursor_ToolBar12.Top",
    "Cursor_ToolBar12.Left",
    "Cursor_ToolBar12.Enabled",
    "N26.Checked",
    "N27.Checked",
    "N28.Checked",
    "N29.Checked",
    "N30.Checked",
    "N31.Checked",
    "N32.Checked",
    "N45.Checked",
    "Popup_Control.Checked",
    "Set_ToolBar6.Enabled",
    "Signal_ToolBar3.Enabled",
    "Time_ToolBar11.Enabled",
    "TypeLine_ToolBar1.Enabled",
};
// Twelve toolbars with four properties give 48 keys, and nine menu items with Checked make 57; a
// key lost or added by accident stops the build.
static_assert(sizeof(kStoredProps) / sizeof(kStoredProps[0]) == 57);

// With docks false the toolbar can still be moved, but stays within the top area and cannot float.
QToolBar* MakeToolBar(TMainForm* form, const char* name, const QString& caption, bool docks) {
  auto* tb = new QToolBar(caption, form);
  tb->setObjectName(name);
  tb->setMovable(true);
  tb->setFloatable(docks);
  tb->setAllowedAreas(docks ? Qt::AllToolBarAreas : Qt::TopToolBarArea);
  return tb;
}

QToolButton* MakeButton(QToolBar* tb, const char* name, const QString& hint,
                        QStyle::StandardPixmap icon, bool check = false) {
  auto* b = new QToolButton(tb);
  b->setObjectName(name);
  b->setToolTip(hint);
  // The caption is the hint up to its first dot: "Пауза. Приостановка индикации..." becomes
  // "Пауза". A hint with no dot, or with one at the very start, is used whole.
  b->setText(hint.left(hint.indexOf('.') > 0 ? hint.indexOf('.') : hint.size()));
  b->setIcon(tb->style()->standardIcon(icon));
  b->setCheckable(check);
  b->setAutoRaise(true);
  tb->addWidget(b);
  return b;
}

TPanel* MakePanel(QToolBar* tb, const char* name, int width) {
  auto* p = new TPanel(tb, width);
  p->setObjectName(name);
  p->setText(" ");
  tb->addWidget(p);
  return p;
}

// A settings dialog, once it is built, brought up at one of its pages.
template <class Dialog>
void ShowDialogPage(Dialog* dialog, QWidget* Dialog::*page) {
  // The page comes as a member pointer so that it is read after this check; passing
  // dialog->TabSheet1 from the caller would dereference a dialog that is not built yet.
  if (!dialog) return;
  dialog->PageControl1->setCurrentWidget(dialog->*page);
  // Brings a minimized dialog back; raise and activateWindow then put one that is already open,
  // but covered, in front with the focus.
  dialog->showNormal();
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace

// Owned by the form as a QObject child, so Qt deletes the filter together with the toolbars it
// watches.
TMyFloatingForm::TMyFloatingForm(TMainForm* form) : QObject(form), form_(form) {}

// Turns closing a floating toolbar into hiding it, so that its menu check mark goes out and the
// same menu item can bring it back. Closing events of docked toolbars pass on unchanged.
bool TMyFloatingForm::eventFilter(QObject* watched, QEvent* event) {
  auto* tb = qobject_cast<QToolBar*>(watched);
  if (tb && event->type() == QEvent::Close && tb->isFloating()) {
    event->ignore();
    tb->hide();
    form_->SyncToolbarFlags();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// The steps depend on each other: the Build calls set the widget pointers that the event filter,
// the combo handlers and the help contexts use further down, and ProgramDir must be complete
// before the help file and the splash take it.
TMainForm::TMainForm(Session& session, const QString& programDir, QWidget* owner)
    : QMainWindow(owner),
      session_(session),
      SessionState(session_.SessionState),
      Forms(session_.Forms),
      ProgramDir(session_.ProgramDir),
      StartDir(session_.StartDir),
      LastRefreshType(session_.LastRefreshType),
      Threads(session_.Threads),
      StartPort(session_.StartPort),
      StartBaud(session_.StartBaud),
      Options(session_.Options),
      DeviceCalibr(session_.DeviceCalibr),
      Device(session_.Device) {
  setObjectName("MainForm");
  setWindowTitle("Vrkwin");
  setWindowState(Qt::WindowMaximized);
  // Published for code that reaches the form through the session state; the destructor takes it
  // back.
  SessionState.MainForm = this;
  // Numbers are written and read with the point as decimal separator whatever the locale.
  std::setlocale(LC_NUMERIC, "C");
  // setlocale governs the C library's conversions and this call those of Qt; with just one of
  // them, the other could still expect a decimal comma.
  QLocale::setDefault(QLocale::c());

  Link().UiSettings.LineType = 10;  // the analyser off the line
  ClearPendingCommands();
  ResetAutoSweepDefaults();
  // Works from the programDir argument, because the ProgramDir member gets its value further down.
  // The added slash does no harm if the argument already ends with one.
  live_ = std::make_unique<TLiveSession>(
      *this, Link(), IdentificationTextFromIni((programDir + "/Vrkwin.ini").toStdString()));
  // A plain pointer into live_, which keeps ownership; it is good for as long as live_ holds this
  // session.
  Threads = live_.get();

  MdiArea = new QMdiArea(this);
  MdiArea->setObjectName("MdiArea");
  setCentralWidget(MdiArea);
  BuildMenus();
  BuildToolbars();
  BuildStatusBar();
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
  Timer1->start();
  Commut_Label->installEventFilter(this);
  OnComboChange(TypeLine, [this] { TypeLineChange(); });
  OnComboChange(Commutator, [this] { CommutatorChange(); });
  ResetSessionState(SessionState);
  // The record the first frame of a session is shown from: no signal, the generator off.
  Link().ResultsBlock.SignalType = -999;
  Link().ResultsBlock.GeneratorType = 6;
  Interval_Sel_Par->SetMaxValue(30);
  SessionState.ProtocolOpen = 0;

  TypeLine->setCurrentIndex(10);  // the analyser off the line
  // In the index order of DockToolbar: the first five toolbars start shown and the four chart
  // toolbars hidden, the same as their check marks in BuildMenus and their state from
  // BuildToolbars.
  ToolbarFlags = {true, true, true, true, true, false, false, false, false};

  StartDir = QDir::currentPath();
  ProgramDir = programDir;
  // File names are appended by plain concatenation, so the slash has to be there: "/opt/vrk"
  // becomes "/opt/vrk/", and the layout file "/opt/vrk/Vrkwin.ini".
  if (!ProgramDir.endsWith('/')) ProgramDir += '/';
  for (const char* name : {"DATA", "CFG", "MASKS", "PICTURE", "REPORT"})
    QDir().mkpath(ProgramDir + name);  // failures show up at the later file operations
  HelpService::SetHelpFile(ProgramDir + "Vrkwin.hlp");

  Form1 = new TForm1(ProgramDir, this);
  // Lets the splash handle its pending events now, since the constructor still has work to do
  // before it returns.
  QApplication::processEvents();
  Form1->Panel1->setVisible(true);
  Form1->SetProgress(10);

  HelpService::SetHelpContext(this, 40);
  HelpService::SetHelpContext(TypeLine, 52);
  HelpService::SetHelpContext(Commutator, 53);
  HelpService::SetHelpContext(Freq_Spectr, 72);
  HelpService::SetHelpContext(Cursor_ToolBar12, 70);
  HelpService::SetHelpContext(SelSignal_ToolBar5, 73);
  // The help commands only where their pages are installed (looked for at start).
  const bool contents = HelpService::HasPage(HELP_FINDER);
  const bool helpOnHelp = HelpService::HasPage(HELP_HELPONHELP);
  Help_Item->setEnabled(contents);
  Help_Button->setEnabled(contents);
  HelpContext_Item->setEnabled(helpOnHelp);
  HelpContext_Button->setEnabled(helpOnHelp);
  if (ContextHelp_Action) ContextHelp_Action->setEnabled(HelpService::Installed());
}

// Runs while the toolbars and menu items still exist; as children of the form they are deleted by
// the base class after this body. Saving the layout therefore belongs here and cannot wait for a
// member's destructor.
TMainForm::~TMainForm() {
  // The tool bars' and views' ends below resize the MDI area: nothing may reach this form then.
  EndDefaultTrendPlacement(this);
  FormStorage1.SavePlacement(this);
  // Cleared only if the active cursor bar is still this form's own, so one installed by other code
  // stays. Without it, the global would point at an object about to be destroyed.
  if (cursorBar_ && &ActiveCursorBar() == cursorBar_.get()) SetCursorBar(nullptr);
  if (SessionState.MainForm == this) SessionState.MainForm = nullptr;
  // The same care for the mutex: the shared pointer is dropped only while it points into this
  // form's link.
  if (SessionState.WorkMutex == &Link().Mutex) SessionState.WorkMutex = nullptr;
  delete Form1;  // a splash that start-up did not close
  Form1 = nullptr;
}

// The second stage of set-up: connects the toolbars to their flags, prepares the idle timer and
// restores the layout. It needs the widgets from the constructor, and StartIdle does nothing
// before it has run.
void TMainForm::FormCreate() {
  floating_ = new TMyFloatingForm(this);
  for (int i = 0; i < kToolbarCount; ++i) {
    DockToolbar(i)->installEventFilter(floating_);
    // The signal also comes when the whole window is hidden or minimized. SyncToolbarFlags asks
    // isHidden, the toolbar's own setting, so such a change does not clear the flags.
    connect(DockToolbar(i), &QToolBar::visibilityChanged, this, [this] {
      if (!syncing_) SyncToolbarFlags();
    });
  }
  // One work mutex per running copy; its name carries the instance number.
  WorkMutexName = "hMutexWorkVrkwin_" + QString::number(session_.InstanceNumber);
  // Other code locks the link's data through this pointer; it refers to the link's own mutex, and
  // nothing is copied.
  SessionState.WorkMutex = &Link().Mutex;

  // A single shot with no delay fires when control is back in the event loop, so AppIdle runs
  // after the start-up code that called StartIdle.
  idleTimer_ = new QTimer(this);
  idleTimer_->setSingleShot(true);
  idleTimer_->setInterval(0);
  connect(idleTimer_, &QTimer::timeout, this, &TMainForm::AppIdle);

  FormStorage1.IniFileName = ProgramDir + "Vrkwin.ini";
  FormStorage1.IniSection = "Vrkwin";
  for (const char* key : kStoredProps) FormStorage1.StoredProps << key;
  // The storage finds its objects through these names. A toolbar left out here would lose its
  // stored place and visibility without any message.
  FormStorage1.ToolBars = {
      {"TypeLine_ToolBar1", TypeLine_ToolBar1},   {"Scale_ToolBar2", Scale_ToolBar2},
      {"Signal_ToolBar3", Signal_ToolBar3},       {"Control_ToolBar4", Control_ToolBar4},
      {"SelSignal_ToolBar5", SelSignal_ToolBar5}, {"Set_ToolBar6", Set_ToolBar6},
      {"Color_ToolBar7", Color_ToolBar7},         {"Save_ToolBar8", Save_ToolBar8},
      {"FormShow_ToolBar9", FormShow_ToolBar9},   {"Help_ToolBar10", Help_ToolBar10},
      {"Time_ToolBar11", Time_ToolBar11},         {"Cursor_ToolBar12", Cursor_ToolBar12},
  };
  FormStorage1.Actions = {
      {"N26", N26}, {"N27", N27}, {"N28", N28},
      {"N29", N29}, {"N30", N30}, {"N31", N31},
      {"N32", N32}, {"N45", N45}, {"Popup_Control", Popup_Control},
  };
  FormStorage1.OnRestorePlacement = [this] { FormStorage1RestorePlacement(); };
  // Restoring removes, docks and hides toolbars one after another, and each step can signal a
  // visibility change. The guard keeps SyncToolbarFlags from recording these passing states; the
  // flags are taken from the restored check marks by the callback instead.
  syncing_ = true;
  FormStorage1.RestorePlacement(this);
  syncing_ = false;
}

// The index is shared with ToolbarItem and ToolbarFlags: 1, for instance, is Save_ToolBar8 here
// and N26 there. The line type, signal and time toolbars are not in the table, so they cannot be
// switched off from the menu. An index outside it gives null, which the callers in this file do
// not expect.
QToolBar* TMainForm::DockToolbar(int flag) const {
  QToolBar* const bars[kToolbarCount] = {Control_ToolBar4,   Save_ToolBar8,  FormShow_ToolBar9,
                                         Set_ToolBar6,       Help_ToolBar10, Scale_ToolBar2,
                                         SelSignal_ToolBar5, Color_ToolBar7, Cursor_ToolBar12};
  return flag >= 0 && flag < kToolbarCount ? bars[flag] : nullptr;
}

// Must stay in step with DockToolbar entry by entry. The items do not follow their numbers: N27
// stands after N29 because the help toolbar is the fifth bar.
QAction* TMainForm::ToolbarItem(int flag) const {
  QAction* const items[kToolbarCount] = {Popup_Control, N26, N28, N29, N27, N30, N31, N32, N45};
  return flag >= 0 && flag < kToolbarCount ? items[flag] : nullptr;
}

// Creates the menu bar's menus, the F1 action and the popup that switches toolbars. Each handler
// is a member function without arguments, so the toolbar buttons can be bound to the same ones.
void TMainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  auto item = [this](QMenu* menu, const char* name, const char* caption, void (TMainForm::*slot)(),
                     QKeySequence key = {}) {
    QAction* a = menu->addAction(U(caption));
    a->setObjectName(name);
    if (!key.isEmpty()) {
      a->setShortcut(key);
      // With the default context the key would work just while the main window is active; this way
      // it also works from the program's other windows, such as the settings dialogs.
      a->setShortcutContext(Qt::ApplicationShortcut);
    }
    connect(a, &QAction::triggered, this, slot);
    return a;
  };

  Control_Menu = bar->addMenu(U("Управление"));
  Control_Menu->setObjectName("Control_Menu");
  N2 = item(Control_Menu, "N2", "Старт VRK-5", &TMainForm::StartClick);
  N3 = item(Control_Menu, "N3", "Пауза", &TMainForm::Pause_ButtonClick);
  N3->setCheckable(true);
  N12 = item(Control_Menu, "N12", "Стоп VRK-5", &TMainForm::StopClick);
  N12->setCheckable(true);
  N22 = item(Control_Menu, "N22", "Завершение сеанса работы", &TMainForm::End_ButtonClick);
  Control_Menu->addSeparator();
  N13 = item(Control_Menu, "N13", "Режим просмотра ", &TMainForm::Open_ButtonClick);
  N13->setCheckable(true);
  N14 = item(Control_Menu, "N14", "Режим записи", &TMainForm::Save_ButtonClick);
  N14->setCheckable(true);
  Control_Menu->addSeparator();
  OpenConfig_Item = item(Control_Menu, "OpenConfig_Item", "Загрузть конфигурацию",
                         &TMainForm::OpenConfigButtonClick, QKeySequence(Qt::Key_F3));
  SaveConfig_Item = item(Control_Menu, "SaveConfig_Item", "Сохранить конфигурацию",
                         &TMainForm::SaveConfigButtonClick, QKeySequence(Qt::CTRL | Qt::Key_F3));
  Control_Menu->addSeparator();
  N24 = item(Control_Menu, "N24", "Запись протокола на диск", &TMainForm::Protocol_ButtonClick);
  // Starts disabled, like its twin Protocol_Button in BuildToolbars; code that enables one has to
  // enable the other.
  N24->setEnabled(false);
  Control_Menu->addSeparator();
  N4 = item(Control_Menu, "N4", "Выход из программы", &TMainForm::Exit1Click,
            QKeySequence(Qt::Key_F10));

  Settings_Menu = bar->addMenu(U("Настройки"));
  Settings_Menu->setObjectName("Settings_Menu");
  // F2 belongs to the menu itself, which has no handler.
  Settings_Menu->menuAction()->setShortcut(QKeySequence(Qt::Key_F2));
  SelfGen_Item = item(Settings_Menu, "SelfGen_Item", "Собственный генератор",
                      &TMainForm::Self_Gen_ButtonClick, QKeySequence(Qt::Key_F4));
  RemoteGen_Item = item(Settings_Menu, "RemoteGen_Item", "Удаленный генератор",
                        &TMainForm::Remote_Gen_ButtonClick, QKeySequence(Qt::CTRL | Qt::Key_F4));
  Meter_Item = item(Settings_Menu, "Meter_Item", "Измеритель", &TMainForm::Meter_ButtonClick,
                    QKeySequence(Qt::Key_F5));
  Mask_Item =
      item(Settings_Menu, "Mask_Item", "Шаблоны характеристик (маски)", &TMainForm::Mask_TBtnClick);
  Port_Item = item(Settings_Menu, "Port_Item", "Общие (COM - порт. Данные прибора.)",
                   &TMainForm::Port_ButtonClick, QKeySequence(Qt::CTRL | Qt::Key_F5));
  Blok_Item =
      item(Settings_Menu, "Blok_Item", "Изменение режима генератора", &TMainForm::Blok_ButtonClick);
  RestartMeter_Item = item(Settings_Menu, "RestartMeter_Item", "Рестарт измерителя",
                           &TMainForm::RestartMeter_ToolButtonClick);

  Setup_Menu = bar->addMenu(U("Установки"));
  Setup_Menu->setObjectName("Setup_Menu");
  N19 = item(Setup_Menu, "N19", "Сохранение", &TMainForm::N19Click,
             QKeySequence(Qt::CTRL | Qt::Key_F2));
  N20 = item(Setup_Menu, "N20", "Графики", &TMainForm::N20Click,
             QKeySequence(Qt::SHIFT | Qt::Key_F2));
  N21 = item(Setup_Menu, "N21", "Дополнительно", &TMainForm::N21Click,
             QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F2));
  N25 = item(Setup_Menu, "N25", "Протокол", &TMainForm::N25Click, QKeySequence(Qt::Key_F7));
  N44 = item(Setup_Menu, "N44", "Видимость окон", &TMainForm::N44Click,
             QKeySequence(Qt::CTRL | Qt::Key_F7));

  Windows_Menu = bar->addMenu(U("Окна"));
  Windows_Menu->setObjectName("Windows_Menu");
  Result_Item =
      item(Windows_Menu, "Result_Item", "Основные параметры", &TMainForm::Result_ButtonClick);
  Rand_Item = item(Windows_Menu, "Rand_Item", "Случайные события", &TMainForm::Rand_ButtonClick);
  Spectr_Item = item(Windows_Menu, "Spectr_Item", "Спектр сигнала", &TMainForm::Spectr_ButtonClick);
  Modul_Item =
      item(Windows_Menu, "Modul_Item", "Селективные помехи", &TMainForm::Modul_ButtonClick);
  Param_Item =
      item(Windows_Menu, "Param_Item", "Выбранные параметры", &TMainForm::Param_ButtonClick);
  Signal_Item =
      item(Windows_Menu, "Signal_Item", "Осциллограмма сигнала", &TMainForm::Signal_ButtonClick);
  SN_Item = item(Windows_Menu, "SN_Item", "Cиг/Шум(L), C/ШумПс(L)", &TMainForm::SN_ToolButtonClick);
  Kg_Item = item(Windows_Menu, "Kg_Item", "Нелинейные искажения", &TMainForm::Kg_ToolButtonClick);
  SNF_Item = item(Windows_Menu, "SNF_Item", "A(f), Cиг/Шум(f), C/ШумПс(f)",
                  &TMainForm::SNF_ToolButtonClick);
  Windows_Menu->addSeparator();
  N48 = item(Windows_Menu, "N48", "Расположить каскадом", &TMainForm::N48Click);
  N50 = item(Windows_Menu, "N50", "Расположить черепицей", &TMainForm::N50Click);
  N49 = item(Windows_Menu, "N49", "Упорядочить", &TMainForm::N49Click);
  N51 = item(Windows_Menu, "N51", "Свернуть все", &TMainForm::N51Click);
  N52 = item(Windows_Menu, "N52", "Расположить все", &TMainForm::N52Click);

  Help_Menu = bar->addMenu(U("Помощь"));
  Help_Menu->setObjectName("Help_Menu");
  Help_Item = item(Help_Menu, "Help_Item", "Содержание", &TMainForm::Help_ButtonClick);
  HelpContext_Item = item(Help_Menu, "HelpContext_Item", "Как пользоваться Помощью",
                          &TMainForm::HelpContext_ButtonClick);
  About1 = item(Help_Menu, "About1", "О программе...", &TMainForm::About1Click);

  // F1: the help page of the control with the focus (or of its window).
  auto* f1 = ContextHelp_Action = new QAction(this);
  f1->setObjectName("ContextHelp_Action");
  f1->setShortcut(QKeySequence(Qt::Key_F1));
  f1->setShortcutContext(Qt::ApplicationShortcut);
  connect(f1, &QAction::triggered, this, &TMainForm::ContextHelp);
  // No menu holds this action, and a shortcut works only for an action that belongs to a widget,
  // so it is added to the form itself.
  addAction(f1);

  // Not part of the menu bar: contextMenuEvent opens it at the mouse position.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  // Makes one switch of the popup. The mark given here must agree with the toolbar's first
  // visibility, because the chart toolbars decide from the mark whether to show or hide.
  auto toggle = [this](const char* name, const char* caption, bool checked,
                       void (TMainForm::*slot)()) {
    QAction* a = PopupMenu1->addAction(U(caption));
    a->setObjectName(name);
    a->setCheckable(true);
    a->setChecked(checked);
    // The handler sets the check mark itself, from the state before the click.
    connect(a, &QAction::triggered, this, [this, a, slot] {
      // Qt has flipped the mark by the time triggered arrives, so it is flipped back: for a
      // toolbar that is shown, isChecked() reads true again when the slot runs. setChecked does
      // not emit triggered, so this does not call itself.
      a->setChecked(!a->isChecked());
      (this->*slot)();
    });
    return a;
  };
  Popup_Control = toggle("Popup_Control", "Управление", true, &TMainForm::Popup_ControlClick);
  N26 = toggle("N26", "Запись/Воспроизведение", true, &TMainForm::N26Click);
  N28 = toggle("N28", "Визуализация", true, &TMainForm::N28Click);
  N29 = toggle("N29", "Настройки", true, &TMainForm::N29Click);
  N27 = toggle("N27", "Помощь", true, &TMainForm::N27Click);
  N30 = toggle("N30", "Масштабирование", false, &TMainForm::N30Click);
  N31 = toggle("N31", "Выбранные параметры", false, &TMainForm::N31Click);
  N32 = toggle("N32", "Цвет,размерность", false, &TMainForm::N32Click);
  N45 = toggle("N45", "Оцифровка положения курсора", false, &TMainForm::N45Click);
}

// Creates the toolbars with their controls, docks them in rows, then binds the buttons. The order
// in which the toolbars are added below is the layout seen when the ini file holds none.
void TMainForm::BuildToolbars() {
  using SP = QStyle::StandardPixmap;
  TypeLine_ToolBar1 = MakeToolBar(this, "TypeLine_ToolBar1", LoadStr(351), false);
  TypeLine = new QComboBox(TypeLine_ToolBar1);
  TypeLine->setObjectName("TypeLine");
  // The index of an item is the line type number: the constructor selects 10, the last of the
  // eleven, for the analyser off the line, so new items must not shift the others.
  for (const char* t : kTypeLineItems) TypeLine->addItem(U(t));
  TypeLine_ToolBar1->addWidget(TypeLine);
  Commut_Label = new QLabel(TypeLine_ToolBar1);
  Commut_Label->setObjectName("Commut_Label");
  Commutator = new QComboBox(TypeLine_ToolBar1);
  Commutator->setObjectName("Commutator");
  Commutator->setMinimumContentsLength(20);
  Commut_Label->setText(QString::fromUtf8("Коммутатор:"));
  // The actions are kept because a widget placed in a toolbar is shown and hidden through its
  // action; calling setVisible on the widget itself does not work there.
  commutLabelAction_ = TypeLine_ToolBar1->addWidget(Commut_Label);
  commutatorAction_ = TypeLine_ToolBar1->addWidget(Commutator);
  // Hidden until SetupCommutator finds channels or a replay.
  commutLabelAction_->setVisible(false);
  commutatorAction_->setVisible(false);

  Control_ToolBar4 = MakeToolBar(this, "Control_ToolBar4", U("Управление"), true);
  Start_Button =
      MakeButton(Control_ToolBar4, "Start_Button", U("Старт VRK-5"), SP::SP_MediaPlay, true);
  Pause_Button =
      MakeButton(Control_ToolBar4, "Pause_Button",
                 U("Пауза. Приостановка индикации с сохранением накопления результатов измерения."),
                 SP::SP_MediaPause, true);
  Stop_Button =
      MakeButton(Control_ToolBar4, "Stop_Button",
                 U("Стоп VRK-5. Приостановка индикации и накопления результатов измерения."),
                 SP::SP_MediaStop, true);
  End_Button =
      MakeButton(Control_ToolBar4, "End_Button", U("Завершение сеанса работы"), SP::SP_BrowserStop);
  Exit_Button = MakeButton(Control_ToolBar4, "Exit_Button", U("Выход из программы"),
                           SP::SP_DialogCloseButton);

  Set_ToolBar6 = MakeToolBar(this, "Set_ToolBar6", U("Настройки"), true);
  Self_Gen_Button = MakeButton(Set_ToolBar6, "Self_Gen_Button",
                               U("Настройка собственного генератора"), SP::SP_ComputerIcon);
  Remote_Gen_Button = MakeButton(Set_ToolBar6, "Remote_Gen_Button",
                                 U("Настройка удаленного генератора"), SP::SP_DriveNetIcon);
  Meter_Button =
      MakeButton(Set_ToolBar6, "Meter_Button", U("Настройка измерителя"), SP::SP_DriveHDIcon);
  Mask_TBtn = MakeButton(Set_ToolBar6, "Mask_TBtn", U("Настройка шаблонов характеристик (масок)"),
                         SP::SP_FileDialogContentsView);
  Port_Button =
      MakeButton(Set_ToolBar6, "Port_Button", U("Общие(Настройка COM - порта. Данные прибора.)"),
                 SP::SP_FileDialogInfoView);
  Set_ToolBar6->addSeparator();
  Blok_Button = MakeButton(Set_ToolBar6, "Blok_Button", U("Изменение режима генератора"),
                           SP::SP_BrowserReload);
  RestartMeter_ToolButton = MakeButton(Set_ToolBar6, "RestartMeter_ToolButton",
                                       U("Рестарт измерителя"), SP::SP_MediaSkipBackward);

  Save_ToolBar8 = MakeToolBar(this, "Save_ToolBar8", U("Запись/Воспроизведение"), true);
  OpenConfigButton = MakeButton(Save_ToolBar8, "OpenConfigButton", U("Загрузить конфигурацию"),
                                SP::SP_DialogOpenButton);
  SaveConfigButton = MakeButton(Save_ToolBar8, "SaveConfigButton", U("Сохранить конфигурацию"),
                                SP::SP_DialogSaveButton);
  Protocol_Button = MakeButton(
      Save_ToolBar8, "Protocol_Button",
      U("Запись протокола на диск. Вывод полного протокола измерений, проводимых в данный "
        "момент,настроек генератора и измерителя в текстовый файл"),
      SP::SP_FileIcon);
  // Disabled at the start together with the menu item N24.
  Protocol_Button->setEnabled(false);
  Save_Button = MakeButton(Save_ToolBar8, "Save_Button", U("Сохранение результатов измерения"),
                           SP::SP_DriveFDIcon, true);
  Open_Button =
      MakeButton(Save_ToolBar8, "Open_Button", U("Просмотр сохраненных результатов измерений"),
                 SP::SP_DirOpenIcon, true);

  FormShow_ToolBar9 = MakeToolBar(this, "FormShow_ToolBar9", U("Визуализация"), true);
  Result_Button = MakeButton(FormShow_ToolBar9, "Result_Button", U("Основные параметры"),
                             SP::SP_FileDialogListView);
  Random_Button = MakeButton(FormShow_ToolBar9, "Random_Button", U("Случайные события"),
                             SP::SP_MessageBoxWarning);
  Spectr_Button = MakeButton(FormShow_ToolBar9, "Spectr_Button", U("Спектр сигнала"),
                             SP::SP_TitleBarShadeButton);
  Modul_Button = MakeButton(FormShow_ToolBar9, "Modul_Button", U("Селективные помехи"),
                            SP::SP_FileDialogDetailedView);
  Param_Button =
      MakeButton(FormShow_ToolBar9, "Param_Button",
                 U("Графики выбранных параметров. Динамика изменения."), SP::SP_ArrowRight);
  FormShow_ToolBar9->addSeparator();
  Signal_Button = MakeButton(FormShow_ToolBar9, "Signal_Button", U("Осциллограмма сигнала."),
                             SP::SP_MediaVolume);
  SN_ToolButton =
      MakeButton(FormShow_ToolBar9, "SN_ToolButton",
                 U("Сиг/Шум(L),С/ШумПс(L). Защищенность от сопровождающих помех"), SP::SP_ArrowUp);
  Kg_ToolButton =
      MakeButton(FormShow_ToolBar9, "Kg_ToolButton", U("Нелинейные искажения"), SP::SP_ArrowDown);
  SNF_ToolButton =
      MakeButton(FormShow_ToolBar9, "SNF_ToolButton",
                 U("А(f),Сиг/Шум(f),С/ШумПс(f).Частотные характеристики"), SP::SP_ArrowLeft);

  Help_ToolBar10 = MakeToolBar(this, "Help_ToolBar10", U("Помощь"), true);
  Help_Button = MakeButton(Help_ToolBar10, "Help_Button", U("Помощь"), SP::SP_DialogHelpButton);
  HelpContext_Button = MakeButton(Help_ToolBar10, "HelpContext_Button",
                                  U("Как пользоваться Помощью"), SP::SP_MessageBoxQuestion);

  Signal_ToolBar3 = MakeToolBar(this, "Signal_ToolBar3", QString(), false);
  GenState_Panel = MakePanel(Signal_ToolBar3, "GenState_Panel", 90);
  GenFreq_Panel = MakePanel(Signal_ToolBar3, "GenFreq_Panel", 90);
  GenLevel_Panel = MakePanel(Signal_ToolBar3, "GenLevel_Panel", 90);
  FlowSignal = MakePanel(Signal_ToolBar3, "FlowSignal", 90);
  Panel2 = MakePanel(Signal_ToolBar3, "Panel2", 40);
  Panel2->setToolTip(U("Максимальный сигнал, дБм"));
  Panel3 = MakePanel(Signal_ToolBar3, "Panel3", 40);
  Panel3->setToolTip(U("Минимальный сигнал, дБм"));

  Time_ToolBar11 = MakeToolBar(this, "Time_ToolBar11", QString(), false);
  Date_Panel = MakePanel(Time_ToolBar11, "Date_Panel", 80);
  Time_Panel = MakePanel(Time_ToolBar11, "Time_Panel", 70);
  TimeCadr = MakePanel(Time_ToolBar11, "TimeCadr", 80);
  BadBlock = MakePanel(Time_ToolBar11, "BadBlock", 50);
  BadAnswer = MakePanel(Time_ToolBar11, "BadAnswer", 50);

  Scale_ToolBar2 = MakeToolBar(this, "Scale_ToolBar2", U("Масштабирование"), true);
  Freq_Spectr = new TNvQXCSpinEdit(Scale_ToolBar2);
  Freq_Spectr->setObjectName("Freq_Spectr");
  Freq_Spectr->setToolTip(U("Шаг представления спектральной плотности мощности, Гц"));
  // The smallest value is also the step: 25, set below, is 8 steps of 3.125, and the upper limit
  // of 1600 is 512 of them.
  Freq_Spectr->SetMinValue(3.125);
  Freq_Spectr->SetMaxValue(1600);
  Freq_Spectr->SetIncrement(3.125);
  Freq_Spectr->SetValue(25);
  Freq_Spectr->MaxLength = 8;
  Freq_Spectr->AutoSelect = false;
  Freq_Spectr->setFixedWidth(90);
  Scale_ToolBar2->addWidget(Freq_Spectr);
  // Connected after the limits and the first value are set, so that these settings do not run
  // Freq_SpectrChange.
  connect(Freq_Spectr, &TNvQXCSpinEdit::Change, this, &TMainForm::Freq_SpectrChange);

  SelSignal_ToolBar5 = MakeToolBar(this, "SelSignal_ToolBar5", U("Выбранные параметры"), true);
  const QString spanHint = U("Диапазон отображения по оси времени(в минутах)");
  Interval_Sel_Par = new TNvQXCSpinEdit(SelSignal_ToolBar5);
  Interval_Sel_Par->setObjectName("Interval_Sel_Par");
  Interval_Sel_Par->setToolTip(spanHint);
  Interval_Sel_Par->SetMinValue(0);
  Interval_Sel_Par->SetMaxValue(30);
  Interval_Sel_Par->SetIncrement(1);
  Interval_Sel_Par->SetValue(1);
  Interval_Sel_Par->setFixedWidth(70);
  SelSignal_ToolBar5->addWidget(Interval_Sel_Par);
  Interval_Edit = new QLineEdit(SelSignal_ToolBar5);
  Interval_Edit->setObjectName("Interval_Edit");
  Interval_Edit->setToolTip(spanHint);
  // For display: the operator sets the span in the spin edit beside it, which has the same hint.
  Interval_Edit->setEnabled(false);
  Interval_Edit->setFixedWidth(80);
  SelSignal_ToolBar5->addWidget(Interval_Edit);
  // As with Freq_Spectr, connected last so that the first value does not count as a change.
  connect(Interval_Sel_Par, &TNvQXCSpinEdit::Change, this, &TMainForm::Interval_Sel_ParChange);

  Color_ToolBar7 = MakeToolBar(this, "Color_ToolBar7", U("Цвет, размерность"), true);
  Cursor_ToolBar12 = MakeToolBar(this, "Cursor_ToolBar12", U("Управление курсором"), true);
  // Called when the four chart toolbars exist, but before they are docked and hidden below.
  BuildChartToolbars();

  // The control bar: two rows along the top of the frame.
  for (QToolBar* tb : {TypeLine_ToolBar1, Control_ToolBar4, Set_ToolBar6, Save_ToolBar8,
                       FormShow_ToolBar9, Help_ToolBar10})
    addToolBar(Qt::TopToolBarArea, tb);
  // Without a break the next toolbars would go on in the same row.
  addToolBarBreak(Qt::TopToolBarArea);
  for (QToolBar* tb : {Signal_ToolBar3, Time_ToolBar11}) addToolBar(Qt::TopToolBarArea, tb);
  // The chart toolbars in two rows of their own, so that none is cut short when all are shown.
  addToolBarBreak(Qt::TopToolBarArea);
  for (QToolBar* tb : {Scale_ToolBar2, SelSignal_ToolBar5}) addToolBar(Qt::TopToolBarArea, tb);
  addToolBarBreak(Qt::TopToolBarArea);
  for (QToolBar* tb : {Color_ToolBar7, Cursor_ToolBar12}) addToolBar(Qt::TopToolBarArea, tb);
  // Hidden and disabled as a pair, just as ToggleChartToolbar switches both together when the
  // operator asks for the toolbar.
  for (QToolBar* tb : {Scale_ToolBar2, SelSignal_ToolBar5, Color_ToolBar7, Cursor_ToolBar12}) {
    tb->setHidden(true);
    tb->setEnabled(false);
  }

  // clicked comes from a user's click and not from setChecked, so other code can set a button's
  // pressed look without running its command.
  auto bind = [this](QToolButton* b, void (TMainForm::*slot)()) {
    connect(b, &QToolButton::clicked, this, slot);
  };
  bind(Start_Button, &TMainForm::StartClick);
  bind(Pause_Button, &TMainForm::Pause_ButtonClick);
  bind(Stop_Button, &TMainForm::StopClick);
  bind(End_Button, &TMainForm::End_ButtonClick);
  bind(Exit_Button, &TMainForm::Exit1Click);
  bind(Self_Gen_Button, &TMainForm::Self_Gen_ButtonClick);
  bind(Remote_Gen_Button, &TMainForm::Remote_Gen_ButtonClick);
  bind(Meter_Button, &TMainForm::Meter_ButtonClick);
  bind(Mask_TBtn, &TMainForm::Mask_TBtnClick);
  bind(Port_Button, &TMainForm::Port_ButtonClick);
  bind(Blok_Button, &TMainForm::Blok_ButtonClick);
  bind(RestartMeter_ToolButton, &TMainForm::RestartMeter_ToolButtonClick);
  bind(OpenConfigButton, &TMainForm::OpenConfigButtonClick);
  bind(SaveConfigButton, &TMainForm::SaveConfigButtonClick);
  bind(Protocol_Button, &TMainForm::Protocol_ButtonClick);
  bind(Save_Button, &TMainForm::Save_ButtonClick);
  bind(Open_Button, &TMainForm::Open_ButtonClick);
  bind(Result_Button, &TMainForm::Result_ButtonClick);
  bind(Random_Button, &TMainForm::Rand_ButtonClick);
  bind(Spectr_Button, &TMainForm::Spectr_ButtonClick);
  bind(Modul_Button, &TMainForm::Modul_ButtonClick);
  bind(Param_Button, &TMainForm::Param_ButtonClick);
  bind(Signal_Button, &TMainForm::Signal_ButtonClick);
  bind(SN_ToolButton, &TMainForm::SN_ToolButtonClick);
  bind(Kg_ToolButton, &TMainForm::Kg_ToolButtonClick);
  bind(SNF_ToolButton, &TMainForm::SNF_ToolButtonClick);
  bind(Help_Button, &TMainForm::Help_ButtonClick);
  bind(HelpContext_Button, &TMainForm::HelpContext_ButtonClick);
}

void TMainForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  bar->setAutoFillBackground(true);
  // Widths for the four panels; the 0 goes with the stretch of 1 below, which lets the last panel
  // take whatever room the others leave.
  const int widths[4] = {90, 90, 340, 0};
  for (int i = 0; i < 4; ++i) {
    statusPanels_[i] = new TPanel(bar, widths[i]);
    statusPanels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    statusPanels_[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusPanels_[i]->setAutoFillBackground(false);
    bar->addWidget(statusPanels_[i], i == 3 ? 1 : 0);
  }
}

// An index outside 0 to 3 gives null, so callers with a computed index have to check the result.
TPanel* TMainForm::StatusPanel(int index) const {
  return index >= 0 && index < 4 ? statusPanels_[index] : nullptr;
}

// The enum value serves as the array index, so the order of ViewWindow and the size of Views
// belong together. Passing null takes the view away, after which ShowWindow ignores its command.
void TMainForm::SetViewWindow(ViewWindow view, QWidget* window) {
  Forms.Views[static_cast<int>(view)] = window;
}

QWidget* TMainForm::GetViewWindow(ViewWindow view) const {
  return Forms.View(view);
}

void TMainForm::SetSettingsDialogs(QWidget* setDevice, QWidget* settings) {
  Forms.SetDeviceDialog = setDevice;
  Forms.SettingsDialog = settings;
}

// A ready sub-window is added as it is; any other widget is wrapped by the MDI area in a new
// sub-window, which is returned. ShowWindow relies on that wrapping when it looks for the frame in
// the widget's parent.
QMdiSubWindow* TMainForm::AddMdiChild(QWidget* window) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
    MdiArea->addSubWindow(sub);
    return sub;
  }
  return MdiArea->addSubWindow(window);
}

void TMainForm::ShowProgramVersion() {
  std::strncpy(SessionState.DataVersion, kDataVersion, sizeof SessionState.DataVersion - 1);
  // The session state gets the version in any case; the dialog is told as well if it has been
  // built.
  if (Forms.Form_SetDevice) Forms.Form_SetDevice->ShowProgramVersion(kDataVersion, ProgramDate);
}

void TMainForm::StartIdle() {
  // Does nothing before FormCreate has made the timer or after AppIdle has run; a further call in
  // between just starts the wait anew.
  if (idleTimer_ && !idleDone_) idleTimer_->start();
}

// The last stage of start-up, run once from the idle timer: tidies the views, closes the splash,
// reports a refused layout file, picks the first trend parameters and finally handles the command
// line.
void TMainForm::AppIdle() {
  if (idleDone_) return;
  // Set before the work, because processEvents and the message box below handle events and could
  // bring another call in here.
  idleDone_ = true;
  ShowProgramVersion();
  // Minimise every child but the last two, then the active one.
  const QList<QMdiSubWindow*> children = MdiArea->subWindowList(QMdiArea::CreationOrder);
  // With 9 children the loop minimizes indexes 0 to 6. The size is signed, so with none or one the
  // limit is negative and the loop does not run.
  for (int i = 0; i < children.size() - 2; ++i) children[i]->showMinimized();
  if (QMdiSubWindow* active = MdiArea->activeSubWindow()) active->showMinimized();
  if (Form1) {
    Form1->Label1->setText(LoadStr(284));
    // Shows the new splash text before the splash is deleted on the next line.
    QApplication::processEvents();
    delete Form1;
    Form1 = nullptr;
  }
  SetScreenCursor(Qt::ArrowCursor);
  // Said once the splash, which stays on top, has gone.
  if (const QString refusal = FormStorage1.Refusal(); !refusal.isEmpty())
    CurrentDialogs().MessageBox(this, refusal, LoadStr(7), MsgButtons::Ok, MsgIcon::Warning);
  if (SelectTrendParam) {
    // The red component is in the low byte here, the reverse of Qt's QRgb; a value taken from a
    // QColor would have red and blue swapped.
    SelectTrendParam(4, 0x0000FF);  // red
    SelectTrendParam(2, 0x00FF00);  // lime
    SelectTrendParam(0, 0xFFFFFF);  // white
  }
  // Comes last, so whatever the command line asks for finds the splash gone and the windows in
  // their first arrangement.
  if (ProcessCommandLine) ProcessCommandLine();
}

// Makes flags and check marks follow the toolbars, for changes that did not come from the popup
// menu, such as closing a floating toolbar. Setting the marks does not emit triggered, so no
// toolbar is switched in return.
void TMainForm::SyncToolbarFlags() {
  for (int i = 0; i < kToolbarCount; ++i) {
    ToolbarFlags[i] = !DockToolbar(i)->isHidden();
    ToolbarItem(i)->setChecked(ToolbarFlags[i]);
  }
}

// Called by the storage at the end of a restore that found a layout. The flags follow the restored
// check marks, since SyncToolbarFlags was held off meanwhile.
void TMainForm::FormStorage1RestorePlacement() {
  for (int i = 0; i < kToolbarCount; ++i) ToolbarFlags[i] = ToolbarItem(i)->isChecked();
}

// Decides by the toolbar itself, not by its mark. For one that is shown v is true, so flag and
// mark become false and the toolbar is hidden; its enabled state is left alone.
void TMainForm::ToggleToolbar(int flag) {
  QToolBar* tb = DockToolbar(flag);
  const bool v = !tb->isHidden();
  ToolbarFlags[flag] = !v;
  ToolbarItem(flag)->setChecked(!v);
  tb->setHidden(v);
}

// Unlike ToggleToolbar it goes by the check mark and also switches the enabled state. For a hidden
// toolbar c is false: the flag becomes true, the toolbar is shown and enabled, and the mark is
// set.
void TMainForm::ToggleChartToolbar(int flag) {
  QToolBar* tb = DockToolbar(flag);
  // Read once at the start: changing the visibility can run SyncToolbarFlags, which sets the mark
  // to its new state before this method is through.
  const bool c = ToolbarItem(flag)->isChecked();
  ToolbarFlags[flag] = !c;  // before the visibility, so the binding sees the new state
  tb->setHidden(c);
  tb->setEnabled(!c);
  ToolbarItem(flag)->setChecked(!c);
}

void TMainForm::Popup_ControlClick() {
  ToggleToolbar(0);
}
void TMainForm::N26Click() {
  ToggleToolbar(1);
}
void TMainForm::N28Click() {
  ToggleToolbar(2);
}
void TMainForm::N29Click() {
  ToggleToolbar(3);
}
// Flag 4, although the item's number is lower than those of flags 2 and 3; the number passed is
// the position in DockToolbar.
void TMainForm::N27Click() {
  ToggleToolbar(4);
}

void TMainForm::N30Click() {
  ToggleChartToolbar(5);
  CheckBar(N30);
}

void TMainForm::N31Click() {
  ToggleChartToolbar(6);
  CheckBar(N31);
}

void TMainForm::N32Click() {
  ToggleChartToolbar(7);
  CheckBar(N32);
}

void TMainForm::N45Click() {
  // Kept from before the switch, which changes the mark; the cursor bar is then given the new
  // state, !c.
  const bool c = N45->isChecked();
  ToggleChartToolbar(8);
  EnableCursorBar(!c);
}

// Brings a view to the front whether it was registered as a sub-window or as the content of one. A
// widget outside the MDI area is handled as a window of its own.
void TMainForm::ShowWindow(ViewWindow view) {
  QWidget* w = GetViewWindow(view);
  if (!w) return;
  QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(w);
  // The content of a sub-window has it as its parent, and the frame is what must be restored and
  // raised; doing so to the content alone would leave a minimized frame as it is.
  if (!sub) sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  QWidget* frame = sub ? static_cast<QWidget*>(sub) : w;
  frame->showNormal();
  frame->show();
  frame->raise();
  if (sub) MdiArea->setActiveSubWindow(sub);
}

// This and the view commands after it serve both Windows_Menu and FormShow_ToolBar9, and have no
// effect while the view has no window.
void TMainForm::Result_ButtonClick() {
  ShowWindow(ViewWindow::Result);
}
void TMainForm::Rand_ButtonClick() {
  ShowWindow(ViewWindow::Rand);
}
void TMainForm::Spectr_ButtonClick() {
  ShowWindow(ViewWindow::Spectr);
}
void TMainForm::Modul_ButtonClick() {
  ShowWindow(ViewWindow::Modul);
}
void TMainForm::Param_ButtonClick() {
  ShowWindow(ViewWindow::Param);
}
void TMainForm::Signal_ButtonClick() {
  ShowWindow(ViewWindow::Signal);
}
void TMainForm::SN_ToolButtonClick() {
  ShowWindow(ViewWindow::SN);
}
void TMainForm::Kg_ToolButtonClick() {
  ShowWindow(ViewWindow::Kg);
}
void TMainForm::SNF_ToolButtonClick() {
  ShowWindow(ViewWindow::SNF);
}

void TMainForm::Self_Gen_ButtonClick() {
  ShowDialogPage(Forms.Form_SetDevice.data(), &TForm_SetDevice::TabSheet1);
}
void TMainForm::Remote_Gen_ButtonClick() {
  ShowDialogPage(Forms.Form_SetDevice.data(), &TForm_SetDevice::TabSheet2);
}
void TMainForm::Meter_ButtonClick() {
  ShowDialogPage(Forms.Form_SetDevice.data(), &TForm_SetDevice::TabSheet3);
}
// The masks are on TabSheet5 and the port on TabSheet4: the page numbers do not follow the order
// of the commands.
void TMainForm::Mask_TBtnClick() {
  ShowDialogPage(Forms.Form_SetDevice.data(), &TForm_SetDevice::TabSheet5);
}
void TMainForm::Port_ButtonClick() {
  ShowDialogPage(Forms.Form_SetDevice.data(), &TForm_SetDevice::TabSheet4);
}
void TMainForm::N19Click() {
  ShowDialogPage(Forms.Form_Settings.data(), &TForm_Settings::TabSheet1);
}
void TMainForm::N20Click() {
  ShowDialogPage(Forms.Form_Settings.data(), &TForm_Settings::TabSheet2);
}
void TMainForm::N21Click() {
  ShowDialogPage(Forms.Form_Settings.data(), &TForm_Settings::TabSheet3);
}
// Here too the numbers cross: N25 opens TabSheet5 and N44 opens TabSheet4.
void TMainForm::N25Click() {
  ShowDialogPage(Forms.Form_Settings.data(), &TForm_Settings::TabSheet5);
}
void TMainForm::N44Click() {
  ShowDialogPage(Forms.Form_Settings.data(), &TForm_Settings::TabSheet4);
}

void TMainForm::N48Click() {
  CascadeSubWindows(*MdiArea);
}
void TMainForm::N50Click() {
  TileSubWindows(*MdiArea);
}

void TMainForm::N49Click() {
  ArrangeIcons(*MdiArea);
}

void TMainForm::N51Click() {
  for (QMdiSubWindow* sub : MdiArea->subWindowList()) sub->showMinimized();
  if (QMdiSubWindow* active = MdiArea->activeSubWindow()) active->showMinimized();
  // Lines up the minimized windows through the same code as the menu command.
  N49Click();
}

void TMainForm::N52Click() {
  // Restores maximized windows to their normal size as well as minimized ones.
  for (QMdiSubWindow* sub : MdiArea->subWindowList()) sub->showNormal();
}

void TMainForm::Help_ButtonClick() {
  HelpService::Help(HELP_FINDER, 0);
}
void TMainForm::HelpContext_ButtonClick() {
  HelpService::Help(HELP_HELPONHELP, 0);
}

void TMainForm::ContextHelp() {
  QWidget* w = QApplication::focusWidget();
  // Without a focused control the active view decides, and without one the form itself. A context
  // of 0 opens no page.
  if (!w) w = MdiArea->activeSubWindow();
  if (const int context = HelpService::FindHelpContext(w ? w : this))
    HelpService::HelpContext(context);
}

void TMainForm::About1Click() {
  // Made anew for each showing: exec returns when the dialog is closed, and deleting it then keeps
  // closed dialogs from piling up as children of the form.
  AboutForm = new TAboutForm(this);
  AboutForm->exec();
  delete AboutForm.data();  // also when it was not shown
  AboutForm = nullptr;
}

// Takes the focus away from an edit field when the operator clicks on the empty frame.
void TMainForm::ControlBar1Click() {
  setFocus();
}

void TMainForm::contextMenuEvent(QContextMenuEvent* event) {
  // The popup of the control bar: over the toolbars and the free space between them.
  QWidget* child = childAt(event->pos());
  // Three cases count: the toolbar itself, a control directly on it, and any point above the
  // central widget. With that widget starting at y = 120, a click at y = 80 opens the popup
  // whatever lies under it.
  const bool overBars = qobject_cast<QToolBar*>(child) ||
                        (child && qobject_cast<QToolBar*>(child->parentWidget())) ||
                        event->pos().y() < centralWidget()->y();
  if (!overBars) {
    QMainWindow::contextMenuEvent(event);
    return;
  }
  PopupMenu1->exec(event->globalPos());
}

// Receives the clicks that no child widget has taken, which is why it stands for a click on the
// free space.
void TMainForm::mousePressEvent(QMouseEvent* event) {
  ControlBar1Click();
  QMainWindow::mousePressEvent(event);
}

void TMainForm::Exit1Click() {
  // Sends the same close event as the window's own close button, so both ways out take one path.
  close();
}

// The session, file and settings commands do their work in the session control.
void TMainForm::Open_ButtonClick() {
  // The hook is empty until the session control fills it in, and calling an empty std::function
  // would throw; the other commands here make the same check.
  if (Results.Open) Results.Open();
}
void TMainForm::OpenConfigButtonClick() {
  if (Results.OpenConfig) Results.OpenConfig();
}
void TMainForm::SaveConfigButtonClick() {
  if (Results.SaveConfig) Results.SaveConfig();
}
void TMainForm::Protocol_ButtonClick() {
  // Checked before the lock, so that the link thread is not held up for nothing.
  if (!Hooks.WriteProtocol) return;
  // The record reads the frame the link thread writes.
  WorkLock lock(Link().Mutex, 30000);
  // If the lock was not gained within the wait, no protocol is written and the operator gets no
  // message from here.
  if (lock) Hooks.WriteProtocol(0);
}
void TMainForm::RestartMeter_ToolButtonClick() {
  if (Device) Device->RestartMeter();
}
void TMainForm::Interval_Sel_ParChange() {}

}  // namespace vrk
