#pragma once

// The main window's record of the session, read by every part of the program (a member of the
// session they share). It is never stored whole; the flags the worker threads poll are atomic.

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace vrk {

class SessionWindow;
class WorkMutex;

// The data version of the program's files.
inline constexpr char kDataVersion[] = "6.10";

// A C timeb record as result files store it (12 bytes, little-endian, field by field).
struct TimeB {
  std::int32_t time = 0;      // seconds since 1970
  std::uint16_t millitm = 0;  // milliseconds
  std::int16_t timezone = 0;  // minutes west of Greenwich
  std::int16_t dstflag = 0;
};
inline constexpr int kTimeBSize = 12;
void StoreTimeB(const TimeB& t, std::uint8_t out[kTimeBSize]);
TimeB LoadTimeB(const std::uint8_t in[kTimeBSize]);

struct TSessionState {
  // The main window while it exists.
  SessionWindow* MainForm = nullptr;
  std::int32_t LastSignalType = -999;
  std::int32_t RefreshStage = 0;
  std::atomic<std::uint8_t> StopRequest{0};
  std::atomic<std::uint8_t> Pause{0};
  std::atomic<std::uint8_t> Stop{0};
  std::atomic<std::uint8_t> ReplayMode{0};
  std::uint8_t Recording = 0;
  std::uint8_t RecordingStarted = 0;
  std::uint16_t ContentFlags = 0;
  std::FILE* IndexFile = nullptr;
  std::FILE* DataFile = nullptr;
  std::int32_t IndexFileSize = 0;
  std::uint8_t WinFileReplay = 0;
  std::atomic<std::uint8_t> RemoteEvent{0};
  std::uint8_t DosRecord[168] = {};
  std::uint8_t CommutatorPresent = 0;
  TimeB StartTime;
  std::uint8_t MeterState = 0;
  char DataVersion[6] = {};  // "6.10" and its terminator
  char FileComment[32] = {};
  std::int32_t FileMagic = 0;
  std::int32_t LastLineType = 10;
  std::int32_t CfgChannelCount = 0;
  std::int32_t CfgChannel = 0;
  std::FILE* ProtocolFile = nullptr;
  std::uint8_t ProtocolOpen = 0;
  std::uint8_t OwnGenChanged = 0;
  std::int32_t ProtocolRecordNo = 1;
  float ShownGenFreq = -998.0f;
  float ShownGenLevel = -998.0f;
  std::uint8_t EventLatch = 0;
  std::int32_t Baud = 0;
  std::int16_t ComPort = 0;
  std::int32_t LinkError = 0;
  std::uint32_t BadBlockCount = 0;
  std::uint32_t BadAnswerCount = 0;
  std::int16_t MeterStatus = 0;
  std::atomic<std::uint8_t> DialogRefreshPending{0};
  std::atomic<std::uint8_t> NewFrame{0};
  // This copy's work mutex (its name carries the instance number).
  vrk::WorkMutex* WorkMutex = nullptr;
  std::int32_t DataOffset = 0;
};

// Resets the session record as the main window's construction does (the trend span limit is the
// main window's own part).
void ResetSessionState(TSessionState& state);

}  // namespace vrk
