#include "display/shuffle_order.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/random_source.h"
#include "support/fixed_minute_clock.h"

namespace {

// The order as the rejection method states it, with its scan of the
// positions filled so far: the reference the bit set must agree with.
std::vector<int> ScannedOrder(int n, RandomSource& random) {
  std::vector<int> order(n + 1, 0);
  order[1] = static_cast<int>(random.Fraction() * n + 1);
  for (int i = 2; i <= n; ++i) {
    for (;;) {
      int x = static_cast<int>(random.Fraction() * n + 1);
      if (std::find(order.begin() + 1, order.begin() + i + 1, x) == order.begin() + i + 1) {
        order[i] = x;
        break;
      }
    }
  }
  return order;
}

// A source seeded as the session's set-up seeds one: one discarded draw.
RandomSource SeededAtMinute(int minute) {
  RandomSource random(SeedFromMinute(FixedMinute(minute)));
  random.Skip();
  return random;
}

TEST(ShuffleOrder, FivePairsAtMinuteZero) {
  RandomSource random = SeededAtMinute(0);
  std::vector<int> order;
  ShuffleOrder(order, 5, random);
  EXPECT_EQ(order, (std::vector<int>{0, 4, 1, 5, 3, 2}));

  // Seven draws were taken (4, 1, 5, 3, 4, 5, 2): the next is the ninth of
  // the sequence, counting the discarded one.
  EXPECT_DOUBLE_EQ(random.Fraction(), 0.931635120);
}

TEST(ShuffleOrder, AFivePairSessionAtMinuteZeroCyclesThroughTheOrder) {
  RandomSource random = SeededAtMinute(0);
  const int pairCount = 5;
  std::vector<int> order;
  ShuffleOrder(order, pairCount, random);
  int position = 0;  // no pair shown yet
  std::vector<int> presented;
  for (int i = 0; i < 12; ++i) {
    position = position < pairCount ? position + 1 : 1;
    presented.push_back(order[position]);
  }
  EXPECT_EQ(presented, (std::vector<int>{4, 1, 5, 3, 2, 4, 1, 5, 3, 2, 4, 1}));
}

TEST(ShuffleOrder, MatchesTheScan) {
  for (int n : {1, 2, 3, 5, 13, 100, 1000}) {
    for (int minute = 0; minute < 60; minute += n < 1000 ? 1 : 59) {
      RandomSource random = SeededAtMinute(minute);
      std::vector<int> order;
      ShuffleOrder(order, n, random);
      double nextAfterShuffle = random.Fraction();

      RandomSource reference = SeededAtMinute(minute);
      std::vector<int> expected = ScannedOrder(n, reference);
      ASSERT_EQ(order, expected) << n << " pairs, minute " << minute;
      // Same number of draws: the source stands at the same place.
      ASSERT_EQ(nextAfterShuffle, reference.Fraction()) << n << " pairs, minute " << minute;
    }
  }
}

TEST(ShuffleOrder, IsAPermutationOfThePairNumbers) {
  for (int n : {1, 2, 7, 1000, 32767}) {
    RandomSource random = SeededAtMinute(17);
    std::vector<int> order;
    ShuffleOrder(order, n, random);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(order[0], 0);
    std::vector<int> sorted(order.begin() + 1, order.end());
    std::sort(sorted.begin(), sorted.end());
    for (int k = 1; k <= n; ++k) ASSERT_EQ(sorted[k - 1], k) << n << " pairs";
  }
}

TEST(ShuffleOrder, NoPairsLeavesOnlyPositionZeroAndDrawsNothing) {
  for (int n : {0, -5}) {
    RandomSource random = SeededAtMinute(0);
    std::vector<int> order{7, 7, 7};
    ShuffleOrder(order, n, random);
    EXPECT_EQ(order, std::vector<int>{0}) << n;
    EXPECT_DOUBLE_EQ(random.Fraction(), 0.715119168) << n << ": the second draw, after the discarded one";
  }
}

TEST(ShuffleOrder, RefillsAnOrderFromALargerPack) {
  RandomSource random = SeededAtMinute(0);
  std::vector<int> order;
  ShuffleOrder(order, 50, random);
  random = SeededAtMinute(0);
  ShuffleOrder(order, 5, random);
  EXPECT_EQ(order, (std::vector<int>{0, 4, 1, 5, 3, 2}));
}

}  // namespace
