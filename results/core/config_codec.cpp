/*
 * Turns a ConfigFile into one run of bytes and back. The fields carry no tags, so position alone
 * tells what a byte means, and EncodeConfig and DecodeConfig have to keep the same order and
 * widths. The encoder fills a buffer through Out. The decoder takes a field at a time through In,
 * stores it in the ConfigFile and then reports it to the sink, so a source that ends early leaves
 * the earlier fields stored and reported. The channel count and the trend bits decide which
 * optional parts follow.
 */
#include "results/core/config_codec.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/code_page.h"
#include "settings/core/mask.h"

namespace vrk {
namespace {

uint64_t F64Bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

class Out {
 public:
  std::vector<uint8_t> bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    uint8_t b[2];
    le::PutU16(b, v);
    Raw(b, 2);
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) {
    uint8_t b[4];
    le::PutU32(b, v);
    Raw(b, 4);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  // The low half goes first, as In::F64 expects.
  void F64(double v) {
    const uint64_t u = F64Bits(v);
    U32(static_cast<uint32_t>(u));
    U32(static_cast<uint32_t>(u >> 32));
  }
  // Copies bytes as they lie in memory, so it suits byte arrays and encoded records; wider numbers
  // go through U16 or U32, which fix the byte order.
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  // A text in a zeroed field of width bytes, cut to the width.
  void Text(const std::string& s, size_t width) {
    // A text that fills the width has no closing zero; BoundedText stops at the width when reading
    // it back.
    const size_t n = std::min(s.size(), width);
    Raw(s.data(), n);
    bytes.insert(bytes.end(), width - n, 0);
  }
  void Mark(const SeriesMarkEntry& m) {
    U8(m.Visible);
    I32(m.Style);
  }
};

// Reads one whole field into a buffer, or nothing.
class In {
 public:
  explicit In(ByteSource& src) : src_(src) {}
  // Replaces the buffer with the next n bytes and rewinds. The accessors below do not check
  // bounds, so a caller must take at least as many bytes as it then reads. After a failure the
  // contents must not be used.
  bool Take(size_t n) {
    buf_.resize(n);
    pos_ = 0;
    return src_.Read(buf_.data(), n);
  }
  uint8_t U8() { return buf_[pos_++]; }
  uint16_t U16() { return le::GetU16(Next(2)); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() { return le::GetU32(Next(4)); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() {
    // Two statements fix which half is read first; within one expression the order of the two
    // calls would be unspecified.
    const uint64_t lo = U32();
    const uint64_t hi = U32();
    return std::bit_cast<double>(lo | hi << 32);
  }
  // The pointer goes into buf_ and holds only until the next Take, which overwrites or reallocates
  // the buffer.
  const uint8_t* Next(size_t n) {
    const uint8_t* p = buf_.data() + pos_;
    pos_ += n;
    return p;
  }
  SeriesMarkEntry Mark() {
    SeriesMarkEntry m;
    m.Visible = U8();
    m.Style = I32();
    return m;
  }

 private:
  ByteSource& src_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0;
};

void PutAxes(Out& o, const std::array<AxisPair, kConfigAxisCharts>& axes) {
  for (const AxisPair& a : axes) {
    o.F64(a.Min);
    o.F64(a.Max);
  }
}

void GetAxes(In& in, std::array<AxisPair, kConfigAxisCharts>& axes) {
  for (AxisPair& a : axes) {
    a.Min = in.F64();
    a.Max = in.F64();
  }
}

}  // namespace

// Accepts digits, one point, digits, then nothing but zero bytes up to the sixth. "1.20" with two
// zeros passes and "12.345" fills the field exactly; ".5", "1." and "1.2b" fail.
bool IsConfigVersion(const std::array<char, 6>& v) {
  size_t i = 0;
  size_t digitsBefore = 0, digitsAfter = 0;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++digitsBefore;
  if (i == v.size() || v[i] != '.') return false;
  ++i;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++digitsAfter;
  if (digitsBefore == 0 || digitsAfter == 0) return false;
  for (; i < v.size(); ++i)
    if (v[i] != 0) return false;
  return true;
}

std::vector<uint8_t> EncodeConfig(const ConfigFile& c) {
  Out o;
  // A selected trend takes 14 bytes: 4 for the colour and 5 for each of its two marks. The reserve
  // only saves reallocations.
  o.bytes.reserve(kMinimalConfigSize + c.ChannelNames.size() * kConfigNameSize +
                  c.Trends.size() * 14);
  o.Raw(c.Version.data(), c.Version.size());
  for (const Placements& window : c.WindowPlacements)
    for (const WindowPlacement& p : window) {
      uint8_t b[kWindowPlacementSize];
      WriteWindowPlacement(p, b);
      o.Raw(b, sizeof b);
    }
  o.U16(c.WindowState);
  for (const auto& r : c.PlotRects)
    for (int32_t v : r) o.I32(v);
  for (int32_t v : c.Colours) o.I32(v);
  for (int32_t v : c.MaskColours) o.I32(v);
  o.U16(c.SaveFlags);
  o.U16(c.ScheduleChecks);
  for (const std::string& t : c.ScheduleTexts) o.Text(t, kScheduleTextSize);
  o.U16(c.Options);
  o.I32(c.Port);
  o.I32(c.AlwaysOne);
  o.I32(c.SpeedIndex);
  o.I32(c.LineTypeIndex);
  // The count comes from the names themselves; ChannelCount, which the decoder fills, is not
  // consulted here.
  const int32_t count = static_cast<int32_t>(c.ChannelNames.size());
  o.I32(count);
  // The index exists in the file only when there are channels, and DecodeConfig skips it on the
  // same condition.
  if (count > 0) {
    o.I32(c.ChannelIndex);
    for (const std::string& n : c.ChannelNames) o.Text(n, kConfigNameSize);
  }
  uint8_t settings[kDeviceSettingsSize] = {};
  StoreDeviceSettings(c.Settings, settings);
  o.Raw(settings, sizeof settings);
  for (const auto& list : c.MaskLists) {
    const std::string bytes = EncodeMaskList(list);
    o.Raw(bytes.data(), bytes.size());
  }
  o.U8(c.ViewMask);
  o.I16(c.GeneratorType);
  // The words are rebuilt from Trends and c.TrendWords is ignored, so the bits match the entries
  // that follow.
  std::array<uint16_t, kTrendWords> words{};
  std::vector<const TrendEntry*> selected;
  for (const TrendEntry& t : c.Trends) {
    // Parameters out of range are dropped, and of two entries with the same parameter the first
    // wins. A parameter of 18 sets bit 2 of word 1.
    if (t.Param < 0 || t.Param >= kTrendParams || TrendBit(words, t.Param)) continue;
    words[t.Param / 16] |= static_cast<uint16_t>(1u << (t.Param % 16));
    selected.push_back(&t);
  }
  // An entry is written without its parameter number. The decoder recovers it by walking the bits
  // upwards, so the entries must be in ascending order.
  std::sort(selected.begin(), selected.end(),
            [](const TrendEntry* a, const TrendEntry* b) { return a->Param < b->Param; });
  for (uint16_t w : words) o.U16(w);
  for (const TrendEntry* t : selected) {
    o.I32(t->Colour);
    o.Mark(t->Marks);
    o.Mark(t->Pointer);
  }
  for (const SeriesMarkEntry& m : c.FixedMarks) o.Mark(m);
  o.U16(c.ProtocolWord);
  o.U8(c.ProtocolPageKind);
  o.Raw(c.ProtocolGraphs.data(), c.ProtocolGraphs.size());
  o.U8(c.VisibilityPageKind);
  for (int16_t v : c.WindowVisibility) o.I16(v);
  o.U16(c.ToolbarWord);
  o.U8(c.MeterAuto);
  o.F32(c.MeterSetSignal);
  o.Raw(c.CharBuildChecks.data(), c.CharBuildChecks.size());
  for (float v : c.CharBuildValues) o.F32(v);
  for (int32_t v : c.CursorFontColours) o.I32(v);
  for (const auto& chart : c.Cursors)
    for (const CursorRecord& r : chart) {
      uint8_t b[kCursorRecordSize];
      WriteCursorRecord(r, b);
      o.Raw(b, sizeof b);
    }
  o.U16(c.UnitButtonCode);
  o.Raw(c.TableAxisRanges.data(), c.TableAxisRanges.size());
  o.Raw(c.BarAxisRanges.data(), c.BarAxisRanges.size());
  o.Raw(c.UnitRanges.data(), c.UnitRanges.size());
  PutAxes(o, c.LeftAxes);
  o.Raw(c.TableCursorSlots.data(), c.TableCursorSlots.size());
  o.Raw(c.BarCursorSlots.data(), c.BarCursorSlots.size());
  o.F64(c.TrendSpan);
  o.F32(c.ProtocolInterval);
  // Filler that the decoder takes together with ProtocolInterval and ignores.
  o.bytes.insert(o.bytes.end(), kIntervalReserve, 0);
  PutAxes(o, c.BottomAxes);
  // bytes is a member of the local object, so without the move the return would copy the whole
  // buffer.
  return std::move(o.bytes);
}

// Fields that are not reached keep the value the caller had in c. The sink runs between reads,
// after the reported field is in c, so it can use the new value at once.
ConfigReadResult DecodeConfig(ByteSource& src, ConfigFile& c, const ConfigSink& sink) {
  In in(src);
  auto done = [&](int field, int sub = 0, int part = 0) {
    if (sink) sink(ConfigStep{field, sub, part});
  };
  constexpr auto kShort = ConfigReadResult::Short;

  std::array<char, 6> version{};
  // A source shorter than the version field is BadVersion and not Short; in both version failures
  // c stays untouched and no step is reported.
  if (!in.Take(version.size())) return ConfigReadResult::BadVersion;
  std::memcpy(version.data(), in.Next(version.size()), version.size());
  if (!IsConfigVersion(version)) return ConfigReadResult::BadVersion;
  c.Version = version;
  done(kCfgVersion);

  // The block is taken whole, so a cut inside it changes none of the placements.
  if (!in.Take(kConfigWindows * kPlacementSlots * kWindowPlacementSize)) return kShort;
  for (Placements& window : c.WindowPlacements)
    for (WindowPlacement& p : window) p = ReadWindowPlacement(in.Next(kWindowPlacementSize));
  done(kCfgPlacements);

  if (!in.Take(2)) return kShort;
  c.WindowState = in.U16();
  done(kCfgWindowState);

  if (!in.Take(kConfigPlotRects * 16)) return kShort;
  for (auto& r : c.PlotRects)
    for (int32_t& v : r) v = in.I32();
  done(kCfgPlotRects);

  if (!in.Take(kConfigColours * 4)) return kShort;
  for (int32_t& v : c.Colours) v = in.I32();
  done(kCfgColours);

  if (!in.Take(kConfigMaskKinds * 4)) return kShort;
  for (int32_t& v : c.MaskColours) v = in.I32();
  done(kCfgMaskColours);

  if (!in.Take(2)) return kShort;
  c.SaveFlags = in.U16();
  done(kCfgSaveFlags);

  if (!in.Take(2)) return kShort;
  c.ScheduleChecks = in.U16();
  done(kCfgScheduleChecks);

  if (!in.Take(kScheduleTexts * kScheduleTextSize)) return kShort;
  for (std::string& t : c.ScheduleTexts)
    t = BoundedText(in.Next(kScheduleTextSize), kScheduleTextSize);
  done(kCfgScheduleTexts);

  if (!in.Take(2)) return kShort;
  c.Options = in.U16();
  done(kCfgOptions);

  // Four separate fields with a step each: a file that ends after Port still has Port stored and
  // reported.
  const std::pair<int32_t*, int> ints[] = {{&c.Port, kCfgPort},
                                           {&c.AlwaysOne, kCfgAlwaysOne},
                                           {&c.SpeedIndex, kCfgSpeed},
                                           {&c.LineTypeIndex, kCfgLineType}};
  for (const auto& [field, number] : ints) {
    if (!in.Take(4)) return kShort;
    *field = in.I32();
    done(number);
  }

  if (!in.Take(4)) return kShort;
  const int32_t count = in.I32();
  // The check must come before the count is used as a size: a negative one would turn into a huge
  // size_t in the Take for the names.
  if (count < 0 || count > kMaxConfigChannels) return ConfigReadResult::BadCount;
  c.ChannelCount = count;
  // At this step ChannelNames still holds the previous names; they are replaced only after the
  // whole block of names has been read.
  done(kCfgChannelCount);
  if (count > 0) {
    if (!in.Take(4)) return kShort;
    c.ChannelIndex = in.I32();
    done(kCfgChannelIndex);
  }
  // With a count of 0 this takes nothing, and the names are still cleared and reported.
  if (!in.Take(static_cast<size_t>(count) * kConfigNameSize)) return kShort;
  c.ChannelNames.clear();
  for (int32_t i = 0; i < count; ++i)
    c.ChannelNames.push_back(BoundedText(in.Next(kConfigNameSize), kConfigNameSize));
  done(kCfgChannelNames);

  if (!in.Take(kDeviceSettingsSize)) return kShort;
  LoadDeviceSettings(in.Next(kDeviceSettingsSize), c.Settings);
  done(kCfgSettings);

  // Each list is handed over with the names read so far, also when it is cut.
  for (int kind = 0; kind < kConfigMaskKinds; ++kind) {
    std::vector<std::string>& names = c.MaskLists[kind];
    names.clear();
    if (!in.Take(2)) return kShort;
    const int16_t n = in.I16();
    // A negative count reads no names; the list is reported empty and decoding ends as Short.
    bool whole = n >= 0;
    for (int i = 0; whole && i < n; ++i) {
      if (!in.Take(2)) {
        whole = false;
        break;
      }
      const int16_t len = in.I16();
      // A length of zero or less ends the list like a cut, since the start of the next name can no
      // longer be found.
      if (len <= 0 || !in.Take(static_cast<size_t>(len))) {
        whole = false;
        break;
      }
      names.push_back(
          ToUtf8(BoundedText(in.Next(static_cast<size_t>(len)), static_cast<size_t>(len)),
                 CodePage::Windows1251));
    }
    done(kCfgMaskLists, kind);
    // Returned only after the step, so the sink has already received the names before the break.
    if (!whole) return kShort;
  }

  if (!in.Take(1)) return kShort;
  c.ViewMask = in.U8();
  done(kCfgViewMask);

  if (!in.Take(2)) return kShort;
  c.GeneratorType = in.I16();
  done(kCfgGeneratorType);

  if (!in.Take(kTrendWords * 2)) return kShort;
  for (uint16_t& w : c.TrendWords) w = in.U16();
  done(kCfgTrendWords);

  c.Trends.clear();
  // Walking the bits upwards gives each entry its parameter. With bits 2 and 5 set, index 0 is
  // parameter 2 and index 1 is parameter 5; the steps carry the index, not the parameter.
  for (int p = 0; p < kTrendParams; ++p) {
    if (!TrendBit(c.TrendWords, p)) continue;
    if (!in.Take(4)) return kShort;
    TrendEntry t;
    t.Param = p;
    t.Colour = in.I32();
    // Stored before its marks are read, so a cut leaves an entry with its colour and default
    // marks. Parts 0, 1 and 2 report colour, Marks and Pointer.
    c.Trends.push_back(t);
    const int index = static_cast<int>(c.Trends.size()) - 1;
    done(kCfgTrends, index, 0);
    if (!in.Take(5)) return kShort;
    c.Trends.back().Marks = in.Mark();
    done(kCfgTrends, index, 1);
    if (!in.Take(5)) return kShort;
    c.Trends.back().Pointer = in.Mark();
    done(kCfgTrends, index, 2);
  }
  // Sent once after the last entry, also when no bit is set, so the sink can tell that the trends
  // are complete.
  done(kCfgTrends, -1);

  for (int i = 0; i < kFixedMarks; ++i) {
    if (!in.Take(5)) return kShort;
    c.FixedMarks[i] = in.Mark();
    done(kCfgFixedMarks, i);
  }

  if (!in.Take(2)) return kShort;
  c.ProtocolWord = in.U16();
  done(kCfgProtocolWord);

  if (!in.Take(1)) return kShort;
  c.ProtocolPageKind = in.U8();
  done(kCfgProtocolPageKind);

  if (!in.Take(c.ProtocolGraphs.size())) return kShort;
  std::memcpy(c.ProtocolGraphs.data(), in.Next(c.ProtocolGraphs.size()), c.ProtocolGraphs.size());
  done(kCfgProtocolGraphs);

  if (!in.Take(1)) return kShort;
  c.VisibilityPageKind = in.U8();
  done(kCfgVisibilityPageKind);

  if (!in.Take(c.WindowVisibility.size() * 2)) return kShort;
  for (int16_t& v : c.WindowVisibility) v = in.I16();
  done(kCfgWindowVisibility);

  if (!in.Take(2)) return kShort;
  c.ToolbarWord = in.U16();
  done(kCfgToolbarWord);

  if (!in.Take(1)) return kShort;
  c.MeterAuto = in.U8();
  done(kCfgMeterAuto);

  if (!in.Take(4)) return kShort;
  c.MeterSetSignal = in.F32();
  done(kCfgMeterSetSignal);

  // Three check bytes and four floats form one field of 19 bytes with a single step.
  if (!in.Take(3 + 4 * 4)) return kShort;
  std::memcpy(c.CharBuildChecks.data(), in.Next(3), 3);
  for (float& v : c.CharBuildValues) v = in.F32();
  done(kCfgCharBuild);

  if (!in.Take(8)) return kShort;
  for (int32_t& v : c.CursorFontColours) v = in.I32();
  done(kCfgCursorFontColours);

  if (!in.Take(kCursorCharts * 2 * kCursorRecordSize)) return kShort;
  for (auto& chart : c.Cursors)
    for (CursorRecord& r : chart) r = ReadCursorRecord(in.Next(kCursorRecordSize));
  done(kCfgCursors);

  if (!in.Take(2)) return kShort;
  c.UnitButtonCode = in.U16();
  done(kCfgUnitButton);

  // The array's own size sets the number of bytes here and in EncodeConfig, so resizing such an
  // array changes the file format.
  auto blob = [&](auto& field, int number) {
    if (!in.Take(field.size())) return false;
    std::memcpy(field.data(), in.Next(field.size()), field.size());
    done(number);
    return true;
  };
  if (!blob(c.TableAxisRanges, kCfgTableAxisRanges)) return kShort;
  if (!blob(c.BarAxisRanges, kCfgBarAxisRanges)) return kShort;
  if (!blob(c.UnitRanges, kCfgUnitRanges)) return kShort;

  if (!in.Take(kConfigAxisCharts * 16)) return kShort;
  GetAxes(in, c.LeftAxes);
  done(kCfgLeftAxes);

  if (!blob(c.TableCursorSlots, kCfgTableCursorSlots)) return kShort;
  if (!blob(c.BarCursorSlots, kCfgBarCursorSlots)) return kShort;

  if (!in.Take(8)) return kShort;
  c.TrendSpan = in.F64();
  done(kCfgTrendSpan);

  // The filler must be present too: a file that ends inside it is Short and ProtocolInterval keeps
  // its old value.
  if (!in.Take(4 + kIntervalReserve)) return kShort;
  c.ProtocolInterval = in.F32();
  done(kCfgProtocolInterval);

  if (!in.Take(kConfigAxisCharts * 16)) return kShort;
  GetAxes(in, c.BottomAxes);
  done(kCfgBottomAxes);
  // Reading stops here; bytes after the bottom axes are neither read nor reported.
  return ConfigReadResult::Complete;
}

}  // namespace vrk
