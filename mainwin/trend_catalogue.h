#pragma once
// The trend window as the main window holds it, the catalogue entry that selects, recolours
// and deselects trend parameters, and the main window's side of what the chart windows ask.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "link/results_block.h"
#include "views/trend_window.h"

class QWidget;

namespace vrk {

class Session;
class TMainForm;
struct TSessionState;

// Makes the session's current record this one (the UI copy the link hands over).
void UseResultsBlock(Session& session, const TResultsBlock* block);

// Builds the trend window as an MDI child of the main window (its start-up step).
QWidget* CreateTrendWindow(TMainForm* main);

// The time span edit's value (capped at its maximum) becomes the trend window's span in
// minutes; Interval_Edit shows it as " hh:mm:ss"; the trend window redraws.
void ApplyTrendTimeSpan(TMainForm* main);

// action >= 0: a colour; -1 toggles; -2 the colour dialog for a selected parameter.
void SelectTrendParam(Session& session, int n, int action);
// The removal list: every selected parameter whose graph has this title is deselected.
void ComboBox1Change(Session& session, const QString& title);

// What an update of the trend window reads: the current record and the session record.
TrendInputs CurrentTrendInputs(const Session& session);
// The same of the record a frame hands over, read once for every window the frame updates.
TrendInputs FrameTrendInputs(const TResultsBlock& r, const TSessionState& state);
// The current record's signal type alone; -999 when there is no record to be had.
int CurrentSignalType(const Session& session);

// The trend window's default bounds from the main window's layout, into all its slots, and the
// window placed there (its creation step; redone while the MDI area settles).
void PlaceTrendWindowByDefault(TMainForm* main);
// The main window's end: its layout no longer moves the trend window to its default bounds.
void EndDefaultTrendPlacement(TMainForm* main);

// Installs the main window as the chart windows' host (once).
void InstallChartHost(TMainForm* main);

}  // namespace vrk
