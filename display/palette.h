#pragma once
// The colour table of a session: 256 fixed colours. It is the window's
// logical palette on displays that work with palettes, and every text colour
// of the session is one of its entries.
#include <array>
#include <cstdint>

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr int kPaletteSize = 256;

// Entries 0-9 and 246-255 are the system's static colours; entries 10-245 are
// a colour cube (see palette.cpp) rotated so that entry 10 is (42, 63, 170).
extern const std::array<Rgb, kPaletteSize> g_paletteEntries;

// The cube behind entries 10-245, in its own order (entry 10 + k is
// PaletteCube()[(k + 28) % 236]).
inline constexpr int kPaletteCubeSize = 236;
const std::array<Rgb, kPaletteCubeSize>& PaletteCube();
