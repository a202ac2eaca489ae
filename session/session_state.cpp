/*
 * Converts a TimeB to and from its 12-byte stored form and returns part of the session record to
 * its starting values.
 */
#include "session/session_state.h"

#include "platform/byte_order.h"

namespace vrk {

void StoreTimeB(const TimeB& t, std::uint8_t out[kTimeBSize]) {
  le::PutI32(out, t.time);
  le::PutU16(out + 4, t.millitm);
  le::PutI16(out + 6, t.timezone);
  le::PutI16(out + 8, t.dstflag);
  // Zeroed so that old bytes in out don't get stored; LoadTimeB skips bytes 10 and 11.
  le::PutU16(out + 10, 0);  // the record's tail padding
}

TimeB LoadTimeB(const std::uint8_t in[kTimeBSize]) {
  TimeB t;
  t.time = le::GetI32(in);
  t.millitm = le::GetU16(in + 4);
  t.timezone = le::GetI16(in + 6);
  t.dstflag = le::GetI16(in + 8);
  return t;
}

// Fields not assigned here, such as StartTime and the file pointers, keep their values.
void ResetSessionState(TSessionState& state) {
  state.CfgChannelCount = 0;
  state.MeterState = 0;
  state.RefreshStage = 0;
  state.ContentFlags = 0;
  state.Pause = 0;
  state.Stop = 0;
  state.ReplayMode = 0;
  state.Recording = 0;
  state.RecordingStarted = 0;
  state.LastLineType = 10;
  state.OwnGenChanged = 1;
}

}  // namespace vrk
