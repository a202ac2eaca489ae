#pragma once

// Configuration files of the session: the operator's whole set-up written from the live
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

class Session;

class TConfigFiles : public QObject {
  Q_OBJECT

 public:
  // Owned by the main window of the session.
  explicit TConfigFiles(Session& session);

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
  // The fields as last read or written; a field whose window is missing keeps its value here.
  const ConfigFile& Kept() const { return kept_; }

  static const char kWriteFailedText[];
  static const char kCutShortText[];
  static const char kNotConfigText[];
  static const char kCannotOpenText[];
  static const char kTooLargeText[];

 private:
  void Apply(const ConfigStep& step);
  std::uint16_t CurrentWindowState() const;
  // Reads, applies and reports what went wrong; true when something was applied.
  bool Load(const QString& path, std::uint16_t& windowState);

  Session& session_;
  ConfigFile kept_;
  int nextTrend_ = 0;  // the trend parameters below this one have been brought up to date
};

// Appends ".cfg" when the file-name part holds no ".".
QString ConfigFileName(const QString& chosen);

}  // namespace vrk
