#pragma once
// The level diagram: S/N and psophometric S/N against the relative level of a sine, or the
// protection against the level of the O.131 signal, a point per steady frame, tested against
// the masks of kinds 2 and 3 (sine) or 4 (O.131).
#include <utility>

#include "link/results_block.h"
#include "views/diagram_window.h"

namespace vrk {

class TForm_DiagLev : public DiagramWindow {
 public:
  explicit TForm_DiagLev(QWidget* parent = nullptr);

  void FormCreate(int resultLeft, int clientHeight, int controlBarHeight);
  void SetupSinMode();
  void SetupO131Mode();
  void ClearDiagram() override;
  void ShowMaskState() override;
  void ShowMaskState(int signalType);

  float LevelReference = 0;
  float LastFrequency = 0;
  uint8_t MaskFlags[3] = {0, 0, 0};
  std::pair<double, double> AxisRanges{kEmptySlot, kEmptySlot};

  void Chart1AfterDraw(chart::ChartCanvas& canvas) override;

 protected:
  void RememberLeftRange() override;
  void ResetLeftRangeSlot() override;
  void RedrawSeries() override;

 private:
  void Update(const TResultsBlock& r);
  void AddSinPoints(const TResultsBlock& r);
  void AddO131Point(const TResultsBlock& r);
  void SetupLeftAxis();
  void SetupSin(float level);
  void SetupO131(float level);
};

}  // namespace vrk
