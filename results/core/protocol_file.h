// The measurement protocol of one program instance: the temporary "REPORT/protocolN.vrk" with
// its head and title, the records written on request, on events, on changes and at intervals,
// the results history they are written from, the chart pictures beside it, and its saving as
// an HTML page with the pictures moved next to it. Everything here runs on the main thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "link/device_settings.h"
#include "link/results_block.h"
#include "results/core/protocol_sections.h"
#include "results/core/result_codec.h"
#include "results/core/zone_rule.h"

namespace vrk {

// The chart windows of the pictures, by picture kind (the k of ".wk").
enum class ProtocolChart {
  Oscillogram,
  Spectrum,
  Trends,
  Table,
  LevelDiagram,
  FrequencyDiagram,
  DistortionDiagram
};

// The program options the protocol obeys; the defaults are the settings dialog's.
struct ProtocolRecordOptions {
  bool AutoRecord = false;  // "Автозапись протокола"
  bool ByEvent = false;     // "по событию"
  bool ByInterval = false;  // "через интервал"
  int32_t IntervalSec = 600;
  bool Pictures = false;            // "Запись графических данных"
  std::array<uint8_t, 9> Graphs{};  // charts pictured, per signal kind
  bool SinDiagrams = false;         // the sine's level and frequency diagrams are built
  bool O131Diagram = false, O42Diagram = false;
};

// The frame carries measurement results: the meter is on the line, or the generator measures.
bool CarriesResults(const TResultsBlock& r);

// What the protocol needs of the program around it. The defaults answer as a program without
// windows would.
class ProtocolHost {
 public:
  virtual ~ProtocolHost() = default;
  virtual ProtocolRecordOptions Options() const { return {}; }
  virtual DeviceSettings Settings() const = 0;  // the device settings as they are now
  // Texts, mask names, mask checks, the commutator box and the impedance tones of the sections.
  virtual void FillSources(ProtocolSources& src) const { (void)src; }
  virtual bool Replaying() const { return false; }
  virtual ResultStartTime StartTime() const { return {}; }
  virtual ZoneRule Zone() const { return ZoneRule(); }
  // The analyser's serial number and firmware version, and the data version text.
  virtual int SerialNumber() const { return 0; }
  virtual int SoftVersion() const { return 0; }
  virtual std::string DataVersion() const { return "6.10"; }
  // The PC's local date now (live sessions date their protocol by it).
  virtual LocalTime Today() const;

  enum class Picture { Written, NoWindow, Failed };
  // Draws the chart of a window into a 16-colour bitmap at path; caption: the window's caption
  // (UTF-8). Failed carries a text for the operator.
  virtual Picture WritePicture(ProtocolChart chart, const std::string& path, std::string& caption,
                               std::string& error) {
    (void)chart, (void)path, (void)caption, (void)error;
    return Picture::NoWindow;
  }
  // Redraws every chart window from the current frame at once (the staged refresh to its end).
  virtual void RefreshCharts() {}
  // The results window's frequency text.
  virtual std::string FrequencyText() const { return {}; }
  virtual void ShowRecordStatus(const std::string& text) { (void)text; }
  // A failure the operator must know about (UTF-8).
  virtual void Report(const std::string& text) { (void)text; }
  // The save dialog: the chosen path, empty when cancelled.
  virtual std::string AskSaveName() { return {}; }
  virtual bool AskOverwrite(const std::string& path) {
    (void)path;
    return false;
  }
};

// The counters the rest of the program shares (the session record's fields).
struct ProtocolCounters {
  uint8_t* Open = nullptr;         // head and title of this session's protocol are written
  int32_t* RecordNo = nullptr;     // number of the next record
  uint8_t* EventLatch = nullptr;   // a completed registration period was reported
  int* LastRefreshType = nullptr;  // signal type at the end of the last staged refresh
  const std::atomic<uint8_t>* RemoteEvent = nullptr;  // a remote-generator reply arrived
};

class TProtocol {
 public:
  // programDir ends with '/'; block is the current frame the charts show.
  TProtocol(ProtocolHost& host, std::string programDir, int instance, TResultsBlock* block,
            ProtocolCounters counters = {});

  std::string TempPath() const;
  std::string PicturePath(int record, int kind) const;

  // The start of a session: the history from the current frame, the settings checked from now.
  void StartSession(const DeviceSettings& settings);

  void WriteProtocol(int kind);
  void CheckAutoProtocol();
  void CheckSettingsChanged();
  bool IsGraphWanted(int bit) const;
  // Ends the protocol with its tail and offers it for saving; true when saved.
  bool SaveProtocol();

  const TResultsBlock& Snapshot() const { return snapshot_; }
  const TResultsBlock& Prev() const { return prev_; }
  int32_t LastIntervalTime = 0;
  // The picture files this protocol wrote, in order (file names in REPORT).
  const std::vector<std::string>& Pictures() const { return pictures_; }

  static const char kPictureMarker[];

 private:
  void OpenProtocol();
  std::string Title();
  void Prepare();
  void Take();  // the sections' text into the record
  int WriteModeSection();
  void WriteProtocolPictures(int mode);
  void WriteSnapshotPictures(int mode);
  void WriteProtocolPicture(ProtocolChart chart, int kind, const std::string& subtitle);
  void ShowProtocolRecord();
  void Header();
  void Meter();
  void Generator();
  void Remote();
  void LineType();
  void Finish();
  void ReportOnce(const std::string& text);
  bool SaveAs(const std::string& name, std::string& error);

  ProtocolHost& host_;
  std::string dir_;
  int instance_;
  TResultsBlock* block_;
  ProtocolCounters c_;
  uint8_t ownOpen_ = 0, ownLatch_ = 0;
  std::atomic<uint8_t> ownRemote_{0};
  int32_t ownRecordNo_ = 1;
  int ownLastRefresh_ = -999;

  TResultsBlock snapshot_{}, prev_{};
  DeviceSettings checked_{};
  DeviceSettings settings_{};
  ProtocolSources src_;
  ProtocolSections sections_{src_};
  std::string record_;     // UTF-8 text of the record being written
  bool recreate_ = false;  // the record starts a new file
  std::vector<std::string> pictures_;
  bool reported_ = false;
};

}  // namespace vrk
