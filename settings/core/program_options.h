#pragma once
// The program's own options as the configuration files and the result recorder keep them: the
// option words of the pages "Дополнительно" and "Протокол", the windows each signal kind shows,
// the recording time windows' text rules and the marks-style codes. Plain C++ so that the
// configuration codec and its fuzz target reach it.
#include <array>
#include <cstdint>
#include <string>

namespace vrk {

// Signal kinds of the protocol and visibility pages: 0 noise, 1 sine, 2 multi-frequency,
// 3 O.131, 4 O.42, 5 echo, 6 impedance, 7 O.81; a ninth entry is kept and stored unused.
inline constexpr int kOptionKinds = 9;
using ProtocolGraphSet = std::array<uint8_t, kOptionKinds>;
// The kind of a signal type (the frame's SignalType); -1 for a type with no page of its own.
int OptionKindOf(int signalType);
using WindowVisibilitySet = std::array<uint16_t, kOptionKinds>;

// Windows the automatic window change shows per kind: 0x001 oscillogram, 0x002 spectrum,
// 0x004 trends, 0x008 frequency table, 0x010 level diagram, 0x020 frequency diagram, 0x040
// distortion diagram, 0x080 main parameters, 0x100 random events.
inline constexpr WindowVisibilitySet kDefaultWindowVisibility = {396, 390, 138, 150, 198,
                                                                 130, 10,  8,   0};

// Page "Дополнительно": the six beeps, the loss-of-precision messages, the 0.1 resolution and
// the hints.
struct ExtraOptions {
  std::array<bool, 6> Beep{};
  bool PrecisionMessages = false;
  bool Resolution01 = true;
  bool Hints = true;
  bool operator==(const ExtraOptions&) const = default;
};
// Bits 0x01 .. 0x20 the beeps, 0x40 the messages, 0x80 the 0.1 resolution, 0x100 the hints
// (0x180 at start). Other bits are ignored on reading.
uint16_t PackExtraOptions(const ExtraOptions& o);
ExtraOptions UnpackExtraOptions(uint16_t word);

// Page "Протокол": automatic entries, by event, by interval, and chart pictures.
struct ProtocolOptions {
  bool AutoRep = false;
  bool ByEvent = false;
  bool ByInterval = false;
  bool Pictures = false;
  bool operator==(const ProtocolOptions&) const = default;
};
// 0x01 automatic, 0x02 by event, 0x04 by interval, 0x100 pictures (0 at start).
uint16_t PackProtocolOptions(const ProtocolOptions& o);
ProtocolOptions UnpackProtocolOptions(uint16_t word);

// A recording time window's text "dd.mm.yyyy; hh:nn:ss" (20 characters, blanks where no digit
// was typed) with every blank digit defaulted to "01.01.1999; 00:00:00" and each field pulled
// into its range digit by digit (day 01..31, month 01..12, year from 0001, hour 00..23, minutes
// and seconds 00..59). The calendar is not checked: 31.02 passes. A shorter text is padded with
// blanks first; characters beyond 20 stay as they are.
std::string NormalizeRecordingTime(std::string text);
inline constexpr const char* kDefaultRecordingTime = "01.01.1999; 00:00:00";

// Marks-style codes of a series' marks as configuration files store them. Only the value and
// x-value marks are set by the program; any other stored code reads as the percent style,
// which choosing the graph in the markers group turns into value marks.
inline constexpr int32_t kMarksStyleValue = 0;
inline constexpr int32_t kMarksStylePercent = 1;
inline constexpr int32_t kMarksStyleXValue = 8;
// Point symbols 0 .. 8 (square, circle, triangle, down triangle, cross, diagonal cross, star,
// diamond, small dot) are stored as their index.
inline constexpr int kPointerStyles = 9;

}  // namespace vrk
