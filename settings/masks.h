#pragma once
// The hooks by which a changed mask reaches the windows that show it (the table, the mask test
// and the drawing are the views' own).
#include <QObject>
#include <functional>

#include "views/mask_table.h"

class QAbstractButton;

namespace vrk {

// What the masks need of the rest of the program, and how a changed mask reaches the windows.
// An empty hook is skipped.
struct MaskHooks {
  std::function<int()> SignalType;       // the current frame's signal type (-999 when none)
  std::function<void()> ContentChanged;  // a mask list changed: the next recorded frame
                                         // carries the lists again
  std::function<bool()> ViewMask;        // option "show masks" of the program settings; unset
                                         // reads as checked
  // Refreshes after a recombination (see MaskRefreshTargets for who is called when).
  std::function<void()> FreqDiagram;                   // re-test kinds 0, 6, 7, titles, repaint
  std::function<void()> FreqTable;                     // repaint, re-test the cells, repaint table
  std::function<void(int signalType)> LevelDiagram;    // re-test by signal, titles, repaint
  std::function<void(bool retest)> DistortionDiagram;  // re-test when asked; repaint always
};
MaskHooks& MaskWindowHooks();

// Runs the refresh hooks of a kind for the current signal type.
void RefreshMaskWindows(int kind);

// The main window's mask legend buttons Graph_Button5 (red), Graph_Button6 (aqua) and
// Graph_Button7 (yellow) get their font colours, where they exist.
void ColorMaskLegend(QAbstractButton* red, QAbstractButton* aqua, QAbstractButton* yellow);

}  // namespace vrk
