/*
 * Unpacks reply frames of the file server into fixed-size buffers and records. Lengths are clamped
 * before each copy, so a negative, short or oversized frame cannot write past its target. Block
 * data and directory text build up over several frames, while the other records are replaced by
 * each reply.
 */
#include "filemgr/core/srv_records.h"

#include <cstring>

namespace vrk::fm {

uint32_t ReplyU32(const uint8_t* data, int len, int offset) {
  uint32_t v = 0;
  // Bytes 10 20 30 with a length of 3 give 0x00302010, the missing fourth byte counting as zero.
  for (int i = 0; i < 4; ++i) {
    const int at = offset + i;
    if (at >= 0 && at < len) v |= uint32_t{data[at]} << (8 * i);
  }
  return v;
}

bool SrvReplyStore::AppendBlock(const uint8_t* data, int len) {
  // The cut below keeps blockFill within kBlockSize, so this difference cannot wrap. With 1000
  // bytes held and 300 arriving, 280 are kept and the result is true. The caller must then empty
  // the block, or further data is lost.
  const size_t room = kBlockSize - blockFill;
  const size_t n = len < 0 ? 0 : static_cast<size_t>(len) < room ? static_cast<size_t>(len) : room;
  if (n) std::memcpy(block + blockFill, data, n);
  blockFill += static_cast<uint32_t>(n);
  return blockFill >= kBlockFlush;
}

void SrvReplyStore::AppendCurrDir(const uint8_t* data, int len) {
  if (currDirLen >= kCurrDirSize - 1 || len <= 0) {
    currDir[kCurrDirSize - 1] = 0;
    return;
  }
  // One byte is kept back for the NUL, so the text holds at most 2047 characters.
  const size_t room = kCurrDirSize - 1 - currDirLen;
  const size_t n = static_cast<size_t>(len) < room ? static_cast<size_t>(len) : room;
  std::memcpy(currDir + currDirLen, data, n);
  currDirLen += static_cast<uint32_t>(n);
  currDir[currDirLen] = 0;
}

void SrvReplyStore::TakeFind(const uint8_t* data, int len) {
  // Clearing the record first keeps the tail of a longer previous name from showing behind a
  // shorter one.
  find = SrvFindRec{};
  find.attr = ReplyU32(data, len, 0);
  find.dateTime = ReplyU32(data, len, 4);
  find.size = ReplyU32(data, len, 8);
  if (len > static_cast<int>(kFindNameOffset)) {
    size_t n = static_cast<size_t>(len) - kFindNameOffset;
    // The name field has 108 bytes, so 107 characters fit before the NUL.
    if (n > sizeof find.name - 1) n = sizeof find.name - 1;
    std::memcpy(find.name, data + kFindNameOffset, n);
  }
  find.name[sizeof find.name - 1] = 0;
}

void SrvReplyStore::TakeDebug(const uint8_t* data, int len) {
  const size_t n = len < 0                                 ? 0
                   : static_cast<size_t>(len) < kDebugSize ? static_cast<size_t>(len)
                                                           : kDebugSize;
  if (n) std::memcpy(debug, data, n);
  debugLen = static_cast<uint32_t>(n);
}

void SrvReplyStore::TakeWords(int32_t* out, int count, const uint8_t* data, int len) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<int32_t>(ReplyU32(data, len, 4 * i));
}

void ApplyReplyToStore(SrvReplyStore& s, int cmd, const uint8_t* data, int len) {
  switch (cmd) {
    case 1:
      s.TakeDebug(data, len);
      break;
    case 2:
      s.vsrv = ReplyU32(data, len, 0);
      break;
    case 4:
      s.rdSize = ReplyU32(data, len, 0);
      break;
    case 5:
      if (s.AppendBlock(data, len)) s.blockFill = 0;
      break;
    case 17:
      s.AppendCurrDir(data, len);
      break;
    case 20:
      s.TakeFind(data, len);
      break;
    case 22: {
      // TakeWords writes signed words, so the unsigned progress pair goes through a temporary.
      int32_t w[2];
      s.TakeWords(w, 2, data, len);
      s.trashProgress[0] = static_cast<uint32_t>(w[0]);
      s.trashProgress[1] = static_cast<uint32_t>(w[1]);
      break;
    }
    case 23:
      s.TakeWords(s.trashEnd, 2, data, len);
      // The first word doubles as the result of the request.
      s.armError = s.trashEnd[0];
      break;
    case 24:
      s.TakeWords(s.trashCount, 2, data, len);
      s.armError = s.trashCount[0];
      break;
    case 25:
      s.TakeWords(s.diskSpace, 5, data, len);
      s.armError = s.diskSpace[0];
      break;
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 18:
    case 19:
    case 21:
      s.TakeResult(data, len);
      break;
    default:
      break;
  }
}

}  // namespace vrk::fm
