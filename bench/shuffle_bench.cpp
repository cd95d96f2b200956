// Shuffling a pack of the largest size a pack can number (32767 pairs) against
// one of 1000. The rejection method costs about n log n draws, so the ratio
// stays near 48; a scan for repeats would make it over a thousand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/random_source.h"
#include "display/shuffle_order.h"

namespace {

constexpr double kBound = 60.0;

void BM_Shuffle(benchmark::State& state) {
  const int pairCount = static_cast<int>(state.range(0));
  std::vector<int> order;
  int minute = 0;
  for (auto _ : state) {
    // A session at each minute in turn. One seed over and over would let the
    // branch predictor learn the small shuffle's rejections by heart.
    RandomSource random(-1 - minute);
    minute = (minute + 1) % 60;
    random.Skip();
    ShuffleOrder(order, pairCount, random);
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_Shuffle)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration, in seconds, by pair count.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      std::string name = run.benchmark_name();
      secondsPerShuffle[name.substr(name.find('/') + 1)] = run.real_accumulated_time / run.iterations;
    }
  }
  std::map<std::string, double> secondsPerShuffle;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto small = reporter.secondsPerShuffle.find("1000");
  auto large = reporter.secondsPerShuffle.find("32767");
  if (small == reporter.secondsPerShuffle.end() || large == reporter.secondsPerShuffle.end()) return 0;
  double ratio = large->second / small->second;
  std::printf("shuffle 32767 pairs / 1000 pairs: %.1f (bound %.0f) %s\n", ratio, kBound,
              ratio <= kBound ? "within bound" : "OVER BOUND");
  return ratio <= kBound ? 0 : 1;
}
