#pragma once
// The frequency diagram: A(f), S/N(f) and psophometric S/N(f) of a sine swept by hand or by
// the sweep generator, a point per sine frame, tested against the masks of kinds 0, 6 and 7.
#include "link/results_block.h"
#include "views/diagram_window.h"

namespace vrk {

class TForm_FreqDiag : public DiagramWindow {
 public:
  explicit TForm_FreqDiag(QWidget* parent = nullptr);

  void FormCreate(int resultLeft, int clientHeight, int controlBarHeight);
  void ClearDiagram() override;
  void ShowMaskState() override;

  uint8_t MaskFlags[3] = {0, 0, 0};

  void Chart1AfterDraw(chart::ChartCanvas& canvas) override;

 protected:
  void RedrawSeries() override;

 private:
  void Update(const TResultsBlock& r);
  void AddSinPoints(const TResultsBlock& r);
};

}  // namespace vrk
