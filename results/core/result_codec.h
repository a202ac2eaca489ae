// The program's own result pair: the 51-byte header and the 32-byte comment of the data file,
// the 12-byte index entries, the variable records, and the save options that gate them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/device_settings.h"
#include "link/results_block.h"
#include "results/core/byte_io.h"

namespace vrk {

// The save options: item k is bit k of the SaveFlags word; each 1 by default. The program
// settings dialog's check boxes write them, and so does every replayed record.
inline constexpr int kRecordItemCount = 16;
using RecordItemSet = std::array<uint8_t, kRecordItemCount>;
extern RecordItemSet RecordItems;
// Set by the program settings dialog: RecordItems as its check boxes show them. The end of a
// replay calls it, since the replayed frames left their own items behind.
extern std::function<void()> RecordItemsFromBoxes;

uint16_t SaveFlagsToWord(const RecordItemSet& items);
void SaveFlagsFromWord(uint16_t word, RecordItemSet& items);
inline uint16_t SaveFlagsToWord() {
  return SaveFlagsToWord(RecordItems);
}
inline void SaveFlagsFromWord(uint16_t word) {
  SaveFlagsFromWord(word, RecordItems);
}

// Content flags of an index entry: which optional items the record's common part holds.
inline constexpr uint16_t kHasSaveFlags = 0x0001;
inline constexpr uint16_t kHasLineType = 0x0002;
inline constexpr uint16_t kHasChannel = 0x0004;
inline constexpr uint16_t kHasMeterSettings = 0x0010;
inline constexpr uint16_t kHasGeneratorSettings = 0x0020;
inline constexpr uint16_t kHasMeterWarning = 0x0100;
inline constexpr uint16_t kRecorderFlags = 0x0033;

inline constexpr int32_t kWinFileMagic = 0x43400;
inline constexpr size_t kHeaderSize = 51;
inline constexpr size_t kIndexEntrySize = 12;
inline constexpr size_t kCommentSize = 32;
inline constexpr size_t kChannelTextSize = 28;

// A C timeb record: the start of the analyser's frame clock.
struct ResultStartTime {
  int32_t time = 0;      // seconds since 1970 UTC
  uint16_t millitm = 0;  // milliseconds
  int16_t timezone = 0;  // minutes west of UTC
  int16_t dstflag = 0;
};

struct ResultHeader {
  ResultStartTime start;
  int32_t magic = kWinFileMagic;
  std::array<int16_t, 25> calibr{};  // identification items by their number
  std::string version;               // at most 5 characters are kept
  uint8_t commutator = 0;
};
std::array<uint8_t, kHeaderSize> EncodeHeader(const ResultHeader& h);
// p holds at least kHeaderSize bytes; the calibration items not in the header stay as they are.
void DecodeHeader(const uint8_t* p, ResultHeader& h);
// A data version below "6.07" (a plain byte comparison) has no item-0 blocks in noise and sine
// records.
bool IsOldResultLayout(const std::string& version);

struct ResultIndexEntry {
  int32_t timeSec = 0;
  int16_t resultCode = 0;
  uint16_t flags = 0;
  int32_t offset = 0;
};
std::array<uint8_t, kIndexEntrySize> EncodeIndexEntry(const ResultIndexEntry& e);
ResultIndexEntry DecodeIndexEntry(const uint8_t* p);

// The comment trailer: at most 31 bytes of text, zero-filled.
std::array<uint8_t, kCommentSize> EncodeComment(const std::string& text);
std::string DecodeComment(const uint8_t* p);

// A stored mask list (names in windows-1251): count, then each name with its length and zero.
std::vector<uint8_t> EncodeStoredMaskList(const std::vector<std::string>& names);

// Mask kinds whose lists a record of this signal type carries.
std::vector<int> MaskKindsOf(int signalType);
inline constexpr int kMaskKindCount = 9;

// What a record holds besides the results block and the settings.
struct RecordExtras {
  std::string channel;     // commutator channel text, at most 27 bytes are written
  uint8_t meterState = 0;  // the last meter warning shown
  std::array<std::vector<std::string>, kMaskKindCount> masks;  // file names by mask kind
};

// Which common items a decoded record held.
struct RecordSeen {
  bool saveFlags = false, lineType = false, channel = false, meterWarning = false;
  bool meterSettings = false, generatorSettings = false;
  std::array<bool, kMaskKindCount> masks{};
};

// One record of the frame r as the recorder writes it: the common part by flags, the blocks of
// r.ResultCode by items (the SaveFlags word written is items').
std::vector<uint8_t> EncodeWinRecord(uint16_t flags, const RecordItemSet& items,
                                     const TResultsBlock& r, const DeviceSettings& ui,
                                     const RecordExtras& extras);

// Reads one record of the given result code into r, ui, items and extras. Mask lists follow
// r.SignalType as it stands. False at the first short read; the fields read before it are
// kept. The settings slices are applied as whole fields only (the stored slices end in half a
// float, which is not taken). Reading the generator block also sets ui.SweepFreq and
// ui.SweepLevel from the generator values.
bool DecodeWinRecord(ByteSource& in, uint16_t flags, int16_t resultCode, bool oldLayout,
                     RecordItemSet& items, TResultsBlock& r, DeviceSettings& ui,
                     RecordExtras& extras, RecordSeen& seen);

// The length EncodeWinRecord gives (for tests and checks).
size_t WinRecordSize(uint16_t flags, const RecordItemSet& items, const TResultsBlock& r,
                     const RecordExtras& extras);

}  // namespace vrk
