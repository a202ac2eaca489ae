#pragma once
// The trend window: picked parameters followed over time, one line series each.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "views/chart_window.h"
#include "views/core/slot_memories.h"
#include "views/core/trend_inputs.h"
#include "views/param_numbers.h"

namespace vrk {

// A frame's local time in days since 1899-12-30, to whole seconds.
double TrendFrameTime(const SessionStartTime& start, int32_t timeSec);

// 0 until the first update of a session; the end of a session sets it back.
extern uint8_t TrendStarted;

inline constexpr int kUnitSlots = 11;
static_assert(kUnitRangesSize == kUnitSlots * 16);
inline constexpr double kDaysPerMinute = 0.00069444444;
inline constexpr double kTrendIncrement = 1.736111e-5;  // 1.5 s in days

// The colour dialog for a chart series: the back colour hides the series, any other shows it.
void ChooseSeriesColor(chart::Chart& chart, chart::ChartSeries& series, const QString& caption);

class TForm_Signal : public ChartWindow {
 public:
  explicit TForm_Signal(QWidget* parent = nullptr);
  ~TForm_Signal() override;

  double TrendTimeMin = 0, TrendTimeMax = 0;
  double ValueMin = 0, ValueMax = 0;
  float ValueResolution = 0;
  int32_t LastTrendMode = -100;
  QString ColorDialogCaption;
  std::array<chart::ChartSeries*, kParamCount> ParamSeries{};
  std::array<uint8_t, kParamCount> ParamSelected{};
  std::array<QString, kParamCount> ParamNames;
  float TimeWindowMinutes = 1.5f;
  std::array<std::pair<double, double>, kUnitSlots> UnitRanges;
  int UnitSlot = 1;  // the unit button that is down

  // Wired by the main window: the current frame, and the list of shown titles (the removal
  // list and the settings dialog's graph list).
  std::function<TrendInputs()> Inputs;
  std::function<void(const QString&)> OnTitleAdded;
  std::function<void(const QString&)> OnTitleRemoved;

  // Reads the current frame through Inputs.
  void UpdateGraph() override;
  // The frame a hand-over read for this update.
  void UpdateGraph(const TrendInputs& frame);
  // action -1 toggles, -2 opens the colour dialog, >= 0 is a colour. 0 when refused.
  int SelectParameter(QWidget* sender, int n, int action);
  void AddPoint(int n, double value);
  void BreakOnModeChange();
  void SetUnits(int slot, const QString& title, const std::string& format, bool upright,
                float increment, double min, double max);
  void SetUnitsSlot(int slot);  // with the values of the slot's unit button
  void SetTimeWindow(float minutes);

  void FormKeyDown(int key, int shift) override;
  void Chart1Zoom() override;
  void Chart1Scroll() override;
  void Chart1UndoZoom() override;
  void Chart1ClickLegend();

  void WriteUnitRanges(uint8_t* out176) const;
  // Ranges that are not finite and in order read as empty slots.
  void ReadUnitRanges(const uint8_t* in176);

  // The colour a new trend starts with: the first palette colour no series uses, never the
  // chart's back colour (which would hide it).
  TColor NextFreeColor() const;

 private:
  void RemoveParameter(QWidget* sender, int n);
  void AddFrame(const TrendInputs& in);
  double pointTime_ = 0;  // the time of the frame being added
  int mode_ = -100;       // its signal type
  bool replay_ = false;
};

}  // namespace vrk
