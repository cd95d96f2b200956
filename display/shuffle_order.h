#pragma once
// The presentation order of a session: the pair numbers 1..pairCount in a
// random order, made once at set-up and repeated for the whole session.
#include <vector>

#include "platform/random_source.h"

// Fills order (resized to pairCount + 1; position 0 unused) by rejection:
// position 1 takes the first draw, and each later position draws
// trunc(r * pairCount + 1) until it gets a number not placed yet. One draw
// of the random source per attempt, so the order depends only on the
// seed and the count. The caller sets its current position to 0 afterwards
// (no pair shown yet). A count of 0 or less leaves only position 0 and draws
// nothing.
void ShuffleOrder(std::vector<int>& order, int pairCount, RandomSource& random);
