#pragma once
// What the view windows need of the main window. The main window installs its own; until then
// a plain one answers (no session, nothing replayed, every item recorded).
#include <QString>

class QPrinter;
class QWidget;

namespace vrk {

namespace chart {
class Chart;
}

class ChartWindowHost {
 public:
  virtual ~ChartWindowHost() = default;
  virtual void CheckBar(QWidget* window) { (void)window; }  // a chart window was activated
  virtual bool StartButtonEnabled() const { return true; }  // no session running
  virtual bool ReplayMode() const { return false; }
  virtual bool ItemRecorded(int item) const {
    (void)item;
    return true;
  }
  virtual int SignalType() const { return -999; }
  virtual QWidget* ActiveChild() const { return nullptr; }
  // The main window's print dialog (the shared dialogs by default); true when confirmed.
  virtual bool ExecPrintDialog(QPrinter& printer);
  virtual QString DatePanelText() const { return {}; }
  virtual QString TimePanelText() const { return {}; }
  // The popup toggles of the four chart toolbars: set the check mark, then run the toggle.
  enum Toolbar { ScaleBar, CursorBarToolbar, ColorBar, UnitsBar };
  virtual void RunToolbarToggle(Toolbar bar, bool checked) { (void)bar, (void)checked; }
  virtual bool IsTrendChart(const chart::Chart* chart) const {
    (void)chart;
    return false;
  }
};

ChartWindowHost& Host();
void SetChartWindowHost(ChartWindowHost* host);  // nullptr: the plain host again

}  // namespace vrk
