/*
 * Drives the menus, toolbars and MDI commands of a real main window built anew for each test. Some
 * tests compare captions, shortcuts and hints with tables of expected text; others trigger actions
 * and read back flags, check marks, visibility and window geometry. MenusTest supplies the form
 * and the scripted dialogs, and MdiTest adds three child windows to it. The form starts unshown,
 * so a test that needs keyboard focus or real visibility calls show() itself.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "controls/dialogs.h"
#include "mainwin_test_util.h"
#include "session/session_state.h"

namespace vrk {
namespace {

class MenusTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override { form = MakeForm(); }
  // Declared before the form and so destroyed after it: the scripted answers are still in place if
  // the form goes down with a question.
  ScriptedDialogs dialogs;  // the exit asks for confirmation
  std::unique_ptr<TMainForm> form;
};

// Looks the actions up by object name, so renaming an object breaks this test just as changing its
// caption does.
TEST_F(MenusTest, MenusHoldTheirItemsCaptionsAndShortcuts) {
  struct Item {
    const char* name;
    const char* caption;
    QKeySequence key;
  };
  const Item items[] = {
      {"N2", "Старт VRK-5", {}},
      {"N13", "Режим просмотра ", {}},  // the trailing blank belongs to it
      {"OpenConfig_Item", "Загрузть конфигурацию", QKeySequence(Qt::Key_F3)},
      {"SaveConfig_Item", "Сохранить конфигурацию", QKeySequence(Qt::CTRL | Qt::Key_F3)},
      {"N4", "Выход из программы", QKeySequence(Qt::Key_F10)},
      {"SelfGen_Item", "Собственный генератор", QKeySequence(Qt::Key_F4)},
      {"RemoteGen_Item", "Удаленный генератор", QKeySequence(Qt::CTRL | Qt::Key_F4)},
      {"Meter_Item", "Измеритель", QKeySequence(Qt::Key_F5)},
      {"Port_Item", "Общие (COM - порт. Данные прибора.)", QKeySequence(Qt::CTRL | Qt::Key_F5)},
      {"N19", "Сохранение", QKeySequence(Qt::CTRL | Qt::Key_F2)},
      {"N20", "Графики", QKeySequence(Qt::SHIFT | Qt::Key_F2)},
      {"N21", "Дополнительно", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F2)},
      {"N25", "Протокол", QKeySequence(Qt::Key_F7)},
      {"N44", "Видимость окон", QKeySequence(Qt::CTRL | Qt::Key_F7)},
      {"SN_Item", "Cиг/Шум(L), C/ШумПс(L)", {}},
      {"SNF_Item", "A(f), Cиг/Шум(f), C/ШумПс(f)", {}},
      {"N51", "Свернуть все", {}},
      {"About1", "О программе...", {}},
  };
  for (const Item& item : items) {
    auto* a = form->findChild<QAction*>(item.name);
    // A null pointer here would crash the comparisons below, so a missing item ends the test with
    // its name.
    ASSERT_NE(a, nullptr) << item.name;
    EXPECT_EQ(a->text(), QString::fromUtf8(item.caption)) << item.name;
    // A row with an empty key sequence is a check too: that item must have no shortcut.
    EXPECT_EQ(a->shortcut(), item.key) << item.name;
  }
  EXPECT_FALSE(form->N24->isEnabled());  // the protocol entry is disabled at start
  // A submenu carries its shortcut on its menuAction(), which is why it is checked apart from the
  // table.
  EXPECT_EQ(form->Settings_Menu->menuAction()->shortcut(), QKeySequence(Qt::Key_F2));
  QStringList menus;
  for (QAction* a : form->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{QString::fromUtf8("Управление"), QString::fromUtf8("Настройки"),
                                QString::fromUtf8("Установки"), QString::fromUtf8("Окна"),
                                QString::fromUtf8("Помощь")}));
}

// Compares code points, because the Latin and Cyrillic letters look the same on screen and a
// retyped caption would pass unnoticed by eye.
TEST_F(MenusTest, LookAlikeLettersOfTheDesignAreKept) {
  // Latin C in the diagram items and in the own generator page; "Загрузть" as designed.
  EXPECT_EQ(form->SN_Item->text()[0].unicode(), u'C');
  // Counting from 0, "Cиг/Шум(L)" fills positions 0 to 9, the comma and the blank 10 and 11, so
  // the second ratio starts at 12.
  EXPECT_EQ(form->SN_Item->text()[12].unicode(), u'C');
  EXPECT_EQ(form->SNF_Item->text()[0].unicode(), u'A');
  EXPECT_EQ(form->SNF_Item->text()[6].unicode(), u'C');
  EXPECT_EQ(form->SelfGen_Item->text()[0].unicode(), u'\u0421');  // the menu item is Cyrillic
  // The toolbar hints of the same windows are Cyrillic throughout.
  EXPECT_EQ(form->SN_ToolButton->toolTip()[0].unicode(), u'\u0421');
  EXPECT_EQ(form->SNF_ToolButton->toolTip()[0].unicode(), u'\u0410');
}

TEST_F(MenusTest, ShortcutsRunTheirCommands) {
  form->show();
  form->activateWindow();
  // Qt delivers shortcuts to the active window only; keys sent before activation would be lost and
  // the counts below would fail.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const std::pair<QAction*, QKeySequence> keys[] = {
      {form->OpenConfig_Item, QKeySequence(Qt::Key_F3)},
      {form->SaveConfig_Item, QKeySequence(Qt::CTRL | Qt::Key_F3)},
      {form->SelfGen_Item, QKeySequence(Qt::Key_F4)},
      {form->RemoteGen_Item, QKeySequence(Qt::CTRL | Qt::Key_F4)},
      {form->Meter_Item, QKeySequence(Qt::Key_F5)},
      {form->Port_Item, QKeySequence(Qt::CTRL | Qt::Key_F5)},
      {form->N19, QKeySequence(Qt::CTRL | Qt::Key_F2)},
      {form->N20, QKeySequence(Qt::SHIFT | Qt::Key_F2)},
      {form->N21, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F2)},
      {form->N25, QKeySequence(Qt::Key_F7)},
      {form->N44, QKeySequence(Qt::CTRL | Qt::Key_F7)},
  };
  for (const auto& [action, key] : keys) {
    // A command whose work is not built ignores its key; the key is bound all the same.
    const bool built = action->isEnabled();
    // The spy counts over both key presses. An action enabled from the start gives 1 and then 2; a
    // disabled one gives 0, and 1 once it has been enabled by hand, which proves that the key is
    // bound to it.
    QSignalSpy spy(action, &QAction::triggered);
    QTest::keySequence(form.get(), key);
    EXPECT_EQ(spy.count(), built ? 1 : 0) << action->objectName().toStdString();
    action->setEnabled(true);
    QTest::keySequence(form.get(), key);
    EXPECT_EQ(spy.count(), built ? 2 : 1) << action->objectName().toStdString();
  }
  // F10 comes after the loop because it closes the form that receives the other keys. No answer is
  // scripted, so the exit question has to come out as consent for the window to disappear.
  QSignalSpy closing(form->N4, &QAction::triggered);
  QTest::keySequence(form.get(), QKeySequence(Qt::Key_F10));
  EXPECT_EQ(closing.count(), 1);
  EXPECT_FALSE(form->isVisible());  // F10 closed the main window
}

TEST_F(MenusTest, ToolbarsHoldTheirButtonsWithHints) {
  struct Bar {
    QToolBar* toolbar;
    const char* caption;
    std::vector<std::pair<const char*, const char*>> buttons;
  };
  const Bar bars[] = {
      {form->Control_ToolBar4,
       "Управление",
       {{"Start_Button", "Старт VRK-5"},
        {"Pause_Button",
         "Пауза. Приостановка индикации с сохранением накопления результатов измерения."},
        {"End_Button", "Завершение сеанса работы"},
        {"Exit_Button", "Выход из программы"}}},
      {form->Set_ToolBar6,
       "Настройки",
       {{"Self_Gen_Button", "Настройка собственного генератора"},
        {"Mask_TBtn", "Настройка шаблонов характеристик (масок)"},
        {"Port_Button", "Общие(Настройка COM - порта. Данные прибора.)"},
        {"RestartMeter_ToolButton", "Рестарт измерителя"}}},
      {form->Save_ToolBar8,
       "Запись/Воспроизведение",
       {{"OpenConfigButton", "Загрузить конфигурацию"},
        {"Save_Button", "Сохранение результатов измерения"},
        {"Open_Button", "Просмотр сохраненных результатов измерений"}}},
      {form->FormShow_ToolBar9,
       "Визуализация",
       {{"Param_Button", "Графики выбранных параметров. Динамика изменения."},
        {"SN_ToolButton", "Сиг/Шум(L),С/ШумПс(L). Защищенность от сопровождающих помех"},
        {"SNF_ToolButton", "А(f),Сиг/Шум(f),С/ШумПс(f).Частотные характеристики"}}},
      {form->Help_ToolBar10,
       "Помощь",
       {{"Help_Button", "Помощь"}, {"HelpContext_Button", "Как пользоваться Помощью"}}},
  };
  for (const Bar& bar : bars) {
    EXPECT_EQ(bar.toolbar->windowTitle(), QString::fromUtf8(bar.caption));
    EXPECT_TRUE(bar.toolbar->isFloatable());
    for (const auto& [name, hint] : bar.buttons) {
      // The search starts at the toolbar and not at the form, so a button that exists but sits on
      // another toolbar fails here.
      auto* b = bar.toolbar->findChild<QToolButton*>(name);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint)) << name;
    }
  }
  for (QToolButton* b : {form->Start_Button, form->Pause_Button, form->Stop_Button,
                         form->Save_Button, form->Open_Button})
    EXPECT_TRUE(b->isCheckable()) << b->objectName().toStdString();
  // Ending a session is a single act with no state to show, unlike the five buttons above, which
  // stay pressed while their mode is on.
  EXPECT_FALSE(form->End_Button->isCheckable());
  for (QToolBar* fixed : {form->TypeLine_ToolBar1, form->Signal_ToolBar3, form->Time_ToolBar11})
    EXPECT_FALSE(fixed->isFloatable());
  EXPECT_EQ(form->TypeLine->count(), 11);
  // Index 10 is the last of the 11 entries: the form starts with the analyser switched off.
  EXPECT_EQ(form->TypeLine->currentIndex(), 10);
  EXPECT_EQ(form->TypeLine->currentText(), QString::fromUtf8("Отключ.анализатора"));
}

TEST_F(MenusTest, PopupTogglesShowAndHideToolbars) {
  // One flag per toolbar toggle, in a fixed order: the first five toolbars start shown, the last
  // four hidden. The steps below tie the commands to their places: N26 to flag 1, N27 to flag 4,
  // N30 to flag 5 and N45 to flag 8.
  EXPECT_EQ(form->ToolbarFlags,
            (std::array<bool, 9>{true, true, true, true, true, false, false, false, false}));
  QStringList captions;
  for (QAction* a : form->PopupMenu1->actions()) captions << a->text();
  EXPECT_EQ(captions.size(), 9);
  EXPECT_EQ(captions[7], QString::fromUtf8("Цвет,размерность"));

  form->N27->trigger();  // hide the help toolbar
  // isHidden() reads the toolbar's own state and works before the form is shown; isVisible() would
  // be false here whatever the toggle did.
  EXPECT_TRUE(form->Help_ToolBar10->isHidden());
  EXPECT_FALSE(form->N27->isChecked());
  EXPECT_FALSE(form->ToolbarFlags[4]);
  form->N27->trigger();
  EXPECT_FALSE(form->Help_ToolBar10->isHidden());
  EXPECT_TRUE(form->ToolbarFlags[4]);

  // The chart toolbars become visible and enabled together, and go again.
  EXPECT_TRUE(form->Scale_ToolBar2->isHidden());
  form->N30->trigger();
  EXPECT_FALSE(form->Scale_ToolBar2->isHidden());
  EXPECT_TRUE(form->Scale_ToolBar2->isEnabled());
  EXPECT_TRUE(form->N30->isChecked());
  EXPECT_TRUE(form->ToolbarFlags[5]);
  form->N30->trigger();
  EXPECT_TRUE(form->Scale_ToolBar2->isHidden());
  // Hiding alone is not enough for this toolbar: it must be disabled again as well, the reverse of
  // what the first trigger did.
  EXPECT_FALSE(form->Scale_ToolBar2->isEnabled());
  EXPECT_FALSE(form->ToolbarFlags[5]);

  form->N45->trigger();
  EXPECT_TRUE(form->Cursor_ToolBar12->isEnabled());
  EXPECT_TRUE(form->ToolbarFlags[8]);

  // Hiding a toolbar by other means brings the flags and check marks along.
  form->show();
  // Goes past the menu command on purpose of the check: flag and check mark must follow the
  // toolbar's visibility, not just the trigger of N26.
  form->Save_ToolBar8->hide();
  EXPECT_FALSE(form->ToolbarFlags[1]);
  EXPECT_FALSE(form->N26->isChecked());
}

// Every command is there from the start; what the state holds down comes back with the end of
// a run (the replay) and of a session (recording, replay, pause and stop).
TEST_F(MenusTest, TheEndOfASessionEnablesItsCommandsAgain) {
  // Actions and widgets share only QObject as a base, so the action is tried first. The static
  // cast holds because the lists below contain nothing but actions and widgets.
  auto enabled = [](QObject* c) {
    if (auto* a = qobject_cast<QAction*>(c)) return a->isEnabled();
    return static_cast<QWidget*>(c)->isEnabled();
  };
  auto setEnabled = [](QObject* c, bool on) {
    if (auto* a = qobject_cast<QAction*>(c)) return a->setEnabled(on);
    static_cast<QWidget*>(c)->setEnabled(on);
  };
  for (QObject* c : std::vector<QObject*>{
           form->Save_Button, form->N14, form->Open_Button, form->N13, form->OpenConfigButton,
           form->OpenConfig_Item, form->SaveConfigButton, form->Spectr_Button, form->Spectr_Item,
           form->Self_Gen_Button, form->N19, form->RestartMeter_ToolButton, form->Start_Button,
           form->End_Button, form->Blok_Button, form->About1})
    EXPECT_TRUE(enabled(c)) << "at start " << c->objectName().toStdString();
  // The six controls that a session's state can hold down. They are disabled by hand, as no
  // session runs in this test.
  const std::vector<QObject*> session = {form->Save_Button, form->N14,         form->Open_Button,
                                         form->N13,         form->Stop_Button, form->Pause_Button};
  for (QObject* c : session) setEnabled(c, false);
  // The end of a run gives back the replay button but not recording, which waits for the end of
  // the whole session.
  form->EndOfRun();
  EXPECT_TRUE(form->Open_Button->isEnabled());
  EXPECT_FALSE(form->Save_Button->isEnabled());
  // End_ButtonClick asks before it ends anything; without a Yes the six controls would stay
  // disabled.
  dialogs.messageAnswers = {IdYes};
  form->End_ButtonClick();
  for (QObject* c : session)
    EXPECT_TRUE(enabled(c)) << "after the end " << c->objectName().toStdString();
}

class MdiTest : public MenusTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since it creates the form used from here on.
    MenusTest::SetUp();
    form->resize(1000, 800);
    form->show();
    for (int i = 0; i < 3; ++i) {
      auto* w = new QWidget;
      w->resize(300, 200);
      // Keeps the subwindow that wraps the widget, because minimising, position and activation
      // belong to the subwindow.
      children.push_back(form->AddMdiChild(w));
      children.back()->show();
    }
    // Only the middle child is registered as a view, so Spectr_Item has a window to find and
    // Result_Item has none.
    form->SetViewWindow(ViewWindow::Spectr, children[1]->widget());
  }
  std::vector<QMdiSubWindow*> children;
};

TEST_F(MdiTest, MinimiseAllAndRestoreAll) {
  // N51 minimises and N52 restores, both acting on the whole MDI area and not on the active child.
  form->N51->trigger();
  for (QMdiSubWindow* c : children) EXPECT_TRUE(c->isMinimized());
  // The icons are arranged along the bottom without overlapping.
  EXPECT_FALSE(children[0]->geometry().intersects(children[1]->geometry()));
  EXPECT_FALSE(children[1]->geometry().intersects(children[2]->geometry()));
  form->N52->trigger();
  for (QMdiSubWindow* c : children) EXPECT_FALSE(c->isMinimized());
}

TEST_F(MdiTest, CascadeAndTileArrangeTheChildren) {
  // Tiling runs first, so the cascade has to rearrange windows that already lie side by side.
  form->N50->trigger();
  EXPECT_FALSE(children[0]->geometry().intersects(children[1]->geometry()));
  EXPECT_FALSE(children[1]->geometry().intersects(children[2]->geometry()));
  form->N48->trigger();
  const QPoint a = children[0]->pos(), b = children[1]->pos(), c = children[2]->pos();
  EXPECT_NE(a, b);
  // Equal differences also fix the order: child 1 must lie halfway between the other two.
  EXPECT_EQ(b - a, c - b);  // one step apart each
}

TEST_F(MdiTest, WindowCommandBringsAMinimisedWindowBackInNormalState) {
  children[1]->showMinimized();
  form->Spectr_Item->trigger();
  EXPECT_FALSE(children[1]->isMinimized());
  EXPECT_FALSE(children[1]->isMaximized());
  // Restoring is not enough; the window must also become the active one.
  EXPECT_EQ(form->MdiArea->activeSubWindow(), children[1]);
  form->Result_Item->trigger();  // a window that does not exist yet: nothing happens
}

}  // namespace
}  // namespace vrk
