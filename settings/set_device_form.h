#pragma once

// TForm_SetDevice: the instrument settings dialog "Настройки". Every control writes straight
// into the shared settings and marks the commands it needs; the link thread sends them.

#include <QColor>
#include <QDialog>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "link/device_settings.h"
#include "platform/serial_port.h"
#include "session/device_dialog.h"
#include "ui_set_device_general.h"
#include "ui_set_device_meter.h"
#include "ui_set_device_own_gen.h"
#include "ui_set_device_remote.h"

class QCheckBox;
class QFrame;
class QPushButton;
class QTabWidget;

namespace vrk {

class Session;
class TMasksPage;
class TNvQXCSpinEdit;
struct LinkShared;

// The own generator mode last chosen in the dialog (not the link's generator numbering).
enum OwnGenModes : std::uint32_t {
  kGenBlocked = 0,
  kGenSine = 1,
  kGenMultiTone = 2,
  kGenO131 = 3,
  kGenO42 = 4,
  kGenImpedance = 5,
  kGenEcho = 6,
  kGenO81 = 7
};

// The pages' controls are the forms' members, with their designer names.
class TForm_SetDevice : public QDialog,
                        public DeviceDialog,
                        public Ui::OwnGeneratorPage,
                        public Ui::RemoteGeneratorPage,
                        public Ui::MeterPage,
                        public Ui::GeneralPage {
  Q_OBJECT

 public:
  // session: the shared settings, and the main window whose combo and panels the dialog works
  // with.
  explicit TForm_SetDevice(Session& session, QWidget* owner = nullptr);
  ~TForm_SetDevice() override;

  void FormCreate();

  // The controls into the shared settings (no pending bit, no flag), and back.
  void DialogToSettings();
  void SettingsToDialog() override;
  // Display thread: releases a deferred send that is due.
  bool CheckDeferredSend() override;
  bool DeferredSendDue() const;
  std::uint32_t LastEditTick() const override { return LastEditTick_.load(); }
  void NoteEdit(bool sendPending) override;
  void RestartMeter() override { Restart_ButtonClick(); }
  // A value into a numeric edit, leaving it alone when it already shows it (within 0.01).
  bool SetSpinValue(TNvQXCSpinEdit* edit, double value);

  // The 19-byte block of the characteristic diagram options in a configuration file.
  bool WriteCharBuildSettings(std::FILE* f);
  int ReadCharBuildSettings(std::FILE* f);

  // Own generator page.
  void SINClick(QObject* sender);
  void MTTSClick(QObject* sender);
  void O131Click(QObject* sender);
  void O42Click(QObject* sender);
  void ImpedClick(QObject* sender);
  void O81_ButtonClick(QObject* sender);
  void ECHO_ButtonClick(QObject* sender);
  void Block_Gen_ButtonClick(QObject* sender);
  void SINLEVCheckBoxClick(QObject* sender);
  void SINFREQCheckBoxClick(QObject* sender);
  void O131CheckBoxClick(QObject* sender);
  void O42CheckBoxClick(QObject* sender);
  void FreqLAW1Click(QObject* sender);
  void FreqLAW2Click(QObject* sender);
  void LevelLAW1Click(QObject* sender);
  void LevelLAW2Click(QObject* sender);
  void StartSweep(QObject* sender);
  // Every sweep box unticked without a command (a result pair is opened for replay); the
  // owner ends at 0 in the dialog and in the settings.
  void SwitchSweepsOff();
  void HighlightGeneratorPanel(QWidget* control, const QColor& colour);
  QWidget* PanelOf(GeneratorPanel panel) const;
  void EnableGeneratorButtons(bool first, bool second);
  void ShowLevelLaw(double endLevel, double startLevel);
  void ShowFreqLaw(double endFreq, double startFreq);
  // The caller's rule on a change of the reported line type.
  void LineTypeApplied(int lineType, int generatorType, int remoteReply);

  // Remote generator page.
  void AUTO_REMOTE_ButtonClick(QObject* sender);
  void SIN_REMOTE_ButtonClick(QObject* sender);
  void O131_REMOTE_ButtonClick(QObject* sender);
  void MTTS_REMOTE_ButtonClick(QObject* sender);
  void O42_REMOTE_ButtonClick(QObject* sender);
  void ECHO_REMOTE_ButtonClick(QObject* sender);
  void BAND_0DB_ButtonClick(QObject* sender);
  void BAND_17DB_ButtonClick(QObject* sender);
  void BLOCK_REMOTE_ButtonClick(QObject* sender);
  void FREE_LINE_ButtonClick(QObject* sender);
  // Paints the remote controls neutral, then `control` (none: stop there) in `colour`.
  void HighlightRemotePanel(QWidget* control, const QColor& colour);
  QWidget* PanelOf(RemotePanel panel) const;
  void EnableRemoteButtons(bool on);

  // General page.
  void FillPortList();
  void PortChange();
  void PortDropDown();
  void FormActivate();
  // Whether COM n can be opened now; tests give their own.
  std::function<bool(int n)> PortProber;
  // Where the list finds the serial devices behind the COM numbers (a test: a tree of its own).
  DeviceRoots PortRoots;
  // The port and speed the next session starts with (the list filled first).
  void SessionPort(std::int16_t& port, std::int32_t& baud);
  // The speed a session runs at, when the list has it.
  void ShowPortSpeed(int baud);
  // The analyser's identity and capabilities from its calibration block (items 7 to 19).
  void ShowInstrumentInfo(const std::array<std::int16_t, 25>& c);
  void ShowProgramVersion(const QString& version, const QString& date);
  // Once a session has ended the analyser's values no longer stand for a connected one.
  void DimInstrumentInfo();
  // The pages and meter controls a running session owns: disabled while it runs.
  void EnableSessionControls(bool enabled);
  // The page captions a replay may have replaced by "no data".
  void RestorePageCaptions();

  // Meter page.
  void Zero_ButtonClick();
  void Restart_ButtonClick();
  void Meter_CheckBoxClick(QObject* sender);
  void AutoRangeBySignal();
  void AutoRange(float allowance, float level);
  // True once after the input range changed (the staged refresh skips one diagram update).
  bool TakeRangeChanged();

  // Frame.
  void BitBtn1Click();
  void BitBtn2Click();
  void PageControl1Change(int index);
  // The help context of a page by the page table.
  static int PageHelpContext(const QWidget* page);

  // Private state (public for the units and tests that drive the dialog).
  std::uint32_t CurMaskKind = 0;
  bool LevelRangeLoaded = false;
  bool FreqRangeLoaded = false;
  std::int32_t PortNumber = 1;
  std::atomic<std::uint32_t> LastEditTick_{0};
  std::atomic<bool> SendPending{false};
  std::uint32_t OwnGenMode = kGenBlocked;
  std::int8_t SweepOwner = 0;
  QWidget* LastRemotePanel = nullptr;
  bool RangeChanged = false;
  // The masks page inside TabSheet5: the mask table, the current kind and the list operations.
  TMasksPage* Masks_Page = nullptr;

  // Designer controls: the frame.
  QTabWidget* PageControl1 = nullptr;
  QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet5 = nullptr,
          *TabSheet4 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

  Session& Shared() const { return session_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void BuildFrame();
  void BuildOwnGeneratorPage();
  void BuildMeterPage();
  void BuildRemotePage();
  void BuildGeneralPage();
  void ConnectRemote();
  void RemoteButton(std::uint16_t bit, QWidget* control);
  void ConnectOwnGenerator();
  void ConnectMeter();
  LinkShared& Link() const;
  // The send rule: at once sets SettingsChanged; deferred moves the tick and sets SendPending.
  void SendAtOnce();
  void SendDeferred();
  // A write of the shared settings under the settings lock. Edit() also sends at once; Store()
  // leaves the changed flag alone (deferred and stored-only writes).
  template <class Fn>
  void Edit(Fn fn);
  template <class Fn>
  void Store(Fn fn);
  DeviceSettings Settings() const;
  void SendMode(QObject* sender, bool atOnce, std::uint16_t bits, bool clearSweep);
  void LevelEditChange(TNvQXCSpinEdit* edit, int index);
  void LoadLevelGroup(int owner);
  void LoadSinLevelGroup();
  void LoadFreqGroup();
  void SinSweepBoxClick(QObject* sender, QCheckBox* box, QGroupBox* group, const char* captionText,
                        TNvQXCSpinEdit* edit, std::uint8_t bit, bool& rangeLoaded,
                        void (TForm_SetDevice::*loadRange)());
  void LevelSweepBoxClick(QObject* sender, QCheckBox* box, TNvQXCSpinEdit* edit, int owner,
                          const char* suffix, std::uint32_t mode, QFrame* panel,
                          void (TForm_SetDevice::*click)(QObject*));
  void LevelLawClick(QObject* sender, std::uint8_t law);
  void MeterEdit(std::uint16_t meterBit, bool range,
                 const std::function<void(DeviceSettings&)>& store);
  void MaxsigChange();
  void MinsigChange();
  void Rand_TChange();
  void Rand_T_EditChange();
  void Aver_TChange();
  void Aver_T_EditChange();
  void ShowRange(float maxsig, float minsig, bool toEdits);

  Session& session_;
  // The sweep owner whose values and limits the level group holds.
  int levelGroupOwner_ = 0;
  // The main window's start port and speed as last seen: a change there (the command line's)
  // is taken into the page before the next session starts.
  std::int16_t seenStartPort_ = 1;
  std::int32_t seenStartBaud_ = 115200;
};

}  // namespace vrk
