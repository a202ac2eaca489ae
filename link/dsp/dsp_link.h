#pragma once
// Joins the measurement engine to the command builders and the link's frame receiving: the
// builders' hooks, the engine's host and the link's packet decoder in one object. The link
// thread owns one per session and hands it to TObrThread::SetDecoder.
#include <functional>

#include "link/commands.h"
#include "link/dsp/measure_engine.h"
#include "link/obr_thread.h"

namespace vrk {

class DspLink : public DspHost, public BuilderHooks, public PacketDecoder {
 public:
  using StatusFn = std::function<void(int16_t)>;
  DspLink(CommandSink& sink, LinkState& state, StatusFn setLinkStatus,
          BuilderProfile profile = BuilderProfile::Desktop);

  LinkCommands Commands;
  MeasureEngine Engine;

  // PacketDecoder: the builders' current values go in, the impedance step comes back.
  int DecodePacket(const int16_t* words, int16_t count) override;

  // DspHost
  void SetLinkStatus(int16_t code) override;
  void SendMeasureMode() override { Commands.SendMeasureMode(); }
  void ResetEventCounters() override { Commands.ResetEventCounters(); }
  int16_t CurrentLineMode() override { return Commands.CurrentLineMode; }
  void SetMode(int16_t word) override;
  void SendCurrentMode() override { Commands.SendCurrentMode(); }

  // BuilderHooks
  int16_t MeasureModeBin() override { return Engine.MeasureModeBin(); }
  void OnMeasureModeSent() override { Engine.OnMeasureModeSent(); }
  void OnAverageTimeSent() override;
  void OnO81Starting() override { Engine.ResetO81(); }
  void OnEchoStarted() override;
  int CommutatorChannels() override { return Engine.DeviceCalibr[24]; }

 private:
  void SyncIn();
  void SyncOut();

  LinkState& state_;
  StatusFn status_;
};

}  // namespace vrk
