// Result pairs of the program's DOS version (".vdd" index, ".vdr" data): the trailer, the
// records as they are read, and the code page conversion of their texts. Nothing here writes
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/device_settings.h"
#include "link/results_block.h"
#include "results/core/byte_io.h"
#include "results/core/result_codec.h"

namespace vrk {

inline constexpr int32_t kDosFileMagic = 0x2999E;
inline constexpr size_t kDosTrailerSize = 53;
inline constexpr size_t kDosMainBlockSize = 152;
inline constexpr size_t kDosAuxBlockSize = 16;

// Code page 866 to windows-1251 by the DOS program's own byte rule: 0x80..0xDF + 0x40,
// 0xE0..0xEF + 0x10, 0xF0 -> 0xA8, 0xF1 -> 0xB8, every other byte as it is.
std::string DosToWinText(const uint8_t* src, size_t n);
// A text field of a fixed width, up to its first zero, converted.
std::string DosText(const uint8_t* p, size_t width);

struct DosTrailer {
  int32_t magic = 0;
  ResultStartTime start;
  std::string comment;  // windows-1251
  int16_t serialNumber = 0, softVersion = 0;
  uint8_t commutator = 0;
};
// p holds kDosTrailerSize bytes.
void DecodeDosTrailer(const uint8_t* p, DosTrailer& t);

// What the reader keeps from record to record of one pair (reset when a pair is opened).
struct DosReaderState {
  int lastChannel = -999;
  std::string lastMask[2];  // handed to the mask loader, which keeps them up to date
};

// What a record held besides the results and the settings.
struct DosRecordOut {
  bool channelChanged = false;
  int channel = 0;
  std::string channelName;  // windows-1251
  int meterState = -1;      // -1: no meter block
  bool remoteEvent = false;
  bool maskGiven[2] = {};
  std::string maskName[2];  // windows-1251, as stored
};

// Reads one record of the result code into r and ui, gated by items (the entry's SaveFlags
// spread) and r.SignalType as it stands. False at the first short read; the fields read before
// it are kept.
bool DecodeDosRecord(ByteSource& in, int16_t code, const RecordItemSet& items, bool commutator,
                     TResultsBlock& r, DeviceSettings& ui, DosReaderState& state,
                     DosRecordOut& out);

}  // namespace vrk
