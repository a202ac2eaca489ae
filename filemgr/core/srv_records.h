// The reply records of the file-server client. Every reply is stored within its record: data
// longer than the record is cut, short data reads as zeros, and the texts stay terminated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrk::fm {

inline constexpr size_t kFindRecSize = 120;
inline constexpr size_t kFindNameOffset = 12;
inline constexpr size_t kCurrDirSize = 2048;
inline constexpr size_t kDebugSize = 256;
inline constexpr size_t kBlockSize = 1280;
inline constexpr uint32_t kBlockFlush = 1024;

// Little-endian words of a reply; bytes past the end read as 0.
uint32_t ReplyU32(const uint8_t* data, int len, int offset);

struct SrvFindRec {
  uint32_t attr = 0;
  uint32_t dateTime = 0;
  uint32_t size = 0;
  char name[kFindRecSize - kFindNameOffset] = {};
};

struct SrvReplyStore {
  uint8_t block[kBlockSize] = {};
  uint32_t blockFill = 0;
  char currDir[kCurrDirSize] = {};
  uint32_t currDirLen = 0;
  SrvFindRec find;
  uint8_t debug[kDebugSize] = {};
  uint32_t debugLen = 0;
  uint32_t vsrv = 0;
  uint32_t rdSize = 0;
  uint32_t trashProgress[2] = {0, 0};
  int32_t trashEnd[2] = {0, 0};
  int32_t trashCount[2] = {0, 0};
  int32_t diskSpace[5] = {0, 0, 0, 0, 0};
  int32_t armError = 0;

  // Reply 5: appends to the block buffer; true when the block is due to be written.
  bool AppendBlock(const uint8_t* data, int len);
  // Reply 17: appends to the current-directory text, cut so that its NUL stays inside.
  void AppendCurrDir(const uint8_t* data, int len);
  // Reply 20.
  void TakeFind(const uint8_t* data, int len);
  // Reply 1.
  void TakeDebug(const uint8_t* data, int len);
  // Replies whose first word is a result.
  void TakeResult(const uint8_t* data, int len) {
    armError = static_cast<int32_t>(ReplyU32(data, len, 0));
  }
  void TakeWords(int32_t* out, int count, const uint8_t* data, int len);
};

// The records' part of the server loop for one reply: stores what the command carries (file
// data into the block buffer, which is emptied when it would be written). The fuzz target
// and the tests drive the store through it.
void ApplyReplyToStore(SrvReplyStore& store, int cmd, const uint8_t* data, int len);

}  // namespace vrk::fm
