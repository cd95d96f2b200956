#include "display/text_colors.h"

#include <gtest/gtest.h>

#include "platform/random_source.h"

namespace {

struct Slot {
  int slot;
  int entry;
  Rgb color;
};

const Slot kString1[] = {
    {0, 148, {212, 31, 0}},    {1, 180, {255, 0, 85}},    {2, 182, {255, 31, 0}},    {3, 183, {255, 31, 85}},
    {4, 186, {255, 63, 0}},    {5, 190, {255, 95, 0}},    {6, 191, {255, 95, 85}},   {7, 194, {255, 127, 0}},
    {8, 249, {255, 0, 0}},     {9, 136, {170, 223, 0}},   {10, 140, {170, 255, 0}},  {11, 141, {170, 255, 85}},
    {12, 144, {212, 0, 0}},    {13, 168, {212, 191, 0}},  {14, 172, {212, 223, 0}},  {15, 173, {212, 223, 85}},
    {16, 176, {212, 255, 0}},  {17, 177, {212, 255, 85}}, {18, 198, {255, 159, 0}},  {19, 199, {255, 159, 85}},
    {20, 202, {255, 191, 0}},  {21, 203, {255, 191, 85}}, {22, 206, {255, 223, 0}},  {23, 207, {255, 223, 85}},
    {24, 210, {255, 255, 85}}, {25, 251, {255, 255, 0}},
};

const Slot kString2[] = {
    {0, 28, {42, 223, 0}},      {1, 29, {42, 223, 85}},     {2, 32, {42, 255, 0}},      {3, 33, {42, 255, 85}},
    {4, 104, {127, 255, 0}},    {5, 230, {0, 223, 0}},      {6, 231, {0, 223, 85}},     {7, 234, {0, 255, 85}},
    {8, 250, {0, 255, 0}},      {9, 234, {0, 255, 85}},     {10, 250, {0, 255, 0}},     {11, 111, {170, 0, 255}},
    {12, 115, {170, 31, 255}},  {13, 119, {170, 63, 255}},  {14, 147, {212, 0, 255}},   {15, 151, {212, 31, 255}},
    {16, 155, {212, 63, 255}},  {17, 159, {212, 95, 255}},  {18, 181, {255, 0, 170}},   {19, 184, {255, 31, 170}},
    {20, 28, {42, 223, 0}},     {21, 185, {255, 31, 255}},  {22, 188, {255, 63, 170}},  {23, 189, {255, 63, 255}},
    {24, 193, {255, 95, 255}},  {25, 253, {255, 0, 255}},   {26, 9, {166, 202, 240}},   {27, 23, {42, 159, 255}},
    {28, 27, {42, 191, 255}},   {29, 30, {42, 223, 170}},   {30, 31, {42, 223, 255}},   {31, 34, {42, 255, 170}},
    {32, 35, {42, 255, 255}},   {33, 214, {51, 255, 255}},  {34, 215, {102, 255, 255}}, {35, 225, {0, 159, 255}},
    {36, 229, {0, 191, 255}},   {37, 232, {0, 223, 170}},   {38, 233, {0, 223, 255}},   {39, 235, {0, 255, 170}},
    {40, 254, {0, 255, 255}},
};

template <std::size_t N, std::size_t M>
void CheckSlots(const std::array<int, N>& table, const Slot (&slots)[M]) {
  static_assert(N == M);
  for (const Slot& s : slots) {
    EXPECT_EQ(table[s.slot], s.entry) << "slot " << s.slot;
    EXPECT_EQ(g_paletteEntries[s.entry], s.color) << "slot " << s.slot << " entry " << s.entry;
  }
}

TEST(TextColors, SlotsNameTheseEntriesOfTheColourTable) {
  CheckSlots(g_string1Colors, kString1);
  CheckSlots(g_string2Colors, kString2);
  EXPECT_EQ(g_paletteEntries[kLabelColorEntry], (Rgb{160, 160, 164}));
  EXPECT_EQ(g_paletteEntries[kTitleColorEntry], (Rgb{255, 255, 85}));
}

TEST(PickTextColor, EachPickTakesOneDrawAndItsSlot) {
  for (int seed : {-1, -17, -60}) {
    SubtractiveGenerator mirror;
    int mirrorSeed = seed, pickSeed = seed;
    for (int i = 0; i < 200; ++i) {
      const bool first = i % 3 != 0;
      const double r = mirror.Draw(&mirrorSeed) * 1e-9;
      if (first) {
        PickTextColor1(&pickSeed);
        ASSERT_EQ(g_stringColor, g_paletteEntries[g_string1Colors[static_cast<int>(r * 26)]]) << i;
      } else {
        PickTextColor2(&pickSeed);
        ASSERT_EQ(g_stringColor, g_paletteEntries[g_string2Colors[static_cast<int>(r * 41)]]) << i;
      }
    }
  }
}

}  // namespace
