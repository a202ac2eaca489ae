// The trend window's bounds on a fresh program folder: nothing is stored, so the window takes
// its default placement from the main window's layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "mainwin/main_form.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin_test_util.h"

namespace vrk {
namespace {

class TrendPlacementTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    form = MakeForm();
    CreateTrendWindow(form.get());
    frame = qobject_cast<QMdiSubWindow*>(form->Forms.Form_Signal->parentWidget());
    ASSERT_NE(frame, nullptr);
  }
  void ShowMain() {
    form->resize(1280, 900);
    form->show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
  std::unique_ptr<TMainForm> form;
  QMdiSubWindow* frame = nullptr;
};

TEST_F(TrendPlacementTest, FreshFolderOpensAtTheDefaultSizeAfterStartUpMinimisedIt) {
  ShowMain();
  frame->showMinimized();  // as start-up does
  ASSERT_TRUE(frame->isMinimized());
  frame->showNormal();  // the operator restores it
  const QSize area = form->MdiArea->size();
  const int client = static_cast<int>(area.height() * 0.95);
  EXPECT_EQ(frame->geometry(), QRect(0, 0, area.width(), client));
  // Every slot is filled, so a later arrangement by signal keeps a usable window.
  const Placements& p = form->Forms.Form_Signal->Placements;
  for (int slot : {0, 1, 2, 3, 4, 7}) {
    EXPECT_EQ(p[slot].Top, 0) << slot;
    EXPECT_EQ(p[slot].Height, client) << slot;
    EXPECT_EQ(p[slot].Width, area.width()) << slot;
  }
  EXPECT_EQ(p[5].Top, client / 2);
  EXPECT_EQ(p[5].Height, client / 2);
  EXPECT_EQ(p[6].Height, client);
}

TEST_F(TrendPlacementTest, PlacementsSetAfterwardsAreKept) {
  ShowMain();
  SetPlacementSlot(form->Forms.Form_Signal->Placements, 10, 20, 7, 300,
                   200);  // as a configuration does
  frame->setGeometry(20, 10, 300, 200);
  form->resize(1000, 700);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_EQ(frame->geometry(), QRect(20, 10, 300, 200));
  EXPECT_EQ(form->Forms.Form_Signal->Placements[7].Width, 300);
}

}  // namespace
}  // namespace vrk
