#pragma once
// The ratio of a piece of work to its baseline, each run alone and timed
// alone, the two sides alternating run by run (each side first in every
// other pair), compared by their medians. A run next to the other side's
// meets the same machine (other programs' work, the disk's flushes, the
// processor's clock) as that one, and a median of single runs leaves out
// the few that wait behind another program's flush, where a mean of many
// runs, or the fastest, is moved by them.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// Pairs of runs a ratio takes: a few seconds for the benchmarks' sides of a
// few milliseconds each.
constexpr int kRatioPairs = 601;

struct AlternatingRatio {
  double ratio = 0;       // measured / baseline, each the median of its runs
  double measuredMs = 0;  // each side's median run
  double baselineMs = 0;
  int pairs = 0;
};

namespace alternating_ratio_detail {

inline double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

}  // namespace alternating_ratio_detail

inline AlternatingRatio MeasureAlternating(const std::function<void()>& measured, const std::function<void()>& baseline,
                                           int pairs = kRatioPairs) {
  using namespace alternating_ratio_detail;
  measured();  // the first run of each pays for cold caches
  baseline();
  std::vector<double> measuredRuns, baselineRuns;
  for (int pair = 0; pair < pairs; ++pair) {
    if (pair % 2 == 0) {
      measuredRuns.push_back(Seconds(measured));
      baselineRuns.push_back(Seconds(baseline));
    } else {
      baselineRuns.push_back(Seconds(baseline));
      measuredRuns.push_back(Seconds(measured));
    }
  }
  const double m = Median(measuredRuns), b = Median(baselineRuns);
  return {m / b, m * 1000, b * 1000, pairs};
}
