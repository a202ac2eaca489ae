#pragma once
// What the trend window and the large digits read of a frame: the results record and the
// session's clock and state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vrk {

// The session's start time as the frame clock keeps it: seconds, milliseconds, the zone in
// minutes west of UTC and the daylight-saving flag.
struct SessionStartTime {
  int64_t time = 0;
  int32_t millitm = 0;
  int32_t timezone = 0;
  int32_t dstflag = 0;
};

// What an update reads of the current frame and session.
struct TrendInputs {
  const uint8_t* results = nullptr;  // the results record's bytes
  size_t size = 0;
  // Keeps the bytes alive for as long as any copy of these inputs lives, when they were made
  // for this update (each read of the record makes its own).
  std::shared_ptr<const std::vector<uint8_t>> image;
  int signalType = -999;
  int32_t timeSec = 0;
  SessionStartTime start;
  bool paused = false;
  bool replay = false;
};

}  // namespace vrk
