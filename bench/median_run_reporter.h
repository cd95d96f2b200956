#pragma once
// Ratios of two benchmarks measured in one program. Each side runs
// kRatioRuns times, the repetitions of all benchmarks interleaved in a
// random order, and each side's median is kept: both sides then see the
// same machine (other programs, the disk's flushes) at the same moments, and
// no single lucky or unlucky run moves the figure. With 15 runs a side, two
// runs of `make bench` on one machine agree within a tenth of each bound;
// the fastest of five, run side after side, did not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

constexpr int kRatioRuns = 15;

class MedianRunReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string& name = run.run_name.function_name;
      seconds[name] = Median(runs_[name], run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Benchmark name -> its median run (real time), in the benchmark's time unit.
  std::map<std::string, double> seconds;

 private:
  static double Median(std::vector<double>& kept, double value) {
    kept.push_back(value);
    std::vector<double> sorted = kept;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    return sorted[sorted.size() / 2];
  }
  std::map<std::string, std::vector<double>> runs_;
};

// benchmark::Initialize with the repetitions of every benchmark interleaved
// (a flag given on the command line still wins, as it comes later).
inline void InitializeInterleaved(int* argc, char** argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static std::vector<char*> args;
  args.assign(argv, argv + *argc);
  args.insert(args.begin() + 1, interleave);
  args.push_back(nullptr);
  int count = *argc + 1;
  benchmark::Initialize(&count, args.data());
}
