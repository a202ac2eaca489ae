#pragma once

// Configuration files of the main window: the operator's whole set-up written from the live
// windows and records, read back into them field by field, and applied so that windows,
// dialogs and (in a session) the analyser follow what was loaded.

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "chart/color.h"
#include "results/core/config_codec.h"

namespace vrk {

class TMainForm;

class TConfigFiles : public QObject {
  Q_OBJECT

 public:
  explicit TConfigFiles(TMainForm& form);

  // What the program settings dialog, the chart toolbars and the frequency table give. While
  // one is empty, its field is written as it was last read (or as the program starts), so a
  // file still comes back byte for byte.
  struct Hooks {
    // Program settings: schedule switches (field 8) and texts (9, windows-1251); the option
    // word's radio buttons and hint box (10); "ViewMask" (19, 20); the protocol word, pages
    // and visibility (25 to 29); the protocol interval in seconds (44).
    std::function<std::uint16_t()> ScheduleChecks;
    std::function<void(std::uint16_t)> SetScheduleChecks;
    std::function<std::string(int edit)> ScheduleText;
    std::function<void(int edit, const std::string&)> SetScheduleText;
    std::function<bool()> Resolution01;
    std::function<void(bool)> SetResolution01;
    std::function<bool()> HintChecked;
    std::function<void(bool)> SetHint;
    std::function<bool()> ViewMask;
    std::function<void(bool)> SetViewMask;
    std::function<std::uint16_t()> ProtocolWord;
    std::function<void(std::uint16_t)> SetProtocolWord;
    std::function<void(ConfigFile&)> ProtocolPages;  // fields 26 to 29 into the file
    std::function<void(const ConfigFile&, int field)> SetProtocolPages;
    std::function<int()> ProtocolInterval;
    std::function<void(int)> SetProtocolInterval;
    std::function<bool()> AutoChangeForm;
    std::function<void(bool)> SetAutoChangeForm;
    // SetChartColor's roles 1 to 4 (field 5 [0]..[3]) and the cursor buttons' font colours
    // (field 34).
    std::function<TColor(int role)> ChartRoleColor;
    std::function<void(int role, TColor)> SetChartColor;
    std::function<std::array<TColor, 2>()> CursorFontColours;
    std::function<void(const std::array<TColor, 2>&)> SetCursorFontColours;
    // The trend unit buttons: the code of the highest one down (field 36), setting one down.
    std::function<int()> UnitButtonCode;
    std::function<void(int code)> SetUnitButton;
    // The frequency table's series colours [6]..[11], marks entries [3]..[11] of field 24, its
    // axis ranges (37) and cursor slots (41, after StoreCursors).
    std::function<void(ConfigFile&)> TableFields;
    std::function<void(const ConfigFile&, int field, int sub)> SetTableFields;

    // Steps of ApplyConfig that call into those parts.
    std::function<void()> ShowRecordItems;           // 4: the save-option boxes from RecordItems
    std::function<void()> ShowBeepFlags;             // 5: the beep and precision boxes
    std::function<void(int kind)> CheckSignal;       // 10: the protocol page's signal kind
    std::function<void(int kind)> CheckSignalVis;    // 11: the visibility page's
    std::function<void()> ApplyTrendUnit;            // 14: CheckBar with each unit button down
    std::function<void(int signalType)> SetupTable;  // 15
  } Hooks;

  // The live state into a file: 1 when every field was written (a failure leaves an existing
  // file as it was), 0 otherwise with error set.
  int WriteConfig(const QString& path, QString* error = nullptr);
  // Reads and applies field by field; windowState gets field 3, or the windows' current
  // states when the file ends before it.
  ConfigReadResult ReadConfig(const QString& path, std::uint16_t& windowState,
                              bool* opened = nullptr);
  void ApplyConfig(std::uint16_t windowState);

  void SaveConfigButtonClick();
  void OpenConfigButtonClick();
  // A configuration named on the command line: read and applied, with the same messages.
  void LoadConfig(const QString& path);

  // The set-up as WriteConfig would write it now.
  ConfigFile Gather();
  // The fields as last read or written (what is kept for the parts not built).
  const ConfigFile& Kept() const { return kept_; }

  static const char kWriteFailedText[];
  static const char kCutShortText[];
  static const char kNotConfigText[];
  static const char kCannotOpenText[];

 private:
  void Apply(const ConfigStep& step);
  std::uint16_t CurrentWindowState() const;
  // Reads, applies and reports what went wrong; true when something was applied.
  bool Load(const QString& path, std::uint16_t& windowState);

  TMainForm& form_;
  ConfigFile kept_;
  int nextTrend_ = 0;  // the trend parameters below this one have been brought up to date
};

// Appends ".cfg" when the file-name part holds no ".".
QString ConfigFileName(const QString& chosen);

// Makes the main window's configuration commands work (its creation step).
TConfigFiles* InstallConfigFiles(TMainForm* main);

}  // namespace vrk
