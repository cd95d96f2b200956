#include "display/text_colors.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/random_source.h"

namespace {

// A fingerprint of a text colour table: FNV-1a over each slot's palette entry
// and that entry's colour, in slot order. Any slot naming another entry, or
// an entry changing colour, changes it.
template <std::size_t N>
std::uint32_t Fingerprint(const std::array<int, N>& table) {
  std::uint32_t hash = 2166136261u;
  for (int entry : table) {
    const Rgb& color = g_paletteEntries[static_cast<std::size_t>(entry)];
    for (unsigned byte : {static_cast<unsigned>(entry), unsigned{color.r}, unsigned{color.g}, unsigned{color.b}})
      hash = (hash ^ byte) * 16777619u;
  }
  return hash;
}

// Known answers: the tables as the display's colour lists give them, slot by
// slot (first and last slot named to read a failure by).
TEST(TextColors, SlotsNameTheseEntriesOfTheColourTable) {
  EXPECT_EQ(g_string1Colors.size(), 26u);
  EXPECT_EQ(g_string1Colors.front(), 148);  // (212, 31, 0)
  EXPECT_EQ(g_string1Colors.back(), 251);   // (255, 255, 0)
  EXPECT_EQ(Fingerprint(g_string1Colors), 0x314B7CD0u);

  EXPECT_EQ(g_string2Colors.size(), 41u);
  EXPECT_EQ(g_string2Colors.front(), 28);  // (42, 223, 0)
  EXPECT_EQ(g_string2Colors.back(), 254);  // (0, 255, 255)
  EXPECT_EQ(Fingerprint(g_string2Colors), 0xF136A9CDu);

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
