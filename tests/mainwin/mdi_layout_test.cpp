// Cascade, tile and icon arrangement of the main window's views: everything stays inside the
// MDI area, the main window keeps its size and no window ends up too small to use.
#include "mainwin/mdi_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <memory>
#include <vector>

#include "mainwin/window_arrangement.h"
#include "mainwin/winmain.h"
#include "mainwin_test_util.h"
#include "platform/instance_slot.h"

namespace vrk {
namespace {

std::string Str(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

void ExpectNoOverlap(const std::vector<QRect>& rects) {
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j)
      EXPECT_FALSE(rects[i].intersects(rects[j])) << Str(rects[i]) << " and " << Str(rects[j]);
}

TEST(TileLayout, SharesTheAreaAsTheMinimumsAllow) {
  struct Case {
    QSize area;
    std::vector<QSize> minimums;
    std::vector<QRect> tiles;
  };
  const QSize s(120, 115);
  const Case cases[] = {
      {{1200, 900}, {s}, {{0, 0, 1200, 900}}},
      {{1200, 900}, {s, s}, {{0, 0, 600, 900}, {600, 0, 600, 900}}},
      // Three: two above, the third across the whole width below.
      {{1200, 900}, {s, s, s}, {{0, 0, 600, 450}, {600, 0, 600, 450}, {0, 450, 1200, 450}}},
      // A large minimum keeps its size; the others of its row and the other rows share the
      // rest (the odd pixel goes to the last).
      {{1280, 870},
       {{400, 187}, {631, 438}, s, s},
       {{0, 0, 640, 438}, {640, 0, 640, 438}, {0, 438, 640, 432}, {640, 438, 640, 432}}},
      {{1280, 870},
       {{631, 438}, s, s, s, s},
       {{0, 0, 631, 438},
        {631, 0, 324, 438},
        {955, 0, 325, 438},
        {0, 438, 640, 432},
        {640, 438, 640, 432}}},
      // Minimums larger than the area: each keeps its minimum, the tiles reach beyond.
      {{600, 400}, {{500, 300}, {500, 300}}, {{0, 0, 500, 400}, {500, 0, 500, 400}}},
  };
  for (const Case& c : cases) {
    const std::vector<QRect> tiles = TileLayout(c.area, c.minimums);
    ASSERT_EQ(tiles.size(), c.tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
      EXPECT_EQ(tiles[i], c.tiles[i]) << c.minimums.size() << " windows, tile " << i;
  }
  EXPECT_TRUE(TileLayout({800, 600}, {}).empty());
}

// The main window with all its views built as at start-up, on a 1280x1024 screen.
class MdiLayoutTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    main.reset(StartUp(slot, NewSession(), ProgramDir(), {}, DefaultAutoForms()));
    ASSERT_NE(main, nullptr);
    main->showNormal();
    main->setGeometry(0, 0, 1280, 1024);
    main->show();
    main->StartIdle();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    area = main->MdiArea;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
      if (!sub->isHidden()) views.push_back(sub);
    ASSERT_EQ(views.size(), 9u);
  }
  QRect View() const { return area->viewport()->rect(); }
  std::vector<QRect> Geometries(bool minimised) const {
    std::vector<QRect> r;
    for (QMdiSubWindow* v : views)
      if (v->isMinimized() == minimised) r.push_back(v->geometry());
    return r;
  }
  void ExpectIconsInBottomRows() {
    const std::vector<QRect> icons = Geometries(true);
    ExpectNoOverlap(icons);
    for (const QRect& g : icons) {
      EXPECT_TRUE(View().contains(g)) << Str(g);
      EXPECT_LT(g.height(), 40) << Str(g);  // an icon, not a window
      EXPECT_GT(g.top(), View().height() - 3 * g.height()) << Str(g);
    }
  }

  InstanceSlot slot;
  std::unique_ptr<TMainForm> main;
  QMdiArea* area = nullptr;
  std::vector<QMdiSubWindow*> views;
};

TEST_F(MdiLayoutTest, TileFitsAllNineViewsIntoTheAreaAndKeepsTheMainWindow) {
  const QSize size = main->size();
  main->N52->trigger();  // every view open
  main->N50->trigger();
  QApplication::processEvents();
  EXPECT_EQ(main->size(), size);
  const std::vector<QRect> tiles = Geometries(false);
  ASSERT_EQ(tiles.size(), 9u);
  ExpectNoOverlap(tiles);
  int covered = 0;
  for (QMdiSubWindow* v : views) {
    EXPECT_TRUE(View().contains(v->geometry())) << Str(v->geometry());
    EXPECT_GE(v->width(), v->minimumSizeHint().width());
    EXPECT_GE(v->height(), v->minimumSizeHint().height());
    covered += v->width() * v->height();
  }
  EXPECT_EQ(covered, View().width() * View().height());  // no gaps either

  // A view opened afterwards comes back inside the area.
  views[1]->showMinimized();
  main->Rand_Item->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(View().contains(views[1]->geometry())) << Str(views[1]->geometry());
  EXPECT_EQ(main->size(), size);
}

TEST_F(MdiLayoutTest, TileOnASmallScreenScrollsInsteadOfGrowingTheMainWindow) {
  main->resize(800, 600);
  QApplication::processEvents();
  const QSize size = main->size();
  main->N52->trigger();
  main->N50->trigger();
  QApplication::processEvents();
  EXPECT_EQ(main->size(), size);
  ExpectNoOverlap(Geometries(false));
  for (QMdiSubWindow* v : views) EXPECT_GE(v->width(), v->minimumSizeHint().width());
  EXPECT_TRUE(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible());
}

TEST_F(MdiLayoutTest, TileLeavesTheIconsAlone) {
  main->N52->trigger();
  views[0]->showMinimized();
  views[4]->showMinimized();
  main->N50->trigger();
  QApplication::processEvents();
  ExpectIconsInBottomRows();
  const std::vector<QRect> windows = Geometries(false);
  ASSERT_EQ(windows.size(), 7u);
  for (const QRect& w : windows)
    for (const QRect& icon : Geometries(true)) EXPECT_FALSE(w.intersects(icon)) << Str(w);
}

TEST_F(MdiLayoutTest, CascadeGivesEveryViewAUsableSizeOneTitleApart) {
  main->N52->trigger();
  area->setActiveSubWindow(views[3]);
  main->N48->trigger();
  QApplication::processEvents();
  std::vector<QMdiSubWindow*> order = views;
  order.erase(order.begin() + 3);
  order.push_back(views[3]);  // the active view comes last, on top
  const int step = order[1]->y() - order[0]->y();
  EXPECT_GE(step, 16);
  for (size_t i = 0; i < order.size(); ++i) {
    QMdiSubWindow* v = order[i];
    EXPECT_TRUE(View().contains(v->geometry())) << i << " " << Str(v->geometry());
    EXPECT_GE(v->width(), View().width() * 2 / 3) << i;
    EXPECT_GE(v->height(), View().height() * 2 / 3) << i;
    EXPECT_EQ(v->pos(), QPoint(step, step) * static_cast<int>(i)) << i;
  }
  EXPECT_EQ(area->activeSubWindow(), views[3]);

  // A maximised view is restored and cascaded with the others.
  views[5]->showMaximized();
  main->N48->trigger();
  EXPECT_FALSE(views[5]->isMaximized());
  EXPECT_TRUE(View().contains(views[5]->geometry()));
}

TEST_F(MdiLayoutTest, ArrangeIconsPacksTheIconsAndMovesNoWindow) {
  main->N52->trigger();
  for (int i : {0, 2, 3, 6, 7}) views[i]->showMinimized();
  views[2]->showNormal();  // leaves a gap among the icons
  views[2]->setGeometry(30, 40, 500, 400);
  views[4]->move(-300, -200);  // dragged off to the top left
  const std::vector<QRect> windows = Geometries(false);
  main->N49->trigger();
  QApplication::processEvents();
  ExpectIconsInBottomRows();
  EXPECT_EQ(Geometries(false), windows);
  // Packed from the left in creation order: 0, 3, 6, 7.
  EXPECT_EQ(views[0]->x(), 0);
  EXPECT_EQ(views[3]->x(), views[0]->geometry().right() + 1);

  main->N51->trigger();  // minimise all
  ExpectIconsInBottomRows();
  for (QMdiSubWindow* v : views) EXPECT_TRUE(v->isMinimized());
}

TEST_F(MdiLayoutTest, ArrangingForASignalKeepsIconsIconsAndRestoresToThePlacement) {
  // Noise: the diagrams are minimised, the six other views shown at their noise placements.
  ArrangeWindowsForSignal(MainArrangement(main.get()), 0);
  QApplication::processEvents();
  ExpectIconsInBottomRows();
  EXPECT_EQ(Geometries(true).size(), 3u);
  // O.81: two views; the others become icons, and their icons do not pile up.
  ArrangeWindowsForSignal(MainArrangement(main.get()), -9);
  QApplication::processEvents();
  ExpectIconsInBottomRows();
  EXPECT_EQ(Geometries(true).size(), 7u);
  for (const QRect& g : Geometries(false)) {
    EXPECT_GE(g.width(), 300) << Str(g);
    EXPECT_GE(g.height(), 300) << Str(g);
  }
  // A sine places the three diagrams too, but without their check box they stay icons; one
  // opened later comes back at its sine placement.
  ArrangeWindowsForSignal(MainArrangement(main.get()), 326);
  QApplication::processEvents();
  ExpectIconsInBottomRows();
  EXPECT_EQ(Geometries(true).size(), 3u);
  QMdiSubWindow* diagram = views[6];
  ASSERT_TRUE(diagram->isMinimized());
  const WindowPlacement& p = (*MainArrangement(main.get()).ViewPlacements(ViewWindow::SN))[7];
  main->SN_Item->trigger();
  EXPECT_EQ(diagram->geometry(), QRect(p.Left, p.Top, p.Width, p.Height));
}

}  // namespace
}  // namespace vrk
