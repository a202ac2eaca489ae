#include "link/dsp/dsp_link.h"

namespace vrk {

DspLink::DspLink(CommandSink& sink, LinkState& state, StatusFn setLinkStatus,
                 BuilderProfile profile)
    : Commands(sink, state, *this, profile),
      Engine(*this, state, profile == BuilderProfile::Dos ? DspProfile::Dos : DspProfile::Desktop),
      state_(state),
      status_(std::move(setLinkStatus)) {}

void DspLink::SyncIn() {
  DspInputs& in = Engine.In;
  in.RangeTop = Commands.RangeTop;
  in.AttenuatorLevel = Commands.AttenuatorLevel;
  in.AppliedMaxsig = state_.Maxsig;
  in.AppliedMinsig = state_.Minsig;
  in.MinSignalNoise = Commands.MinSignalNoise;
  in.AverTime = Commands.AverTime;
  in.ImpedanceStep = Commands.ImpedanceStep;
  in.SpectrumBandBins = Commands.SpectrumBandBins;
}

void DspLink::SyncOut() {
  Commands.ImpedanceStep = Engine.In.ImpedanceStep;
  Commands.SpectrumBandBins = Engine.In.SpectrumBandBins;
}

int DspLink::DecodePacket(const int16_t* words, int16_t count) {
  SyncIn();
  const int r = Engine.DecodePacket(words, count);
  SyncOut();
  return r;
}

void DspLink::SetLinkStatus(int16_t code) {
  if (status_) status_(code);
}

void DspLink::SetMode(int16_t word) {
  // The impedance measurement puts the line type's word back while it still runs, which the
  // builders' mode check would refuse: the word is only stored, never sent.
  if (!Commands.SetMode(word)) Commands.CurrentLineMode = word;
}

void DspLink::OnAverageTimeSent() {
  Engine.In.AverTime = Commands.AverTime;
  Engine.OnAverageTimeSent();
}

void DspLink::OnEchoStarted() {
  SetLinkStatus(1000);
  Engine.MeterStatusState = 1;
}

}  // namespace vrk
