#include "mainwin/session_state.h"

namespace vrk {

TSessionState SessionState;
std::atomic<std::uint8_t> EndRequested{0};
std::uint8_t StartTimeKnown = 0;

namespace {
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
}  // namespace

void StoreTimeB(const TimeB& t, std::uint8_t out[kTimeBSize]) {
  const auto s = static_cast<std::uint32_t>(t.time);
  Put16(out, static_cast<std::uint16_t>(s));
  Put16(out + 2, static_cast<std::uint16_t>(s >> 16));
  Put16(out + 4, t.millitm);
  Put16(out + 6, static_cast<std::uint16_t>(t.timezone));
  Put16(out + 8, static_cast<std::uint16_t>(t.dstflag));
  Put16(out + 10, 0);  // the record's tail padding
}

TimeB LoadTimeB(const std::uint8_t in[kTimeBSize]) {
  TimeB t;
  t.time = static_cast<std::int32_t>(Get16(in) | (static_cast<std::uint32_t>(Get16(in + 2)) << 16));
  t.millitm = Get16(in + 4);
  t.timezone = static_cast<std::int16_t>(Get16(in + 6));
  t.dstflag = static_cast<std::int16_t>(Get16(in + 8));
  return t;
}

void ResetSessionState() {
  SessionState.CfgChannelCount = 0;
  SessionState.MeterState = 0;
  SessionState.RefreshStage = 0;
  SessionState.ContentFlags = 0;
  SessionState.Pause = 0;
  SessionState.Stop = 0;
  SessionState.ReplayMode = 0;
  SessionState.Recording = 0;
  SessionState.RecordingStarted = 0;
  SessionState.LastLineType = 10;
  SessionState.OwnGenChanged = 1;
}

}  // namespace vrk
