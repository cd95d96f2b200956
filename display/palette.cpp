/*
 * Computes the 256 colours during compilation, so nothing is built at run time. MakeCube crosses
 * the red, green and blue levels, drops what IsLeftOut rejects and adds the tints; MakeEntries
 * then sets the rotated result between the two static blocks. Changing a level, an exclusion or a
 * tint changes the count, which must stay at kPaletteCubeSize.
 */
#include "display/palette.h"

namespace {

constexpr std::array<std::uint8_t, 7> kCubeRed = {0, 42, 85, 127, 170, 212, 255};
constexpr std::array<std::uint8_t, 9> kCubeGreen = {0, 31, 63, 95, 127, 159, 191, 223, 255};
constexpr std::array<std::uint8_t, 4> kCubeBlue = {0, 85, 170, 255};

// The static colours, which the cube leaves to the system's ends of the table.
constexpr std::array<Rgb, 6> kLeftOut = {{{0, 255, 0}, {0, 255, 255}, {255, 0, 0},
                                          {255, 0, 255}, {255, 255, 0}, {255, 255, 255}}};
// Six light tints that close the cube, right after (255, 255, 170).
constexpr std::array<Rgb, 6> kTints = {{{204, 204, 255}, {255, 204, 255}, {51, 255, 255},
                                        {102, 255, 255}, {153, 255, 255}, {204, 255, 255}}};
constexpr Rgb kLastBeforeTints = {255, 255, 170};

constexpr std::array<Rgb, 10> kLowStatic = {{{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
                                            {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                            {192, 220, 192}, {166, 202, 240}}};
constexpr std::array<Rgb, 10> kHighStatic = {{{255, 251, 240}, {160, 160, 164}, {128, 128, 128},
                                             {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255},
                                             {255, 0, 255}, {0, 255, 255}, {255, 255, 255}}};
constexpr int kCubeRotation = 28;

constexpr bool IsLeftOut(const Rgb& c) {
  // Drops 16 of the 7 * 9 * 4 = 252 combinations: four greens (0 to 95) times four blues. The list
  // below drops 6 more, and the 6 tints bring 230 back to 236.
  if (c.r == 0 && c.g <= 95) return true;
  for (const Rgb& out : kLeftOut)
    if (out == c) return true;
  return false;
}

// Ascending red, then green, then blue.
constexpr std::array<Rgb, kPaletteCubeSize> MakeCube() {
  std::array<Rgb, kPaletteCubeSize> cube{};
  int n = 0;
  for (std::uint8_t r : kCubeRed)
    for (std::uint8_t g : kCubeGreen)
      for (std::uint8_t b : kCubeBlue) {
        Rgb c{r, g, b};
        if (IsLeftOut(c)) continue;
        cube[n++] = c;
        if (c == kLastBeforeTints)
          for (const Rgb& tint : kTints) cube[n++] = tint;
      }
  // The cube must come out exactly full; a constant evaluation fails otherwise.
  if (n != kPaletteCubeSize) throw "colour cube has the wrong size";
  return cube;
}

constexpr std::array<Rgb, kPaletteCubeSize> kCube = MakeCube();

constexpr std::array<Rgb, kPaletteSize> MakeEntries() {
  std::array<Rgb, kPaletteSize> entries{};
  for (int i = 0; i < 10; ++i) entries[i] = kLowStatic[i];
  // The modulo wraps the tail: k = 0 takes cube index 28, k = 208 takes index 0 (entry 218), and k
  // = 235 takes index 27 (entry 245).
  for (int k = 0; k < kPaletteCubeSize; ++k) entries[10 + k] = kCube[(k + kCubeRotation) % kPaletteCubeSize];
  for (int i = 0; i < 10; ++i) entries[246 + i] = kHighStatic[i];
  return entries;
}

}  // namespace

constinit const std::array<Rgb, kPaletteSize> g_paletteEntries = MakeEntries();

// Unrotated order, so an index here is not a palette entry number.
const std::array<Rgb, kPaletteCubeSize>& PaletteCube() { return kCube; }
