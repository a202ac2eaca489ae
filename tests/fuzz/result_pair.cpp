// The result pair's readers on arbitrary bytes: the header, an index entry and one record of
// any content flags and result code. A record read whole is written back to the same bytes
// where the format leaves no free bytes (no channel text, no mask lists).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "results/core/dos_codec.h"
#include "results/core/result_codec.h"
#include "tests/fuzz/fuzz_check.h"

using vrk::test::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk;
  if (size >= kHeaderSize) {
    ResultHeader h;
    DecodeHeader(data, h);
    Check(h.version.size() <= 5);
    (void)IsOldResultLayout(h.version);
    (void)DecodeComment(data + size - kCommentSize);
  }
  if (size >= kIndexEntrySize) (void)DecodeIndexEntry(data);
  if (size < 6) return 0;
  const uint16_t flags = static_cast<uint16_t>(data[0] | (data[1] << 8));
  const int16_t code = static_cast<int16_t>(data[2] | (data[3] << 8));
  const int8_t signal = static_cast<int8_t>(data[4]);
  const bool old = data[5] & 1;
  MemorySource in(data + 6, size - 6);
  TResultsBlock r{};
  r.SignalType = signal;
  r.ResultCode = code;
  DeviceSettings ui{};
  RecordItemSet items{};
  items.fill(1);
  RecordExtras extras;
  RecordSeen seen;
  if (data[5] & 2) {
    // The DOS version's record, and its trailer over the same bytes.
    if (size >= 6 + kDosTrailerSize) {
      DosTrailer t;
      DecodeDosTrailer(data + 6, t);
      Check(t.comment.size() <= 32);
    }
    SaveFlagsFromWord(flags, items);
    DosReaderState state;
    DosRecordOut out;
    (void)DecodeDosRecord(in, code, items, data[5] & 4, r, ui, state, out);
    Check(in.Position() <= size - 6);
    Check(out.channelName.size() <= 28 && out.maskName[0].size() <= 8);
    return 0;
  }
  const bool ok = DecodeWinRecord(in, flags, code, old, items, r, ui, extras, seen);
  Check(in.Position() <= size - 6);
  for (const auto& names : extras.masks)
    for (const auto& name : names) Check(name.size() < 32768);
  Check(extras.channel.size() <= kChannelTextSize);
  const bool freeBytes = (flags & kHasChannel) || ((flags & kHasMeterSettings) && items[2]) ||
                         ((flags & kHasGeneratorSettings) && items[1]);
  if (ok && !old && !freeBytes) {
    const std::vector<uint8_t> again = EncodeWinRecord(flags, items, r, ui, extras);
    Check(again.size() == in.Position());
    for (size_t i = 0; i < again.size(); ++i) Check(again[i] == data[6 + i]);
  }
  return 0;
}
