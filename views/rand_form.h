#pragma once
// The random events window: registration time, impulse noise and interruptions, jitter with
// its two small spectrum charts, phase and gain hits, interruptions by duration; every value a
// picker for the trend and large digits.
#include <QLineEdit>
#include <functional>
#include <map>

#include "chart/chart.h"
#include "ui_rand_form.h"
#include "views/mdi_view.h"

namespace vrk {

struct TResultsBlock;

// The window's controls are its form's members, with their designer names.
class TRand_Form : public MdiView, public Ui::RandForm {
 public:
  explicit TRand_Form(QWidget* parent = nullptr);
  ~TRand_Form() override;

  // Top left of the MDI area; placement slots 0 and 7.
  void FormCreate();
  // Mouse-down of a value's label or counter edit (the control of parameter number 12 to 49).
  void ParamMouseDown(QWidget* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void Button1Click();
  void Jitter_PhaseClick();
  void Jitter_AmClick();
  void Jitter_PhaseAfterDraw(chart::ChartCanvas& canvas);
  void Jitter_AmAfterDraw(chart::ChartCanvas& canvas);

  // The harmonic signal's panel (jitter, hits, interruptions): shown with a tone, hidden
  // without, the window's height following.
  void ShowSinePanel(bool show);
  // The events, hits, interruptions and jitter a handed-over record carries for its result
  // code; counters as integers, the rest in format.
  void Show(const TResultsBlock& r, const char* format);
  // The jitter spectra of a frame (98 values each, 0..96 used); a chart is refilled only when
  // asked to draw.
  void ShowJitterSpectra(const float* phase, const float* ampl, bool drawPhase, bool drawAmpl);

  // The control the parameter number n clicks on (label or counter edit); null outside 12-49.
  QWidget* SourceOf(int n) const;
  QLineEdit* EditOf(int n) const;

  // Runs the settings dialog's counter reset; while empty the button stays disabled.
  std::function<void()> ZeroButtonClick;
  void SetZeroButtonClick(std::function<void()> f);

  chart::Chart* Jitter_Phase;
  chart::Chart* Jitter_Am;
  chart::ChartSeries* Series2;  // of Jitter_Phase
  chart::ChartSeries* Series1;  // of Jitter_Am, "Jitter_Ampl"

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::map<QWidget*, int> params_;
  std::map<int, QWidget*> sources_;
  std::map<int, QLineEdit*> edits_;
};

}  // namespace vrk
