#pragma once
// Where the views read the frame being shown: the results record and the oscillogram the link
// handed over beside it, under whatever lock guards them.
#include <QString>
#include <functional>

#include "link/results_block.h"

class QWidget;

namespace vrk {

class ViewData {
 public:
  virtual ~ViewData() = default;
  // Runs f on the current record; false (and f not run) when there is none.
  virtual bool WithResults(const std::function<void(const TResultsBlock&)>& f) {
    (void)f;
    return false;
  }
  // Runs f on the oscillogram's (time ms, value V) pairs, count of them; false while the link
  // has handed none over.
  virtual bool WithOscillogram(const std::function<void(const float* pairs, int count)>& f) {
    (void)f;
    return false;
  }
};

// The main window installs its own; until then a plain one answers (nothing to show).
ViewData& CurrentViewData();
void SetViewData(ViewData* data);  // nullptr: the plain one again

// What a parameter's label does with a mouse button: Shift with the left button toggles its
// trend, the left button alone opens the trend's colour dialog, Shift with the right button
// shows it in large digits; anything else does nothing.
struct ParamPickers {
  std::function<void(QWidget* sender, int n, int action)> SelectParameter;
  std::function<void(int n)> ShowScaleLabel;
  // The trend window's name of n (what the table's cells name their parameters).
  std::function<void(int n, const QString& name)> SetParamName;
};
ParamPickers& ParamPick();
void PickParameter(QWidget* sender, int n, bool left, bool right, bool shift);

}  // namespace vrk
