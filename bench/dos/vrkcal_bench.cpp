// Vrkcal's main loop while the simulated analyser streams sine frames at 115200 bit/s on a
// pseudo-terminal: passes a second, set against the 11 520 a byte-at-a-time receiver needs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/vrkcal/core/vrkcal.h"
#include "link/identification.h"
#include "platform/pty.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"

namespace {

// Runs the whole program once against a simulator on the master end of the pseudo-terminal, with a
// key script in place of a user; the figures come from the program's own loop statistics, so
// start-up is not mixed in.
void MainLoopWhileStreaming(benchmark::State& state) {
  vrk::PtyPair pty;
  if (!pty.Open()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  vrk::sim::Scenario scenario;
  std::string error;
  vrk::sim::ParseScenario("loss=0 noise=-70 seed=2", scenario, error);
  vrk::sim::EngineStreamSource streams(scenario);
  vrk::sim::AnalyserSim sim(vrk::kDefaultIdentificationText);
  sim.SetStreamSource(&streams);
  sim.Start(pty.MasterFd());
  // A writable array, because mkstemp replaces the X's in place with the name it created.
  char keys[] = "/tmp/vrkcal-bench-keys-XXXXXX";
  const int fd = mkstemp(keys);
  // The argument sets how long the script pauses between seeing "Сек=" and sending key 27 (Esc):
  // 5000 gives "pause 5000".
  const std::string script = "wait продолжение=<Enter>\ntype \\r\nwait Сек=\npause " +
                             std::to_string(state.range(0)) + "\nkey 27\n";
  // A failed mkstemp skips the write, and a short write counts as failure too.
  if (fd < 0 || write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
    state.SkipWithError("no key script");
    return;
  }
  close(fd);
  // Set before VrkcalMain is entered, replacing values inherited from the shell.
  setenv("VRK_SCREEN", "headless", 1);
  setenv("VRK_SOUND", "off", 1);
  setenv("VRK_KEYS", keys, 1);
  setenv("VRK_COM2", pty.SlavePath().c_str(), 1);
  std::string arg0 = "vrkcal";
  std::vector<char*> argv{arg0.data()};
  for (auto _ : state) vrk::dos::VrkcalMain(1, argv.data());
  sim.Stop();
  std::remove(keys);
  const auto stats = vrk::dos::VrkcalMainLoopStats();
  const double seconds = stats.ms / 1000.0;
  // 57600 passes in 5000 ms give 11520 a second, so x_needed is 1; zero time yields 0 instead of a
  // division by zero.
  state.counters["passes_per_s"] = seconds > 0 ? stats.passes / seconds : 0;
  state.counters["x_needed"] = seconds > 0 ? stats.passes / seconds / 11520.0 : 0;
  state.counters["frames"] = static_cast<double>(stats.frames);
}
BENCHMARK(MainLoopWhileStreaming)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
