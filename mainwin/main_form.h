#pragma once

// TMainForm: the MDI frame of Vrkwin with its menus, dockable toolbars, information bars and
// status bar.

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "link/device_settings.h"
#include "link/link_shared.h"
#include "link/results_block.h"
#include "mainwin/form_storage.h"
#include "session/device_dialog.h"
#include "session/session.h"
#include "session/session_window.h"
#include "views/core/trend_inputs.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace vrk {

namespace chart {
class Chart;
class ChartSeries;
}  // namespace chart
class CursorBar;

class TMainForm;
class SessionThreads;
class TLiveSession;
class TNvQXCSpinEdit;
class TPanel;
class TForm1;
class TAboutForm;
class TFormNum;

// Closing a floating toolbar window hides the toolbar and brings the toolbar flags and the
// popup's check marks up to date.
class TMyFloatingForm : public QObject {
  Q_OBJECT
 public:
  explicit TMyFloatingForm(TMainForm* form);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMainForm* form_;
};

class TMainForm : public QMainWindow, public SessionWindow {
  Q_OBJECT

  // The session this window shares with the dialogs and the result files below it. Whoever
  // makes the window keeps it until the window and all it owns are gone.
  Session& session_;

 public:
  // programDir: the program folder with a trailing slash.
  TMainForm(Session& session, const QString& programDir, QWidget* owner = nullptr);
  ~TMainForm() override;

  // The session, and its parts under the names this window's code and the Parts give them.
  Session& Shared() { return session_; }
  TSessionState& SessionState;
  FormRegistry& Forms;
  QString& ProgramDir;
  QString& StartDir;

  void FormCreate();

  // Index order of ToolbarFlags: control, record/replay, visualisation, settings, help, scale,
  // units, colour, cursor.
  static constexpr int kToolbarCount = SessionWindow::kToolbarCount;
  std::array<bool, kToolbarCount> ToolbarFlags{};
  QToolBar* DockToolbar(int flag) const;
  QAction* ToolbarItem(int flag) const;

  QString WorkMutexName;
  int& LastRefreshType;

  // The splash window while it exists, the About box while it is shown, the channel-name
  // dialog while it exists; else null.
  TForm1* Form1 = nullptr;
  QPointer<TAboutForm> AboutForm;
  QPointer<TFormNum> FormNum;

  // Windows made elsewhere: the view windows and the two settings dialogs.
  void SetViewWindow(ViewWindow view, QWidget* window);
  QWidget* GetViewWindow(ViewWindow view) const;
  QWidget* SetDeviceDialog() const { return Forms.SetDeviceDialog; }
  QWidget* SettingsDialog() const { return Forms.SettingsDialog; }
  void SetSettingsDialogs(QWidget* setDevice, QWidget* settings);
  // Makes a window an MDI child of this frame.
  QMdiSubWindow* AddMdiChild(QWidget* window);

  void ShowProgramVersion();
  void SyncToolbarFlags();
  void FormStorage1RestorePlacement();
  // Arms the one-time idle step that ends start-up; runs once the message loop is idle.
  void StartIdle();
  bool StartUpEnded() const { return idleDone_; }
  // Steps of the end of start-up that the trend catalogue and the command line provide: a trend
  // graph selected with its colour (TColor, 0x00BBGGRR), then the command line.
  std::function<void(int param, std::uint32_t color)> SelectTrendParam;
  std::function<void()> ProcessCommandLine;

  // Status bar panels 0 to 3: port, speed, messages, meter warnings.
  TPanel* StatusPanel(int index) const;

  // Session control. Threads is the link side's view of the worker threads (null: none).
  SessionThreads*& Threads;
  // Status table text + " " + extra into its panel; the whole bar takes the colour (an invalid
  // colour is the button face).
  void ShowStatus(int index, const QString& extra = {}, const QColor& colour = {}) override;
  static QString StatusText(int index);
  static int StatusPanelOf(int index);
  void ShowPortStatus(int baud, int port);
  // Live clock: local date and time into Date_Panel and Time_Panel.
  void ShowClock() override;
  void EnableSessionControls(bool enabled);
  // A meter status code of the link (1000 to 1004) into status panel 3, with the out-of-range
  // beeps; lineType and resultCode are those of the frame.
  void ShowMeterWarning(int code, int lineType, int resultCode, bool precisionMessages,
                        bool outOfRangeBeep) override;
  // The port and speed a live session starts with when no settings dialog gives them.
  std::int16_t& StartPort;
  std::int32_t& StartBaud;
  bool StartedLink = false;
  TLiveSession* LiveSession() { return live_.get(); }
  // The end of a run (the link has ended): Start comes back, the clock timer runs again.
  void EndOfRun();
  // The session's start as far as this window holds it: counters, flags and the frame memory.
  void PrepareSession();
  void ClearSessionData() override;
  // True while an end of session or the exit is under way.
  bool Ending() const override { return ending_; }

  // Frame presentation, once per hand-over or replayed record (main thread).
  void ShowFrame(const TResultsBlock& r, const DeviceSettings& ui, bool newFrame,
                 std::uint32_t badBlocks, std::uint32_t badAnswers);
  void SoundAlarms(const TResultsBlock& r);
  // The program options the presentation reads (the program settings dialog sets them).
  FrameOptions& Options;
  // What the presentation asks of windows and units built elsewhere; an empty one is skipped.
  struct FrameHooks {
    std::function<void(int kind)> WriteProtocol;
    std::function<void()> CheckAutoProtocol;
    // Before each presentation (the display thread's step): a settings change writes a record.
    std::function<void()> CheckSettingsChanged;
    // The session's start: the protocol's history begins at the current frame.
    std::function<void()> ProtocolSessionStarted;
    std::function<void(RemotePanel control, QColor colour)> HighlightRemote;
    std::function<void(GeneratorPanel control, QColor colour)> HighlightGenerator;
    // The line type changed: the settings dialog blocks or enables the generators.
    std::function<void(int lineType, int generatorType, int remoteReply)> LineTypeApplied;
    // The signal changed: the results window's mode and the window arrangement.
    std::function<void(int signalType)> SignalChanged;
    std::function<void()> AutoRangeBySignal;
    // The trends and the large digits, from the frame's record read once for both.
    std::function<void(const TrendInputs& frame)> UpdateTrends;
    std::function<void(bool show)> ShowSinePanel;
    // The jitter spectra of a tone's frame into the random events window's charts.
    std::function<void(const TResultsBlock& r)> ShowJitterSpectra;
    // Records the frame; false when it could not be written, with the file and the reason
    // in reason.
    std::function<bool(QString& reason)> RecordFrame;
    // The end of a session and the exit: the recorded results and the protocol are offered
    // for saving under names of the user's choice.
    std::function<void()> SaveResults;
    std::function<void()> SaveProtocol;
    // Start: the settings dialog's values into the shared settings (and its port and speed
    // into StartPort and StartBaud).
    std::function<void()> DialogToSettings;
  } Hooks;
  // Result files: recording, the temporary pair, replay and its window. Empty ones do nothing.
  struct ResultHooks {
    std::function<void()> Open;               // the Open command
    std::function<void()> ClearSessionFiles;  // the start of a live run empties the pair
    std::function<int()> ReadRecord;          // a replay step: 1 when a frame was read
    std::function<void()> ShowClock;          // the replayed frame's date and time
    std::function<bool()> WindowExists;       // the replay window (from the display thread)
    std::function<bool()> ShowFlag;           // the next replay step presents its record
    std::function<void()> ReplayStarted;      // Start in replay
    std::function<void()> ReplayEnded;        // the end of a replay session
    std::function<void()> OpenConfig;         // the configuration commands
    std::function<void()> SaveConfig;
  } Results;
  // The analyser's identification and calibration items of the session (live: as received at
  // Start; replay: as the opened pair gives them).
  std::array<std::int16_t, 25>& DeviceCalibr;
  static const char kRecordFailedText[];
  static const char kCommutatorTooLargeText[];  // %1 the file, %2 the reason
  static int TypeLineItemOf(int code);
  static int TypeLineCodeOf(int item);

  // The settings, results and hand-over flags shared with the link thread.
  LinkShared& Link() { return session_.Link(); }
  // The session flags the display thread polls, copied into the shared record.
  void SyncSessionFlags();
  // No pending commands in the dialogs' settings copy.
  void ClearPendingCommands();
  // The sweep defaults into the dialogs' settings copy.
  void ResetAutoSweepDefaults();
  void TypeLineChange() override;

  // Commutator: the channel list from the analyser's channel count and "commutat.vrk".
  void SetupCommutator(int channelCount) override;
  void CommutatorChange() override;
  void Commut_LabelDblClick();
  // The identification and calibration items (25) into the settings dialog's labels.
  void ShowInstrumentInfo(const std::array<std::int16_t, 25>& calibr) override;
  // Ends the process when the exit leaves worker threads running.
  std::function<void()> EndProcess = [] { std::_Exit(0); };

  // Designer controls.
  QMdiArea* MdiArea = nullptr;
  QToolBar *TypeLine_ToolBar1, *Scale_ToolBar2, *Signal_ToolBar3, *Control_ToolBar4,
      *SelSignal_ToolBar5, *Set_ToolBar6, *Color_ToolBar7, *Save_ToolBar8, *FormShow_ToolBar9,
      *Help_ToolBar10, *Time_ToolBar11, *Cursor_ToolBar12;
  QToolButton *Start_Button, *Pause_Button, *Stop_Button, *End_Button, *Exit_Button;
  QToolButton *Self_Gen_Button, *Remote_Gen_Button, *Meter_Button, *Mask_TBtn, *Port_Button,
      *Blok_Button, *RestartMeter_ToolButton;
  QToolButton *OpenConfigButton, *SaveConfigButton, *Protocol_Button, *Save_Button, *Open_Button;
  QToolButton *Result_Button, *Random_Button, *Spectr_Button, *Modul_Button, *Param_Button,
      *Signal_Button, *SN_ToolButton, *Kg_ToolButton, *SNF_ToolButton;
  QToolButton *Help_Button, *HelpContext_Button;
  QAction* ContextHelp_Action = nullptr;  // F1
  QComboBox *TypeLine, *Commutator;
  QLabel* Commut_Label;
  TPanel *Date_Panel, *Time_Panel, *TimeCadr, *BadBlock, *BadAnswer;
  TPanel *GenState_Panel, *GenFreq_Panel, *GenLevel_Panel, *FlowSignal;
  // The meter's input range: maximum and minimum, dBm.
  TPanel *Panel2, *Panel3;
  // The instrument settings dialog's side (null until it is made).
  DeviceDialog*& Device;
  TNvQXCSpinEdit *Freq_Spectr, *Interval_Sel_Par;
  QLineEdit* Interval_Edit;
  // The chart toolbars (chart_toolbars.cpp).
  QToolButton *Restore_ToolButton, *Zoom_ToolButton, *UndoZoom_ToolButton, *ZoomY_ToolButton,
      *ZoomX_ToolButton, *StepUp_ToolButton, *StepDown_ToolButton, *StepLeft_ToolButton,
      *StepRight_ToolButton, *SavePict_ToolButton, *Clear_ToolButton;
  QToolButton *dB_Button, *dBm_Button, *Hz_Button, *Procent_Button, *Cht_Button, *Gr_Button,
      *Otn_Button, *ms_Button, *Om_Button, *Farad_Button, *mGn_Button;
  QComboBox* ComboBox1;
  QToolButton *LeftScale_Button, *RightScale_Button;
  QToolButton *Graph_Button1, *Graph_Button2, *Graph_Button3, *Graph_Button4, *Graph_Button5,
      *Graph_Button6, *Graph_Button7;
  QToolButton *Curs1, *CursSer1, *Curs2, *CursSer2;
  QLineEdit *Curs1x, *Curs1y, *Curs2x, *Curs2y, *CursDelx, *CursDely;
  QTimer* Timer1;
  QMenu* PopupMenu1;
  QAction *Popup_Control, *N26, *N28, *N29, *N27, *N30, *N31, *N32, *N45;
  // Main menu items.
  QAction *N2, *N3, *N12, *N22, *N13, *N14, *N4, *N24;
  QAction *OpenConfig_Item, *SaveConfig_Item;
  QAction *SelfGen_Item, *RemoteGen_Item, *Meter_Item, *Mask_Item, *Port_Item, *Blok_Item,
      *RestartMeter_Item;
  QAction *N19, *N20, *N21, *N25, *N44;
  QAction *Result_Item, *Rand_Item, *Spectr_Item, *Modul_Item, *Param_Item, *Signal_Item, *SN_Item,
      *Kg_Item, *SNF_Item, *N48, *N50, *N49, *N51, *N52;
  QAction *Help_Item, *HelpContext_Item, *About1;
  QMenu *Control_Menu, *Settings_Menu, *Setup_Menu, *Windows_Menu, *Help_Menu;

  TFormStorage FormStorage1;

  // The session's side (session_window.cpp).
  QWidget* Widget() override { return this; }
  QMdiArea* Area() override { return MdiArea; }
  bool StartEnabled() const override;
  void ShowRecording(bool on) override;
  void RaiseSaveButton() override;
  void RaiseOpenButton() override;
  void ShowReplayCommands() override;
  void ReplayRefused() override;
  void LockCommandsForReplay() override;
  void ShowClockText(const QString& time, const QString& date) override;
  void ShowInputRangeMax(const QString& text) override;
  void ShowInputRangeMin(const QString& text) override;
  void HighlightGenerator(GeneratorPanel control, QColor colour) override;
  int TypeLineIndex() const override;
  int TypeLineCount() const override;
  void SetTypeLineIndex(int item) override;
  void ShowLineType(int code) override;
  QStringList ChannelNames() const override;
  int ChannelCount() const override;
  int ChannelIndex() const override;
  QString ChannelText() const override;
  void SetChannelNames(const QStringList& names) override;
  void SetChannelIndex(int index) override;
  void ShowReplayedChannel(const QString& name) override;
  bool ToolbarFlag(int flag) const override;
  void SetToolbarFlag(int flag, bool on) override;
  void ShowToolbarsByFlags() override;
  int UnitButtonDown() const override;
  void SetUnitButtonDown(int code) override;
  void CheckDownUnitButtons() override;
  QAbstractButton* CursorSeriesButton(int cursor) override;
  double TrendSpan() const override;
  void SetTrendSpan(double minutes) override;
  void SetTrendSpanLimit(double minutes) override;
  TNvQXCSpinEdit* SpectrumFrequency() override;
  void SelectTrend(int n, int action) override;
  void ArrangeWindowsForSignal(int signalType) override;
  std::optional<std::uint16_t> WindowVisibility(int kindIndex) const override;
  void ShowViewByMask(ViewWindow view, bool allowed, std::uint16_t kindMask) override;
  void RefreshChartsNow() override;

 public slots:
  // Session, file and settings commands; their work belongs to the session control.
  void StartClick() override;
  void Pause_ButtonClick();
  void StopClick();
  void End_ButtonClick() override;
  void Open_ButtonClick();
  void Save_ButtonClick();
  void OpenConfigButtonClick();
  void SaveConfigButtonClick();
  void Protocol_ButtonClick();
  void Exit1Click();
  void Blok_ButtonClick();
  void RestartMeter_ToolButtonClick();
  void Freq_SpectrChange();
  void Interval_Sel_ParChange();

  // Settings pages.
  void Self_Gen_ButtonClick();
  void Remote_Gen_ButtonClick();
  void Meter_ButtonClick();
  void Mask_TBtnClick();
  void Port_ButtonClick();
  void N19Click();
  void N20Click();
  void N21Click();
  void N25Click();
  void N44Click();

  // View windows.
  void Result_ButtonClick();
  void Rand_ButtonClick();
  void Spectr_ButtonClick();
  void Modul_ButtonClick();
  void Param_ButtonClick();
  void Signal_ButtonClick();
  void SN_ToolButtonClick();
  void Kg_ToolButtonClick();
  void SNF_ToolButtonClick();

  // MDI arrangement.
  void N48Click();
  void N50Click();
  void N49Click();
  void N51Click();
  void N52Click();

  // Toolbar toggles of the popup menu.
  void Popup_ControlClick();
  void N26Click();
  void N28Click();
  void N29Click();
  void N27Click();
  void N30Click();
  void N31Click();
  void N32Click();
  void N45Click();

  void Help_ButtonClick();
  void HelpContext_ButtonClick();
  void About1Click();
  void ControlBar1Click();

  // Binds the chart toolbars to the active chart window, then carries out the action of the
  // clicked control on its chart.
  void CheckBar(QObject* sender);
  void ActionBar(QObject* sender, chart::Chart* chart, QWidget* window);
  // After a zoom or shift: the windows whose series depend on the visible range redraw them.
  void DrawChart(QWidget* window, chart::Chart* chart);
  // Each bar and its controls are enabled when on and the bar is shown.
  void EnableScaleBar(bool on);
  void EnableUnitsBar(bool on);
  void EnableColorBar(bool on);
  void EnableCursorBar(bool on);
  void Graph_Button1Click();
  void Graph_Button2Click();
  void Graph_Button3Click();
  void Graph_Button4Click();
  void Graph_Button5Click();
  void Graph_Button6Click();
  void Graph_Button7Click();
  void SavePict_ToolButtonClick();
  void LeftScale_ButtonClick();
  void Curs1Click();
  void Curs2Click();
  // A title picked in "Исключение графиков" removes the trend graphs of that title.
  void ComboBox1Change();
  // The popup toggles of the chart toolbars as a chart's double click runs them: the check
  // mark set first, then the toggle.
  void RunChartToolbarToggle(int flag, bool checked);
  void Timer1Timer();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolbars();
  void BuildChartToolbars();
  void SeriesColorClick(int button);
  void MaskColorClick(int button);
  void BuildStatusBar();
  void AppIdle();
  void ToggleToolbar(int flag);
  void ToggleChartToolbar(int flag);
  void ShowWindow(ViewWindow view);
  void ContextHelp();
  // Waits up to ms for done(), serving the window messages (and so the workers' synchronised
  // calls) meanwhile.
  bool WaitPumping(std::uint32_t ms, const std::function<bool()>& done);
  bool StopLink(std::uint32_t limit);
  void ShowRemoteReply(const TResultsBlock& r, const DeviceSettings& ui);
  void ShowGeneratorState(const TResultsBlock& r, const DeviceSettings& ui);
  void WriteValues(const TResultsBlock& r, const char* format);
  void ResetControlsAfterEnd();
  // Start and its menu item come back once no link thread holds the port (at once, or as soon as
  // an ending link's thread has gone); nothing while an end or the exit is under way.
  void EnableStartWhenPortFree();
  void UnlightGenerators();
  void RedrawWithoutReplayMarks();

  // The unit buttons of the units bar, in the order of their codes 1 to 11.
  std::array<QToolButton*, 11> UnitButtons() const;

  std::array<TPanel*, 4> statusPanels_{};
  TMyFloatingForm* floating_ = nullptr;
  QTimer* idleTimer_ = nullptr;
  bool idleDone_ = false;
  bool syncing_ = false;
  bool ending_ = false;
  bool startCheckQueued_ = false;
  QAction* commutLabelAction_ = nullptr;
  QAction* commutatorAction_ = nullptr;
  std::unique_ptr<TLiveSession> live_;
  std::unique_ptr<CursorBar> cursorBar_;
};

}  // namespace vrk
