#pragma once
// The text block of a pair: where it goes, in which of the 14 string sizes,
// and how its items are drawn. The block is a column growing down from one
// top-left corner: String #1 or #2 first, its label, the partner string, its
// label, with the pair's image at the top or the bottom as the pack asks. It
// is placed at a random point and moved left and up only as far as needed to
// stay on screen; its strings take the largest size that fits the width.
// Where none fits, the block starts at the left edge in the smallest size,
// and a string too wide even then is broken into lines that fit. A string
// with several lines takes the room of all of them, and a line whose glyphs
// stand taller than its font's line (a fallback face's, stacked marks) the
// room they take.
//
// The presenter holds a PairLayout and calls these with a canvas taken for
// the one drawing; the random draws come from the session's random source.
#include <array>
#include <string>

#include "display/canvas.h"
#include "pack/pack_records.h"
#include "platform/random_source.h"

inline constexpr int kLargestStringPoints = 27;
inline constexpr int kLabelPoints = 14;

// A font's character height in pixels: points * pixelsPerInch / 72, truncated.
short FontPixelHeight(int points, int pixelsPerInch);
// The point size of string font i (27 for index 0 down to 14 for index 13).
inline int StringFontPoints(int index) { return kLargestStringPoints - index; }

// The layout's part of the display window: set up once, then the placement
// of the current pair.
struct PairLayout {
  int m_nClientWidth = 0;
  int m_nClientHeight = 0;
  CanvasRect m_rcClient;
  short m_nFontCount = kStringFontCount;
  std::array<short, kStringFontCount> m_nFontHeight{};
  short m_nLabelHeight = 0;
  short m_nLabelWidth = 0;
  // A first pair that fits no size takes the smallest; later ones keep the
  // size of the pair before.
  short m_nFontIndex = kStringFontCount - 1;
  int m_nBlockX = 0;
  int m_nBlockY = 0;
  CanvasRect m_rcText;  // its top-left corner is where the next item goes
  // The current pair's strings as drawn (cut when far too long, wrapped when
  // too wide), and the height each takes beyond one line of its font.
  PackText m_strShown1;
  PackText m_strShown2;
  int m_nExtraHeight1 = 0;
  int m_nExtraHeight2 = 0;
};

// Set-up: client size and rectangle, the heights of the 14 string fonts and
// the label font at the display's resolution, and the label width (the wider
// of the two labels in the label font; an empty label measures 0).
void SetUpLayout(PairLayout& layout, const CanvasRect& client, int pixelsPerInch, const PackText& label1,
                 const PackText& label2, Canvas& canvas);

// The current pair as the window holds it after NextPair.
struct PairView {
  const PackText& string1;
  const PackText& string2;
  const PackText& image;  // normalised file name; empty or "none" when there is none
  int imageWidth = 0;
  int imageHeight = 0;
};

// Places the block of a new pair and clears the window: a random x (the
// first draw), the largest font in which the wider string (or label) fits
// from x, pushing x left as needed (widths past 32767 pixels count as 32767);
// where no size fits, x 0 and the smallest size, with a string too wide for
// the window broken into lines; x kept so that the image fits too, but not
// below 0; a random y (the second draw) lowered so the block's height (every
// line of its strings) fits, but not below 0. The image's size counts
// whether or not it is shown.
void LayoutPair(PairLayout& layout, const PairView& pair, Canvas& canvas, RandomSource& random);

// What DrawString reads besides the pair.
struct StringContext {
  const PackHeader& header;  // labels, imageDisplay, imagePlacement
  bool bRunA = false;
  bool bRunB = false;
  const std::string& packDir;  // the pack's folder with its trailing separator
};

// Draws String #nWhich (1 or 2) in a fresh colour, its label below it, and
// the pair's image above or below as the pack asks, moving m_rcText down
// past each item. Any other nWhich draws nothing.
void DrawString(int nWhich, PairLayout& layout, const PairView& pair, const StringContext& context,
                Canvas& canvas, RandomSource& random);

