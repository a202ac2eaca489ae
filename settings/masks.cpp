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
  const int t = h.SignalType ? h.SignalType() : -999;
  const unsigned targets = MaskRefreshTargets(kind, t);
  if ((targets & kRefreshFreqDiagram) && h.FreqDiagram) h.FreqDiagram();
  if ((targets & kRefreshFreqTable) && h.FreqTable) h.FreqTable();
  if ((targets & kRefreshLevelDiagram) && h.LevelDiagram) h.LevelDiagram(t);
  if ((targets & kRefreshDistortionRepaint) && h.DistortionDiagram)
    h.DistortionDiagram((targets & kRefreshDistortionRetest) != 0);
}

void ColorMaskLegend(QObject* mainWindow) {
  if (!mainWindow) return;
  const struct {
    const char* name;
    TColor color;
  } buttons[] = {{"Graph_Button5", clRed}, {"Graph_Button6", clAqua}, {"Graph_Button7", clYellow}};
  for (const auto& b : buttons) {
    if (auto* w = mainWindow->findChild<QAbstractButton*>(b.name)) {
      QPalette pal = w->palette();
      pal.setColor(QPalette::ButtonText, ColorFromTColor(b.color));
      w->setPalette(pal);
    }
  }
}

}  // namespace vrk
