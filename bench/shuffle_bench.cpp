// Shuffling a pack of the largest size a pack can number (32767 pairs) against
// one of 1000, the two sizes alternating shuffle by shuffle. The rejection
// method costs about n log n draws, so the ratio stays near 48; a scan for
// repeats would make it over a thousand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/alternating_ratio.h"
#include "platform/random_source.h"
#include "display/shuffle_order.h"

namespace {

constexpr double kBound = 60.0;

// A shuffle of a session at each minute in turn. One seed over and over
// would let the branch predictor learn the small shuffle's rejections by heart.
class Shuffles {
 public:
  explicit Shuffles(int pairCount) : pairCount_(pairCount) {}
  void operator()() {
    RandomSource random(-1 - minute_);
    minute_ = (minute_ + 1) % 60;
    random.Skip();
    ShuffleOrder(order_, pairCount_, random);
    benchmark::DoNotOptimize(order_.data());
  }

 private:
  int pairCount_;
  int minute_ = 0;
  std::vector<int> order_;
};

}  // namespace

int main() {
  // A small shuffle takes some 35 us: more pairs for the same few seconds.
  const AlternatingRatio r = MeasureAlternating(Shuffles(32767), Shuffles(1000), 4001);
  std::printf("shuffle 32767 pairs / 1000 pairs: %.1f (bound %.0f; %.0f us / %.1f us, medians of %d shuffles each, the "
              "sizes alternating) %s\n",
              r.ratio, kBound, r.measuredMs * 1000, r.baselineMs * 1000, r.pairs,
              r.ratio <= kBound ? "within bound" : "OVER BOUND");
  return r.ratio <= kBound ? 0 : 1;
}
