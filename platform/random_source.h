#pragma once
// The one pseudo-random source: a subtractive generator on a ring of 55
// values, seeded from the caller's seed variable. Everything that varies from
// pair to pair (order, positions, font sizes, colours, logo place) draws on
// it, so a seed reproduces a whole session.
//
// Each caller owns an int seed variable and passes its address. A negative
// seed, or a generator that was never seeded, fills the ring from that seed
// and sets the variable to 1, so later calls with it draw on.
#include <array>
#include <cstdint>

#include "platform/clock.h"

class SubtractiveGenerator {
 public:
  static constexpr std::int32_t kModulus = 1000000000;
  static constexpr std::int32_t kSeedConstant = 161803398;

  // Seeds first when *pSeed is negative or nothing was seeded yet, then
  // returns the next integer of the sequence, 0 to kModulus - 1.
  std::int32_t Draw(int* pSeed);

  // The value the ring is seeded with: kSeedConstant - |seed|, brought into
  // 0 .. kModulus - 1 (for every seed of magnitude up to kSeedConstant that
  // is just the difference).
  static std::int32_t SeedValue(int seed);

 private:
  void Seed(int seed);

  std::array<std::int32_t, 56> ring_{};  // positions 1..55; 0 unused
  int cursor_ = 0;
  int lagCursor_ = 0;
  bool seeded_ = false;
};

// The next fraction of the process-wide sequence: the drawn integer times
// kFractionScale, from 0 to kLargestFraction. Callers take integers by
// multiplying and truncating toward zero.
double RandomFraction(int* pSeed);

inline constexpr double kFractionScale = 1e-9;
inline constexpr double kLargestFraction = (SubtractiveGenerator::kModulus - 1) * kFractionScale;

// A number from 1 to n taken from a fraction: trunc(r * n + 1). As r stays
// below 1, even the largest fraction names n at most.
inline int NumberFromFraction(double r, int n) { return static_cast<int>(r * n + 1); }

// The seed a caller starts with: the bitwise complement of the local minute,
// -1 at minute 0 down to -60 at minute 59. An instance number other than 0
// (a process id) is mixed in, so that instances started in the same minute
// draw apart: the complement of minute + 60 * (instance mod
// kSeedInstances), which stays below kSeedConstant in magnitude.
inline constexpr unsigned kSeedInstances = 2000000;
int SeedFromMinute(const Clock& clock, unsigned instance = 0);
