#include "display/text_colors.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

struct SlotCase {
  int slot;
  int entry;
  Rgb color;
};

// Known answers: slots of the display's colour lists, the palette entries
// they name and those entries' colours (both ends, and entries that fill two
// slots).
TEST(TextColors, SlotsNameTheseEntriesOfTheColourTable) {
  const SlotCase string1[] = {{0, 148, {212, 31, 0}},   {7, 194, {255, 127, 0}},  {8, 249, {255, 0, 0}},
                              {24, 210, {255, 255, 85}}, {25, 251, {255, 255, 0}}};
  const SlotCase string2[] = {{0, 28, {42, 223, 0}},    {7, 234, {0, 255, 85}},   {9, 234, {0, 255, 85}},
                              {20, 28, {42, 223, 0}},   {26, 9, {166, 202, 240}}, {29, 30, {42, 223, 170}},
                              {40, 254, {0, 255, 255}}};
  EXPECT_EQ(g_string1Colors.size(), 26u);
  for (const SlotCase& c : string1) {
    EXPECT_EQ(g_string1Colors[static_cast<std::size_t>(c.slot)], c.entry) << "String #1 slot " << c.slot;
    EXPECT_EQ(g_paletteEntries[static_cast<std::size_t>(c.entry)], c.color) << "entry " << c.entry;
  }
  EXPECT_EQ(g_string2Colors.size(), 41u);
  for (const SlotCase& c : string2) {
    EXPECT_EQ(g_string2Colors[static_cast<std::size_t>(c.slot)], c.entry) << "String #2 slot " << c.slot;
    EXPECT_EQ(g_paletteEntries[static_cast<std::size_t>(c.entry)], c.color) << "entry " << c.entry;
  }

  EXPECT_EQ(g_paletteEntries[kLabelColorEntry], (Rgb{160, 160, 164}));
  EXPECT_EQ(g_paletteEntries[kTitleColorEntry], (Rgb{255, 255, 85}));
}

// Known answers: the colours the first six picks give from a seed, String
// #2 first and then two of String #1 in turn (one draw each: seed -1 draws
// 0.298227348, 0.715119168, 0.033021107, ... and so slot 12 of String #2's,
// slot 18 of String #1's, slot 0 of String #1's, ...).
TEST(PickTextColor, EachPickTakesOneDrawAndItsSlot) {
  struct Case {
    int seed;
    int entries[6];
  };
  const Case cases[] = {{-1, {115, 198, 148, 225, 168, 176}}, {-60, {155, 206, 249, 151, 148, 177}}};
  for (const Case& c : cases) {
    RandomSource random(c.seed);
    for (int i = 0; i < 6; ++i) {
      const Rgb picked = i % 3 == 0 ? PickTextColor2(random) : PickTextColor1(random);
      EXPECT_EQ(picked, g_paletteEntries[static_cast<std::size_t>(c.entries[i])]) << c.seed << " pick " << i;
    }
  }
}

}  // namespace
