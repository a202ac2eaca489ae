#pragma once
// What the level, distortion and frequency diagrams share: point series that keep their points
// in the order added, a multi-line chart title with the mask verdicts, latched mask flags, the
// reference levels of the settings dialog and the default bounds at the top left of the area.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "views/chart_window.h"

namespace vrk {

// The settings dialog's values for building the characteristics: the reference levels (dBm)
// of the sine, O.131 and O.42 signals and the largest level change between two frames at
// which a point is still added (dB).
struct CharBuildValues {
  double SinAch = 4;
  double O131Ach = 4;
  double O42Ach = 4;
  double DelLevAch = 0.01;
};
// The dialog installs its own source; until then the defaults answer.
void SetCharBuildSource(std::function<CharBuildValues()> source);
CharBuildValues CurrentCharBuild();

// When the kind's mask changed since the series was tested: clears the change mark and
// flags[flagIndex], then, for an active kind, sets the flag at the first point that violates
// it. Otherwise nothing.
void RecheckMask(int kind, int flagIndex, const chart::ChartSeries* series, uint8_t* flags);

class DiagramWindow : public ChartWindow {
 public:
  DiagramWindow(QWidget* parent, int pointSeries, const QString& leftTitle,
                const QString& bottomTitle);

  // Top left of the area, as wide as the main parameters window leaves free and 0.95 of the
  // client height less the toolbars; the given placement enabledSlots only.
  void Place(int resultLeft, int clientHeight, int controlBarHeight);

  // Empties the series and clears the mask flags of the series (as the toolbar's Clear does).
  virtual void ClearDiagram() = 0;
  virtual void ShowMaskState() = 0;

  // Series1 and the further point series, in order.
  std::array<chart::ChartSeries*, 3> Points{};
  uint8_t Created = 0;
  std::vector<int> EnabledSlots;  // the placement slots of the window's modes
  // The chart title as set, and whether it shows.
  QStringList TitleLines;
  bool TitleVisible = false;

  // The main window's button hint and menu item take the caption; the item alone its text.
  std::function<void(const QString& caption)> OnCaptionChanged;
  std::function<void(const QString& text)> OnItemText;

  void Chart1Click() override;

 protected:
  // Line i of the title: added when the title has no more lines, else replaced.
  void SetTitleLine(int i, const QString& text);
  void SetTitleVisible(bool visible);
  void ClearTitle();  // emptied and hidden
  // Both limits of an active kind hatched on the left axis.
  void DrawKind(chart::ChartCanvas& canvas, int kind, int style);
  void CaptionChanged();
};

}  // namespace vrk
