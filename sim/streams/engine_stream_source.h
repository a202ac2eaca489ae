#pragma once
// Feeds the simulated analyser with the signal engine's measurement streams.
#include "sim/engine/streams.h"
#include "sim/vrk5sim/core/analyser_sim.h"

namespace vrk::sim {

// The scenario the simulator uses when none is given: a clean line with a little noise.
inline constexpr const char* kDefaultScenario = "loss=0 noise=-70 seed=1";

class EngineStreamSource : public StreamSource {
 public:
  explicit EngineStreamSource(const Scenario& scenario) : scenario_(scenario), streams_(scenario) {}
  void CommandApplied(const AnalyserState& state, const std::vector<uint16_t>& words) override;
  void Poll(const AnalyserState& state, uint64_t nowMs,
            std::vector<std::vector<uint16_t>>& packets) override;

 private:
  // A reset of the analyser (ESC 'Z') starts the streams afresh.
  void FollowResets(const AnalyserState& state);

  Scenario scenario_;
  AnalyserStreams streams_;
  int resets_ = 0;
};

}  // namespace vrk::sim
