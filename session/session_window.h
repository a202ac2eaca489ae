#pragma once

// The main window as the parts of the session below it see it: what the settings dialogs, the
// result files, the protocol and the configuration files ask of its commands, panels, combos
// and toolbars. The main window implements it and joins the session with it as it is made.

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

#include "session/device_dialog.h"
#include "session/view_window.h"

class QAbstractButton;
class QMdiArea;
class QWidget;

namespace vrk {

class TNvQXCSpinEdit;

class SessionWindow {
 public:
  // The dockable toolbars whose flags configurations store: control, record/replay,
  // visualisation, settings, help, scale, units, colour, cursor.
  static constexpr int kToolbarCount = 9;

  virtual ~SessionWindow() = default;

  // The window the parts' dialogs, message boxes and tool windows belong to.
  virtual QWidget* Widget() = 0;
  // The MDI area of the view windows.
  virtual QMdiArea* Area() = 0;

  // Session control.
  virtual bool StartEnabled() const = 0;
  virtual void StartClick() = 0;
  virtual void End_ButtonClick() = 0;
  // True while an end of session or the exit is under way.
  virtual bool Ending() const = 0;
  virtual void ClearSessionData() = 0;

  // Recording and replay as the session commands show them. ShowRecording: Save_Button and N14
  // down or up; the Raise functions put one button up.
  virtual void ShowRecording(bool on) = 0;
  virtual void RaiseSaveButton() = 0;
  virtual void RaiseOpenButton() = 0;
  // A pair is being opened for replay: Start and its menu item name the replay, the replay
  // command is live.
  virtual void ShowReplayCommands() = 0;
  // The pair could not be opened: the replay command stays live and its button comes up.
  virtual void ReplayRefused() = 0;
  // The pair is open: the recording, replay, pause and stop commands are held for the replay.
  virtual void LockCommandsForReplay() = 0;

  // Status bar, clocks and panels.
  virtual void ShowStatus(int index, const QString& extra = {}, const QColor& colour = {}) = 0;
  virtual void ShowClock() = 0;
  // A replayed frame's time and date into Time_Panel and Date_Panel.
  virtual void ShowClockText(const QString& time, const QString& date) = 0;
  // A meter status code (1000 to 1004) of a frame's line type and result code; the options
  // say whether the precision messages and the out-of-range beep are on.
  virtual void ShowMeterWarning(int code, int lineType, int result, bool precise, bool beep) = 0;
  // The meter's input range: maximum (Panel2) and minimum (Panel3), dBm.
  virtual void ShowInputRangeMax(const QString& text) = 0;
  virtual void ShowInputRangeMin(const QString& text) = 0;
  // A generator panel of the settings dialog lit in a colour (HighlightGeneratorPanel).
  virtual void HighlightGenerator(GeneratorPanel control, QColor colour) = 0;

  // The line-type combo TypeLine (items, not codes, except ShowLineType); setting an item runs
  // no handler.
  virtual int TypeLineIndex() const = 0;
  virtual int TypeLineCount() const = 0;
  virtual void SetTypeLineIndex(int item) = 0;
  virtual void ShowLineType(int code) = 0;
  virtual void TypeLineChange() = 0;

  // The commutator combo; setting the index runs no handler, CommutatorChange does.
  virtual QStringList ChannelNames() const = 0;
  virtual int ChannelCount() const = 0;
  virtual int ChannelIndex() const = 0;
  virtual QString ChannelText() const = 0;
  virtual void SetChannelNames(const QStringList& names) = 0;
  virtual void SetChannelIndex(int index) = 0;
  // A replayed record's channel as item 1, chosen.
  virtual void ShowReplayedChannel(const QString& name) = 0;
  virtual void CommutatorChange() = 0;
  virtual void SetupCommutator(int channelCount) = 0;
  virtual void ShowInstrumentInfo(const std::array<std::int16_t, 25>& calibr) = 0;

  // The toolbar flags (kToolbarCount) and the toolbars shown by them, with their popup checks
  // and the cursor bar.
  virtual bool ToolbarFlag(int flag) const = 0;
  virtual void SetToolbarFlag(int flag, bool on) = 0;
  virtual void ShowToolbarsByFlags() = 0;
  // The unit buttons dB_Button .. mGn_Button as codes 1 to 11: the highest one down (0: none),
  // one set down (any other code: none), and the chart toolbar run for each one down.
  virtual int UnitButtonDown() const = 0;
  virtual void SetUnitButtonDown(int code) = 0;
  virtual void CheckDownUnitButtons() = 0;
  // CursSer1 (0) and CursSer2 (1), whose font shows the cursors' series colour.
  virtual QAbstractButton* CursorSeriesButton(int cursor) = 0;

  // The trend time span edit Interval_Sel_Par, in minutes, and its limit.
  virtual double TrendSpan() const = 0;
  virtual void SetTrendSpan(double minutes) = 0;
  virtual void SetTrendSpanLimit(double minutes) = 0;
  // The spectrum frequency edit Freq_Spectr, which the settings dialog binds as its own.
  virtual TNvQXCSpinEdit* SpectrumFrequency() = 0;
  // The trend catalogue: action >= 0 a colour; -1 toggles; -2 the colour dialog.
  virtual void SelectTrend(int n, int action) = 0;

  // The window arrangement for a signal, the program settings' visibility mask of a signal kind
  // (none until that dialog is built), a view shown or minimised by its bit in such a mask, and
  // the staged chart refresh run to its end from its first stage.
  virtual void ArrangeWindowsForSignal(int signalType) = 0;
  virtual std::optional<std::uint16_t> WindowVisibility(int kindIndex) const = 0;
  virtual void ShowViewByMask(ViewWindow view, bool allowed, std::uint16_t kindMask) = 0;
  virtual void RefreshChartsNow() = 0;
};

// A view window's caption, or a settings page's tab text (the data names a replay replaces by
// "Нет данных!").
void SetDataCaption(QWidget* window, const QString& text);

}  // namespace vrk
