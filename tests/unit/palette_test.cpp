#include "display/palette.h"

#include <set>
#include <tuple>

#include <gtest/gtest.h>

namespace {

struct EntryCase {
  int entry;
  Rgb color;
};

TEST(PaletteEntries, FixedEntriesAndTheRotatedCube) {
  const EntryCase cases[] = {
      // the system's low colours
      {0, {0, 0, 0}}, {1, {128, 0, 0}}, {7, {128, 128, 128}}, {8, {192, 220, 192}}, {9, {166, 202, 240}},
      // the cube, rotated: entry 10 + k is cube colour (k + 28) mod 236
      {10, {42, 63, 170}}, {11, {42, 63, 255}}, {210, {255, 255, 85}}, {214, {51, 255, 255}},
      {217, {204, 255, 255}}, {218, {0, 127, 0}}, {245, {42, 63, 85}},
      // the colours of the text tables at the cube's edges
      {148, {212, 31, 0}}, {28, {42, 223, 0}}, {9, {166, 202, 240}}, {225, {0, 159, 255}},
      // the system's high colours
      {246, {255, 251, 240}}, {247, {160, 160, 164}}, {248, {128, 128, 128}}, {249, {255, 0, 0}},
      {250, {0, 255, 0}}, {251, {255, 255, 0}}, {252, {0, 0, 255}}, {253, {255, 0, 255}},
      {254, {0, 255, 255}}, {255, {255, 255, 255}},
  };
  for (const EntryCase& c : cases) {
    const Rgb got = g_paletteEntries[c.entry];
    EXPECT_EQ(got, c.color) << "entry " << c.entry << " is (" << int(got.r) << ", " << int(got.g) << ", "
                            << int(got.b) << ")";
  }
}

TEST(PaletteCube, AscendingGridWithoutTheStaticColoursThenTheTints) {
  const auto& cube = PaletteCube();
  EXPECT_EQ(cube[0], (Rgb{0, 127, 0}));  // red 0 starts at green 127
  EXPECT_EQ(cube[17], (Rgb{0, 255, 170}));
  EXPECT_EQ(cube[18], (Rgb{42, 0, 0}));
  EXPECT_EQ(cube[229], (Rgb{255, 255, 170}));
  EXPECT_EQ(cube[230], (Rgb{204, 204, 255}));
  EXPECT_EQ(cube[235], (Rgb{204, 255, 255}));

  std::set<std::tuple<int, int, int>> seen;
  for (const Rgb& c : cube) seen.insert({c.r, c.g, c.b});
  EXPECT_EQ(seen.size(), cube.size()) << "every colour once";
  for (const Rgb& left : {Rgb{0, 255, 0}, Rgb{0, 255, 255}, Rgb{255, 0, 0}, Rgb{255, 0, 255}, Rgb{255, 255, 0},
                          Rgb{255, 255, 255}, Rgb{0, 95, 255}, Rgb{0, 0, 0}})
    EXPECT_EQ(seen.count({left.r, left.g, left.b}), 0u) << int(left.r) << "," << int(left.g) << "," << int(left.b);
  // Before the tints, ascending by red, then green, then blue.
  for (int i = 1; i < 230; ++i) {
    const Rgb& a = cube[i - 1];
    const Rgb& b = cube[i];
    EXPECT_LT(std::make_tuple(a.r, a.g, a.b), std::make_tuple(b.r, b.g, b.b)) << i;
  }
}

}  // namespace
