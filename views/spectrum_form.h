#pragma once
// The spectrum window, the echogram while the echo is measured: the frame's spectrum as a
// lime stairs area thinned to the screen with peak hold, with its own left range and cursor
// positions for each of the two modes.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "link/results_block.h"
#include "views/chart_window.h"
#include "views/core/slot_memories.h"

namespace vrk {

// Points of the source array per bottom-axis unit of the last redraw: 0.32 per Hz for the
// spectrum, 1.6 per ms for the echogram.
extern double BarPointsPerUnit;

class TForm_Bar : public ChartWindow {
 public:
  explicit TForm_Bar(QWidget* parent = nullptr);

  // Below the main parameters window (its frame's bounds), half of what is left of the client
  // height; the placement slots of the other modes from the client size.
  void FormCreate(const QRect& resultFrame, QSize client);

  // Sets the window up for the signal type of the current frame (or of LastMode's successor).
  void SetMode();
  void SetMode(int signalType);
  // slot 0 spectrum, 1 echogram; restore 0 saves both cursors into it, 1 puts them back.
  void StoreCursors(int slot, int restore);

  // The two slot memories as configuration files store them; ranges or positions that are
  // not finite (or not in order) read back as empty slots.
  void WriteAxisRanges(uint8_t* out32) const;
  void ReadAxisRanges(const uint8_t* in32);
  void WriteCursorSlots(uint8_t* out64) const;
  void ReadCursorSlots(const uint8_t* in64);

  static int SlotOf(int signalType) { return signalType == -6 ? 1 : 0; }

  int32_t DecimationStep = 1;
  std::array<std::pair<double, double>, 2> AxisRanges;
  // [cursor][slot] = (x, y); the stored order is c1 s0, c1 s1, c2 s0, c2 s1.
  std::array<std::array<std::pair<double, double>, 2>, 2> CursorSlots;

  // The main window's spectrum button hint and menu item take the caption.
  std::function<void(const QString& caption)> OnCaptionChanged;

  void Chart1AfterDraw(chart::ChartCanvas& canvas) override;

 protected:
  void RememberLeftRange() override;
  void ResetLeftRangeSlot() override;
  void RedrawSeries() override;

 private:
  void Draw(const TResultsBlock& r);
};

}  // namespace vrk
