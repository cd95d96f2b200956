#pragma once
// The pseudo-random source: a subtractive generator on a ring of 55 values,
// seeded from a seed number. Everything that varies from pair to pair (order,
// positions, font sizes, colours, logo place) draws on the session's source,
// so a seed reproduces a whole session.
//
// Whoever runs a session (a front end, the settings dialog) owns a
// RandomSource and lends it to what draws on it; no state is shared between
// sources.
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

  // Fills the ring from the seed; the next draw is the sequence's first.
  void Seed(int seed);

 private:
  std::array<std::int32_t, 56> ring_{};  // positions 1..55; 0 unused
  int cursor_ = 0;
  int lagCursor_ = 0;
  bool seeded_ = false;
};

inline constexpr double kFractionScale = 1e-9;
inline constexpr double kLargestFraction = (SubtractiveGenerator::kModulus - 1) * kFractionScale;

// A session's source of random numbers: a generator seeded from a seed
// number when it is made. Whoever runs a session (a front end, the settings
// dialog) owns one and lends it to everything that draws.
class RandomSource {
 public:
  explicit RandomSource(int seed) { generator_.Seed(seed); }

  // The next fraction of the sequence: the drawn integer times
  // kFractionScale, from 0 to kLargestFraction. Callers take integers by
  // multiplying and truncating toward zero.
  double Fraction() { return generator_.Draw(&drawOn_) * kFractionScale; }

  // Passes over the next draw.
  void Skip() { Fraction(); }

 private:
  SubtractiveGenerator generator_;
  int drawOn_ = 1;  // seeded already: every draw goes on along the sequence
};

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
