#include "display/shuffle_order.h"

#include "platform/random_source.h"

namespace {

int DrawPairNumber(int pairCount, RandomSource& random) {
  return NumberFromFraction(random.Fraction(), pairCount);
}

}  // namespace

void ShuffleOrder(std::vector<int>& order, int pairCount, RandomSource& random) {
  order.assign(pairCount > 0 ? pairCount + 1 : 1, 0);
  if (pairCount <= 0) return;
  // placed[k]: pair k already holds a position. Same answer as scanning the
  // positions filled so far, in constant time, so large packs shuffle fast.
  std::vector<bool> placed(pairCount + 1, false);
  order[1] = DrawPairNumber(pairCount, random);
  placed[order[1]] = true;
  for (int i = 2; i <= pairCount; ++i) {
    int x;
    do {
      x = DrawPairNumber(pairCount, random);
    } while (placed[x]);
    order[i] = x;
    placed[x] = true;
  }
}
