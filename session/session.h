#pragma once

// The session the parts of Vrkwin share: the link's shared record, the session record, the
// replay position, the current results record as stored, the windows and dialogs while they
// exist, and the main window's side as the parts below it see it. The main window owns it and
// hands it by reference to the settings dialogs, the result files, the protocol and the
// configuration files; none of them reaches it through the main window.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "link/link_shared.h"
#include "platform/work_mutex.h"
#include "session/session_state.h"
#include "session/session_window.h"
#include "session/view_window.h"

namespace vrk {

class DeviceDialog;
class SessionThreads;
class TForm_Bar;
class TForm_DiagLev;
class TForm_FreqDiag;
class TForm_KgDiag;
class TForm_MaskEdit;
class TForm_Result;
class TForm_SetDevice;
class TForm_Settings;
class TForm_Signal;
class TForm_Spectr_Signal;
class TFormScaleLabel;
class TMasksPage;
class TResultFiles;
class TRand_Form;
class TTable_Graph;

// The windows and dialogs while they exist, else null.
struct FormRegistry {
  QPointer<TForm_Result> Form_Result;
  QPointer<TRand_Form> Rand_Form;
  QPointer<TForm_Bar> Form_Bar;
  QPointer<TForm_Signal> Form_Signal;
  QPointer<TForm_Spectr_Signal> Form_Spectr_Signal;
  QPointer<TTable_Graph> Table_Graph;
  QPointer<TForm_DiagLev> Form_DiagLev;
  QPointer<TForm_KgDiag> Form_KgDiag;
  QPointer<TForm_FreqDiag> Form_FreqDiag;
  QPointer<TFormScaleLabel> FormScaleLabel;
  QPointer<TForm_SetDevice> Form_SetDevice;
  QPointer<TForm_Settings> Form_Settings;
  // The mask editor (made last at start-up) and the instrument settings dialog's masks page.
  QPointer<TForm_MaskEdit> Form_MaskEdit;
  QPointer<TMasksPage> MasksPage;

  // The view windows as the window commands show them, and the two settings dialogs.
  std::array<QPointer<QWidget>, static_cast<int>(ViewWindow::Count)> Views;
  QPointer<QWidget> SetDeviceDialog;
  QPointer<QWidget> SettingsDialog;
  QWidget* View(ViewWindow view) const { return Views[static_cast<int>(view)].data(); }
};

// The program options frame presentation reads; the program settings dialog sets them.
struct FrameOptions {
  bool AutoProtocol = false;     // "Автозапись протокола"
  bool ProtocolByEvent = false;  // "по событию"
  bool AutoChangeForm = false;
  bool Resolution01 = false;  // "Разрешение 0.1"
  std::array<bool, 6> BeepFlags{};
  bool PrecisionMessages = false;
};

// Where a replay stands in the opened pair's index (12 bytes an entry): the entry its next
// step reads and the count of entries. The replay window's position bar shows it and moves it.
struct ReplayPosition {
  int Entry = 0;
  int Entries = 0;
};

class Session {
 public:
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The settings, results and hand-over flags shared with the link thread.
  LinkShared& Link() { return link_; }
  const LinkShared& Link() const { return link_; }
  // The main window; it joins the session as it is made and leaves it as it goes.
  SessionWindow& Window() const { return *SessionState.MainForm; }

  TSessionState SessionState;
  // Set by the end of a session and by the exit; stops the display thread's live cycle.
  std::atomic<std::uint8_t> EndRequested{0};
  // SessionState.StartTime is valid.
  std::uint8_t StartTimeKnown = 0;

  // This running copy's number, 1 to 3; names its temporary files and its work mutex.
  int InstanceNumber = 1;
  // The command line's words without the program name, each one argument as the program got it
  // (a path with blanks stays one word); read once when start-up ends.
  QStringList CommandLineText;
  // The program folder with a trailing slash, and the folder the program was started in.
  QString ProgramDir;
  QString StartDir;

  FrameOptions Options;
  // The analyser's identification and calibration items of the session (live: as received at
  // Start; replay: as the opened pair gives them).
  std::array<std::int16_t, 25> DeviceCalibr{};
  // The port and speed a live session starts with when no settings dialog gives them.
  std::int16_t StartPort = 1;
  std::int32_t StartBaud = 115200;
  // The signal type the staged refresh last drew for (TMainForm::LastRefreshType).
  int LastRefreshType = -999;
  // The link side's view of the worker threads (null: none), and the instrument settings
  // dialog's side (null until it is made).
  SessionThreads* Threads = nullptr;
  DeviceDialog* Device = nullptr;

  ReplayPosition Replay;
  // Runs f on the current results record where it lies (no copy); false, f not run, when there
  // is none to be had. Set by frame presentation; the trend window, the large digits, the chart
  // windows' signal type and the catalogue's impedance names read it.
  std::function<bool(const std::function<void(const TResultsBlock&)>& f)> WithCurrentResults;
  FormRegistry Forms;
  // The result files once their start-up step made them (the main window owns them).
  QPointer<TResultFiles> ResultFiles;
  // The control whose font shows a trend's colour (labels, counters, the table grid), set by the
  // windows that own them; null while not built.
  std::function<QWidget*(int n)> TrendSourceControl;

 private:
  WorkMutex mutex_;
  LinkShared link_;
};

}  // namespace vrk
