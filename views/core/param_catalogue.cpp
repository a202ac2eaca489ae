/*
 * Maps parameter numbers 0 to 879 to a field of the results record, a name and a unit. Numbers
 * below 50 are described one by one in kFixed, the rest as runs of float array elements in
 * kArrays. ParamValue first asks ParamFedIn whether the current signal type supplies the number,
 * then finds the offset in one of the tables and reads it with ReadField. Signal types are reduced
 * to a key by ModeKey, and the sets, the tables and the name formulas must agree on the same
 * numbering.
 */
#include "views/core/param_catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "link/results_block.h"
#include "platform/byte_order.h"
#include "platform/number_text.h"

namespace vrk {

namespace {

// A stored offset, read off the record's own layout (the link checks it against the stored
// record field by field).
#define AT(field) static_cast<uint32_t>(offsetof(TResultsBlock, field))

// Computed here because AT is undefined again before ImpedanceFrequencies, which needs this
// offset.
constexpr size_t kImpedanceFreqOffset = AT(ResponseRaw.Freq);

// The length of each per-tone run in kArrays, such as 576 to 613.
constexpr int kTones = 38;

// Where one of 0-49 is read: for a harmonic signal and, per other mode, its own offset.
struct ModeSource {
  // Compared with the result of ModeKey, so it is zero or negative for a real entry.
  int mode;
  uint32_t offset;
};
// One row for a number below 50. An offset of 0 means that there is no source, so a field at the
// very start of the record can't be listed here.
struct FixedParam {
  int res;              // string table entry of the name, 0: literal
  const char* literal;  // the name when res is 0
  uint32_t sine;        // 0: not fed for a harmonic signal
  // Chooses how the four stored bytes are read: as a signed integer or as a float.
  bool isInt;
  // The value is handed out as its decimal logarithm; see ParamValue for the lower bound.
  bool log10;
  const char* unit;
  std::array<ModeSource, 4> others;
};

// Fills unused places in others. ModeKey returns at most 1, so 999 never matches.
constexpr ModeSource kNone{999, 0};
#define NO_OTHERS \
  { kNone, kNone, kNone, kNone }

const FixedParam kFixed[50] = {
    {261,
     nullptr,
     AT(SineMain.SignalLevel),
     false,
     false,
     "дБм",
     {{{-1, AT(McsMain.Signal)}, {-2, AT(O131.Signal)}, {-3, AT(O42.Signal)}, kNone}}},
    {68, nullptr, AT(LevelMeter[2]), false, false, "дБ", NO_OTHERS},
    {309,
     nullptr,
     AT(SineMain.Noise),
     false,
     false,
     "дБм",
     {{{0, AT(NoiseMain.Noise)},
       {-1, AT(McsMain.Noise)},
       {-2, AT(O131.Noise)},
       {-3, AT(O42.Noise)}}}},
    {103,
     nullptr,
     AT(SineMain.SignalNoise),
     false,
     false,
     "дБ",
     {{{-1, AT(McsMain.SignalNoise)},
       {-2, AT(O131.SignalNoise)},
       {-3, AT(O42.SignalNoise)},
       kNone}}},
    {310,
     nullptr,
     AT(SineMain.NoisePs),
     false,
     false,
     "дБм",
     {{{0, AT(NoiseMain.NoisePs)}, kNone, kNone, kNone}}},
    {104, nullptr, AT(SineMain.SignalNoisePs), false, false, "дБ", NO_OTHERS},
    {184, nullptr, AT(SineMain.Frequency), false, false, "Гц", NO_OTHERS},
    {311, nullptr, AT(SineMain.FrequencyShift), false, false, "Гц", NO_OTHERS},
    {0,
     "K2",
     AT(SineMain.KPercent[0]),
     false,
     false,
     "%",
     {{{-3, AT(O42.ProductsPercent[0])}, kNone, kNone, kNone}}},
    {0,
     "K3",
     AT(SineMain.KPercent[1]),
     false,
     false,
     "%",
     {{{-3, AT(O42.ProductsPercent[1])}, kNone, kNone, kNone}}},
    {0,
     "K+",
     AT(SineMain.KPercent[2]),
     false,
     false,
     "%",
     {{{-3, AT(O42.ProductsPercent[2])}, kNone, kNone, kNone}}},
    {142, nullptr, 0, false, false, "дБ", {{{-6, AT(EchoLoss)}, kNone, kNone, kNone}}},
    {312, nullptr, AT(SineMain.PhaseJitter[0]), false, false, "град.", NO_OTHERS},
    {313, nullptr, AT(SineMain.PhaseJitter[1]), false, false, "град.", NO_OTHERS},
    {314, nullptr, AT(SineMain.PhaseJitter[2]), false, false, "град.", NO_OTHERS},
    {0, "A(4-20)", AT(SineMain.AmplJitter[0]), false, false, "%", NO_OTHERS},
    {0, "A(20-300)", AT(SineMain.AmplJitter[1]), false, false, "%", NO_OTHERS},
    {0, "A(4-300)", AT(SineMain.AmplJitter[2]), false, false, "%", NO_OTHERS},
    {315, nullptr, AT(SineEvents.PhaseHitThreshold), false, false, "град.", NO_OTHERS},
    {316, nullptr, AT(LevelMeter[6]), false, false, "град.", NO_OTHERS},
    {317, nullptr, AT(PhaseHitTotal), true, false, "шт", NO_OTHERS},
    {318, nullptr, AT(PhaseHitIncrease), true, false, "шт", NO_OTHERS},
    {319, nullptr, AT(SineEvents.GainHitThreshold), false, false, "дБ", NO_OTHERS},
    {320, nullptr, AT(LevelMeter[5]), false, false, "дБ", NO_OTHERS},
    {321, nullptr, AT(GainHitTotal), true, false, "шт", NO_OTHERS},
    {322, nullptr, AT(GainHitIncrease), true, false, "шт", NO_OTHERS},
    {0,
     "C%",
     AT(Events.PercentAgain),
     false,
     false,
     "%",
     {{{0, AT(Events.PercentAgain)}, kNone, kNone, kNone}}},
    {323,
     nullptr,
     AT(Events.RelTimeAgain),
     false,
     true,
     "",
     {{{0, AT(Events.RelTimeAgain)}, kNone, kNone, kNone}}},
    {324,
     nullptr,
     AT(Events.TotalAgain),
     true,
     false,
     "шт",
     {{{0, AT(Events.TotalAgain)}, kNone, kNone, kNone}}},
    {325,
     nullptr,
     AT(Events.TotalIncrease),
     true,
     false,
     "шт",
     {{{0, AT(Events.TotalIncrease)}, kNone, kNone, kNone}}},
    {326,
     nullptr,
     AT(Events.ImpulsePercent),
     false,
     false,
     "%",
     {{{0, AT(Events.ImpulsePercent)}, kNone, kNone, kNone}}},
    {327,
     nullptr,
     AT(Events.ImpulseRelTime),
     false,
     true,
     "",
     {{{0, AT(Events.ImpulseRelTime)}, kNone, kNone, kNone}}},
    {328,
     nullptr,
     AT(Events.ImpulseThreshold),
     false,
     false,
     "дБм",
     {{{0, AT(Events.ImpulseThreshold)}, kNone, kNone, kNone}}},
    {329,
     nullptr,
     AT(LevelMeter[4]),
     false,
     false,
     "дБм",
     {{{0, AT(NoiseLevelMeter)}, kNone, kNone, kNone}}},
    {330,
     nullptr,
     AT(Events.Impulses),
     true,
     false,
     "шт",
     {{{0, AT(Events.Impulses)}, kNone, kNone, kNone}}},
    {331,
     nullptr,
     AT(Events.ImpulsesIncrease),
     true,
     false,
     "шт",
     {{{0, AT(Events.ImpulsesIncrease)}, kNone, kNone, kNone}}},
    {332, nullptr, AT(SineEvents.InterruptionPercent), false, false, "%", NO_OTHERS},
    {333, nullptr, AT(SineEvents.InterruptionRelTime), false, true, "", NO_OTHERS},
    {334, nullptr, AT(Events.InterruptionThreshold), false, false, "дБм", NO_OTHERS},
    {335, nullptr, AT(LevelMeter[3]), false, false, "дБм", NO_OTHERS},
    {336, nullptr, AT(InterruptionTotals[0]), true, false, "шт", NO_OTHERS},
    {337, nullptr, AT(InterruptionTotals[1]), true, false, "шт", NO_OTHERS},
    {338, nullptr, AT(InterruptionTotals[2]), true, false, "шт", NO_OTHERS},
    {339, nullptr, AT(InterruptionTotals[3]), true, false, "шт", NO_OTHERS},
    {340, nullptr, AT(InterruptionTotals[4]), true, false, "шт", NO_OTHERS},
    {341, nullptr, AT(InterruptionIncreases[0]), true, false, "шт", NO_OTHERS},
    {342, nullptr, AT(InterruptionIncreases[1]), true, false, "шт", NO_OTHERS},
    {343, nullptr, AT(InterruptionIncreases[2]), true, false, "шт", NO_OTHERS},
    {344, nullptr, AT(InterruptionIncreases[3]), true, false, "шт", NO_OTHERS},
    {345, nullptr, AT(InterruptionIncreases[4]), true, false, "шт", NO_OTHERS},
};
#undef NO_OTHERS

// A range of numbers read from one float array.
struct ArrayRange {
  // Both ends are included.
  int first, last;
  int mode;         // 1: any harmonic signal (positive type)
  uint32_t offset;  // of element 0
  // Usually equal to first, but a run may begin further into its array, as the second ParasiticMod
  // run does.
  int indexBase;    // element = n - indexBase
  const char* unit;
};

// The runs follow on from kFixed without gaps or overlaps. The two ParasiticMod runs share one
// array: 560 to 567 read elements 0 to 7, and 568 to 575 read elements 9 to 16. Element 8 is
// skipped; by the name formulas it would stand at 0 Hz, between -50 and 50.
const ArrayRange kArrays[] = {
    {50, 304, 0, AT(BandNoise[0]), 50, "дБм"},
    {305, 559, 0, AT(BandNoisePs[0]), 305, "дБмп"},
    {560, 567, 1, AT(ParasiticMod[0]), 560, "дБ"},
    {568, 575, 1, AT(ParasiticMod[0]), 559, "дБ"},
    {576, 613, -1, AT(McsSeries.GroupDelay[0]), 576, "мс"},
    {614, 651, -1, AT(McsSeries.Attenuation[0]), 614, "дБ"},
    {652, 689, -9, AT(O81Series.GroupDelay[0]), 652, "мс"},
    {690, 727, -9, AT(O81Series.Attenuation[0]), 690, "дБ"},
    {728, 765, -7, AT(ImpedanceZ[0]), 728, "Ом"},
    {766, 803, -7, AT(ImpedanceC[0]), 766, "мкФ"},
    {804, 841, -7, AT(ImpedanceL[0]), 804, "мГн"},
    {842, 879, -1, AT(McsSeries.SignalNoise[0]), 842, "дБ"},
};

// Every positive signal type is a harmonic signal and shares key 1; zero and negative types are
// their own keys.
int ModeKey(int signalType) {
  return signalType > 0 ? 1 : signalType;
}

const ArrayRange* ArrayOf(int n) {
  for (const ArrayRange& r : kArrays)
    if (n >= r.first && n <= r.last) return &r;
  return nullptr;
}

// Lists the numbers a key supplies. They must be in ascending order, because ParamFedIn does a
// binary search on the result.
std::vector<int> BuildSet(int key) {
  std::vector<int> out;
  auto range = [&](int a, int b) {
    for (int n = a; n <= b; ++n) out.push_back(n);
  };
  switch (key) {
    case 1:
      // Number 11 is left out, as its row has no harmonic offset.
      range(0, 10), range(12, 49), range(560, 575);
      break;
    case 0:
      // The assignment replaces the whole vector, so it has to come before the ranges are
      // appended.
      out = {2, 4}, range(26, 35), range(50, 559);
      break;
    case -1:
      out = {0, 2, 3}, range(576, 651), range(842, 879);
      break;
    case -2:
      out = {0, 2, 3};
      break;
    case -3:
      out = {0, 2, 3, 8, 9, 10};
      break;
    case -6:
      out = {11};
      break;
    case -7:
      range(728, 841);
      break;
    case -9:
      range(652, 727);
      break;
    default:
      break;
  }
  return out;
}

bool ReadField(const uint8_t* record, size_t size, uint32_t offset, bool isInt, double& value) {
  // A null record or a field that would run past its end fails here and leaves value unchanged, so
  // a shorter record loses just the fields it doesn't hold.
  if (!record || offset + 4 > size) return false;
  const uint32_t u = le::GetU32(record + offset);
  if (isInt) {
    value = static_cast<int32_t>(u);
  } else {
    float f;
    // The four bytes are taken as the bits of a float, not converted from an integer.
    std::memcpy(&f, &u, 4);
    value = f;
  }
  return true;
}

std::string Num(double v) {
  return FloatToStr(v);
}

#undef AT

}  // namespace

const std::vector<int>& ParamsOfMode(int signalType) {
  // The sets are built once, on the first call, and live until the program ends, so callers may
  // keep the reference. Their order here must match the indexes in the switch below.
  static const std::array<std::vector<int>, 8> sets = {BuildSet(1),  BuildSet(0),  BuildSet(-1),
                                                       BuildSet(-2), BuildSet(-3), BuildSet(-6),
                                                       BuildSet(-7), BuildSet(-9)};
  static const std::vector<int> none;
  switch (ModeKey(signalType)) {
    case 1:
      return sets[0];
    case 0:
      return sets[1];
    case -1:
      return sets[2];
    case -2:
      return sets[3];
    case -3:
      return sets[4];
    case -6:
      return sets[5];
    case -7:
      return sets[6];
    case -9:
      return sets[7];
    default:
      // Types without a set, such as the host's default of -999, get an empty list.
      return none;
  }
}

bool ParamFedIn(int signalType, int n) {
  const auto& set = ParamsOfMode(signalType);
  return std::binary_search(set.begin(), set.end(), n);
}

// Finds, reads and, for some rows, converts one value. For signal type 5 and number 570 the key is
// 1, the element is 570 - 559 = 11, and the float is read 44 bytes into ParasiticMod. On failure
// value isn't changed.
bool ParamValue(const uint8_t* record, size_t size, int signalType, int n, double& value) {
  // This also guards the table access below: no set holds a negative number, so kFixed is indexed
  // with 0 to 49.
  if (!ParamFedIn(signalType, n)) return false;
  const int key = ModeKey(signalType);
  if (n < 50) {
    const FixedParam& p = kFixed[n];
    uint32_t offset = key == 1 ? p.sine : 0;
    if (key != 1)
      for (const ModeSource& m : p.others)
        if (m.mode == key) offset = m.offset;
    // An offset still at 0 means that the row has no source for this key.
    if (offset == 0 || !ReadField(record, size, offset, p.isInt, value)) return false;
    // The not-measured marker passes through unconverted so that callers can still recognise it.
    // Values under 1e-9, zero and negatives included, become -9, the logarithm of 1e-9, which
    // avoids an infinite or undefined result; 0.001 gives -3.
    if (p.log10 && value != kNotMeasured) value = value >= 1e-9 ? std::log10(value) : -9.0;
    return true;
  }
  const ArrayRange* r = ArrayOf(n);
  if (!r) return false;
  return ReadField(record, size, r->offset + 4u * static_cast<uint32_t>(n - r->indexBase), false,
                   value);
}

// Returns 0 for rows with a literal name and for numbers outside the fixed table; ParamLiteralName
// and CatalogueNameText cover those.
int ParamNameEntry(int n) {
  return n >= 0 && n < 50 ? kFixed[n].res : 0;
}

// Returns an empty string, not null, when the name comes from the string table or the number is
// outside 0 to 49.
const char* ParamLiteralName(int n) {
  return n >= 0 && n < 50 && !kFixed[n].res ? kFixed[n].literal : "";
}

// Builds names for 50 to 879 from the number itself; other numbers give an empty string. The Z, C
// and L names take their frequency from f, which needs 38 elements, as ImpedanceFrequencies
// returns; with a null f they show 0.
std::string CatalogueNameText(int n, const float* f) {
  auto freq = [&](int i) { return f ? static_cast<double>(f[i]) : 0.0; };
  const std::string hz = "Гц";
  // Steps of 25 Hz: number 50 is 25 Hz and number 304 is 6375 Hz.
  if (n >= 50 && n <= 304) return std::string("Сел.Пом.") + Num(25 * (n - 49)) + hz;
  if (n >= 305 && n <= 559) return std::string("Сел.Пом.Пс") + Num(25 * (n - 304)) + hz;
  // Number 560 gives -400 and 567 gives -50. The next run has a different constant because it
  // skips zero: 568 gives 50 and 575 gives 400.
  if (n >= 560 && n <= 567) return std::string("Пар.Мод.") + Num(50 * n - 28400) + hz;
  if (n >= 568 && n <= 575) return std::string("Пар.Мод.") + Num(50 * n - 28350) + hz;
  // Steps of 100 Hz from 100 for number 576 to 3800 for 613. The other runs of 100 Hz steps have
  // constants that make them start at 100 as well.
  if (n >= 576 && n <= 613) return std::string("МЧС ГВП ") + Num(100 * n - 57500) + hz;
  if (n >= 614 && n <= 651) return std::string("МЧС АЧХ ") + Num(100 * n - 61300) + hz;
  if (n >= 652 && n <= 689) return std::string("O.81 ГВП ") + Num(100 * n - 65100) + hz;
  if (n >= 690 && n <= 727) return std::string("O.81 АЧХ ") + Num(100 * n - 68900) + hz;
  // The three impedance runs share one frequency list, so 728, 766 and 804 all use f[0].
  if (n >= 728 && n <= 765) return std::string("Z ") + Num(freq(n - 728)) + hz;
  if (n >= 766 && n <= 803) return std::string("C ") + Num(freq(n - 766)) + hz;
  if (n >= 804 && n <= 841) return std::string("L ") + Num(freq(n - 804)) + hz;
  if (n >= 842 && n <= 879) return std::string("МЧС C/Ш ") + Num(100 * n - 84100) + hz;
  return {};
}

std::vector<float> ImpedanceFrequencies(const uint8_t* record, size_t size) {
  // The result has 38 entries even for a null or short record; those that can't be read stay 0.
  std::vector<float> out(kTones, 0.0f);
  for (int i = 0; i < kTones; ++i) {
    double v = 0;
    if (ReadField(record, size, kImpedanceFreqOffset + 4u * i, false, v))
      out[i] = static_cast<float>(v);
  }
  return out;
}

// Returns null for a number outside the catalogue, while a known parameter without a unit, such as
// 27, gives an empty string.
const char* ParamUnitText(int n) {
  if (n >= 0 && n < 50) return kFixed[n].unit;
  if (const ArrayRange* r = ArrayOf(n)) return r->unit;
  return nullptr;
}

}  // namespace vrk
