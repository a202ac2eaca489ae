/*
 * Converts the results record between its in-memory struct and its little-endian stored image, and
 * reads single int16 samples out of the spectrum area. One macro list pairs each field with its
 * byte offset, and everything else expands that list: the compile-time layout checks first, then
 * StoreResultsBlock and LoadResultsBlock. Because both directions walk the same list, a store
 * followed by a load puts each field back where it came from. A field added to the struct has to
 * enter the list too, or the size check stops the build.
 */
#include "link/results_block.h"

#include <cstring>

#include "platform/byte_order.h"

namespace vrk {
namespace {

using le::Get;
using le::Put;

// Every field with its stored offset (hexadecimal, as the record's description gives them);
// arrays with their length. Nested blocks are listed member by member.
#define VRK_RESULTS_FIELDS(X, A)            \
  X(TimeSec, 0x0000)                        \
  X(ResultCode, 0x0004)                     \
  X(SignalType, 0x0006)                     \
  X(RemoteReply, 0x0008)                    \
  X(LineType, 0x000A)                       \
  X(Unused0B, 0x000B)                       \
  A(Spectrum, 0x000C, 4096)                 \
  X(OscBufferAddress, 0x400C)               \
  X(GeneratorType, 0x4010)                  \
  A(Unused4012, 0x4012, 2)                  \
  X(GenFreq, 0x4014)                        \
  X(GenLevel, 0x4018)                       \
  X(SineMain.BlockTime, 0x401C)             \
  X(SineMain.Noise, 0x4020)                 \
  X(SineMain.NoisePs, 0x4024)               \
  X(SineMain.SignalLevel, 0x4028)           \
  A(SineMain.KdB, 0x402C, 3)                \
  A(SineMain.KPercent, 0x4038, 3)           \
  X(SineMain.SignalNoise, 0x4044)           \
  X(SineMain.SignalNoisePs, 0x4048)         \
  A(SineMain.PhaseJitter, 0x404C, 3)        \
  A(SineMain.AmplJitter, 0x4058, 3)         \
  X(SineMain.Frequency, 0x4064)             \
  X(SineMain.FrequencyShift, 0x4068)        \
  A(ParasiticMod, 0x406C, 17)               \
  A(ParasiticModFreq, 0x40B0, 17)           \
  X(SineMean, 0x40F4)                       \
  A(LevelMeter, 0x40F8, 9)                  \
  A(PhaseJitterSpectrum, 0x411C, 98)        \
  A(AmplJitterSpectrum, 0x42A4, 98)         \
  X(SineEvents.SingleCount, 0x442C)         \
  X(SineEvents.SecondImpulses, 0x4430)      \
  X(SineEvents.SecondRelTime, 0x4434)       \
  X(SineEvents.SecondPercent, 0x4438)       \
  A(SineEvents.Interruptions, 0x443C, 5)    \
  X(SineEvents.InterruptionRelTime, 0x4450) \
  X(SineEvents.InterruptionPercent, 0x4454) \
  X(SineEvents.Ep18, 0x4458)                \
  X(SineEvents.Ep19, 0x445C)                \
  X(SineEvents.GainHitThreshold, 0x4460)    \
  X(SineEvents.PhaseHitThreshold, 0x4464)   \
  A(InterruptionTotals, 0x4468, 5)          \
  A(InterruptionIncreases, 0x447C, 5)       \
  X(PhaseHitTotal, 0x4490)                  \
  X(PhaseHitIncrease, 0x4494)               \
  X(GainHitTotal, 0x4498)                   \
  X(GainHitIncrease, 0x449C)                \
  X(NoiseMain.Noise, 0x44A0)                \
  X(NoiseMain.NoisePs, 0x44A4)              \
  X(NoiseMean, 0x44A8)                      \
  A(BandFreq, 0x44AC, 255)                  \
  A(BandNoise, 0x48A8, 255)                 \
  A(BandNoisePs, 0x4CA4, 255)               \
  X(NoiseLevelMeter, 0x50A0)                \
  X(NoiseEventImpulses, 0x50A4)             \
  X(NoiseEventRelTime, 0x50A8)              \
  X(NoiseEventPercent, 0x50AC)              \
  X(McsMain.Noise, 0x50B0)                  \
  X(McsMain.Signal, 0x50B4)                 \
  X(McsMain.SignalNoise, 0x50B8)            \
  X(McsMean, 0x50BC)                        \
  X(McsSeries.Time, 0x50C0)                 \
  X(McsSeries.Offset, 0x50C4)               \
  A(McsSeries.Freq, 0x50C8, 38)             \
  A(McsSeries.Attenuation, 0x5160, 38)      \
  A(McsSeries.GroupDelay, 0x51F8, 38)       \
  A(McsSeries.SignalNoise, 0x5290, 38)      \
  A(McsSeries.Extra, 0x5328, 38)            \
  X(O131.Noise, 0x53C0)                     \
  X(O131.Signal, 0x53C4)                    \
  X(O131.SignalNoise, 0x53C8)               \
  X(O131Mean, 0x53CC)                       \
  X(O42.Noise, 0x53D0)                      \
  X(O42.Signal, 0x53D4)                     \
  A(O42.ProductsDb, 0x53D8, 3)              \
  A(O42.ProductsPercent, 0x53E4, 3)         \
  X(O42.SignalNoise, 0x53F0)                \
  X(O42Mean, 0x53F4)                        \
  X(Events.ElapsedTime, 0x53F8)             \
  X(Events.Total, 0x53FC)                   \
  X(Events.RelTime, 0x5400)                 \
  X(Events.Percent, 0x5404)                 \
  X(Events.ImpulseThreshold, 0x5408)        \
  X(Events.InterruptionThreshold, 0x540C)   \
  X(Events.TotalAgain, 0x5410)              \
  X(Events.TotalIncrease, 0x5414)           \
  X(Events.PercentAgain, 0x5418)            \
  X(Events.RelTimeAgain, 0x541C)            \
  X(Events.Impulses, 0x5420)                \
  X(Events.ImpulsesIncrease, 0x5424)        \
  X(Events.ImpulsePercent, 0x5428)          \
  X(Events.ImpulseRelTime, 0x542C)          \
  X(Events.RegistrationTime, 0x5430)        \
  X(EchoTime, 0x5434)                       \
  X(EchoLoss, 0x5438)                       \
  X(Impedance, 0x543C)                      \
  X(ImpedanceStamp, 0x5440)                 \
  A(ImpedanceR, 0x5444, 38)                 \
  A(ImpedanceX, 0x54DC, 38)                 \
  A(ImpedanceZ, 0x5574, 38)                 \
  A(ImpedanceC, 0x560C, 38)                 \
  A(ImpedanceL, 0x56A4, 38)                 \
  X(ImpedanceState, 0x573C)                 \
  X(ResponseRaw.Time, 0x5740)               \
  X(ResponseRaw.Offset, 0x5744)             \
  A(ResponseRaw.Freq, 0x5748, 38)           \
  A(ResponseRaw.Attenuation, 0x57E0, 38)    \
  A(ResponseRaw.GroupDelay, 0x5878, 38)     \
  A(ResponseRaw.SignalNoise, 0x5910, 38)    \
  A(ResponseRaw.Extra, 0x59A8, 38)          \
  A(O81, 0x5A40, 6)                         \
  X(O81Series.Time, 0x5A58)                 \
  X(O81Series.Offset, 0x5A5C)               \
  A(O81Series.Freq, 0x5A60, 38)             \
  A(O81Series.Attenuation, 0x5AF8, 38)      \
  A(O81Series.GroupDelay, 0x5B90, 38)       \
  A(O81Series.SignalNoise, 0x5C28, 38)      \
  A(O81Series.Extra, 0x5CC0, 38)

// Ties the written offset to the one the compiler gives the member, so inserting, reordering or
// padding a member breaks the build instead of silently shifting the stored format. The name may
// be a nested path such as SineMain.Noise.
#define VRK_CHECK_FIELD(name, offset) \
  static_assert(offsetof(TResultsBlock, name) == (offset), "ResultsBlock." #name);
// Arrays need the count check as well, because the store and load loops take their length from the
// member's type and ignore the listed count. Without it the number in the list could drift from
// the struct unnoticed.
#define VRK_CHECK_ARRAY(name, offset, count)                                       \
  static_assert(offsetof(TResultsBlock, name) == (offset), "ResultsBlock." #name); \
  static_assert(sizeof(TResultsBlock{}.name) / sizeof(TResultsBlock{}.name[0]) == (count));
// Expands to one or two assertions per entry and generates no run-time code. The last entry shows
// how the numbers close: O81Series.Extra starts at 0x5CC0 and holds 38 floats, 152 bytes, so it
// ends at 0x5D58, which is 23896.
VRK_RESULTS_FIELDS(VRK_CHECK_FIELD, VRK_CHECK_ARRAY)
#undef VRK_CHECK_FIELD
#undef VRK_CHECK_ARRAY

// The listed fields cover the record without a gap.
#define VRK_SIZE_FIELD(name, offset) +sizeof(TResultsBlock{}.name)
#define VRK_SIZE_ARRAY(name, offset, count) +sizeof(TResultsBlock{}.name)
static_assert(0 VRK_RESULTS_FIELDS(VRK_SIZE_FIELD, VRK_SIZE_ARRAY) == kResultsBlockSize);
#undef VRK_SIZE_FIELD
#undef VRK_SIZE_ARRAY

// N is deduced from the array reference, so a caller cannot pass a wrong length. Put is picked by
// overload on the element type, which lets the same template serve the float, int32 and byte
// arrays of the record.
template <class T, size_t N>
void PutArray(uint8_t* p, const T (&a)[N]) {
  // The stride is the element size: ImpedanceR[2] goes to 0x5444 + 2 * 4 = 0x544C, while the byte
  // array at 0x4012 advances by one.
  for (size_t i = 0; i < N; ++i) Put(p + i * sizeof(T), a[i]);
}
// Mirror of PutArray; stride and element order have to stay the same in both, or stored arrays
// would come back scrambled.
template <class T, size_t N>
void GetArray(const uint8_t* p, T (&a)[N]) {
  for (size_t i = 0; i < N; ++i) Get(p + i * sizeof(T), a[i]);
}

}  // namespace

// Two samples share each float slot, so the slot is 2048 + i / 2 and the half within it is i % 2.
// For i = 5 that is Spectrum[2050], bytes 2 and 3; for i = 4095 it is Spectrum[4095], the last
// element, again the upper half. The float serves only as a container for bits here, and its
// numeric value means nothing.
int16_t SpectrumSample(const TResultsBlock& r, int i) {
  // An index outside the samples yields 0 instead of touching the display half of the array or the
  // fields behind it. This has to come before the arithmetic, since a negative i would make i % 2
  // negative and put the copy source ahead of the word.
  if (i < 0 || i >= 4096) return 0;
  uint8_t bytes[2];
  uint8_t word[4];
  // Going through the little-endian byte form makes the even sample the first two bytes whatever
  // the host's byte order. A numeric conversion of the float to an integer would destroy the
  // packed samples.
  le::PutF32(word, r.Spectrum[2048 + i / 2]);
  std::memcpy(bytes, word + 2 * (i % 2), 2);
  return le::GetI16(bytes);
}

// The caller provides at least kResultsBlockSize writable bytes at out; there is no length
// argument to check against. Since the fields leave no gap, each byte of the image is written and
// nothing of the buffer's earlier contents remains in it.
void StoreResultsBlock(const TResultsBlock& r, uint8_t* out) {
// The macro bodies refer to the parameters r and out by name, so renaming a parameter means
// changing them too.
#define VRK_STORE_FIELD(name, offset) Put(out + (offset), r.name);
#define VRK_STORE_ARRAY(name, offset, count) PutArray(out + (offset), r.name);
  VRK_RESULTS_FIELDS(VRK_STORE_FIELD, VRK_STORE_ARRAY)
#undef VRK_STORE_FIELD
#undef VRK_STORE_ARRAY
}

// Needs kResultsBlockSize readable bytes at in. Each field of r is replaced, including the unused
// ones, so nothing of an earlier frame survives. Values are taken over as stored, with no range
// check on counts, types or the -999 marks.
void LoadResultsBlock(const uint8_t* in, TResultsBlock& r) {
#define VRK_LOAD_FIELD(name, offset) Get(in + (offset), r.name);
#define VRK_LOAD_ARRAY(name, offset, count) GetArray(in + (offset), r.name);
  VRK_RESULTS_FIELDS(VRK_LOAD_FIELD, VRK_LOAD_ARRAY)
#undef VRK_LOAD_FIELD
#undef VRK_LOAD_ARRAY
}

}  // namespace vrk
