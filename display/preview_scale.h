#pragma once
// Sizes for a session in a small window and on a high-resolution display.
// A window smaller than 640 x 480 is a preview (a settings program's
// thumbnail, a screen-saver chooser's pane): everything of the session is
// drawn smaller in proportion, so that the title lines, the whole logo and
// a pair with its picture fit as they fit on a screen. The fonts take this
// by being sized at a lower resolution; the logo and the pictures are
// scaled to the same factor. The logo also grows with the resolution (it is
// drawn for 96 pixels per inch), so that the lines written over it, which
// are sized in points, stay inside it at any resolution.
//
// Factors are in thousandths; 1000 draws as it is.
#include "pack/image_name.h"

inline constexpr int kPreviewWidthBelow = 640;
inline constexpr int kPreviewHeightBelow = 480;
inline constexpr int kLogoPixelsPerInch = 96;  // the resolution the logo is drawn for

// 1000 for a window of 640 x 480 or more; below, the smaller of
// width / 640 and height / 480 (at least 1).
int PreviewScale(int clientWidth, int clientHeight);

// The resolution the session's fonts and layout are sized at in a window
// of that scale: the display's, times the scale (at least 1).
int ScaledPixelsPerInch(int pixelsPerInch, int scale);

struct ScaledSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const ScaledSize&, const ScaledSize&) = default;
};

// A size times the scale, rounded, each side at least 1 (0 stays 0).
ScaledSize ScaleSize(int width, int height, int scale);

// The logo's size on the window: the bitmap's at fontPixelsPerInch (the
// fonts' resolution, preview scale included) over kLogoPixelsPerInch, and
// no larger than the window, keeping its proportions.
ScaledSize LogoSize(int bitmapWidth, int bitmapHeight, int fontPixelsPerInch, int clientWidth, int clientHeight);

// How far the logo lines stand in from the logo's top-left corner, so that
// they sit inside its border: in proportion to the logo's width (12 pixels
// for the bundled 360-pixel logo).
int LogoLinesInset(int logoWidth);

// Measures images at their size in a window of the given scale: the inner
// measurer's size through ScaleSize. The layout then places a pair's
// picture at the size it is drawn.
class ScaledImageMeasurer final : public ImageMeasurer {
 public:
  ScaledImageMeasurer(ImageMeasurer& inner, int scale) : m_inner(inner), m_nScale(scale) {}
  bool Measure(const PlatformPath& path, int& width, int& height) override;
  void SetScale(int scale) { m_nScale = scale; }

 private:
  ImageMeasurer& m_inner;
  int m_nScale;
};
