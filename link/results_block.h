// The record of one frame's measurement results (23896 bytes, little-endian when stored). The
// link thread fills its copy after every packet; the display side, the protocol and the result
// files read the copy handed over. -999 in a float means "not measured".
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrk {

inline constexpr int kResponseTones = 38;

// A 768-byte copy of the 38-tone response series.
struct ResponseSeriesImage {
  float Time;    // word 0 of the series
  float Offset;  // word 1
  float Freq[kResponseTones];
  float Attenuation[kResponseTones];
  float GroupDelay[kResponseTones];
  float SignalNoise[kResponseTones];
  float Extra[kResponseTones];
};
static_assert(sizeof(ResponseSeriesImage) == 768);

struct SineMainBlock {
  float BlockTime, Noise, NoisePs, SignalLevel;
  float KdB[3], KPercent[3];
  float SignalNoise, SignalNoisePs;
  float PhaseJitter[3], AmplJitter[3];
  float Frequency, FrequencyShift;
};
static_assert(sizeof(SineMainBlock) == 80);

// Random events with a harmonic signal ("int" values truncated from the event packet).
struct SineEventsBlock {
  int32_t SingleCount;        // EP[1]
  int32_t SecondImpulses;     // EP[3]
  float SecondRelTime;        // EP[5]
  float SecondPercent;        // EP[7]
  int32_t Interruptions[5];   // EP[8..12]
  float InterruptionRelTime;  // EP[13]
  float InterruptionPercent;  // EP[14]
  int32_t Ep18, Ep19;
  float GainHitThreshold;   // EP[22]
  float PhaseHitThreshold;  // EP[23]
};
static_assert(sizeof(SineEventsBlock) == 60);

struct NoiseMainBlock {
  float Noise, NoisePs;
};

struct McsMainBlock {
  float Noise, Signal, SignalNoise;
};
using O131Block = McsMainBlock;  // SignalNoise is the protection ratio

struct O42Block {
  float Noise, Signal;
  float ProductsDb[3], ProductsPercent[3];
  float SignalNoise;
};

struct EventsBlock {
  float ElapsedTime;            // EP[0]
  int32_t Total;                // trunc(EP[15])
  float RelTime;                // EP[16]
  float Percent;                // EP[17]
  float ImpulseThreshold;       // EP[20]
  float InterruptionThreshold;  // EP[21]
  int32_t TotalAgain;
  int32_t TotalIncrease;
  float PercentAgain;
  float RelTimeAgain;
  int32_t Impulses;  // trunc(EP[2] + EP[3])
  int32_t ImpulsesIncrease;
  float ImpulsePercent;  // EP[6] + EP[7]
  float ImpulseRelTime;  // EP[4] + EP[5]
  int32_t RegistrationTime;
};
static_assert(sizeof(EventsBlock) == 60);

struct TResultsBlock {
  int32_t TimeSec;
  int16_t ResultCode;
  int16_t SignalType;
  int16_t RemoteReply;
  uint8_t LineType;
  uint8_t Unused0B;
  // Display spectrum in dB in [0..2047]; the record's 4096 int16 samples in the second half;
  // after an echo record the whole 16 KB is the echogram. Raw bits: see SpectrumSample.
  float Spectrum[4096];
  uint32_t OscBufferAddress;  // never a pointer: the oscillogram travels beside the record
  int16_t GeneratorType;
  uint8_t Unused4012[2];
  float GenFreq;
  float GenLevel;
  SineMainBlock SineMain;
  float ParasiticMod[17];
  float ParasiticModFreq[17];
  float SineMean;
  float LevelMeter[9];
  float PhaseJitterSpectrum[98];
  float AmplJitterSpectrum[98];
  SineEventsBlock SineEvents;
  int32_t InterruptionTotals[5];  // floor(EP[12]), EP[11], EP[10], EP[9], EP[8]
  int32_t InterruptionIncreases[5];
  int32_t PhaseHitTotal, PhaseHitIncrease;  // EP[19]
  int32_t GainHitTotal, GainHitIncrease;    // EP[18]
  NoiseMainBlock NoiseMain;
  float NoiseMean;
  float BandFreq[255];
  float BandNoise[255];
  float BandNoisePs[255];
  float NoiseLevelMeter;
  int32_t NoiseEventImpulses;  // EP[2]
  float NoiseEventRelTime;     // EP[4]
  float NoiseEventPercent;     // EP[6]
  McsMainBlock McsMain;
  float McsMean;
  ResponseSeriesImage McsSeries;
  O131Block O131;
  float O131Mean;
  O42Block O42;
  float O42Mean;
  EventsBlock Events;
  float EchoTime;
  float EchoLoss;
  float Impedance;
  uint32_t ImpedanceStamp;
  float ImpedanceR[kResponseTones];
  float ImpedanceX[kResponseTones];
  float ImpedanceZ[kResponseTones];
  float ImpedanceC[kResponseTones];
  float ImpedanceL[kResponseTones];
  float ImpedanceState;
  ResponseSeriesImage ResponseRaw;
  float O81[6];
  ResponseSeriesImage O81Series;
};

inline constexpr size_t kResultsBlockSize = 23896;
static_assert(sizeof(TResultsBlock) == kResultsBlockSize);

// The int16 sample i (0..4095) held in the second half of Spectrum.
int16_t SpectrumSample(const TResultsBlock& r, int i);

// The stored image, field by field.
void StoreResultsBlock(const TResultsBlock& r, uint8_t* out);  // 23896 bytes
void LoadResultsBlock(const uint8_t* in, TResultsBlock& r);

}  // namespace vrk
