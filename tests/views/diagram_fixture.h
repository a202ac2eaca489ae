#pragma once
// The diagram windows' session: the view fixture's host, a mask table of their own and the
// reference levels of the settings dialog.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <algorithm>
#include <initializer_list>

#include "view_fixture.h"
#include "views/diagram_window.h"
#include "views/mask_table.h"

namespace vrk {

struct DiagramSession {
  SessionHost host;
  MaskTable masks;
  CharBuildValues values;  // SIN_ACH, O131_ACH, O42_ACH 4 dBm, DELLEV_ACH 0.01 dB

  DiagramSession() {
    InitMaskTable(masks);
    SetMasks(&masks);
    SetCharBuildSource([this] { return values; });
  }
  ~DiagramSession() {
    SetMasks(nullptr);
    SetCharBuildSource({});
  }
  void SetMask(int kind, std::initializer_list<MaskPoint> upper,
               std::initializer_list<MaskPoint> lower = {}) {
    TMASK& m = masks[kind];
    m.Active = true;
    std::copy(upper.begin(), upper.end(), m.Upper.begin());
    m.UpperCount = static_cast<int32_t>(upper.size());
    std::copy(lower.begin(), lower.end(), m.Lower.begin());
    m.LowerCount = static_cast<int32_t>(lower.size());
    m.Recheck = true;
  }
};

inline QStringList Xs(const chart::ChartSeries* s) {
  QStringList out;
  for (int i = 0; i < s->Count(); ++i) out << QString::number(s->X(i));
  return out;
}

// Pixels of colour c within r pixels of (x, y).
inline int ColourNear(const QImage& image, int x, int y, const QColor& c, int r = 1) {
  int n = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (image.valid(x + dx, y + dy) && QColor(image.pixel(x + dx, y + dy)) == c) ++n;
  return n;
}

}  // namespace vrk
