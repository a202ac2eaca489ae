#pragma once

// The measurement protocol joined to the session: the program options and the device settings
// it obeys, the chart windows it pictures, the status bar, the save dialog and the messages it
// shows.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <memory>

#include "results/core/protocol_file.h"

namespace vrk {

class ChartWindow;
class Session;

// The size a chart window's chart has when its window is shown normally, also while it is
// minimised (a minimised window keeps its contents' last size).
QSize NormalChartSize(ChartWindow& window);

class TProtocolWindows : public QObject, public ProtocolHost {
  Q_OBJECT

 public:
  // Owned by the main window of the session.
  explicit TProtocolWindows(Session& session);
  ~TProtocolWindows() override;

  TProtocol& Protocol() { return *protocol_; }

  ProtocolRecordOptions Options() const override;
  DeviceSettings Settings() const override;
  void FillSources(ProtocolSources& src) const override;
  bool Replaying() const override;
  ResultStartTime StartTime() const override;
  ZoneRule Zone() const override;
  int SerialNumber() const override;
  int SoftVersion() const override;
  std::string DataVersion() const override;
  Picture WritePicture(ProtocolChart chart, const std::string& path, std::string& caption,
                       std::string& error) override;
  void RefreshCharts() override;
  std::string FrequencyText() const override;
  void ShowRecordStatus(const std::string& text) override;
  void Report(const std::string& text) override;
  std::string AskSaveName() override;
  bool AskOverwrite(const std::string& path) override;

 private:
  Session& session_;
  std::unique_ptr<TProtocol> protocol_;
  mutable std::vector<float> impedanceFreq_;
};

}  // namespace vrk
