#pragma once
// What the main window's chart toolbars reach of the frequency table window. Its creation step
// fills this in; until then the toolbars treat the window as absent.
#include <functional>

namespace vrk {

class ChartWindow;
namespace chart {
class ChartSeries;
}  // namespace chart

struct TableToolbarLink {
  // Set once the program builds the window at all: the toolbars wait for it at start-up.
  bool Expected = false;
  ChartWindow* Window = nullptr;  // while it exists
  // Series1 to Series8 by number (null outside them).
  std::function<chart::ChartSeries*(int n)> Series;
  // Graph_Button4: the right axis between capacitance and inductance.
  std::function<void()> SwitchRightAxis;
  // After LeftScale_Button or RightScale_Button went down: the cursors to that axis, with the
  // mode's cursor slots.
  std::function<void()> ScaleButtonClick;
  // How far the zoom and shift buttons narrow the rectangle on each side (half the bar width
  // while the parasitic-modulation bars show, else 0).
  std::function<int()> BarNarrowing;
};

TableToolbarLink& TableToolbar();

class TMainForm;
class TTable_Graph;
// The table window joins the toolbars: its series, axis switch and cursor axis buttons (the
// window captions and reads LeftScale_Button, RightScale_Button and Graph_Button4).
void LinkTableWindow(TMainForm* main, TTable_Graph* window);

}  // namespace vrk
