/*
 * Paints a fixed 360 x 200 picture from opaque shapes, back to front, so a later shape replaces
 * what it overlaps and the order of calls decides what is seen. The shapes clip themselves to the
 * picture before writing pixels, and the finished bitmap is moved out at the end.
 */
#include "x11/builtin_logo.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 200;

struct Colour {
  unsigned char r, g, b;
};

class LogoPicture {
 public:
  LogoPicture() { m_bitmap.width = kWidth, m_bitmap.height = kHeight, m_bitmap.rgb.assign(kWidth * kHeight * 3, 0); }

  // x1 and y1 are exclusive, so neighbouring rectangles can share an edge value without
  // overlapping.
  void Rect(int x0, int y0, int x1, int y1, Colour colour) {
    for (int y = std::max(0, y0); y < std::min(kHeight, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kWidth, x1); ++x) Set(x, y, colour);
  }
  // A rectangle with corners rounded to radius r.
  void Rounded(int x0, int y0, int x1, int y1, int r, Colour colour) {
    for (int y = std::max(0, y0); y < std::min(kHeight, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kWidth, x1); ++x) {
        // The nearest point of the rectangle shrunk by r is the centre to measure from. With r 18
        // at the origin, pixel (0, 0) is 18 off both ways, 648 against 324, and stays unpainted;
        // (0, 100) gives 324 and is painted. Each side must be at least 2r + 1 long, or clamp's
        // bounds cross.
        const int cx = std::clamp(x, x0 + r, x1 - 1 - r);
        const int cy = std::clamp(y, y0 + r, y1 - 1 - r);
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, colour);
      }
  }
  // Leaves the picture without its pixels, so nothing may be drawn afterwards.
  DecodedBitmap Take() { return std::move(m_bitmap); }

 private:
  // Does no bounds check; callers clip first.
  void Set(int x, int y, Colour colour) {
    unsigned char* pixel = &m_bitmap.rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
    pixel[0] = colour.r, pixel[1] = colour.g, pixel[2] = colour.b;
  }
  DecodedBitmap m_bitmap;
};

// The name's capitals, 5 x 7 cells each.
using Glyph = std::array<const char*, 7>;
constexpr Glyph kT = {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."};
constexpr Glyph kO = {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
constexpr Glyph kV = {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."};
constexpr Glyph kI = {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"};
constexpr Glyph kK = {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"};

void Name(LogoPicture& picture, int x0, int y0, int cell, Colour colour) {
  const std::array<const Glyph*, 5> letters = {&kT, &kO, &kV, &kI, &kK};
  for (std::size_t n = 0; n < letters.size(); ++n) {
    // Five cells of letter and one of gap: at cell 7, letters start 42 pixels apart.
    const int gx = x0 + static_cast<int>(n) * 6 * cell;
    for (int row = 0; row < 7; ++row)
      for (int column = 0; column < 5; ++column)
        if ((*letters[n])[row][column] == '#')
          picture.Rect(gx + column * cell, y0 + row * cell, gx + (column + 1) * cell, y0 + (row + 1) * cell, colour);
  }
}

}  // namespace

DecodedBitmap BuiltInLogo() {
  LogoPicture picture;
  picture.Rounded(0, 0, kWidth, kHeight, 18, {166, 202, 240});
  // Inset by 3 with a radius smaller by 3, the corners share their centres with the outer shape,
  // which keeps the border evenly wide.
  picture.Rounded(3, 3, kWidth - 3, kHeight - 3, 15, {0, 0, 128});
  picture.Rect(3, kHeight - 80, kWidth - 3, kHeight - 76, {42, 63, 170});
  // Two cards, the yellow one behind the white one, on the right.
  picture.Rounded(262, 18, 342, 78, 6, {255, 223, 85});
  picture.Rounded(232, 42, 318, 110, 6, {255, 255, 255});
  for (auto [y0, x1] : {std::pair{60, 300}, std::pair{74, 290}, std::pair{88, 296}})
    picture.Rect(244, y0, x1, y0 + 5, {0, 63, 170});
  // The name along the bottom, with a shadow.
  constexpr int kCell = 7;
  // Five letters less the last gap are 29 cells, 203 pixels, so x0 is 137 and the name ends 20
  // pixels from the right edge.
  const int x0 = kWidth - 20 - (5 * 6 - 1) * kCell;
  const int y0 = kHeight - 18 - 7 * kCell;
  // The shadow goes first so that the letters cover it.
  Name(picture, x0 + 3, y0 + 3, kCell, {0, 0, 85});
  Name(picture, x0, y0, kCell, {255, 255, 85});
  return picture.Take();
}
