#include "views/param_numbers.h"

#include <array>
#include <cmath>
#include <cstring>

#include "controls/string_table.h"
#include "platform/byte_order.h"
#include "platform/number_text.h"

namespace vrk {

namespace {

constexpr size_t kImpedanceFreqOffset = 0x5748;
constexpr int kTones = 38;

// Where one of 0-49 is read: for a harmonic signal and, per other mode, its own offset.
struct ModeSource {
  int mode;
  uint32_t offset;
};
struct FixedParam {
  int res;              // string table entry of the name, 0: literal
  const char* literal;  // the name when res is 0
  uint32_t sine;        // 0: not fed for a harmonic signal
  bool isInt;
  bool log10;
  const char* unit;
  std::array<ModeSource, 4> others;
};

constexpr ModeSource kNone{999, 0};
#define NO_OTHERS \
  { kNone, kNone, kNone, kNone }

const FixedParam kFixed[50] = {
    {261,
     nullptr,
     0x4028,
     false,
     false,
     "дБм",
     {{{-1, 0x50b4}, {-2, 0x53c4}, {-3, 0x53d4}, kNone}}},
    {68, nullptr, 0x4100, false, false, "дБ", NO_OTHERS},
    {309,
     nullptr,
     0x4020,
     false,
     false,
     "дБм",
     {{{0, 0x44a0}, {-1, 0x50b0}, {-2, 0x53c0}, {-3, 0x53d0}}}},
    {103, nullptr, 0x4044, false, false, "дБ", {{{-1, 0x50b8}, {-2, 0x53c8}, {-3, 0x53f0}, kNone}}},
    {310, nullptr, 0x4024, false, false, "дБм", {{{0, 0x44a4}, kNone, kNone, kNone}}},
    {104, nullptr, 0x4048, false, false, "дБ", NO_OTHERS},
    {184, nullptr, 0x4064, false, false, "Гц", NO_OTHERS},
    {311, nullptr, 0x4068, false, false, "Гц", NO_OTHERS},
    {0, "K2", 0x4038, false, false, "%", {{{-3, 0x53e4}, kNone, kNone, kNone}}},
    {0, "K3", 0x403c, false, false, "%", {{{-3, 0x53e8}, kNone, kNone, kNone}}},
    {0, "K+", 0x4040, false, false, "%", {{{-3, 0x53ec}, kNone, kNone, kNone}}},
    {142, nullptr, 0, false, false, "дБ", {{{-6, 0x5438}, kNone, kNone, kNone}}},
    {312, nullptr, 0x404c, false, false, "град.", NO_OTHERS},
    {313, nullptr, 0x4050, false, false, "град.", NO_OTHERS},
    {314, nullptr, 0x4054, false, false, "град.", NO_OTHERS},
    {0, "A(4-20)", 0x4058, false, false, "%", NO_OTHERS},
    {0, "A(20-300)", 0x405c, false, false, "%", NO_OTHERS},
    {0, "A(4-300)", 0x4060, false, false, "%", NO_OTHERS},
    {315, nullptr, 0x4464, false, false, "град.", NO_OTHERS},
    {316, nullptr, 0x4110, false, false, "град.", NO_OTHERS},
    {317, nullptr, 0x4490, true, false, "шт", NO_OTHERS},
    {318, nullptr, 0x4494, true, false, "шт", NO_OTHERS},
    {319, nullptr, 0x4460, false, false, "дБ", NO_OTHERS},
    {320, nullptr, 0x410c, false, false, "дБ", NO_OTHERS},
    {321, nullptr, 0x4498, true, false, "шт", NO_OTHERS},
    {322, nullptr, 0x449c, true, false, "шт", NO_OTHERS},
    {0, "C%", 0x5418, false, false, "%", {{{0, 0x5418}, kNone, kNone, kNone}}},
    {323, nullptr, 0x541c, false, true, "", {{{0, 0x541c}, kNone, kNone, kNone}}},
    {324, nullptr, 0x5410, true, false, "шт", {{{0, 0x5410}, kNone, kNone, kNone}}},
    {325, nullptr, 0x5414, true, false, "шт", {{{0, 0x5414}, kNone, kNone, kNone}}},
    {326, nullptr, 0x5428, false, false, "%", {{{0, 0x5428}, kNone, kNone, kNone}}},
    {327, nullptr, 0x542c, false, true, "", {{{0, 0x542c}, kNone, kNone, kNone}}},
    {328, nullptr, 0x5408, false, false, "дБм", {{{0, 0x5408}, kNone, kNone, kNone}}},
    {329, nullptr, 0x4108, false, false, "дБм", {{{0, 0x50a0}, kNone, kNone, kNone}}},
    {330, nullptr, 0x5420, true, false, "шт", {{{0, 0x5420}, kNone, kNone, kNone}}},
    {331, nullptr, 0x5424, true, false, "шт", {{{0, 0x5424}, kNone, kNone, kNone}}},
    {332, nullptr, 0x4454, false, false, "%", NO_OTHERS},
    {333, nullptr, 0x4450, false, true, "", NO_OTHERS},
    {334, nullptr, 0x540c, false, false, "дБм", NO_OTHERS},
    {335, nullptr, 0x4104, false, false, "дБм", NO_OTHERS},
    {336, nullptr, 0x4468, true, false, "шт", NO_OTHERS},
    {337, nullptr, 0x446c, true, false, "шт", NO_OTHERS},
    {338, nullptr, 0x4470, true, false, "шт", NO_OTHERS},
    {339, nullptr, 0x4474, true, false, "шт", NO_OTHERS},
    {340, nullptr, 0x4478, true, false, "шт", NO_OTHERS},
    {341, nullptr, 0x447c, true, false, "шт", NO_OTHERS},
    {342, nullptr, 0x4480, true, false, "шт", NO_OTHERS},
    {343, nullptr, 0x4484, true, false, "шт", NO_OTHERS},
    {344, nullptr, 0x4488, true, false, "шт", NO_OTHERS},
    {345, nullptr, 0x448c, true, false, "шт", NO_OTHERS},
};
#undef NO_OTHERS

// A range of numbers read from one float array.
struct ArrayRange {
  int first, last;
  int mode;         // 1: any harmonic signal (positive type)
  uint32_t offset;  // of element 0
  int indexBase;    // element = n - indexBase
  const char* unit;
};

const ArrayRange kArrays[] = {
    {50, 304, 0, 0x48a8, 50, "дБм"},    {305, 559, 0, 0x4ca4, 305, "дБмп"},
    {560, 567, 1, 0x406c, 560, "дБ"},   {568, 575, 1, 0x406c, 559, "дБ"},
    {576, 613, -1, 0x51f8, 576, "мс"},  {614, 651, -1, 0x5160, 614, "дБ"},
    {652, 689, -9, 0x5b90, 652, "мс"},  {690, 727, -9, 0x5af8, 690, "дБ"},
    {728, 765, -7, 0x5574, 728, "Ом"},  {766, 803, -7, 0x560c, 766, "мкФ"},
    {804, 841, -7, 0x56a4, 804, "мГн"}, {842, 879, -1, 0x5290, 842, "дБ"},
};

int ModeKey(int signalType) {
  return signalType > 0 ? 1 : signalType;
}

const ArrayRange* ArrayOf(int n) {
  for (const ArrayRange& r : kArrays)
    if (n >= r.first && n <= r.last) return &r;
  return nullptr;
}

std::vector<int> BuildSet(int key) {
  std::vector<int> out;
  auto range = [&](int a, int b) {
    for (int n = a; n <= b; ++n) out.push_back(n);
  };
  switch (key) {
    case 1:
      range(0, 10), range(12, 49), range(560, 575);
      break;
    case 0:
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
  if (!record || offset + 4 > size) return false;
  const uint32_t u = le::GetU32(record + offset);
  if (isInt) {
    value = static_cast<int32_t>(u);
  } else {
    float f;
    std::memcpy(&f, &u, 4);
    value = f;
  }
  return true;
}

QString Num(double v) {
  return QString::fromStdString(FloatToStr(v));
}

}  // namespace

const std::vector<int>& ParamsOfMode(int signalType) {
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
      return none;
  }
}

bool ParamFedIn(int signalType, int n) {
  const auto& set = ParamsOfMode(signalType);
  return std::binary_search(set.begin(), set.end(), n);
}

bool ParamValue(const uint8_t* record, size_t size, int signalType, int n, double& value) {
  if (!ParamFedIn(signalType, n)) return false;
  const int key = ModeKey(signalType);
  if (n < 50) {
    const FixedParam& p = kFixed[n];
    uint32_t offset = key == 1 ? p.sine : 0;
    if (key != 1)
      for (const ModeSource& m : p.others)
        if (m.mode == key) offset = m.offset;
    if (offset == 0 || !ReadField(record, size, offset, p.isInt, value)) return false;
    if (p.log10 && value != kNotMeasured) value = value >= 1e-9 ? std::log10(value) : -9.0;
    return true;
  }
  const ArrayRange* r = ArrayOf(n);
  if (!r) return false;
  return ReadField(record, size, r->offset + 4u * static_cast<uint32_t>(n - r->indexBase), false,
                   value);
}

QString ParamBaseName(int n) {
  if (n < 0 || n >= 50) return {};
  const FixedParam& p = kFixed[n];
  return p.res ? LoadStr(p.res) : QString::fromUtf8(p.literal);
}

QString CatalogueName(int n, const float* f) {
  auto freq = [&](int i) { return f ? static_cast<double>(f[i]) : 0.0; };
  const QString hz = QString::fromUtf8("Гц");
  if (n >= 50 && n <= 304) return QString::fromUtf8("Сел.Пом.") + Num(25 * (n - 49)) + hz;
  if (n >= 305 && n <= 559) return QString::fromUtf8("Сел.Пом.Пс") + Num(25 * (n - 304)) + hz;
  if (n >= 560 && n <= 567) return QString::fromUtf8("Пар.Мод.") + Num(50 * n - 28400) + hz;
  if (n >= 568 && n <= 575) return QString::fromUtf8("Пар.Мод.") + Num(50 * n - 28350) + hz;
  if (n >= 576 && n <= 613) return QString::fromUtf8("МЧС ГВП ") + Num(100 * n - 57500) + hz;
  if (n >= 614 && n <= 651) return QString::fromUtf8("МЧС АЧХ ") + Num(100 * n - 61300) + hz;
  if (n >= 652 && n <= 689) return QString::fromUtf8("O.81 ГВП ") + Num(100 * n - 65100) + hz;
  if (n >= 690 && n <= 727) return QString::fromUtf8("O.81 АЧХ ") + Num(100 * n - 68900) + hz;
  if (n >= 728 && n <= 765) return "Z " + Num(freq(n - 728)) + hz;
  if (n >= 766 && n <= 803) return "C " + Num(freq(n - 766)) + hz;
  if (n >= 804 && n <= 841) return "L " + Num(freq(n - 804)) + hz;
  if (n >= 842 && n <= 879) return QString::fromUtf8("МЧС C/Ш ") + Num(100 * n - 84100) + hz;
  return {};
}

std::vector<float> ImpedanceFrequencies(const uint8_t* record, size_t size) {
  std::vector<float> out(kTones, 0.0f);
  for (int i = 0; i < kTones; ++i) {
    double v = 0;
    if (ReadField(record, size, kImpedanceFreqOffset + 4u * i, false, v))
      out[i] = static_cast<float>(v);
  }
  return out;
}

QString ParamUnit(int n) {
  if (n >= 0 && n < 50) return QString::fromUtf8(kFixed[n].unit);
  if (const ArrayRange* r = ArrayOf(n)) return QString::fromUtf8(r->unit);
  return {};
}

}  // namespace vrk
