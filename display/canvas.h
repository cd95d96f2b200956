#pragma once
// Canvas: what the session's drawing needs of the graphics system, so that
// the layout, the title and the logo are plain code that runs against a fake.
// The Windows canvas (gdi_canvas_win.cpp) is one device context on the
// window's client area, taken for one drawing operation with the window's
// palette selected and realised, and released when the canvas goes.
//
// Text is drawn from the top-left corner of a rectangle, on a transparent
// background, with no prefix processing (an ampersand is drawn as itself),
// breaking lines only at line breaks and never to fit the width, and cut at
// the rectangle's edges. 8-bit pack text is drawn and measured as ANSI text,
// wide pack text as UTF-16.
#include <algorithm>

#include "display/palette.h"
#include "pack/image_name.h"
#include "pack/pack_text.h"

struct CanvasRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const CanvasRect&, const CanvasRect&) = default;
};

// Moving a rectangle down by d adds d to its top and to its bottom.
inline void MoveDown(CanvasRect& rect, int d) {
  rect.top += d;
  rect.bottom += d;
}

struct CanvasPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const CanvasPoint&, const CanvasPoint&) = default;
};

// The window's fonts: the 14 string fonts (27 points down to 14, index 0 the
// largest), the label font, the title font and the logo lines' font.
using FontId = int;
inline constexpr int kStringFontCount = 14;
inline constexpr FontId kLabelFont = kStringFontCount;
inline constexpr FontId kTitleFont = kStringFontCount + 1;
inline constexpr FontId kCreditsFont = kStringFontCount + 2;
inline constexpr int kFontIdCount = kStringFontCount + 3;

class Canvas {
 public:
  virtual ~Canvas() = default;

  // The window's client rectangle as it is now, normalised.
  virtual CanvasRect ClientRect() = 0;
  virtual void FillBlack(const CanvasRect& rect) = 0;

  // The font and the colour of the text drawn from now on.
  virtual void SelectFont(FontId font) = 0;
  virtual void SetTextColor(Rgb color) = 0;
  virtual void DrawText(const PackText& text, const CanvasRect& rect) = 0;
  // The width of the text's widest line in the given font, laid out from
  // rect as DrawText would; the font selected before is selected again after.
  virtual int MeasureText(FontId font, const PackText& text, const CanvasRect& rect) = 0;
  // The height of all the text's lines in the given font, laid out from
  // rect as DrawText would: each line one line height of the font, or as
  // tall as what is drawn on it where that is taller (a fallback face's
  // glyphs, marks stacked above a letter), so that nothing drawn is cut and
  // no line overlaps the next. The font selected before is selected again
  // after.
  virtual int MeasureTextHeight(FontId font, const PackText& text, const CanvasRect& rect) = 0;

  // MeasureText's width, and how much taller than one line of the font the
  // text is as MeasureTextHeight counts it (its further lines, its taller
  // glyphs), in one measuring.
  struct TextExtent {
    int width = 0;
    int extraHeight = 0;
  };
  virtual TextExtent MeasureTextExtent(FontId font, const PackText& text, const CanvasRect& rect) {
    const int height = MeasureTextHeight(font, text, rect);
    return {MeasureText(font, text, rect), std::max(0, height - MeasureTextHeight(font, PackText("X"), rect))};
  }

  // The bitmap file at (x, y), unscaled, a plain copy of its pixels; loaded
  // for this drawing only. Nothing is drawn when it does not load.
  virtual void DrawImageFile(const PlatformPath& path, int x, int y) = 0;
  // The session's logo at (x, y), likewise.
  virtual void DrawLogo(int x, int y) = 0;
};
