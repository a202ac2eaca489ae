// The text sections of a measurement-protocol record: line type, record header, meter and
// generator settings, and the results of each signal kind. The writers append UTF-8 text with
// "\n" line ends to a buffer; ProtocolFileBytes turns it into the file's windows-1251 with
// CR LF. Numbers are formatted in the C locale whatever the process locale is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/device_settings.h"
#include "link/results_block.h"
#include "results/core/zone_rule.h"

namespace vrk {

struct ProtocolSources {
  const TResultsBlock* Block = nullptr;  // the current frame
  TResultsBlock* Snapshot = nullptr;     // the frame a record describes
  const DeviceSettings* Settings = nullptr;
  // String-table entry by number (UTF-8); nullptr counts as an empty text.
  std::function<const char*(int id)> Text;
  // Names of the mask files of a kind, in list order.
  std::function<std::vector<std::string>(int kind)> MaskFiles;
  // True when the value lies beyond the kind's active mask at that frequency.
  std::function<bool(int kind, float value, float freq)> MaskViolated;
  // The commutator box: whether it has items, and its current text.
  bool CommutatorHasItems = false;
  std::string CommutatorText;
  // The tone frequencies of the impedance table (38 values), or nullptr for zeros.
  const float* ImpedanceFreq = nullptr;
  // The frame's date "dd.mm.yyyy" and time "hh:mm:ss" (FormatFrameTime).
  std::string Date, Time;
  int RecordNo = 0;
};

// Date and time of a frame: the session start with its milliseconds plus the frame's seconds,
// rounded to whole seconds in double, in the given zone.
void FormatFrameTime(const ZoneRule& rule, const ResultStartTime& start, int32_t timeSec,
                     std::string& date, std::string& time);

// "%7.2f" of the value, or "  -----" when it is below -900.
std::string FormatProtocolValue(float value);
// "%5.1e" with the first exponent digit dropped: 0.0012 gives "1.2e-3".
std::string RelativeTimeText(float value);
// Whole seconds of the elapsed registration time (negative or out of range: 0) as
// "%03d:%02d:%02d" (wideHours) or "%02d:%02d:%02d".
std::string RegistrationTimerText(float seconds, bool wideHours);

// Replaces <, > and & by their HTML entities; names from files go into the page through this.
std::string EscapeHtml(const std::string& text);

class ProtocolSections {
 public:
  explicit ProtocolSections(ProtocolSources& src) : s_(src) {}

  void WriteProtocolLineType();
  void WriteProtocolRecordHeader();
  void WriteProtocolMeterSettings();
  void WriteProtocolGeneratorSettings();
  void WriteProtocolRemoteGenerator();

  void WriteProtocolSinResults();
  void WriteProtocolNoiseResults();
  void WriteProtocolO131Results();
  void WriteProtocolO42Results();
  void WriteProtocolEchoResults();
  void WriteProtocolImpedanceTable();
  void WriteProtocolMfsResults();
  void WriteProtocolMfsTable();
  void WriteProtocolO81Table();
  // The results writer of the snapshot's signal kind (none for the kinds without one).
  void WriteResultsOf(int signalType);

  const std::string& Text() const { return out_; }
  void Clear() { out_.clear(); }

 private:
  // printf-style. va_start needs a plain last named argument, so the string form forwards.
  template <typename... Args>
  void Put(const std::string& format, Args... args) {
    PutFormat(format.c_str(), args...);
  }
  void PutFormat(const char* format, ...);
  std::string R(int id) const;
  std::string MaskList(int kind) const;
  void ResponseRow(float freq, float g, float a, const float* sn);

  ProtocolSources& s_;
  std::string out_;
};

// The UTF-8 protocol text as the file holds it: windows-1251, each "\n" as CR LF.
std::string ProtocolFileBytes(const std::string& utf8);

}  // namespace vrk
