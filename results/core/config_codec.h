// The configuration file: the operator's whole set-up as 45 little-endian fields without header
// or padding. The decoder hands each field over as soon as it has read the whole of it, so that
// a file cut short is applied up to the field before the cut and no further.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "link/device_settings.h"
#include "results/core/byte_io.h"
#include "views/core/cursor_record.h"
#include "views/core/slot_memories.h"
#include "views/core/window_placement_record.h"

namespace vrk {

inline constexpr int kConfigWindows = 9;    // placements, window-state bits
inline constexpr int kConfigPlotRects = 7;  // field 4
inline constexpr int kConfigColours = 19;   // field 5
inline constexpr int kConfigMaskKinds = 9;  // fields 6 and 19
inline constexpr int kScheduleTexts = 20;   // field 9
inline constexpr int kScheduleTextSize = 21;
inline constexpr int kConfigNameSize = 29;  // field 17
inline constexpr int kTrendParams = 900;    // fields 22 and 23
inline constexpr int kTrendWords = 57;
inline constexpr int kFixedMarks = 12;       // field 24
inline constexpr int kCursorCharts = 7;      // field 35
inline constexpr int kConfigAxisCharts = 4;  // fields 40 and 45
inline constexpr int kIntervalReserve = 76;  // zero bytes after the f32 of field 44
// More channels than a commutator can have: the count is refused before anything is allocated.
inline constexpr int32_t kMaxConfigChannels = 256;
inline constexpr size_t kMinimalConfigSize = 4028;

// A marks or pointer entry of a series (5 bytes): visible, and the style code whose low byte
// counts.
struct SeriesMarkEntry {
  uint8_t Visible = 0;
  int32_t Style = 0;
  bool operator==(const SeriesMarkEntry&) const = default;
};

struct TrendEntry {
  int Param = 0;       // 0 .. 899
  int32_t Colour = 0;  // TColor
  SeriesMarkEntry Marks, Pointer;
};

struct AxisPair {
  double Min = 0, Max = 0;
};

// One field per member, in file order; texts are windows-1251 bytes (mask names UTF-8, as the
// masks keep them).
struct ConfigFile {
  std::array<char, 6> Version{'6', '.', '1', '0', 0, 0};             // 1
  std::array<Placements, kConfigWindows> WindowPlacements{};         // 2
  uint16_t WindowState = 0;                                          // 3
  std::array<std::array<int32_t, 4>, kConfigPlotRects> PlotRects{};  // 4
  std::array<int32_t, kConfigColours> Colours{};                     // 5
  std::array<int32_t, kConfigMaskKinds> MaskColours{};               // 6
  uint16_t SaveFlags = 0;                                            // 7
  uint16_t ScheduleChecks = 0;                                       // 8
  std::array<std::string, kScheduleTexts> ScheduleTexts{};           // 9
  uint16_t Options = 0;                                              // 10
  int32_t Port = 0;                                                  // 11
  int32_t AlwaysOne = 1;                                             // 12
  int32_t SpeedIndex = 0;                                            // 13
  int32_t LineTypeIndex = 0;                                         // 14
  int32_t ChannelCount = 0;                                          // 15
  int32_t ChannelIndex = 0;                                          // 16, when count > 0
  std::vector<std::string> ChannelNames;                             // 17
  DeviceSettings Settings{};                                         // 18
  std::array<std::vector<std::string>, kConfigMaskKinds> MaskLists;  // 19
  uint8_t ViewMask = 0;                                              // 20
  int16_t GeneratorType = 0;                                         // 21
  // Field 22 as read; the writer builds it from Trends.
  std::array<uint16_t, kTrendWords> TrendWords{};                    // 22
  std::vector<TrendEntry> Trends;                                    // 23, ascending
  std::array<SeriesMarkEntry, kFixedMarks> FixedMarks{};             // 24
  uint16_t ProtocolWord = 0;                                         // 25
  uint8_t ProtocolPageKind = 0;                                      // 26
  std::array<uint8_t, 9> ProtocolGraphs{};                           // 27
  uint8_t VisibilityPageKind = 0;                                    // 28
  std::array<int16_t, 9> WindowVisibility{};                         // 29
  uint16_t ToolbarWord = 0;                                          // 30
  uint8_t MeterAuto = 0;                                             // 31
  float MeterSetSignal = 0;                                          // 32
  std::array<uint8_t, 3> CharBuildChecks{};                          // 33
  std::array<float, 4> CharBuildValues{};                            //
  std::array<int32_t, 2> CursorFontColours{};                        // 34
  std::array<std::array<CursorRecord, 2>, kCursorCharts> Cursors{};  // 35
  uint16_t UnitButtonCode = 0;                                       // 36
  std::array<uint8_t, kTableAxisRangesSize> TableAxisRanges{};       // 37
  std::array<uint8_t, kBarAxisRangesSize> BarAxisRanges{};           // 38
  std::array<uint8_t, kUnitRangesSize> UnitRanges{};                 // 39
  std::array<AxisPair, kConfigAxisCharts> LeftAxes{};                // 40
  std::array<uint8_t, kTableCursorSlotsSize> TableCursorSlots{};     // 41
  std::array<uint8_t, kBarCursorSlotsSize> BarCursorSlots{};         // 42
  double TrendSpan = 0;                                              // 43
  float ProtocolInterval = 600;                                      // 44
  std::array<AxisPair, kConfigAxisCharts> BottomAxes{};              // 45
};

// Field numbers the decoder reports.
enum ConfigField {
  kCfgVersion = 1,
  kCfgPlacements,
  kCfgWindowState,
  kCfgPlotRects,
  kCfgColours,
  kCfgMaskColours,
  kCfgSaveFlags,
  kCfgScheduleChecks,
  kCfgScheduleTexts,
  kCfgOptions,
  kCfgPort,
  kCfgAlwaysOne,
  kCfgSpeed,
  kCfgLineType,
  kCfgChannelCount,
  kCfgChannelIndex,
  kCfgChannelNames,
  kCfgSettings,
  kCfgMaskLists,
  kCfgViewMask,
  kCfgGeneratorType,
  kCfgTrendWords,
  kCfgTrends,
  kCfgFixedMarks,
  kCfgProtocolWord,
  kCfgProtocolPageKind,
  kCfgProtocolGraphs,
  kCfgVisibilityPageKind,
  kCfgWindowVisibility,
  kCfgToolbarWord,
  kCfgMeterAuto,
  kCfgMeterSetSignal,
  kCfgCharBuild,
  kCfgCursorFontColours,
  kCfgCursors,
  kCfgUnitButton,
  kCfgTableAxisRanges,
  kCfgBarAxisRanges,
  kCfgUnitRanges,
  kCfgLeftAxes,
  kCfgTableCursorSlots,
  kCfgBarCursorSlots,
  kCfgTrendSpan,
  kCfgProtocolInterval,
  kCfgBottomAxes,
  kCfgFieldCount = kCfgBottomAxes
};

// What a part of a field the decoder has just stored: sub is 0 for a whole field; for the mask
// lists the kind (its names so far, when the list was cut); for the trends the index into
// Trends of the entry, with part 0 colour, 1 marks, 2 pointer; for the fixed marks the entry.
// Field 23 is reported once more with sub -1 when it is complete.
struct ConfigStep {
  int field = 0;
  int sub = 0;
  int part = 0;
};
using ConfigSink = std::function<void(const ConfigStep&)>;

enum class ConfigReadResult {
  Complete,    // every field read
  Short,       // the file ended inside a field: the fields before it were handed over
  BadVersion,  // field 1 is no version text: nothing was handed over
  BadCount,    // the channel count is out of range: the fields before it were handed over
  TooLarge,    // far larger than a configuration: refused before anything was read
};

// Every field, 256 channel names, 900 trends and nine lists of a thousand long mask names
// take some 2.5 MB: a larger file is no configuration.
inline constexpr size_t kConfigFileLimit = 16 << 20;

// True for digits, one point and digits, the rest of the six bytes zero.
bool IsConfigVersion(const std::array<char, 6>& v);

std::vector<uint8_t> EncodeConfig(const ConfigFile& c);

// Reads the fields in order into out, calling sink after each part it stored (sink may be
// empty). Stops at the first short read.
ConfigReadResult DecodeConfig(ByteSource& in, ConfigFile& out, const ConfigSink& sink = {});

// Field 22's bit of a parameter.
inline bool TrendBit(const std::array<uint16_t, kTrendWords>& w, int p) {
  return p >= 0 && p < kTrendParams && (w[p / 16] >> (p % 16) & 1) != 0;
}

}  // namespace vrk
