// Per-record cost of each signal kind against the record's 0.32 s of signal, and the
// 4096-point complex and real-input transforms against FFTW's float ones on the same input.
// Prints the record shares, the heaviest record and both transform ratios after the runs.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "link/dsp/fft.h"
#include "link/dsp/measure_engine.h"
#include "sim/engine/signal.h"

namespace {

using vrk::sim::Record;

Record MakeRecord(int kind) {
  vrk::sim::Rng rng(1);
  Record r;
  switch (kind) {
    case 0:  // sine with noise: the heaviest path (harmonics, jitter)
      r.AddModulatedTone(vrk::sim::SinePeak(-10, 0), 1020, 0.01, 50, 0.05, 30);
      r.AddGaussian(-50, 0, rng);
      break;
    case 1:
    case 5:
      r.AddComb(-10, 0, vrk::sim::BandLine(300, 3400));
      break;
    case 2:
      r.AddCombNoise(-10, 0, 353, 544, rng);
      r.AddCombNoise(-45, 0, 800, 3400, rng);
      break;
    case 3:
      r.AddO42(-10, 0);
      break;
    case 4:
      r.AddGaussian(-40, 0, rng);
      break;
  }
  return r;
}

void BM_Record(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  vrk::NullDspHost host;
  vrk::LinkState link;
  link.MTTS = -10;
  vrk::MeasureEngine eng(host, link);
  host.engine = &eng;
  eng.AllocResultBuffers();
  eng.DeviceCalibr[17] = 0x1FF;
  std::vector<std::vector<int16_t>> packets;
  if (kind == 6) {
    packets = vrk::sim::SignalPackets(vrk::sim::EchoRecord(20000, -20, 40, 32), 320, -10);
  } else {
    packets = vrk::sim::SignalPackets(MakeRecord(kind).ToAnalyser(), 320);
  }
  auto feed = [&] {
    int16_t code = 0;
    for (auto& p : packets) code = eng.DecodePacket(p.data(), 68);
    return code;
  };
  feed();
  if (kind == 5) eng.In.ImpedanceStep = 1;
  for (auto _ : state) {
    if (kind == 5) eng.In.ImpedanceStep = 1;  // stay in the settling steps
    benchmark::DoNotOptimize(feed());
  }
}
BENCHMARK(BM_Record)->DenseRange(0, 6)->ArgName("kind");

std::vector<float> FftInput() {
  std::vector<float> v(8192);
  vrk::sim::Rng rng(3);
  for (float& x : v) x = static_cast<float>(rng.Gauss() * 1000.0);
  return v;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// One 4096-point float transform of ours and FFTW's (planned with FFTW_MEASURE, in place like
// ours) on the same input, taking turns within every iteration so that both see the same
// machine load. Only the transforms are timed: the copy of the input into each buffer is not.
// c2c: 4096 complex values, kernel exp(+2 pi i jk/n) on both sides (FFTW_BACKWARD).
// r2c: 4096 real values; FFTW's r2c has the other sign, which costs nothing either way.
// narrow: ours kept to 256-bit vectors where wider ones are there.
void BM_Fft4096(benchmark::State& state) {
  const bool real = state.range(0) == 1;
  vrk::NarrowFftVectorsForTest(state.range(1) == 1);
  const auto in = FftInput();
  const size_t count = real ? 4096 : 8192;
  std::vector<float> ours(count);
  float* theirs = fftwf_alloc_real(8192 + 2);
  fftwf_plan plan = real ? fftwf_plan_dft_r2c_1d(
                               4096, theirs, reinterpret_cast<fftwf_complex*>(theirs), FFTW_MEASURE)
                         : fftwf_plan_dft_1d(4096, reinterpret_cast<fftwf_complex*>(theirs),
                                             reinterpret_cast<fftwf_complex*>(theirs),
                                             FFTW_BACKWARD, FFTW_MEASURE);
  double ownTotal = 0, fftwTotal = 0;
  bool ownFirst = true;
  auto runOwn = [&] {
    std::memcpy(ours.data(), in.data(), count * sizeof(float));
    const auto t0 = std::chrono::steady_clock::now();
    if (real) {
      vrk::RealFft(ours.data(), 2048, 1);
    } else {
      vrk::ComplexFft(ours.data(), 4096, 1);
    }
    benchmark::DoNotOptimize(ours.data());
    const double t = Seconds(t0, std::chrono::steady_clock::now());
    ownTotal += t;
    return t;
  };
  auto runFftw = [&] {
    std::memcpy(theirs, in.data(), count * sizeof(float));
    const auto t0 = std::chrono::steady_clock::now();
    fftwf_execute(plan);
    benchmark::DoNotOptimize(theirs);
    const double t = Seconds(t0, std::chrono::steady_clock::now());
    fftwTotal += t;
    return t;
  };
  for (auto _ : state) {
    double t = 0;
    if (ownFirst) {
      t = runOwn() + runFftw();
    } else {
      t = runFftw() + runOwn();
    }
    ownFirst = !ownFirst;
    state.SetIterationTime(t);
  }
  using benchmark::Counter;
  state.counters["own_us"] = Counter(ownTotal * 1e6, Counter::kAvgIterations);
  state.counters["fftw_us"] = Counter(fftwTotal * 1e6, Counter::kAvgIterations);
  state.counters["own/fftw"] = fftwTotal > 0 ? ownTotal / fftwTotal : 0.0;
  fftwf_destroy_plan(plan);
  fftwf_free(theirs);
  vrk::NarrowFftVectorsForTest(false);
}
BENCHMARK(BM_Fft4096)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"real", "narrow"})->UseManualTime();

// Keeps the figures of each benchmark: its single run, or under --benchmark_repetitions the
// median aggregate (the per-repetition rows are ignored then).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double seconds = 0;
    std::map<std::string, double> counters;
    bool fromMedian = false;
  };
  std::map<std::string, Figures> rows;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      Figures& f = rows[r.run_name.str()];
      if (f.fromMedian && !median) continue;
      f.fromMedian = median;
      f.seconds = r.GetAdjustedRealTime() * 1e-9;
      for (const auto& [name, c] : r.counters) f.counters[name] = c.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const Figures* Find(const std::string& name) const {
    const auto it = rows.find(name);
    return it == rows.end() ? nullptr : &it->second;
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  const char* names[] = {"sine", "comb", "O.131", "O.42", "noise", "impedance", "echo"};
  std::printf("\nper-record time / 0.32 s of signal:\n");
  for (int k = 0; k <= 6; ++k) {
    if (const auto* f = rep.Find("BM_Record/kind:" + std::to_string(k))) {
      std::printf("  %-10s %.5f %%\n", names[k], f->seconds / 0.32 * 100.0);
    }
  }
  if (const auto* f = rep.Find("BM_Record/kind:0")) {
    std::printf("heaviest record (sine + noise, all measurements): %.1f us (goal <= 80 us)\n",
                f->seconds * 1e6);
  }
  const char* kinds[] = {"complex (c2c)", "real input (r2c)"};
  const char* widths[] = {"", ", 256-bit vectors only"};
  for (int narrow = 0; narrow <= 1; ++narrow) {
    for (int k = 0; k <= 1; ++k) {
      const auto* f = rep.Find("BM_Fft4096/real:" + std::to_string(k) +
                               "/narrow:" + std::to_string(narrow) + "/manual_time");
      if (!f) continue;
      const double own = f->counters.count("own_us") ? f->counters.at("own_us") : 0;
      const double fftw = f->counters.count("fftw_us") ? f->counters.at("fftw_us") : 0;
      if (own > 0 && fftw > 0) {
        std::printf("4096-point %s own/FFTW float%s: %.2f (%.2f us / %.2f us, goal <= 1.5)\n",
                    kinds[k], widths[narrow], own / fftw, own, fftw);
      }
    }
  }
  return 0;
}
