#pragma once
// Each benchmark's median repetition, for the figures a program prints
// from its Google Benchmark runs (the ratios are measured apart, in
// alternating_ratio.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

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
