// The settings dialog as a window: its pages, buttons, keys and help.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "controls/help_service.h"
#include "set_device_fixture.h"

namespace vrk {
namespace {

class SetDeviceFrameTest : public ::testing::Test, public SetDeviceFixture {};

TEST_F(SetDeviceFrameTest, PagesStandInTabOrderWithTheirCaptionsAndHelp) {
  struct Page {
    const char* name;
    const char* caption;
    int help;
  };
  const Page pages[] = {{"TabSheet1", "Cобственный генератор", 54},
                        {"TabSheet2", "Удаленный генератор", 55},
                        {"TabSheet3", "Измеритель", 56},
                        {"TabSheet5", "Маски", 57},
                        {"TabSheet4", "Общие", 50}};
  ASSERT_EQ(dialog->PageControl1->count(), 5);
  for (int i = 0; i < 5; ++i) {
    QWidget* page = dialog->PageControl1->widget(i);
    EXPECT_EQ(page->objectName(), pages[i].name);
    EXPECT_EQ(dialog->PageControl1->tabText(i), U(pages[i].caption));
    EXPECT_EQ(TForm_SetDevice::PageHelpContext(page), pages[i].help);
  }
  // The first letter of the own generator's caption is a Latin C, the others are Cyrillic.
  EXPECT_EQ(dialog->PageControl1->tabText(0)[0], QChar('C'));
  EXPECT_EQ(dialog->TabSheet5, dialog->findChild<QWidget*>("TabSheet5"));
  EXPECT_EQ(dialog->PageControl1->currentWidget(), dialog->TabSheet3);
  EXPECT_EQ(HelpService::HelpContextOf(dialog->PageControl1), 56);
  EXPECT_EQ(form->SetDeviceDialog(), dialog);
  EXPECT_EQ(form->Forms.Form_SetDevice, dialog);
  EXPECT_FALSE(dialog->isModal());
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dialog->size(), QSize(516, 401));
  // The pages' controls fit the fixed size, so none is squeezed or cut.
  for (QWidget* page :
       {dialog->TabSheet1, dialog->TabSheet2, dialog->TabSheet3, dialog->TabSheet4}) {
    SCOPED_TRACE(page->objectName().toStdString());
    const QSize need = page->layout()->minimumSize();
    EXPECT_LE(need.width(), 504);
    EXPECT_LE(need.height(), 336);
  }
  EXPECT_EQ(dialog->BitBtn1->text(), U("Закрыть"));
  EXPECT_EQ(dialog->BitBtn2->text(), U("Помощь"));
  EXPECT_FALSE(dialog->BitBtn2->isEnabled());  // no help pages installed
}

TEST_F(SetDeviceFrameTest, CloseButtonAndEscOnlyHideTheDialogAndHelpFollowsTheUsersPage) {
  form->Port_ButtonClick();  // the main window's command opens the general page
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->PageControl1->currentWidget(), dialog->TabSheet4);
  EXPECT_EQ(HelpService::HelpContextOf(dialog->PageControl1), 56);  // chosen from code
  dialog->PageControl1Change(0);  // the user clicks the own generator's tab
  EXPECT_EQ(HelpService::HelpContextOf(dialog->PageControl1), 54);

  dialog->BitBtn1->click();
  EXPECT_FALSE(dialog->isVisible());
  form->Meter_ButtonClick();
  EXPECT_TRUE(dialog->isVisible());
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(form->Forms.Form_SetDevice == nullptr);  // hidden, not gone
}

}  // namespace
}  // namespace vrk
