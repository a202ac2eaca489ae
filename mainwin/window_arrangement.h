#pragma once
// Arranging the view windows for the signal the analyser sees, and the staged chart refresh
// after each frame.
#include <QWidget>
#include <cstdint>
#include <functional>

#include "mainwin/main_form.h"
#include "views/window_placement.h"

class QMdiArea;

namespace vrk {

// 0 noise, 1 sine, 2 multi-frequency, 3 O.131, 4 O.42, 5 echo, 6 impedance, 7 O.81; -1 for a
// signal type without a kind.
int SignalKindIndexOf(int signalType);

// The visibility bit of each view in the program settings' masks.
uint16_t VisibilityBitOf(ViewWindow view);

// What the arrangement and the refresh need of the program around them.
class ArrangementHost {
 public:
  enum Check { SIN_ACHCheckBox, O131_ACHCheckBox, O42_ACHCheckBox };
  enum Dialog { NoDialog, SetDeviceDialog, SettingsDialog };
  virtual ~ArrangementHost() = default;
  // The view's window in the MDI area (its frame) and its placements; null while not built.
  virtual QWidget* ViewFrame(ViewWindow view) const = 0;
  virtual Placements* ViewPlacements(ViewWindow view) const = 0;
  virtual void UpdateGraph(ViewWindow view) = 0;
  virtual QMdiArea* Area() const = 0;
  virtual uint16_t WindowVisibility(int kindIndex) const = 0;
  virtual bool Checked(Check box) const = 0;
  // TForm_SetDevice::RangeChanged: true once after a meter range change, then cleared.
  virtual bool TakeRangeChanged() = 0;
  virtual bool IsGraphWanted(int bit) const = 0;
  virtual bool Replaying() const = 0;
  virtual Dialog FocusedDialog() const = 0;
  virtual void FocusDialog(Dialog d) = 0;
};

// Leaves a shown window shown when it is allowed and its bit is in the kind's mask, else
// minimises it; restores a minimised one only when both hold.
void ShowWindowByMask(QWidget* window, bool allowed, uint16_t kindMask, uint16_t bit);

void ArrangeWindowsForSignal(ArrangementHost& host, int signalType);

// One step of the staged refresh on stage (SessionState.RefreshStage) and lastRefreshType
// (TMainForm::LastRefreshType) for the frame's signal type.
void RefreshChartsStep(ArrangementHost& host, int signalType, int32_t& stage, int& lastRefreshType);
// The steps back to back until the stage is 0; a step that leaves it unchanged ends it.
void RunStagedRefresh(ArrangementHost& host, int signalType, int32_t& stage, int& lastRefreshType);

// The main window's side of it. What the settings dialogs and the result files own comes
// through the functions, which those parts set; until then every view is allowed, no check box
// is ticked and no picture is wanted.
class MainArrangementHost : public ArrangementHost {
 public:
  explicit MainArrangementHost(TMainForm* main) : main_(main) {}
  std::function<uint16_t(int kindIndex)> Visibility;
  std::function<bool(Check)> CheckBox;
  std::function<bool()> RangeChanged;  // reads and clears
  std::function<bool(int bit)> GraphWanted;
  std::function<Placements*(ViewWindow)> OtherPlacements;  // views that are not chart windows

  QWidget* ViewFrame(ViewWindow view) const override;
  Placements* ViewPlacements(ViewWindow view) const override;
  void UpdateGraph(ViewWindow view) override;
  QMdiArea* Area() const override;
  uint16_t WindowVisibility(int kindIndex) const override;
  bool Checked(Check box) const override;
  bool TakeRangeChanged() override;
  bool IsGraphWanted(int bit) const override;
  bool Replaying() const override;
  Dialog FocusedDialog() const override;
  void FocusDialog(Dialog d) override;

 private:
  TMainForm* main_;
};

// The main window's arrangement host (made on first use).
MainArrangementHost& MainArrangement(TMainForm* main);
// Frame presentation's signal change arranges the windows when "automatic window change" is on.
void InstallWindowArrangement(TMainForm* main);

}  // namespace vrk
