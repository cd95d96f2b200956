#pragma once
// A console reporter that also keeps each benchmark's fastest run (real time
// per iteration): other programs on the machine and the disk's flushes only
// ever add time, so the fastest of several runs is the steadiest figure for
// a ratio measured in the same program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class FastestRunReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto [kept, added] = seconds.emplace(run.run_name.function_name, run.GetAdjustedRealTime());
      if (!added) kept->second = std::min(kept->second, run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;  // benchmark name -> fastest run, in the benchmark's time unit
};
