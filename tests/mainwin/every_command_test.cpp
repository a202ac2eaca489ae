// Every command the operator can reach, one after another, on the whole program as start-up
// builds it: the main window's menus and toolbars, the chart toolbars over each chart window, and
// every page of the two settings dialogs; with a live session and without one. Nothing may
// crash, and a running session goes on presenting frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <string>
#include <vector>

#include "controls/dialogs.h"
#include "controls/help_service.h"
#include "controls/panel.h"
#include "live_fixture.h"
#include "mainwin/results_setup.h"
#include "mainwin/settings_setup.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "mainwin/winmain.h"
#include "results/config_files.h"
#include "results/protocol.h"
#include "session/session_state.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "views/chart_window.h"

namespace vrk {
namespace {

// Commands the sweep leaves to the fixture: the exits end the program, Start and End begin and
// end the session the fixture runs (it ends and starts it again afterwards).
const QSet<QString> kLeftOut = {"N4", "Exit_Button", "N2", "Start_Button", "N22", "End_Button"};

// Answers every box with its first button, cancels the file opens and the printer, saves into
// the test's folder and takes red for a colour.
class SweepDialogs : public ScriptedDialogs {
 public:
  QString folder;
  int saves = 0;
  QString SaveFile(QWidget* parent, const FileDialogRequest& request) override {
    ScriptedDialogs::SaveFile(parent, request);
    const QString ext = request.defaultExt.isEmpty() ? "dat" : request.defaultExt;
    return folder + "/smoke-" + QString::number(++saves) + "." + ext;
  }
  bool ChooseColor(QWidget* parent, const QString& caption, QColor& color) override {
    ScriptedDialogs::ChooseColor(parent, caption, color);
    color = Qt::red;
    return true;
  }
};

class EveryCommandTest : public ::testing::Test, public LiveFixture {
 protected:
  EveryCommandTest() : LiveFixture(Line()) {}
  static sim::Scenario Line() {
    sim::Scenario sc;
    sc.lossDb = 6;
    sc.noiseDbm = -60;
    return sc;
  }
  void SetUp() override {
    dialogs.folder = dir.path();
    HelpService::SetOpener([this](const QString& path) { helpPages << path; });
    // Modal windows of our own (about, the recording's comment) are closed as they come up.
    QObject::connect(&modalCloser, &QTimer::timeout, [this] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        closedModals << d->metaObject()->className();
        d->reject();
      }
    });
    modalCloser.start(20);
    ASSERT_TRUE(Open());
    // The program's windows in start-up's order, the libraries above the main window's included.
    for (const AutoForm& f : ProgramAutoForms())
      if (f.create) f.create(form.get());
    ASSERT_TRUE(form->Forms.Form_SetDevice && form->Forms.Form_Settings);
    form->Forms.Form_SetDevice->PortProber = [](int) { return true; };
    RunProgramStartUpSteps(form.get());
    form->resize(1280, 1000);
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    Close();
    modalCloser.stop();
    HelpService::SetOpener({});
  }

  bool FramesFlow() {
    const QString clock = form->TimeCadr->Caption();
    return WaitPumping([&] { return form->TimeCadr->Caption() != clock; });
  }
  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // One command as the operator gives it; a check mark is given twice, on and off again.
  void Trigger(QObject* command) {
    const QString name = command->objectName();
    if (kLeftOut.contains(name)) return;
    SCOPED_TRACE(name.toStdString());
    if (auto* a = qobject_cast<QAction*>(command)) {
      if (!a->isEnabled() || a->isSeparator() || a->menu()) return;
      for (int i = a->isCheckable() ? 2 : 1; i > 0 && a->isEnabled(); --i) a->trigger(), Settle();
    } else if (auto* b = qobject_cast<QToolButton*>(command)) {
      // A button the bar has no room for is reached through the bar's extension.
      if (!b->isEnabled()) return;
      for (int i = b->isCheckable() ? 2 : 1; i > 0 && b->isEnabled(); --i) b->click(), Settle();
    }
    triggered << name;
  }
  std::vector<QObject*> MenuCommands() const {
    std::vector<QObject*> out;
    for (QAction* top : form->menuBar()->actions())
      if (top->menu())
        for (QAction* a : top->menu()->actions()) out.push_back(a);
    for (QAction* a : form->PopupMenu1->actions()) out.push_back(a);
    return out;
  }
  static std::vector<QObject*> Buttons(const std::vector<QToolBar*>& bars) {
    std::vector<QObject*> out;
    for (QToolBar* bar : bars)
      for (QAction* a : bar->actions())
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)); b && a->isVisible())
          out.push_back(b);
    return out;
  }
  std::vector<QToolBar*> MainBars() const {
    return {form->Control_ToolBar4, form->Save_ToolBar8, form->FormShow_ToolBar9,
            form->Set_ToolBar6, form->Help_ToolBar10};
  }
  std::vector<QToolBar*> ChartBars() const {
    return {form->Scale_ToolBar2, form->SelSignal_ToolBar5, form->Color_ToolBar7,
            form->Cursor_ToolBar12};
  }
  void EveryPageOf(QWidget* dialog) {
    dialog->show();
    for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
      for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        Settle();
        pages << dialog->objectName() + "/" + tabs->widget(i)->objectName();
      }
    dialog->hide();
  }
  void Sweep() {
    for (QObject* c : MenuCommands()) Trigger(c);
    for (QObject* c : Buttons(MainBars())) Trigger(c);
    for (QAction* a : {form->N30, form->N31, form->N32, form->N45})
      if (!a->isChecked()) a->trigger();
    // Every chart window the program has, in the MDI area's order.
    int chartCount = 0;
    for (QMdiSubWindow* sub : form->MdiArea->subWindowList()) {
      QWidget* view = sub->widget();
      if (!dynamic_cast<ChartWindow*>(view)) continue;
      ++chartCount;
      SCOPED_TRACE(view->metaObject()->className());
      sub->showNormal();
      form->MdiArea->setActiveSubWindow(sub);
      Settle();
      form->CheckBar(view);  // the offscreen platform does not activate MDI children itself
      for (QObject* c : Buttons(ChartBars())) Trigger(c);
    }
    EXPECT_GE(chartCount, 7);
    EveryPageOf(form->Forms.Form_SetDevice);
    EveryPageOf(form->Forms.Form_Settings);
  }

  SweepDialogs dialogs;  // hides the fixture's, so that ours answers every box
  QTimer modalCloser;
  QStringList helpPages, closedModals, triggered, pages;
};

TEST_F(EveryCommandTest, EveryCommandDuringALiveSession) {
  form->Start_Button->click();
  ASSERT_TRUE(FramesFlow());
  Sweep();
  EXPECT_TRUE(pages.size() >= 10) << pages.join(' ').toStdString();
  for (const char* name :
       {"Result_Item", "SelfGen_Item", "N20", "Restore_ToolButton", "dB_Button", "Curs1"})
    EXPECT_TRUE(triggered.contains(name)) << name << ": " << triggered.join(' ').toStdString();
  // A pause or stop left over by the sweep is released, as the operator would.
  if (form->Link().Pause.load()) form->Pause_Button->click();
  if (form->SessionState.Stop) form->Stop_Button->click();
  EXPECT_FALSE(form->Start_Button->isEnabled());
  EXPECT_TRUE(FramesFlow()) << triggered.join(' ').toStdString();

  // The session ends and a new one presents frames too.
  dialogs.messageAnswers = {IdYes};
  form->End_Button->click();
  ASSERT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }));
  form->Start_Button->click();
  EXPECT_TRUE(FramesFlow());
}

TEST_F(EveryCommandTest, EveryCommandWithoutASession) {
  Sweep();
  EXPECT_TRUE(form->Start_Button->isEnabled());
  EXPECT_TRUE(triggered.contains("Result_Item")) << triggered.join(' ').toStdString();
  // The program still starts a session after it all.
  form->Start_Button->click();
  EXPECT_TRUE(FramesFlow());
}

}  // namespace
}  // namespace vrk
