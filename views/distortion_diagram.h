#pragma once
// The distortion diagram: the 2nd, 3rd and combined harmonic coefficients of a sine, or the
// O.42 products, in percent against the relative level, a point per steady frame; the
// combined curve is tested against the mask of kind 5.
#include "link/results_block.h"
#include "views/diagram_window.h"

namespace vrk {

class TForm_KgDiag : public DiagramWindow {
 public:
  explicit TForm_KgDiag(QWidget* parent = nullptr);

  void FormCreate(int resultLeft, int clientHeight, int controlBarHeight);
  void SetupSinMode();
  void SetupO42Mode();
  void ClearDiagram() override;
  void ShowMaskState() override;

  float LevelReference = 0;
  float LastFrequency = 0;
  uint8_t MaskFlags[1] = {0};

  void Chart1AfterDraw(chart::ChartCanvas& canvas) override;

 protected:
  void RedrawSeries() override;

 private:
  void Update(const TResultsBlock& r);
  // The three values in percent at the level against the reference level ref.
  void AddPoints(float level, const float* percent, double ref);
  void Setup(int captionRes, int help, float level);
};

}  // namespace vrk
