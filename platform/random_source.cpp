#include "platform/random_source.h"

namespace {

constexpr int kRingSize = 55;
constexpr int kSpread = 21;
constexpr int kFirstLag = 31;
constexpr int kWarmUpRounds = 4;

// Subtracts modulo the modulus, for operands in 0 .. modulus - 1.
std::int32_t SubtractMod(std::int32_t a, std::int32_t b) {
  std::int32_t d = a - b;
  return d < 0 ? d + SubtractiveGenerator::kModulus : d;
}

}  // namespace

std::int32_t SubtractiveGenerator::SeedValue(int seed) {
  // 64-bit so that the magnitude of INT_MIN is representable.
  std::int64_t magnitude = seed < 0 ? -static_cast<std::int64_t>(seed) : seed;
  std::int64_t value = (kSeedConstant - magnitude) % kModulus;
  // A magnitude above the seed constant would leave a negative start value,
  // which the ring's subtractions cannot bring back into range: draws would
  // then fall outside 0 .. modulus - 1.
  if (value < 0) value += kModulus;
  return static_cast<std::int32_t>(value);
}

void SubtractiveGenerator::Seed(int seed) {
  seeded_ = true;
  std::int32_t mj = SeedValue(seed);
  ring_[kRingSize] = mj;
  std::int32_t mk = 1;
  for (int i = 1; i < kRingSize; ++i) {
    int ii = (kSpread * i) % kRingSize;
    ring_[ii] = mk;
    mk = SubtractMod(mj, mk);
    mj = ring_[ii];
  }
  for (int round = 0; round < kWarmUpRounds; ++round) {
    for (int i = 1; i <= kRingSize; ++i) ring_[i] = SubtractMod(ring_[i], ring_[1 + (i + 30) % kRingSize]);
  }
  cursor_ = 0;
  lagCursor_ = kFirstLag;
}

std::int32_t SubtractiveGenerator::Draw(int* pSeed) {
  if (*pSeed < 0 || !seeded_) {
    Seed(*pSeed);
    *pSeed = 1;
  }
  if (++cursor_ == kRingSize + 1) cursor_ = 1;
  if (++lagCursor_ == kRingSize + 1) lagCursor_ = 1;
  std::int32_t mj = SubtractMod(ring_[cursor_], ring_[lagCursor_]);
  ring_[cursor_] = mj;
  return mj;
}

int SeedFromMinute(const Clock& clock, unsigned instance) {
  const int mixed = static_cast<int>(instance % kSeedInstances) * 60;
  return ~(clock.LocalMinute() + mixed);
}
