// The scaler that pictures' rows go through as they are decoded: each pixel
// of the result the mean of the area it covers, whatever the sizes, a row
// at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "material/picture_scaler.h"

namespace {

// width x height grey pixels (R = G = B) scaled a row at a time.
std::vector<int> Scaled(int width, int height, const std::vector<int>& grey, int toWidth, int toHeight) {
  RgbPixels out;
  PictureScaler scaler(width, height, toWidth, toHeight, out);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    EXPECT_FALSE(scaler.done());
    for (int x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<unsigned char>(grey[y * width + x]);
    scaler.AddRow(row.data());
  }
  EXPECT_TRUE(scaler.done());
  EXPECT_EQ(out.width, toWidth);
  EXPECT_EQ(out.height, toHeight);
  std::vector<int> result;
  for (std::size_t i = 0; i < out.rgb.size(); i += 3) {
    EXPECT_EQ(out.rgb[i], out.rgb[i + 1]);
    EXPECT_EQ(out.rgb[i], out.rgb[i + 2]);
    result.push_back(out.rgb[i]);
  }
  return result;
}

struct ScaleCase {
  const char* what;
  int width, height;
  std::vector<int> grey;
  int toWidth, toHeight;
  std::vector<int> wanted;
};

TEST(PictureScaler, EachPixelIsTheMeanOfTheAreaItCovers) {
  const ScaleCase cases[] = {
      {"the same size", 3, 2, {1, 2, 3, 250, 251, 252}, 3, 2, {1, 2, 3, 250, 251, 252}},
      {"halved across", 4, 1, {0, 100, 200, 50}, 2, 1, {50, 125}},
      // [0, 1.5) and [1.5, 3): the middle pixel half in each.
      {"a pixel split between two", 3, 1, {0, 90, 180}, 2, 1, {30, 150}},
      {"the same down", 1, 3, {0, 90, 180}, 1, 2, {30, 150}},
      {"both ways", 3, 3, {0, 0, 90, 0, 0, 90, 90, 90, 90}, 2, 2, {0, 60, 60, 80}},
      {"to one pixel", 5, 1, {10, 20, 30, 40, 50}, 1, 1, {30}},
      {"rounded to the nearest", 2, 1, {0, 1}, 1, 1, {1}},
      // 7 into 3: each of the result covers 7/3 pixels.
      {"an uneven ratio", 7, 1, {210, 0, 0, 0, 0, 0, 210}, 3, 1, {90, 0, 90}},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Scaled(c.width, c.height, c.grey, c.toWidth, c.toHeight), c.wanted);
  }
}

TEST(PictureScaler, AnEvenColourStaysThatColourAtAnySize) {
  const struct {
    int width, height, toWidth, toHeight;
  } sizes[] = {{19, 11, 16, 9}, {8000, 3, 240, 1}, {5, 997, 3, 240}, {640, 480, 320, 240}, {33, 33, 32, 32}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const std::vector<int> grey(static_cast<std::size_t>(size.width) * size.height, 201);
    const std::vector<int> scaled = Scaled(size.width, size.height, grey, size.toWidth, size.toHeight);
    EXPECT_EQ(scaled, std::vector<int>(static_cast<std::size_t>(size.toWidth) * size.toHeight, 201));
  }
}

TEST(PictureScaler, RowsPastThePicturesAreIgnored) {
  RgbPixels out;
  PictureScaler scaler(2, 2, 1, 1, out);
  const unsigned char white[6] = {255, 255, 255, 255, 255, 255}, black[6] = {};
  scaler.AddRow(white);
  scaler.AddRow(white);
  scaler.AddRow(black);
  EXPECT_EQ(out.rgb, (std::vector<unsigned char>{255, 255, 255}));
}

}  // namespace
