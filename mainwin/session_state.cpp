/*
 * Holds the one session record and start and end flags, turns a time stamp into a fixed byte
 * record and back, and returns the session to its idle values.
 */
#include "mainwin/session_state.h"

#include "platform/byte_order.h"

namespace vrk {

TSessionState SessionState;
std::atomic<std::uint8_t> EndRequested{0};
std::uint8_t StartTimeKnown = 0;

void StoreTimeB(const TimeB& t, std::uint8_t out[kTimeBSize]) {
  le::PutI32(out, t.time);
  le::PutU16(out + 4, t.millitm);
  le::PutI16(out + 6, t.timezone);
  le::PutI16(out + 8, t.dstflag);
  le::PutU16(out + 10, 0);  // the record's tail padding
}

// Reads the offsets StoreTimeB writes; bytes 10 and 11 are skipped.
TimeB LoadTimeB(const std::uint8_t in[kTimeBSize]) {
  TimeB t;
  t.time = le::GetI32(in);
  t.millitm = le::GetU16(in + 4);
  t.timezone = le::GetI16(in + 6);
  t.dstflag = le::GetI16(in + 8);
  return t;
}

// MainForm, WorkMutex, EndRequested and StartTimeKnown keep their values across a reset.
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
