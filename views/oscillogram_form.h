#pragma once
// The oscillogram window: the received signal of the last sample block over its 320 ms, one
// min/max stroke per step of samples so that any width shows all 16384 of them.
#include <QRect>
#include <QSize>

#include "views/chart_window.h"

namespace vrk {

class TForm_Spectr_Signal : public ChartWindow {
 public:
  explicit TForm_Spectr_Signal(QWidget* parent = nullptr);

  // Below the main parameters window (its frame's bounds); the other slots from the client.
  void FormCreate(const QRect& resultFrame, QSize client);

  void UpdateGraph() override;
  void Chart1AfterDraw(chart::ChartCanvas& canvas) override;

  int32_t DecimationStep = 1;

 private:
  void Draw(int signalType, const float* pairs, int count);
};

}  // namespace vrk
