/*
 * Each text colour costs one draw, scaled to a slot of that string's table, and the slot holds the
 * palette entry to return.
 */
#include "display/text_colors.h"

#include "platform/random_source.h"

constinit const std::array<int, kString1ColorCount> g_string1Colors = {
    148, 180, 182, 183, 186, 190, 191, 194, 249, 136, 140, 141, 144,
    168, 172, 173, 176, 177, 198, 199, 202, 203, 206, 207, 210, 251};

// 28, 234 and 250 stand twice, so each has 2 chances in 41. A list shorter than the count would
// compile, padded with entry 0.
constinit const std::array<int, kString2ColorCount> g_string2Colors = {
    28,  29,  32,  33,  104, 230, 231, 234, 250, 234, 250, 111, 115, 119,
    147, 151, 155, 159, 181, 184, 28,  185, 188, 189, 193, 253, 9,   23,
    27,  30,  31,  34,  35,  214, 215, 225, 229, 232, 233, 235, 254};

namespace {

template <std::size_t N>
Rgb PickFrom(const std::array<int, N>& slots, RandomSource& random) {
  // In range only while the fraction stays below 1. With 26 slots, 0.5 gives slot 13, entry 168.
  const int slot = static_cast<int>(random.Fraction() * static_cast<int>(N));
  return g_paletteEntries[slots[slot]];
}

}  // namespace

Rgb PickTextColor1(RandomSource& random) { return PickFrom(g_string1Colors, random); }
Rgb PickTextColor2(RandomSource& random) { return PickFrom(g_string2Colors, random); }
