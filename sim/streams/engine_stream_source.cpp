/*
 * Hands the analyser's commands, calibration and speed to the signal engine's streams, after
 * rebuilding them whenever the reset count has changed.
 */
#include "sim/streams/engine_stream_source.h"

namespace vrk::sim {

void EngineStreamSource::FollowResets(const AnalyserState& state) {
  if (state.resets == resets_) return;
  resets_ = state.resets;
  // Built again from the kept scenario, so nothing that earlier commands set survives.
  streams_ = AnalyserStreams(scenario_);
}

void EngineStreamSource::CommandApplied(const AnalyserState& state,
                                        const std::vector<uint16_t>& words) {
  FollowResets(state);
  streams_.OnCommand(words);
}

void EngineStreamSource::Poll(const AnalyserState& state, uint64_t nowMs,
                              std::vector<std::vector<uint16_t>>& packets) {
  FollowResets(state);
  streams_.SetCalibration(state.calibration);
  streams_.Poll(nowMs, state.baud, packets);
}

}  // namespace vrk::sim
