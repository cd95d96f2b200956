/*
 * Turns one random draw into a text colour: the draw picks a slot, the slot names a palette entry,
 * and its colour stays in the shared g_stringColor until the next pick.
 */
#include "display/text_colors.h"

#include "platform/random_source.h"

constinit const std::array<int, kString1ColorCount> g_string1Colors = {
    148, 180, 182, 183, 186, 190, 191, 194, 249, 136, 140, 141, 144,
    168, 172, 173, 176, 177, 198, 199, 202, 203, 206, 207, 210, 251};

constinit const std::array<int, kString2ColorCount> g_string2Colors = {
    28,  29,  32,  33,  104, 230, 231, 234, 250, 234, 250, 111, 115, 119,
    147, 151, 155, 159, 181, 184, 28,  185, 188, 189, 193, 253, 9,   23,
    27,  30,  31,  34,  35,  214, 215, 225, 229, 232, 233, 235, 254};

Rgb g_stringColor;

namespace {

template <std::size_t N>
void PickFrom(const std::array<int, N>& slots, int* pSeed) {
  // The fraction must stay below 1, or the slot would equal N, past the end. For String #1, 0.5
  // gives slot 13, entry 168.
  const int slot = static_cast<int>(RandomFraction(pSeed) * static_cast<int>(N));
  g_stringColor = g_paletteEntries[slots[slot]];
}

}  // namespace

void PickTextColor1(int* pSeed) { PickFrom(g_string1Colors, pSeed); }
void PickTextColor2(int* pSeed) { PickFrom(g_string2Colors, pSeed); }
