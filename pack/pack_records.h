#pragma once
// The two records of a pack file: the header (key 1 of the header map) and a
// pair (key k of the pair map is pair number k).
#include <cstdint>

#include "pack/pack_text.h"

// The header's display preferences: what the settings dialog and
// `tovik-pack set` change, and what a session follows.
struct PackPreferences {
  std::int16_t minTime1 = 0;
  std::int16_t minTime2 = 0;
  std::int16_t iterationsA = 0;
  std::int16_t iterationsB = 0;
  PackText imageDisplay;    // "true" shows pair images
  PackText imagePlacement;  // "inRunA", "inRunB" or "always"
};

struct PackHeader : PackPreferences {
  PackText titleLine;
  PackText label1;
  PackText label2;
  std::int16_t pairCount = 0;
};

struct PackPair {
  PackText imageName;
  PackText string1;
  PackText string2;
};
