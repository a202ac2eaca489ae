// Per-record cost of every signal kind the link measures, against the 80 us goal and the
// record's 0.32 s of signal; and the project's complex and real-input transforms at every size
// from 256 to 8192 against FFTW's float ones on the same input (goal: at most 1.5 times).
// The record kinds are timed one after another in turns within each iteration, so that all
// of them see the same machine load; the summary after the runs names the heaviest record
// by measurement, prints every ratio beside its parameters, and the load average.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/load_average.h"
#include "link/dsp/fft.h"
#include "link/dsp/measure_engine.h"
#include "sim/engine/signal.h"

namespace {

using vrk::sim::Record;

constexpr double kRecordGoalUs = 80;
constexpr double kFftGoal = 1.5;
constexpr double kRecordSeconds = 0.32;

using vrk::bench::LoadAverage;

// One kind of record (or packet) as the link meets it, fed to an engine of its own again and
// again, as a steady signal is.
struct Kind {
  const char* name;
  const char* what;  // its parameters, printed beside its figure
};

const Kind kKinds[] = {
    {"sine", "1020 Hz -10 dBm, AM 1 % 50 Hz, PM 0.05 rad 30 Hz, noise -50 dBm; all measurements"},
    {"comb", "38 tones -10 dBm through 300-3400 Hz; response and group delay"},
    {"O.131", "band noise 353-544 Hz -10 dBm, 800-3400 Hz -45 dBm"},
    {"O.42", "four tones -10 dBm"},
    {"noise", "white noise -40 dBm; 255 selective bands"},
    {"impedance", "the comb in the bridge's settling steps"},
    {"echo", "echo record, pulse 20000, echo -20 dB at 40 samples"},
    {"O.81", "one O.81 point packet"},
};
constexpr int kKindCount = static_cast<int>(std::size(kKinds));

class KindFeeder {
 public:
  explicit KindFeeder(int kind) : kind_(kind), eng_(host_, link_) {
    link_.MTTS = -10;
    host_.engine = &eng_;
    eng_.AllocResultBuffers();
    eng_.DeviceCalibr[17] = 0x1FF;
    vrk::sim::Rng rng(1);
    Record r;
    switch (kind) {
      case 0:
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
      default:
        break;
    }
    if (kind == 6) {
      packets_ = vrk::sim::SignalPackets(vrk::sim::EchoRecord(20000, -20, 40, 32), 320, -10);
    } else if (kind == 7) {
      eng_.ResetO81();
      const std::complex<double> ref(3000, 0);
      packets_ = {vrk::sim::O81PacketWords(1000, ref, 2000, ref * std::polar(0.7, -0.4), 1000)};
    } else {
      packets_ = vrk::sim::SignalPackets(r.ToAnalyser(), 320);
    }
    Feed();  // the first record of a kind reports the change of signal
    Feed();
  }
  int16_t Feed() {
    if (kind_ == 5) eng_.In.ImpedanceStep = 1;  // stay in the settling steps
    int16_t code = 0;
    for (auto& p : packets_) code = eng_.DecodePacket(p.data(), static_cast<int16_t>(p.size()));
    return code;
  }

 private:
  int kind_;
  vrk::NullDspHost host_;
  vrk::LinkState link_;
  vrk::MeasureEngine eng_;
  std::vector<std::vector<int16_t>> packets_;
};

// Every kind once per iteration, the order turning by one each time; the median of each kind.
void BM_RecordKinds(benchmark::State& state) {
  std::vector<std::unique_ptr<KindFeeder>> feeders;
  for (int k = 0; k < kKindCount; ++k) feeders.push_back(std::make_unique<KindFeeder>(k));
  std::vector<std::vector<double>> us(kKindCount);
  int turn = 0;
  for (auto _ : state) {
    for (int j = 0; j < kKindCount; ++j) {
      const int k = (turn + j) % kKindCount;
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(feeders[k]->Feed());
      us[k].push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    ++turn;
  }
  for (int k = 0; k < kKindCount; ++k) {
    auto& v = us[k];
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    state.counters[std::string(kKinds[k].name) + "_us"] = v[v.size() / 2];
  }
}
BENCHMARK(BM_RecordKinds)->MinTime(3);

// One kind alone, back to back.
void BM_Record(benchmark::State& state) {
  KindFeeder feeder(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(feeder.Feed());
}
BENCHMARK(BM_Record)->DenseRange(0, kKindCount - 1)->ArgName("kind");

std::vector<float> FftInput() {
  std::vector<float> v(2 * 8192);
  vrk::sim::Rng rng(3);
  for (float& x : v) x = static_cast<float>(rng.Gauss() * 1000.0);
  return v;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// One transform of ours and FFTW's (planned with FFTW_MEASURE, in place like ours) on the same
// input, taking turns within every iteration so that both see the same machine load. Only the
// transforms are timed: the copy of the input into each buffer is not.
// c2c: `size` complex values, kernel exp(+2 pi i jk/n) on both sides (FFTW_BACKWARD).
// r2c: `size` real values; FFTW's r2c has the other sign, which costs nothing either way.
// narrow: ours kept to 256-bit vectors where wider ones are there.
void BM_Fft(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const bool real = state.range(1) == 1;
  vrk::NarrowFftVectorsForTest(state.range(2) == 1);
  const auto in = FftInput();
  const size_t count = real ? static_cast<size_t>(size) : 2 * static_cast<size_t>(size);
  std::vector<float> ours(count);
  float* theirs = fftwf_alloc_real(2 * static_cast<size_t>(size) + 2);
  fftwf_plan plan = real ? fftwf_plan_dft_r2c_1d(
                               size, theirs, reinterpret_cast<fftwf_complex*>(theirs), FFTW_MEASURE)
                         : fftwf_plan_dft_1d(size, reinterpret_cast<fftwf_complex*>(theirs),
                                             reinterpret_cast<fftwf_complex*>(theirs),
                                             FFTW_BACKWARD, FFTW_MEASURE);
  double ownTotal = 0, fftwTotal = 0;
  bool ownFirst = true;
  auto runOwn = [&] {
    std::memcpy(ours.data(), in.data(), count * sizeof(float));
    const auto t0 = std::chrono::steady_clock::now();
    if (real) {
      vrk::RealFft(ours.data(), size / 2, 1);
    } else {
      vrk::ComplexFft(ours.data(), size, 1);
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
BENCHMARK(BM_Fft)
    ->ArgsProduct({benchmark::CreateRange(256, 8192, 2), {0, 1}, {0, 1}})
    ->ArgNames({"size", "real", "narrow"})
    ->UseManualTime();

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

double Counter(const RatioReporter::Figures& f, const std::string& name) {
  const auto it = f.counters.find(name);
  return it == f.counters.end() ? 0 : it->second;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string loadBefore = LoadAverage();
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nload average before %s, after %s\n", loadBefore.c_str(), LoadAverage().c_str());
  if (const auto* f = rep.Find("BM_RecordKinds/min_time:3.000")) {
    std::printf("per record, the kinds in turns (median; goal <= %.0f us):\n", kRecordGoalUs);
    int heaviest = -1;
    double most = 0;
    for (int k = 0; k < kKindCount; ++k) {
      const double us = Counter(*f, std::string(kKinds[k].name) + "_us");
      std::printf("  %-10s %7.1f us  %.2f of the goal  %.4f %% of %.2f s  (%s)\n", kKinds[k].name,
                  us, us / kRecordGoalUs, us / (kRecordSeconds * 1e6) * 100, kRecordSeconds,
                  kKinds[k].what);
      if (us > most) most = us, heaviest = k;
    }
    if (heaviest >= 0)
      std::printf("heaviest record: %s, %.1f us, %.2f of the %.0f us goal\n", kKinds[heaviest].name,
                  most, most / kRecordGoalUs, kRecordGoalUs);
  }
  const char* kinds[] = {"complex (c2c)", "real input (r2c)"};
  const char* widths[] = {"", ", 256-bit vectors only"};
  for (int narrow = 0; narrow <= 1; ++narrow) {
    for (int real = 0; real <= 1; ++real) {
      double worst = 0;
      int worstSize = 0;
      for (int size = 256; size <= 8192; size *= 2) {
        const auto* f =
            rep.Find("BM_Fft/size:" + std::to_string(size) + "/real:" + std::to_string(real) +
                     "/narrow:" + std::to_string(narrow) + "/manual_time");
        if (!f) continue;
        const double own = Counter(*f, "own_us"), fftw = Counter(*f, "fftw_us");
        if (own <= 0 || fftw <= 0) continue;
        std::printf("%5d-point %s own/FFTW float%s: %.2f (%.2f us / %.2f us)\n", size, kinds[real],
                    widths[narrow], own / fftw, own, fftw);
        if (own / fftw > worst) worst = own / fftw, worstSize = size;
      }
      if (worstSize > 0)
        std::printf("  worst %s%s: %.2f at %d points, %.2f of the %.1f goal\n", kinds[real],
                    widths[narrow], worst, worstSize, worst / kFftGoal, kFftGoal);
    }
  }
  return 0;
}
