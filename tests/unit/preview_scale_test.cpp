#include "display/preview_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(PreviewScale, ProportionalBelow640By480) {
  struct Case {
    int width, height, scale;
  };
  const Case cases[] = {
      {1024, 768, 1000}, {640, 480, 1000}, {3840, 2160, 1000},
      {320, 240, 500},   {200, 150, 312},  {639, 480, 998},
      {640, 120, 250},   // the smaller side decides
      {1000, 240, 500},  // wide but low: still a preview
      {0, 0, 1},         {-5, 10, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(PreviewScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

TEST(PreviewScale, SizesAndResolutionFollowTheScale) {
  EXPECT_EQ(ScaledPixelsPerInch(96, 1000), 96);
  EXPECT_EQ(ScaledPixelsPerInch(96, 312), 30);
  EXPECT_EQ(ScaledPixelsPerInch(192, 500), 96);
  EXPECT_EQ(ScaledPixelsPerInch(96, 1), 1);  // never 0
  EXPECT_EQ(ScaleSize(120, 90, 1000), (ScaledSize{120, 90}));
  EXPECT_EQ(ScaleSize(120, 90, 312), (ScaledSize{37, 28}));
  EXPECT_EQ(ScaleSize(1, 1, 10), (ScaledSize{1, 1}));  // a picture never vanishes
  EXPECT_EQ(ScaleSize(0, 0, 500), (ScaledSize{0, 0}));  // no picture stays none
}

// The logo grows with the fonts' resolution, so that its lines, sized in
// points, keep their place on it, and is never larger than the window.
TEST(LogoSize, WithTheResolutionAndWithinTheWindow) {
  struct Case {
    int ppi, clientWidth, clientHeight;
    ScaledSize expected;
  };
  const Case cases[] = {
      {96, 1024, 768, {360, 200}},
      {192, 1920, 1080, {720, 400}},
      {144, 1920, 1080, {540, 300}},
      {30, 200, 150, {113, 63}},     // a 200 x 150 preview at 96 dpi: fonts at 30
      {192, 600, 1000, {600, 333}},  // cut to the width, proportions kept
      {192, 2000, 300, {540, 300}},  // and to the height
      {96, 100, 40, {72, 40}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LogoSize(360, 200, c.ppi, c.clientWidth, c.clientHeight), c.expected)
        << c.ppi << " " << c.clientWidth << "x" << c.clientHeight;
  EXPECT_EQ(LogoSize(0, 0, 96, 1024, 768), (ScaledSize{0, 0}));
}

TEST(LogoLinesInset, InProportionToTheLogo) {
  EXPECT_EQ(LogoLinesInset(360), 12);
  EXPECT_EQ(LogoLinesInset(720), 24);
  EXPECT_EQ(LogoLinesInset(113), 4);
  EXPECT_EQ(LogoLinesInset(0), 0);
}

class FixedMeasurer final : public ImageMeasurer {
 public:
  bool Measure(const PlatformPath& path, int& width, int& height) override {
    if (path == PackText("missing.bmp")) return false;
    width = 160;
    height = 120;
    return true;
  }
};

TEST(ScaledImageMeasurer, PicturesAtTheirDrawnSize) {
  FixedMeasurer inner;
  int width = 0, height = 0;
  ScaledImageMeasurer half(inner, 500);
  EXPECT_TRUE(half.Measure(PlatformPath(std::string_view("sun.bmp")), width, height));
  EXPECT_EQ(width, 80);
  EXPECT_EQ(height, 60);
  ScaledImageMeasurer whole(inner, 1000);
  EXPECT_TRUE(whole.Measure(PlatformPath(std::string_view("sun.bmp")), width, height));
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 120);
  EXPECT_FALSE(half.Measure(PlatformPath(std::string_view("missing.bmp")), width, height));
}

}  // namespace
