// The cursor keys of the three diagrams: a placed cursor driven far past every edge stops at
// the window's fixed limits, whatever part of them is in view.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "diagram_fixture.h"
#include "views/cursor_on_graph.h"
#include "views/distortion_diagram.h"
#include "views/frequency_diagram.h"
#include "views/keys.h"
#include "views/level_diagram.h"

namespace vrk {
namespace {

template <class Window>
std::unique_ptr<DiagramWindow> Created() {
  auto w = std::make_unique<Window>();
  w->resize(800, 400);
  w->show();
  w->FormCreate(800, 600, 40);
  QApplication::processEvents();
  return w;
}

struct DiagramCursorKeysTest : ::testing::Test, DiagramSession {
  CursorBarState bar;
  DiagramCursorKeysTest() { SetCursorBar(&bar); }
  ~DiagramCursorKeysTest() override { SetCursorBar(nullptr); }
};

TEST_F(DiagramCursorKeysTest, CursorStopsAtEachWindowsLimits) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<DiagramWindow>()> make;  // shown and created
    double xMin, xMax, yMin, yMax;
  } cases[] = {
      {"level", [] { return Created<TForm_DiagLev>(); }, -110, 20, -10, 80},
      {"distortion", [] { return Created<TForm_KgDiag>(); }, -110, 20, 0, 10},
      {"frequency", [] { return Created<TForm_FreqDiag>(); }, 100, 3500, -50, 100},
  };
  for (const Case& c : cases) {
    std::unique_ptr<DiagramWindow> w = c.make();
    // A zoomed view: the keys still reach the limits beyond it.
    chart::ChartAxis& bottom = w->Chart1.BottomAxis();
    chart::ChartAxis& left = w->Chart1.LeftAxis();
    bottom.SetMinMax(c.xMin + (c.xMax - c.xMin) / 4, c.xMax - (c.xMax - c.xMin) / 4);
    left.SetMinMax(c.yMin + (c.yMax - c.yMin) / 4, c.yMax - (c.yMax - c.yMin) / 4);
    w->Chart1.Repaint();
    w->FormKeyDown(VK_RETURN, 0);
    const CursorRecord& r = w->Cursors->Records[0];
    ASSERT_TRUE(r.Placed) << c.what;
    auto push = [&](int key) {
      for (int i = 0; i < 300; ++i) w->FormKeyDown(key, ssShift);
    };
    push(VK_LEFT);
    push(VK_DOWN);
    EXPECT_EQ(r.XValue, c.xMin) << c.what;
    EXPECT_EQ(r.YValue, c.yMin) << c.what;
    push(VK_RIGHT);
    push(VK_UP);
    EXPECT_EQ(r.XValue, c.xMax) << c.what;
    EXPECT_EQ(r.YValue, c.yMax) << c.what;
    // One small step back moves inside again.
    w->FormKeyDown(VK_LEFT, 0);
    w->FormKeyDown(VK_DOWN, 0);
    EXPECT_LT(r.XValue, c.xMax) << c.what;
    EXPECT_LT(r.YValue, c.yMax) << c.what;
    EXPECT_GT(r.XValue, c.xMin) << c.what;
    EXPECT_GT(r.YValue, c.yMin) << c.what;
  }
}

}  // namespace
}  // namespace vrk
