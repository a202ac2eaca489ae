// Per-record cost of each signal kind against the record's 0.32 s of signal, and the
// 4096-point transform against FFTW on the same input. Prints both ratios after the runs.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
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

void BM_OurFft4096(benchmark::State& state) {
  const auto in = FftInput();
  std::vector<float> d(in.size());
  for (auto _ : state) {
    d = in;
    vrk::ComplexFft(d.data(), 4096, 1);
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_OurFft4096);

void BM_Fftw4096(benchmark::State& state) {
  const auto in = FftInput();
  fftw_complex* buf = fftw_alloc_complex(4096);
  fftw_plan plan = fftw_plan_dft_1d(4096, buf, buf, FFTW_BACKWARD, FFTW_MEASURE);
  for (auto _ : state) {
    for (int i = 0; i < 4096; ++i) {
      buf[i][0] = in[2 * i];
      buf[i][1] = in[2 * i + 1];
    }
    fftw_execute(plan);
    benchmark::DoNotOptimize(buf);
  }
  fftw_destroy_plan(plan);
  fftw_free(buf);
}
BENCHMARK(BM_Fftw4096);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.iterations > 0) seconds[r.benchmark_name()] = r.GetAdjustedRealTime() * 1e-9;
    }
    ConsoleReporter::ReportRuns(runs);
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
    const auto it = rep.seconds.find("BM_Record/kind:" + std::to_string(k));
    if (it != rep.seconds.end()) {
      std::printf("  %-10s %.5f %%\n", names[k], it->second / 0.32 * 100.0);
    }
  }
  const auto a = rep.seconds.find("BM_OurFft4096"), b = rep.seconds.find("BM_Fftw4096");
  if (a != rep.seconds.end() && b != rep.seconds.end()) {
    std::printf("4096-point transform / FFTW: %.2f\n", a->second / b->second);
  }
  return 0;
}
