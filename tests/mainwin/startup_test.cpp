/*
 * Runs the start-up and checks what it leaves behind. StartUp takes a copy number from the slot,
 * builds the main window and then the windows of the form table while the splash adds up their
 * shares; StartIdle afterwards closes the splash, selects the trend parameters and handles the
 * command line. A refused copy must stop before anything is built. The last tests build the main
 * window alone and check what it takes back from Vrkwin.ini, so there the order of writing the
 * file and making the form matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QSettings>
#include <QToolBar>

#include "controls/dialogs.h"
#include "controls/splash_progress.h"
#include "controls/string_table.h"
#include "mainwin/globals.h"
#include "mainwin/splash_form.h"
#include "mainwin/winmain.h"
#include "mainwin_test_util.h"
#include "platform/instance_slot.h"
#include "session/session_state.h"

namespace vrk {
namespace {

class StartUpTest : public ::testing::Test, public MainFormFixture {
 protected:
  // The window table with stand-ins that step the splash as the real constructors do.
  static std::vector<AutoForm> FullTable() {
    std::vector<AutoForm> forms = DefaultAutoForms();
    // Rows that have a creator keep it. The share is copied into the lambda because the lambda
    // runs long after the reference f is gone.
    for (AutoForm& f : forms)
      if (!f.create)
        f.create = [share = f.share](TMainForm* main) {
          auto* w = new QWidget;
          StepSplashProgress(share);
          return main->AddMdiChild(w);
        };
    return forms;
  }
  ScriptedDialogs dialogs;
};

TEST_F(StartUpTest, FirstCopyCreatesTheFoldersAndTakesNumberOne) {
  // Declared before the main window so that it is destroyed after it. StartUp returns a plain
  // pointer that the caller owns.
  InstanceSlot slot;
  std::unique_ptr<TMainForm> main(
      StartUp(slot, NewSession(), ProgramDir(), {"A.CFG", "/ON"}, DefaultAutoForms()));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Shared().InstanceNumber, 1);
  EXPECT_EQ(main->WorkMutexName, "hMutexWorkVrkwin_1");
  EXPECT_NE(main->SessionState.WorkMutex, nullptr);
  EXPECT_EQ(main->Shared().CommandLineText, QStringList({"A.CFG", "/ON"}));
  for (const char* name : {"DATA", "CFG", "MASKS", "PICTURE", "REPORT"})
    EXPECT_TRUE(QFileInfo(ProgramDir() + name).isDir()) << name;
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartUpTest, MissingFoldersAreMadeWithTheirParents) {
  const QString deep = dir.path() + "/a/b/c/";
  // The constructor alone makes the folders, without StartUp. The path ends in a slash because
  // folder names are appended to it directly.
  TMainForm form(NewSession(), deep);
  EXPECT_TRUE(QFileInfo(deep + "REPORT").isDir());
  EXPECT_EQ(form.ProgramDir, deep);
}

TEST_F(StartUpTest, FourthCopyIsRefusedAndBuildsNothing) {
  InstanceSlot others[3];
  // Three slots use up the copy numbers, so the next start is the fourth copy.
  for (InstanceSlot& s : others) ASSERT_GT(s.Acquire(), 0);
  InstanceSlot slot;
  TMainForm* main = StartUp(slot, NewSession(), ProgramDir(), {}, DefaultAutoForms());
  EXPECT_EQ(main, nullptr);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, LoadStr(70));
  // The main window's constructor makes DATA, so its absence shows that no main window was begun;
  // the loop below looks for a leftover splash.
  EXPECT_FALSE(QFileInfo(ProgramDir() + "DATA").exists());
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TForm1*>(w), nullptr);

  // The first free number wins: copy 1 ended while 2 and 3 run.
  others[0].Release();
  // The slot refused above is used again: a failed attempt must leave it able to take a number
  // later.
  std::unique_ptr<TMainForm> again(
      StartUp(slot, NewSession(), ProgramDir(), {}, DefaultAutoForms()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Shared().InstanceNumber, 1);
}

TEST_F(StartUpTest, SplashReaches100AndClosesWithTheSuccessText) {
  InstanceSlot slot;
  std::unique_ptr<TMainForm> main(StartUp(slot, NewSession(), ProgramDir(), {}, FullTable()));
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->Form1, nullptr);
  EXPECT_EQ(main->Form1->ProgressBar1->value(), 100);
  EXPECT_EQ(main->Form1->Label1->text(), LoadStr(90) + ": 100 % ");
  EXPECT_TRUE(main->Form1->Panel1->isVisible());

  QString lastText;
  // Connected before StartIdle, which destroys the splash; the text is copied out because the form
  // cannot be asked for it afterwards.
  QObject::connect(main->Form1, &TForm1::Closed, [&](const QString& t) { lastText = t; });
  std::vector<std::string> steps;
  // Each call is recorded as number and colour in decimal: "4:255" is 0x0000FF, "2:65280" is
  // 0x00FF00 and "0:16777215" is 0xFFFFFF. The command line shares the list, so its place after
  // them is checked too.
  main->SelectTrendParam = [&](int n, std::uint32_t color) {
    EXPECT_EQ(main->Form1, nullptr);  // the splash is gone first
    steps.push_back(std::to_string(n) + ":" + std::to_string(color));
  };
  main->ProcessCommandLine = [&] { steps.push_back("command line"); };
  main->StartIdle();
  QApplication::processEvents();
  EXPECT_TRUE(main->StartUpEnded());
  EXPECT_EQ(main->Form1, nullptr);
  EXPECT_EQ(lastText, LoadStr(284));
  EXPECT_EQ(steps, (std::vector<std::string>{"4:255", "2:65280", "0:16777215", "command line"}));
  EXPECT_STREQ(main->SessionState.DataVersion, "6.10");

  // All children but the last two are minimised, and then the active one.
  // (The large-digit window stays on top of them all, outside the MDI area.)
  const auto children = main->MdiArea->subWindowList(QMdiArea::CreationOrder);
  // The count is fixed first, so the loop covers children 0 to 9 and leaves out 10 and 11.
  ASSERT_EQ(children.size(), 12);
  for (int i = 0; i < children.size() - 2; ++i) EXPECT_TRUE(children[i]->isMinimized()) << i;

  // The idle step acts once.
  main->StartIdle();
  QApplication::processEvents();
  EXPECT_EQ(steps.size(), 4u);
}

TEST_F(StartUpTest, SplashCountsOnlyTheWindowsThatExist) {
  InstanceSlot slot;
  std::unique_ptr<TMainForm> main(
      StartUp(slot, NewSession(), ProgramDir(), {}, DefaultAutoForms()));
  ASSERT_NE(main->Form1, nullptr);
  // A row without a creator adds no step, so the splash stops below 100 here. Over the whole table
  // the shares must come to 86, as 14 + 86 = 100; a new row has to take its share from the others.
  int expected = 14;  // the main window's 10 and the last 4
  for (const AutoForm& f : DefaultAutoForms())
    if (f.create) expected += f.share;
  EXPECT_EQ(main->Form1->ProgressBar1->value(), expected);
  int total = 14;
  for (const AutoForm& f : DefaultAutoForms()) total += f.share;
  EXPECT_EQ(total, 100);
}

TEST_F(StartUpTest, ToolbarLayoutSurvivesARestart) {
  {
    // The form writes its layout to the ini file when it is destroyed at the end of this block, so
    // the file is read only after it.
    std::unique_ptr<TMainForm> form = MakeForm();
    form->resize(1200, 800);
    form->show();
    form->N27->trigger();  // hide help
    form->N30->trigger();  // show the scale toolbar
    // The operator drags the settings toolbar onto a row of its own.
    form->removeToolBar(form->Set_ToolBar6);
    // The break must come between removing and adding the bar, as it starts the row that the next
    // bar added goes into. removeToolBar also hides the bar, hence the show() below.
    form->addToolBarBreak();
    form->addToolBar(Qt::TopToolBarArea, form->Set_ToolBar6);
    form->Set_ToolBar6->show();
    QApplication::processEvents();
    // Makes sure the bar really has its own row before the restart, or the same comparison
    // afterwards would prove nothing.
    ASSERT_GT(form->Set_ToolBar6->y(), form->Control_ToolBar4->y());
  }
  QSettings ini(ProgramDir() + "Vrkwin.ini", QSettings::IniFormat);
  ini.beginGroup("Vrkwin");
  EXPECT_EQ(ini.value("Help_ToolBar10.Visible").toInt(), 0);
  EXPECT_EQ(ini.value("N27.Checked").toInt(), 0);
  ini.endGroup();

  std::unique_ptr<TMainForm> form = MakeForm();
  // Every stored property reached its tool bar or menu item and was written at the exit.
  ASSERT_EQ(form->FormStorage1.StoredProps.size(), 57);
  ini.beginGroup("Vrkwin");
  for (const QString& key : form->FormStorage1.StoredProps)
    EXPECT_TRUE(ini.contains(key)) << key.toStdString();
  ini.endGroup();
  form->resize(1200, 800);
  form->show();
  QApplication::processEvents();
  EXPECT_TRUE(form->Help_ToolBar10->isHidden());
  EXPECT_FALSE(form->N27->isChecked());
  // The form keeps its own flags beside the widgets' state, and both must agree: index 4 goes with
  // the help bar, 5 with the scale bar.
  EXPECT_FALSE(form->ToolbarFlags[4]);
  EXPECT_FALSE(form->Scale_ToolBar2->isHidden());
  EXPECT_TRUE(form->Scale_ToolBar2->isEnabled());
  EXPECT_TRUE(form->ToolbarFlags[5]);
  EXPECT_GT(form->Set_ToolBar6->y(), form->Control_ToolBar4->y());
  EXPECT_GT(form->Set_ToolBar6->y(), form->Signal_ToolBar3->y());
}

TEST_F(StartUpTest, StoredFrameGeometryIsTakenOnlyWhenItFitsTheCoordinates) {
  struct Case {
    const char* what;
    int left, top, width, height;
    bool taken;
  };
  // The largest int is 2147483647. In the second case 2147483000 + 1000 = 2147484000 exceeds it,
  // in the third 2147483600 + 100 = 2147483700 does. Each refused case has one bad value or sum
  // only, so it tests one rule.
  const Case cases[] = {
      {"a window on the screen", 40, 30, 900, 600, true},
      {"a window reaching past the largest x", 2147483000, 30, 1000, 600, false},
      {"a window reaching past the largest y", 40, 2147483600, 900, 100, false},
      {"an empty size", 40, 30, 0, 600, false},
  };
  for (const Case& c : cases) {
    {
      // The inner block ends the QSettings object, which writes its values out before MakeForm
      // reads the file. All five keys are set every time, since the previous case's form used the
      // same file.
      QSettings ini(ProgramDir() + "Vrkwin.ini", QSettings::IniFormat);
      ini.beginGroup("Vrkwin");
      ini.setValue("WindowState", 0);
      ini.setValue("Left", c.left);
      ini.setValue("Top", c.top);
      ini.setValue("Width", c.width);
      ini.setValue("Height", c.height);
    }
    std::unique_ptr<TMainForm> form = MakeForm();
    const QRect g = form->geometry();
    // Compared field by field: a QRect of the stored values would itself overflow.
    const bool taken =
        g.x() == c.left && g.y() == c.top && g.width() == c.width && g.height() == c.height;
    EXPECT_EQ(taken, c.taken) << c.what;
    EXPECT_FALSE(form->isMaximized()) << c.what;  // the stored state is restored either way
  }
}

}  // namespace
}  // namespace vrk
