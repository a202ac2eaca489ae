// Time to draw what the views hand the chart: a 2048-bin stairs-area spectrum, 28 trend series
// of 100 000 and of 1 000 000 points each (with the resident memory per point), all into an
// 800x400 chart drawn synchronously; and frames of the trend window: 28 trends live at the
// 30-minute cut-off in visible windows of 1.5, 10 and 30 minutes, 28 replayed trends at the
// 100-day cut-off, one replayed trend at the 100-day cut-off, 28 long replayed trends, and a
// replay of a long recording across the 100-day cut-off.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench/load_average.h"
#include "chart/chart.h"
#include "link/results_block.h"
#include "results/core/byte_io.h"
#include "results/core/result_codec.h"
#include "views/trend_window.h"

namespace {

using vrk::chart::Chart;
using vrk::chart::SeriesKind;

constexpr double kTrendFrameGoalMs = 3;  // a frame of the trend window, update and redraw

// This thread's CPU time, ms: what a frame costs the UI thread whatever else the machine runs.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The median and the mean of v.
std::pair<double, double> MedianMean(std::vector<double> v) {
  double sum = 0;
  for (double x : v) sum += x;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return {v[v.size() / 2], sum / static_cast<double>(v.size())};
}

using vrk::bench::LoadAverage;

// Resident set size of this process, bytes.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  double total = 0, resident = 0;
  statm >> total >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void SpectrumRepaint(benchmark::State& state) {
  Chart chart;
  chart.Widget()->resize(800, 400);
  chart.Widget()->show();  // a chart is drawn only where it can be seen
  chart.LeftAxis().SetMinMax(-140, 20);
  chart.LeftAxis().SetIncrement(0.2);
  chart.BottomAxis().SetMinMax(0, 6400);
  chart.BottomAxis().SetIncrement(20);
  auto* s = chart.AddSeries(SeriesKind::StairsArea);
  s->SetColor(vrk::clLime);
  std::vector<double> xs(2048), ys(2048);
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2048; ++i) {
      xs[i] = i * 3.125;
      ys[i] = -110 + 10 * std::sin(i * 0.05 + frame) + (i == 326 ? 100 : 0);
    }
    s->Assign(xs, ys);  // a new frame each time, as the spectrum window refills
    chart.Repaint();
    ++frame;
  }
}
BENCHMARK(SpectrumRepaint)->Unit(benchmark::kMillisecond);

void TrendsRepaint(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  Chart chart;
  chart.Widget()->resize(800, 400);
  chart.Widget()->show();  // a chart is drawn only where it can be seen
  chart.LeftAxis().SetMinMax(-140, 80);
  chart.LeftAxis().SetIncrement(0.2);
  chart.BottomAxis().SetDateTime(true);
  const double t0 = 45000, step = 1.0 / 86400;
  chart.BottomAxis().SetMinMax(t0, t0 + points * step);
  const double before = ResidentBytes();
  for (int k = 0; k < 28; ++k) {
    auto* s = chart.AddSeries(SeriesKind::Line);
    s->SetColor(static_cast<vrk::TColor>(0x101010 * (k % 15) + 0x40));
    std::vector<double> xs(points), ys(points);
    for (int i = 0; i < points; ++i) {
      xs[i] = t0 + i * step;
      // A trend value is a float of the record.
      ys[i] = static_cast<float>(-60 + k * 4 + 3 * std::sin(i * 0.001 * (k + 1)));
    }
    s->Assign(std::move(xs), std::move(ys));
  }
  chart.Repaint();  // a first draw, so that all the drawing's own memory is counted
  state.counters["bytes_per_point"] = (ResidentBytes() - before) / (28.0 * points);
  double stored = 0;
  for (int k = 0; k < chart.SeriesCount(); ++k) stored += chart.Series(k)->PointBytes();
  state.counters["stored_bytes_per_point"] = stored / (28.0 * points);
  int frame = 0;
  for (auto _ : state) {
    // One new point per series and frame, as during a session.
    for (int k = 0; k < chart.SeriesCount(); ++k)
      chart.Series(k)->Add(t0 + (points + frame) * step, -60 + k * 4);
    chart.Repaint();
    ++frame;
  }
}
BENCHMARK(TrendsRepaint)->Arg(100000)->Arg(1000000)->Iterations(40)->Unit(benchmark::kMillisecond);

// A frame as the trend window takes it: 28 parameters of a harmonic signal, each series
// already holding 100 000 points (a long replay), one new point each, then the redraw.
struct RunningSession : vrk::ChartWindowHost {
  bool StartButtonEnabled() const override { return false; }
};

// A trend window fed one record per frame: `count` parameters of a harmonic signal, each
// series already holding `points` points evenly over `span` days up to the first frame, so
// that every new point trims one at the front (30 minutes live, 100 days in replay), the
// visible time window `windowMinutes` wide (0: the window's own 1.5 minutes). Each frame is
// timed, the update and the redraw, in the thread's CPU time (the goal's measure: 3 ms of CPU
// a frame) and on the wall clock; the mean CPU time goes beside the goal.
void TrendFrames(benchmark::State& state, bool replay, int count, int points, double span,
                 float windowMinutes = 0, bool stroked = false) {
  RunningSession host;
  vrk::SetChartWindowHost(&host);
  {
    vrk::TForm_Signal w;
    w.resize(800, 400);
    w.show();
    w.Chart1.DirectWideLines = !stroked;
    std::vector<uint8_t> record(23896, 0);
    vrk::TrendInputs in;
    in.results = record.data();
    in.size = record.size();
    in.signalType = 326;
    in.replay = replay;
    in.start.time = 1700000000;
    in.timeSec = 100000;
    w.Inputs = [&] { return in; };
    std::vector<int> params;
    for (int n : vrk::ParamsOfMode(326))
      if (static_cast<int>(params.size()) < count) params.push_back(n);
    const double now = vrk::TrendFrameTime(in.start, in.timeSec);
    for (int n : params) {
      w.SelectParameter(nullptr, n, vrk::clRed);
      std::vector<double> xs(points), ys(points);
      for (int i = 0; i < points; ++i) {
        xs[i] = now - span + (span - 1.0 / 86400) * i / points;  // the last one a second ago
        ys[i] = std::sin(i * 0.01 + n);
      }
      w.ParamSeries[n]->Assign(std::move(xs), std::move(ys));
    }
    if (windowMinutes > 0) w.SetTimeWindow(windowMinutes);
    w.UpdateGraph();
    w.Chart1.Repaint();
    float v = 0;
    std::vector<double> wall, cpu;
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ThreadCpuMs();
      ++in.timeSec;
      v += 0.5f;  // a new value each frame: no merging
      for (size_t off = 0x4020; off < 0x4070; off += 4) std::memcpy(&record[off], &v, 4);
      w.UpdateGraph();
      w.Chart1.Repaint();
      cpu.push_back(ThreadCpuMs() - c0);
      wall.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["points"] = w.ParamSeries[params[0]]->Count();
    state.counters["series"] = static_cast<double>(params.size());
    state.counters["window_min"] = w.TimeWindowMinutes;
    const auto [cpuMedian, cpuMean] = MedianMean(cpu);
    const auto [wallMedian, wallMean] = MedianMean(wall);
    state.counters["cpu_p50_ms"] = cpuMedian;
    state.counters["cpu_mean_ms"] = cpuMean;
    state.counters["cpu/goal"] = cpuMean / kTrendFrameGoalMs;
    state.counters["wall_p50_ms"] = wallMedian;
    state.counters["wall_mean_ms"] = wallMean;
  }
  vrk::SetChartWindowHost(nullptr);
}

// 28 parameters, 100 000 points each in replay (the visible 30 minutes hold few of them).
void TrendWindowFrame(benchmark::State& state) {
  TrendFrames(state, true, 28, 100000, 100000 / 86400.0);
}
BENCHMARK(TrendWindowFrame)->Unit(benchmark::kMillisecond);

// 28 trends at one point a second over the 30-minute live cut-off, the visible window
// window_s seconds wide (90: the window's own 1.5 minutes; 1800: the widest, every point in
// view).
void TrendWindowLiveAtCutoff(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  TrendFrames(state, false, 28, 1800, 0.0208333332,
              seconds == 90 ? 0.0f : static_cast<float>(seconds) / 60.0f);
}
BENCHMARK(TrendWindowLiveAtCutoff)
    ->ArgName("window_s")
    ->Arg(90)
    ->Arg(600)
    ->Arg(1800)
    ->Unit(benchmark::kMillisecond);

// The anchor of the 30-minute case, in the same run: its lines stroked by the painter, joins
// and all, as they were drawn before.
void TrendWindowLiveAtCutoffStroked(benchmark::State& state) {
  TrendFrames(state, false, 28, 1800, 0.0208333332, 30.0f, true);
}
BENCHMARK(TrendWindowLiveAtCutoffStroked)->Unit(benchmark::kMillisecond);

// 28 replayed trends at the 100-day cut-off, a point a minute (144 000 each), the widest
// visible window (30 minutes).
void TrendWindowReplayAtCutoff(benchmark::State& state) {
  TrendFrames(state, true, 28, 144000, 100.0, 30.0f);
}
BENCHMARK(TrendWindowReplayAtCutoff)->Unit(benchmark::kMillisecond);

// One replayed trend of N points over 100 days, at the cut-off: the frame cost must not grow
// with N.
void TrendReplayAtCutoff(benchmark::State& state) {
  TrendFrames(state, true, 1, static_cast<int>(state.range(0)), 100.0);
}
BENCHMARK(TrendReplayAtCutoff)
    ->Arg(1000000)
    ->Arg(27000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3000);

// A long recording replayed: `records` sine records 6 s apart (about 170 days for 2.5 million),
// written as a result pair with the recorder's encoders and read back entry by entry as the
// replay reads them, every parameter of the mode in the trend window. The frames are timed,
// redraw included, in windows of 1000: early, either side of the 100-day cut-off and late;
// between the windows each frame is read and fed, and every 100th drawn. The per-frame cost
// must stay the same across the cut-off (after_vs_before and late_vs_early about 1).
void LongReplay(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  constexpr int kStep = 6;  // seconds between records
  QTemporaryDir dir;
  const std::string indexPath = (dir.path() + "/long.vwd").toStdString();
  const std::string dataPath = (dir.path() + "/long.vwr").toStdString();
  vrk::ResultHeader header;
  header.start.time = 1700000000;
  header.version = "6.07";
  {
    std::FILE* index = std::fopen(indexPath.c_str(), "wb");
    std::FILE* data = std::fopen(dataPath.c_str(), "wb");
    const auto head = vrk::EncodeHeader(header);
    std::fwrite(head.data(), 1, head.size(), data);
    long offset = static_cast<long>(head.size());
    vrk::RecordItemSet items{};
    items[2] = 1;  // the main results
    auto r = std::make_unique<vrk::TResultsBlock>();
    r->SignalType = r->ResultCode = 326;
    vrk::DeviceSettings ui;
    vrk::RecordExtras extras;
    for (int i = 0; i < records; ++i) {
      vrk::SineMainBlock& m = r->SineMain;
      const float v = static_cast<float>(i % 977) * 0.01f;  // a new value each record
      m.Noise = -70 - v, m.NoisePs = -72 - v, m.SignalLevel = -10 + v, m.Frequency = 1000 + v;
      m.SignalNoise = 60 + v, m.SignalNoisePs = 62 + v, m.FrequencyShift = v;
      for (int k = 0; k < 3; ++k) m.KPercent[k] = m.PhaseJitter[k] = m.AmplJitter[k] = v + k;
      r->TimeSec = i * kStep;
      const auto record = vrk::EncodeWinRecord(vrk::kRecorderFlags, items, *r, ui, extras);
      vrk::ResultIndexEntry e;
      e.timeSec = r->TimeSec;
      e.resultCode = 326;
      e.flags = vrk::kRecorderFlags;
      e.offset = static_cast<int32_t>(offset);
      const auto entry = vrk::EncodeIndexEntry(e);
      std::fwrite(record.data(), 1, record.size(), data);
      std::fwrite(entry.data(), 1, entry.size(), index);
      offset += static_cast<long>(record.size());
    }
    std::fclose(index);
    std::fclose(data);
  }

  RunningSession host;
  vrk::SetChartWindowHost(&host);
  {
    vrk::TForm_Signal w;
    w.resize(800, 400);
    w.show();
    std::vector<uint8_t> image(vrk::kResultsBlockSize);
    vrk::TrendInputs in;
    in.results = image.data();
    in.size = image.size();
    in.replay = true;
    in.start.time = header.start.time;
    w.Inputs = [&] { return in; };
    std::vector<int> params(vrk::ParamsOfMode(326).begin(), vrk::ParamsOfMode(326).end());
    if (params.size() > 28) params.resize(28);
    for (int n : params) w.SelectParameter(nullptr, n, vrk::clRed);

    std::FILE* index = std::fopen(indexPath.c_str(), "rb");
    std::FILE* data = std::fopen(dataPath.c_str(), "rb");
    auto r = std::make_unique<vrk::TResultsBlock>();
    vrk::RecordItemSet items{};
    vrk::DeviceSettings ui;
    vrk::RecordExtras extras;
    vrk::RecordSeen seen;
    // One replay step: the entry, its record, the trend window's update, the redraw if asked.
    auto frame = [&](bool draw) {
      uint8_t bytes[vrk::kIndexEntrySize];
      if (std::fread(bytes, 1, sizeof bytes, index) != sizeof bytes) return false;
      const vrk::ResultIndexEntry e = vrk::DecodeIndexEntry(bytes);
      if (std::fseek(data, e.offset, SEEK_SET) != 0) return false;
      vrk::StreamSource source(data);
      r->TimeSec = e.timeSec;
      r->ResultCode = r->SignalType = e.resultCode;
      if (!vrk::DecodeWinRecord(source, e.flags, e.resultCode, false, items, *r, ui, extras, seen))
        return false;
      vrk::StoreResultsBlock(*r, image.data());
      in.timeSec = r->TimeSec;
      in.signalType = r->SignalType;
      w.UpdateGraph();
      if (draw) w.Chart1.Repaint();
      return true;
    };
    const int cut = 100 * 86400 / kStep;  // the first frame past the cut-off
    struct Window {
      const char* name;
      int from;
      double ms = 0;
    };
    std::vector<Window> windows = {{"early_ms", records / 20},
                                   {"before_cutoff_ms", cut - 1000},
                                   {"after_cutoff_ms", cut + 1000},
                                   {"late_ms", records - 1000}};
    for (auto _ : state) {
      int i = 0;
      for (Window& win : windows) {
        for (; i < win.from; ++i) frame(i % 100 == 0);
        const auto t0 = std::chrono::steady_clock::now();
        for (int end = i + 1000; i < end; ++i) frame(true);
        win.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count() /
                 1000;
      }
      double total = 0;
      for (const Window& win : windows) total += win.ms;
      state.SetIterationTime(total / static_cast<double>(windows.size()) / 1000);
    }
    for (const Window& win : windows) state.counters[win.name] = win.ms;
    state.counters["after_vs_before"] = windows[2].ms / windows[1].ms;
    state.counters["late_vs_early"] = windows.back().ms / windows.front().ms;
    state.counters["points"] = w.ParamSeries[params[0]]->Count();
    state.counters["series"] = static_cast<double>(params.size());
    std::fclose(index);
    std::fclose(data);
  }
  vrk::SetChartWindowHost(nullptr);
}
BENCHMARK(LongReplay)->Arg(2500000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keeps the trend frames' figures for the summary after the runs.
class TrendReporter : public benchmark::ConsoleReporter {
 public:
  std::vector<std::pair<std::string, std::map<std::string, double>>> rows;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.counters.count("cpu_mean_ms") == 0) continue;
      std::map<std::string, double> c;
      for (const auto& [name, v] : r.counters) c[name] = v.value;
      rows.emplace_back(r.benchmark_name(), c);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const std::string before = LoadAverage();
  TrendReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nload average before %s, after %s\n", before.c_str(), LoadAverage().c_str());
  std::printf(
      "trend frames (28 series unless said; add + redraw into an 800x400 window), CPU "
      "time of the UI thread a frame against the %.0f ms goal:\n",
      kTrendFrameGoalMs);
  double direct = 0, stroked = 0;
  for (const auto& [name, c] : rep.rows) {
    std::printf(
        "  %-44s %8.0f points/series, window %5.1f min: mean %6.2f ms (%.2f of the goal), "
        "p50 %6.2f ms, wall p50 %6.2f ms\n",
        name.c_str(), c.at("points"), c.at("window_min"), c.at("cpu_mean_ms"), c.at("cpu/goal"),
        c.at("cpu_p50_ms"), c.at("wall_p50_ms"));
    if (name == "TrendWindowLiveAtCutoff/window_s:1800") direct = c.at("cpu_mean_ms");
    if (name == "TrendWindowLiveAtCutoffStroked") stroked = c.at("cpu_mean_ms");
  }
  if (direct > 0 && stroked > 0)
    std::printf("30-minute window, lines written directly / stroked by the painter: %.3f\n",
                direct / stroked);
  benchmark::Shutdown();
  return 0;
}
