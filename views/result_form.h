#pragma once
// The main parameters window: the twelve main parameters of the current frame in read-only
// edits, enabled by the measurement mode, each label a picker for the trend and large digits.
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "views/mdi_view.h"

namespace vrk {

struct TResultsBlock;

class TForm_Result : public MdiView {
 public:
  explicit TForm_Result(QWidget* parent = nullptr);

  // Top right of the MDI area (clientWidth wide); placement slots 0-4 and 7.
  void FormCreate(int clientWidth);
  // Which fields the measurement of the signal type produces, with the hints of the K fields.
  void EnableByMode(int signalType);
  // The main parameters a handed-over record carries for its result code, in format.
  void Show(const TResultsBlock& r, const char* format);
  // The label family: the label of parameter number n with the event's button and shift.
  void LabelMouseDown(QLabel* label, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

  QLabel* LabelOf(int n) const;  // parameter numbers 0 to 11; null for others
  QLineEdit* EditOf(int n) const;

  QWidget* Panel5;
  QLabel *Label25, *Label26, *Label27, *Label28, *Label29, *Label30, *Label5, *Label12, *Label13,
      *Label14, *Label31, *Label32;
  QLineEdit *signal, *meanSD, *noise, *ratio, *noisePs, *ratioPs, *freq, *freqSH, *cHarm2, *cHarm3,
      *cSum, *Att_ECHO;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::array<QLabel*, 12> labels_{};
  std::array<QLineEdit*, 12> edits_{};
};

}  // namespace vrk
