#include "platform/random_source.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixed_minute_clock.h"

namespace {

// The integer behind a fraction (fractions are exact multiples of 1e-9 up to
// rounding of the product).
std::int64_t IntegerOf(double fraction) { return std::llround(fraction * 1e9); }

struct SequenceCase {
  int seed;
  std::vector<std::int32_t> first;
};

// The published routine's first integers for these seeds (seed 0 worked out
// separately from the seeding rule, with mj = 161803398).
const SequenceCase kSequences[] = {
    {-1, {298227348, 715119168, 33021107, 874393600, 534194424}},
    {-60, {392133730, 849630703, 316131718, 367305087, 25759158}},
    {0, {533923850, 323008803, 401103978, 459259507, 390269598}},
};

TEST(SubtractiveGenerator, FirstIntegersOfAFreshGenerator) {
  for (const auto& c : kSequences) {
    SubtractiveGenerator generator;
    int seed = c.seed;
    for (std::size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(generator.Draw(&seed), c.first[i]) << "seed " << c.seed << " draw " << i;
      EXPECT_EQ(seed, 1) << "seed " << c.seed << " draw " << i;
    }
  }
}

TEST(RandomSource, EachSeedGivesThePublishedIntegers) {
  for (const auto& c : kSequences) {
    for (int pass = 0; pass < 2; ++pass) {  // a new source starts the sequence again
      RandomSource random(c.seed);
      for (std::size_t i = 0; i < c.first.size(); ++i)
        EXPECT_EQ(IntegerOf(random.Fraction()), c.first[i]) << "seed " << c.seed << " draw " << i;
    }
  }
}

TEST(SubtractiveGenerator, PositiveSeedOnlySeedsAnUnseededState) {
  const auto& minusOne = kSequences[0].first;
  {
    SubtractiveGenerator generator;
    int seed = 1;  // seeds exactly as -1 would
    for (std::int32_t expected : minusOne) EXPECT_EQ(generator.Draw(&seed), expected);
    EXPECT_EQ(seed, 1);
  }
  {
    SubtractiveGenerator generator;
    int first = -1;
    generator.Draw(&first);
    generator.Draw(&first);
    int other = 1;  // a seeded state simply draws on
    EXPECT_EQ(generator.Draw(&other), minusOne[2]);
    int zero = 0;  // so does 0
    EXPECT_EQ(generator.Draw(&zero), minusOne[3]);
    EXPECT_EQ(zero, 0);
  }
}

TEST(RandomSource, CallersLentOneSourceDrawOneSequenceAndSourcesStandApart) {
  const auto& minusOne = kSequences[0].first;
  RandomSource session(-1);
  RandomSource& lent = session;  // what the session lends its layout and colours
  EXPECT_EQ(IntegerOf(session.Fraction()), minusOne[0]);
  EXPECT_EQ(IntegerOf(lent.Fraction()), minusOne[1]);
  RandomSource other(-60);  // another session's source changes nothing of this one
  EXPECT_EQ(IntegerOf(other.Fraction()), kSequences[1].first[0]);
  EXPECT_EQ(IntegerOf(session.Fraction()), minusOne[2]);
  session.Skip();
  EXPECT_EQ(IntegerOf(lent.Fraction()), minusOne[4]);
  EXPECT_EQ(IntegerOf(other.Fraction()), kSequences[1].first[1]);
}

TEST(SubtractiveGenerator, SeedValue) {
  const std::pair<int, std::int32_t> cases[] = {
      {0, 161803398},
      {-1, 161803397},
      {1, 161803397},
      {-60, 161803338},
      {161803398, 0},
      {-161803398, 0},
      {-161803399, 999999999},
      {-999999999, 161803399},
      {INT_MAX, 14319751},
      {INT_MIN, 14319750},
  };
  for (const auto& [seed, value] : cases) EXPECT_EQ(SubtractiveGenerator::SeedValue(seed), value) << seed;
}

TEST(SubtractiveGenerator, StaysInRangeForEverySeed) {
  // Seeds as callers hold them, and seeds of a magnitude beyond the seed
  // constant, which must not carry the ring out of range.
  for (int first : {-1, -30, -60, 0, 1, -161803399, -999999999, INT_MIN, INT_MAX}) {
    SubtractiveGenerator generator;
    int seed = first;
    for (int i = 0; i < 200000; ++i) {
      std::int32_t value = generator.Draw(&seed);
      ASSERT_GE(value, 0) << "seed " << first << " draw " << i;
      ASSERT_LT(value, SubtractiveGenerator::kModulus) << "seed " << first << " draw " << i;
    }
  }
}

TEST(RandomSource, IsTheIntegerTimesTenToTheMinusNineAndBelowOne) {
  // Known answers of seed -1 at draws 1, 55, 56 (the ring wraps) and 100000.
  const std::pair<int, double> known[] = {
      {0, 0.298227348}, {54, 0.492852909}, {55, 0.777229147}, {99999, 0.456299566}};
  RandomSource random(-1);
  std::size_t next = 0;
  for (int i = 0; i < 100000; ++i) {
    double r = random.Fraction();
    if (next < std::size(known) && known[next].first == i) {
      EXPECT_DOUBLE_EQ(r, known[next].second) << "draw " << i;
      ++next;
    }
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
  EXPECT_EQ(next, std::size(known));
}

TEST(NumberFromFraction, TheLargestFractionStillNamesAtMostTheCount) {
  EXPECT_LT(kLargestFraction, 1.0);
  for (int n : {1, 26, 41, 1000, 32767}) {
    EXPECT_EQ(NumberFromFraction(kLargestFraction, n), n) << n;
    EXPECT_EQ(NumberFromFraction(0.0, n), 1) << n;
  }
  EXPECT_EQ(NumberFromFraction(0.715119168, 1000), 716);
}

TEST(SeedFromMinute, IsTheComplementOfTheMinute) {
  const std::pair<int, int> cases[] = {{0, -1}, {1, -2}, {30, -31}, {59, -60}};
  for (const auto& [minute, seed] : cases) EXPECT_EQ(SeedFromMinute(FixedMinute(minute)), seed) << minute;
}

}  // namespace
