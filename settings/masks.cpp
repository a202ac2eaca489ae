/*
 * Passes a changed mask on to the windows that show it, through one shared set of hooks, and
 * colours the legend buttons.
 */
#include "settings/masks.h"

#include <QAbstractButton>
#include <QPalette>

namespace vrk {

MaskHooks& MaskWindowHooks() {
  static MaskHooks hooks;
  return hooks;
}

void RefreshMaskWindows(int kind) {
  MaskHooks& h = MaskWindowHooks();
  // Read once, so the choice of targets and the level diagram's hook work with the same type.
  const int t = h.SignalType ? h.SignalType() : -999;
  const unsigned targets = MaskRefreshTargets(kind, t);
  if ((targets & kRefreshFreqDiagram) && h.FreqDiagram) h.FreqDiagram();
  if ((targets & kRefreshFreqTable) && h.FreqTable) h.FreqTable();
  if ((targets & kRefreshLevelDiagram) && h.LevelDiagram) h.LevelDiagram(t);
  if ((targets & kRefreshDistortionRepaint) && h.DistortionDiagram)
    h.DistortionDiagram((targets & kRefreshDistortionRetest) != 0);
}

void ColorMaskLegend(QAbstractButton* red, QAbstractButton* aqua, QAbstractButton* yellow) {
  const struct {
    QAbstractButton* button;
    TColor color;
  } buttons[] = {{red, clRed}, {aqua, clAqua}, {yellow, clYellow}};
  for (const auto& b : buttons) {
    if (!b.button) continue;
    QPalette pal = b.button->palette();
    // Without a colour group setColor covers the active, inactive and disabled states alike.
    pal.setColor(QPalette::ButtonText, ColorFromTColor(b.color));
    b.button->setPalette(pal);
  }
}

}  // namespace vrk
