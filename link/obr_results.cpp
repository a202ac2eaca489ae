// Result dispatch of the link thread: each decoded packet fills its block of LinkResults.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "link/obr_thread.h"

namespace vrk {
namespace {

// Rounds toward zero, so -1.7 gives -1. NaN becomes 0 and values out of range are clamped, since
// converting them directly is undefined. The clamp works in double because float can't hold
// 2147483647 exactly.
int32_t Trunc(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(
      std::clamp(static_cast<double>(std::trunc(v)), -2147483648.0, 2147483647.0));
}
// Like Trunc, but rounds down: -1.7 gives -2.
int32_t Floor(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(
      std::clamp(static_cast<double>(std::floor(v)), -2147483648.0, 2147483647.0));
}
// A counter that went back counts as no increase: from 7 to 3 gives 0, from 3 to 5 gives 2.
int32_t Increase(int32_t now, int32_t before) {
  return now - before > 0 ? now - before : 0;
}

// The source arrays set the lengths, so each array of the image must be at least as long.
void CopySeries(const ResponseSeriesRec& s, ResponseSeriesImage& out) {
  out.Time = s.Time;
  out.Offset = s.Offset;
  std::copy(std::begin(s.Freq), std::end(s.Freq), out.Freq);
  std::copy(std::begin(s.Attenuation), std::end(s.Attenuation), out.Attenuation);
  std::copy(std::begin(s.GroupDelay), std::end(s.GroupDelay), out.GroupDelay);
  std::copy(std::begin(s.SignalNoise), std::end(s.SignalNoise), out.SignalNoise);
  std::copy(std::begin(s.Extra), std::end(s.Extra), out.Extra);
}

}  // namespace

// Zeroes the totals that DispatchResult subtracts from, so the next event packet in time reports
// its full counts as increases. The increases already shown stay until that packet.
void TObrThread::ClearEventTotals() {
  auto& r = LinkResults;
  r.Events.TotalAgain = 0;
  r.Events.Impulses = 0;
  std::fill(std::begin(r.InterruptionTotals), std::end(r.InterruptionTotals), 0);
  r.PhaseHitTotal = 0;
  r.GainHitTotal = 0;
}

// Runs after every dispatched result and also from the idle branch of PollAnalyser, so generator
// changes reach the display even when no data arrives.
void TObrThread::UpdateGeneratorDisplay() {
  LinkResults.GeneratorType = GeneratorType;
  LinkSettings.SIN_FREQ = State.SIN_FREQ;
  // Until a remote sine goes out the field keeps the operator's frequency.
  if (RemoteSineFreq > 0) LinkSettings.SIN_REMOTE_FREQ = RemoteSineFreq;
  LinkSettings.SweepFreq = State.SweepFreq;
  LinkSettings.SweepLevel = State.SweepLevel;
  SetGeneratorDisplay(LinkResults, LinkSettings);
}

// Called by PollAnalyser after SignalType is updated and before the hand-over. LastResult selects
// the block to fill; the blocks of other codes keep their earlier values. A code without a branch
// still updates the common fields at the start and end.
void TObrThread::DispatchResult() {
  MeasureEngine& e = *Engine;
  TResultsBlock& r = LinkResults;
  const int32_t code = LastResult;
  const float* mr = e.MeasureResults();
  const auto& ep = e.EventPacket;
  const auto& lm = e.LevelMeterPacket;
  r.ResultCode = static_cast<int16_t>(code);
  r.SignalType = SignalType;
  // The time comes from the packet that belongs to the result: echo and O81 results carry their
  // own, the rest use the first level meter value.
  if (code == -6)
    r.TimeSec = Trunc(e.EchoTime);
  else if (code == -9)
    r.TimeSec = Trunc(e.O81PointValues[0]);
  else
    r.TimeSec = Trunc(lm[0]);

  // Without a spectrum buffer the previous spectrum and oscillogram stay. The copy must come
  // first, because the samples are then read back out of r. Callers passing false leave OscBuffer
  // untouched.
  auto spectrum = [&](bool oscillogram) {
    if (const float* s = e.SpectrumBuffer()) {
      std::memcpy(r.Spectrum, s, sizeof r.Spectrum);
      if (oscillogram) {
        int16_t samples[4096];
        for (int i = 0; i < 4096; ++i) samples[i] = SpectrumSample(r, i);
        InterpolateOscillogram(samples, Cmd->RangeTop, OscBuffer.data());
        OscWritten = true;
      }
    }
    r.OscBufferAddress = 0;  // the oscillogram travels beside the record
  };
  // Normalises the copy in place, so the engine's series keeps its raw values for other users.
  auto normalised = [&](ResponseSeriesImage& out) {
    CopySeries(e.ResponseSeries, out);
    NormalizeResponse(out.GroupDelay, out.Freq, State.StateGVP);
    NormalizeResponse(out.Attenuation, out.Freq, State.StateAPC);
  };
  // The limit itself still counts as in time: with Rand_T at 60, a packet at 60.9 is truncated to
  // 60 and accepted, while one at 61 is late.
  const bool inTime = !(Trunc(ep[0]) > State.Rand_T);

  if (code == 0) {
    r.NoiseMain = {mr[1], mr[2]};
    r.NoiseMean = e.BlockMean();
    std::copy(e.BandFreq.begin(), e.BandFreq.end(), r.BandFreq);
    std::copy(e.BandNoise.begin(), e.BandNoise.end(), r.BandNoise);
    std::copy(e.BandNoisePs.begin(), e.BandNoisePs.end(), r.BandNoisePs);
    spectrum(true);
  } else if (code > 0) {
    // Copied as one run from mr[0], so the layout of SineMain must match the order of the engine's
    // values.
    std::memcpy(&r.SineMain, mr, sizeof r.SineMain);
    std::copy(e.ParasiticMod(), e.ParasiticMod() + 17, r.ParasiticMod);
    std::copy(e.ParasiticModFreq(), e.ParasiticModFreq() + 17, r.ParasiticModFreq);
    r.SineMean = e.BlockMean();
    // A null pointer means no jitter spectrum, and the last one stays.
    if (const float* pj = e.PhaseJitterSpectrum()) std::copy(pj, pj + 97, r.PhaseJitterSpectrum);
    if (const float* aj = e.AmplJitterSpectrum()) std::copy(aj, aj + 97, r.AmplJitterSpectrum);
    spectrum(true);
  } else if (code == -1) {
    r.McsMain = {mr[1], mr[3], mr[10]};
    r.McsMean = e.BlockMean();
    normalised(r.McsSeries);
    spectrum(true);
  } else if (code == -2) {
    r.O131 = {mr[1], mr[3], mr[10]};
    r.O131Mean = e.BlockMean();
    spectrum(true);
  } else if (code == -3) {
    r.O42 = {mr[1], mr[3], {mr[4], mr[5], mr[6]}, {mr[7], mr[8], mr[9]}, mr[10]};
    r.O42Mean = e.BlockMean();
    spectrum(true);
  } else if (code == -4) {
    if (inTime) {
      // Event packets do not change SignalType, so it still names the signal measured before them
      // and decides which slots apply: 3, 5 and 7 here, 2, 4 and 6 otherwise.
      if (SignalType > 0) {
        auto& se = r.SineEvents;
        se.SingleCount = Trunc(ep[1]);
        se.SecondImpulses = Trunc(ep[3]);
        se.SecondRelTime = ep[5];
        se.SecondPercent = ep[7];
        for (int i = 0; i < 5; ++i) se.Interruptions[i] = Trunc(ep[8 + i]);
        se.InterruptionRelTime = ep[13];
        se.InterruptionPercent = ep[14];
        se.Ep18 = Trunc(ep[18]);
        se.Ep19 = Trunc(ep[19]);
        se.GainHitThreshold = ep[22];
        se.PhaseHitThreshold = ep[23];
        for (int i = 0; i < 5; ++i) {
          // Runs backwards through the slots that Interruptions takes forwards: total 0 comes from
          // ep[12], which is Interruptions[4].
          const int32_t total = Floor(ep[12 - i]);
          // The increase must be taken before the total is overwritten. A total of 5 after 3
          // stores an increase of 2, then 5 as the new base.
          r.InterruptionIncreases[i] = Increase(total, r.InterruptionTotals[i]);
          r.InterruptionTotals[i] = total;
        }
        const int32_t phase = Floor(ep[19]), gain = Floor(ep[18]);
        r.PhaseHitIncrease = Increase(phase, r.PhaseHitTotal);
        r.PhaseHitTotal = phase;
        r.GainHitIncrease = Increase(gain, r.GainHitTotal);
        r.GainHitTotal = gain;
      } else {
        r.NoiseEventImpulses = Trunc(ep[2]);
        r.NoiseEventRelTime = ep[4];
        r.NoiseEventPercent = ep[6];
      }
    }
    auto& ev = r.Events;
    if (inTime) {
      ev.ElapsedTime = ep[0];
      ev.Total = Trunc(ep[15]);
      ev.RelTime = ep[16];
      ev.Percent = ep[17];
      ev.ImpulseThreshold = ep[20];
      ev.InterruptionThreshold = ep[21];
      const int32_t total = Trunc(ep[15]);
      ev.TotalIncrease = Increase(total, ev.TotalAgain);
      ev.TotalAgain = total;
      ev.PercentAgain = ep[17];
      ev.RelTimeAgain = ep[16];
      // Adds the noise and sine slots, so this block needs no test of SignalType.
      const int32_t impulses = Trunc(ep[2] + ep[3]);
      ev.ImpulsesIncrease = Increase(impulses, ev.Impulses);
      ev.Impulses = impulses;
      ev.ImpulsePercent = ep[6] + ep[7];
      ev.ImpulseRelTime = ep[4] + ep[5];
      ev.RegistrationTime = State.Rand_T;
    } else {
      // The registration time is over: the block freezes, showing that time.
      ev.RegistrationTime = State.Rand_T;
      // A packet at 61.2 with Rand_T at 60 shows 60. Counts, increases and percentages keep the
      // values of the last packet in time.
      ev.ElapsedTime = static_cast<float>(State.Rand_T);
    }
  } else if (code == -5) {
    // A sine signal keeps the whole packet, noise only value 4; with a negative SignalType nothing
    // is stored.
    if (SignalType > 0)
      std::copy(lm.begin(), lm.end(), r.LevelMeter);
    else if (SignalType == 0)
      r.NoiseLevelMeter = lm[4];
  } else if (code == -6) {
    r.EchoTime = e.EchoTime;
    r.EchoLoss = e.EchoLoss;
    spectrum(false);
  } else if (code == -7) {
    r.Impedance = mr[3];
    const auto& z = e.ImpedanceSeries;
    // Copied as raw bytes, with the size taken from the destination, so no numeric conversion
    // takes place.
    std::memcpy(&r.ImpedanceStamp, &z.Stamp, sizeof r.ImpedanceStamp);
    std::copy(std::begin(z.R), std::end(z.R), r.ImpedanceR);
    std::copy(std::begin(z.X), std::end(z.X), r.ImpedanceX);
    std::copy(std::begin(z.Z), std::end(z.Z), r.ImpedanceZ);
    std::copy(std::begin(z.C), std::end(z.C), r.ImpedanceC);
    std::copy(std::begin(z.L), std::end(z.L), r.ImpedanceL);
    r.ImpedanceState = z.State;
    // The tones' frequencies of the impedance result travel in the unnormalised copy.
    CopySeries(e.ResponseSeries, r.ResponseRaw);
    spectrum(true);
  } else if (code == -9) {
    // Keeps the raw series beside the normalised one made below from the same source.
    CopySeries(e.ResponseSeries, r.ResponseRaw);
    std::copy(e.O81PointValues.begin(), e.O81PointValues.end(), r.O81);
    normalised(r.O81Series);
    spectrum(false);
  } else if (code == -12) {
    RemoteReceipt();
  }
  // Read after the branches, so it shows the state that RemoteReceipt leaves behind.
  r.RemoteReply = Engine->RemoteReply;
  UpdateGeneratorDisplay();
}

}  // namespace vrk
