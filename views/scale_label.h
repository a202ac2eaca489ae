#pragma once
// The large-digit window: one parameter's name and current value in letters readable from a
// distance, on top of every other window.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>

#include "views/trend_window.h"

namespace vrk {

// The frequency table's unit choices the read-out follows: 1, or 1000 for the smaller unit.
class TableUnitFactors {
 public:
  virtual ~TableUnitFactors() = default;
  virtual int McsDelayFactor() const { return 1; }
  virtual int O81DelayFactor() const { return 1; }
  virtual int ZUnitFactor() const { return 1; }
  virtual int CUnitFactor() const { return 1; }
};

// The number text and unit of a value of parameter n, as the large digits show it (without the
// random-events window's relative times). A value that no read-out could show (not finite, or
// too large for its text) shows "***".
QString ScaleValueText(int n, float value, const QString& unit, bool resolution01,
                       const TableUnitFactors& factors);

class TFormScaleLabel : public QWidget {
 public:
  explicit TFormScaleLabel(QWidget* parent = nullptr);

  int32_t ScaleParamNo = -1;

  void ShowScaleLabel(int n);
  // Reads the current frame through Inputs, or takes the one a hand-over read.
  void UpdateScaleLabel();
  void UpdateScaleLabel(const TrendInputs& frame);
  void FormatScaleValue(int n, float value, const QString& unit);
  void FormResize();

  // Wired by the main window.
  std::function<TrendInputs()> Inputs;             // the current record
  std::function<QString(int n)> ParamName;         // the trend window's name of n
  std::function<bool()> Resolution01;              // "Разрешение 0.1"
  std::function<QString(int n)> RelativeTimeText;  // ipRel, pRel, iRel for 27, 31, 37
  const TableUnitFactors* Factors = nullptr;       // null: all 1

  QLabel* Label1;
  QLabel* Label2;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void FitWidth();
  bool resizing_ = false;
};

}  // namespace vrk
