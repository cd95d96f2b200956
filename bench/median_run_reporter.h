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
      std::vector<double>& kept = all_[run.run_name.function_name];
      kept.push_back(run.GetAdjustedRealTime());
      std::vector<double> sorted = kept;
      std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
      seconds[run.run_name.function_name] = sorted[sorted.size() / 2];
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;  // benchmark name -> median run, in the benchmark's time unit

 private:
  std::map<std::string, std::vector<double>> all_;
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
