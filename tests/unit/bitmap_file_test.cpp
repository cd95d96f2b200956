// Windows bitmap files read from their bytes: every depth and header a
// bitmap file can have gives the same pixels; what is not a bitmap, is cut
// short, holds no pixels or is too large is refused with its reason, before
// any pixel is read; a palette index past the palette is black.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "pack/bitmap_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the low n bytes of v, lowest byte first, the byte order of the bitmap format. With n = 3
// the top byte is dropped, so 0x00FF0000 becomes 00 00 FF. n must not pass 4, or the shift would
// reach the width of v.
void Put(Bytes& b, std::uint32_t v, int n) {
  for (int k = 0; k < n; ++k) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

// The defaults give a 24-bit uncompressed bitmap, bottom row first, with no palette. The tests
// fill the fields by position, so their order matters.
struct Shape {
  std::uint32_t headerSize = 40;
  int bits = 24;
  // In the bitmap format 0 is uncompressed, 1 is 8-bit run-length and 3 is colour fields given by
  // masks.
  std::uint32_t compression = 0;
  bool topDown = false;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::vector<std::uint32_t> masks;    // R, G, B for bit fields
};

// A 2 x 2 bitmap whose pixels (top-left, top-right, bottom-left,
// bottom-right) are given as the values stored: palette indices or packed
// colours.
Bytes Bitmap(const Shape& s, const std::uint32_t values[4]) {
  Bytes b = {'B', 'M'};
  // The file size stays 0, so the tests that expect a picture also need the decoder to manage
  // without it.
  Put(b, 0, 4);
  Put(b, 0, 4);
  Put(b, 0, 4);  // pixels' offset, set below
  Put(b, s.headerSize, 4);
  // The 12-byte core header has 16-bit sizes and no place for compression or masks. A shape that
  // uses it must leave topDown false, since the header could not tell the order of the rows.
  if (s.headerSize == 12) {
    Put(b, 2, 2), Put(b, 2, 2), Put(b, 1, 2), Put(b, static_cast<std::uint32_t>(s.bits), 2);
  } else {
    // A negative height marks a file with its top row first: -2 is written as FE FF FF FF.
    Put(b, 2, 4), Put(b, s.topDown ? static_cast<std::uint32_t>(-2) : 2, 4), Put(b, 1, 2);
    Put(b, static_cast<std::uint32_t>(s.bits), 2), Put(b, s.compression, 4), Put(b, 0, 4), Put(b, 2835, 4);
    Put(b, 2835, 4), Put(b, static_cast<std::uint32_t>(s.palette.size()), 4), Put(b, 0, 4);
    // The masks begin at byte 54. A 40-byte header ends there, so they follow it and the padding
    // loop adds nothing; in a 124-byte header they are its next fields, and the loop fills up to
    // byte 138.
    for (std::uint32_t m : s.masks) Put(b, m, 4);
    while (b.size() < 14 + s.headerSize) b.push_back(0);
  }
  // Low byte first, a colour comes out as blue, green, red and a zero; the core header's entries
  // lack the fourth byte.
  for (std::uint32_t c : s.palette) Put(b, c, s.headerSize == 12 ? 3 : 4);
  const std::uint32_t at = static_cast<std::uint32_t>(b.size());
  // The offset is known once header, masks and palette are written, so it is patched in at byte 10
  // now. For the default shape it is 54.
  for (int k = 0; k < 4; ++k) b[10 + k] = static_cast<unsigned char>(at >> (8 * k));
  for (int row = 0; row < 2; ++row) {
    const int y = s.topDown ? row : 1 - row;
    Bytes line;
    if (s.bits < 8) {
      // The left pixel takes the highest bits. At 4 bits the row 2, 3 packs to 0x23; at 1 bit the
      // row 1, 0 packs to 0x80.
      const std::uint32_t packed = values[2 * y] << (8 - s.bits) | values[2 * y + 1] << (8 - 2 * s.bits);
      line.push_back(static_cast<unsigned char>(packed));
    } else {
      for (int x = 0; x < 2; ++x) Put(line, values[2 * y + x], s.bits / 8);
    }
    while (line.size() % 4) line.push_back(0);
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

const std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST(DecodeBitmapFile, ReadsEveryDepthAndHeaderAlike) {
  const std::vector<std::uint32_t> palette = {kRed, kGreen, kBlue, kWhite};
  const std::uint32_t indices[4] = {0, 1, 2, 3}, colours[4] = {kRed, kGreen, kBlue, kWhite};
  const std::uint32_t oneBit[4] = {0, 1, 1, 0};
  // A full 5-bit field is 31 and must come out as 255; a plain shift by 3 would give 248 and fail
  // the comparison below.
  const std::uint32_t rgb555[4] = {0x7C00, 0x03E0, 0x001F, 0x7FFF}, rgb565[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  struct Case {
    const char* what;
    Shape shape;
    const std::uint32_t* values;
  } cases[] = {
      {"24 bits", {}, colours},
      {"24 bits, top row first", {40, 24, 0, true, {}, {}}, colours},
      {"32 bits", {40, 32, 0, false, {}, {}}, colours},
      {"8 bits", {40, 8, 0, false, palette, {}}, indices},
      {"4 bits", {40, 4, 0, false, palette, {}}, indices},
      {"1 bit", {40, 1, 0, false, {kRed, kGreen}, {}}, oneBit},
      {"16 bits", {40, 16, 0, false, {}, {}}, rgb555},
      {"16 bits, 565 fields", {40, 16, 3, false, {}, {0xF800, 0x07E0, 0x001F}}, rgb565},
      {"32 bits, fields", {40, 32, 3, false, {}, {0xFF0000, 0xFF00, 0xFF}}, colours},
      {"version 5 header", {124, 32, 3, false, {}, {0xFF0000, 0xFF00, 0xFF}}, colours},
      {"core header", {12, 8, 0, false, palette, {}}, indices},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RgbPixels pixels;
    std::string problem;
    ASSERT_TRUE(DecodeBitmapFile(Bitmap(c.shape, c.values), 1 << 20, pixels, problem)) << problem;
    ASSERT_EQ((std::pair{pixels.width, pixels.height}), (std::pair{2, 2}));
    const std::vector<unsigned char> expected =
        c.shape.bits == 1 ? std::vector<unsigned char>{255, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0}
                          : std::vector<unsigned char>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(pixels.rgb, expected);
  }
}

TEST(DecodeBitmapFile, AnIndexPastThePaletteIsBlack) {
  const std::uint32_t indices[4] = {0, 200, 1, 0};
  RgbPixels pixels;
  std::string problem;
  ASSERT_TRUE(DecodeBitmapFile(Bitmap({40, 8, 0, false, {kWhite, kWhite}, {}}, indices), 1 << 20, pixels, problem));
  EXPECT_EQ(pixels.rgb, (std::vector<unsigned char>{255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255}));
}

TEST(DecodeBitmapFile, RefusesWhatIsNotABitmapItCanRead) {
  const std::uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
  const std::uint32_t zeros[4] = {0, 0, 0, 0};
  const Bytes good = Bitmap({}, colours);
  // Each 24-bit row ends in 2 bytes of padding, so cutting 3 also takes a byte of the last pixel.
  Bytes cut(good.begin(), good.end() - 3);
  Bytes empty = good;
  empty[18] = 0;  // width 0
  Bytes rle = Bitmap({40, 8, 1, false, {kRed}, {}}, zeros);
  Bytes huge = good;
  huge[21] = 0x7F;  // 2 130 706 434 wide
  Bytes far = good;
  // This offset plus the 16 bytes of pixel rows is 0x80000000, one past the largest signed 32-bit
  // value, so a sum kept in that type would overflow.
  far[10] = 0xF0, far[11] = 0xFF, far[12] = 0xFF, far[13] = 0x7F;  // pixels at 0x7FFFFFF0
  const std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n";
  struct Case {
    Bytes file;
    std::string problem;
  } cases[] = {
      {Bytes(hdr.begin(), hdr.end()), "it is not a Windows bitmap (a .bmp file starts with BM)"},
      {Bytes{'B', 'M', 1, 2}, "it ends inside its headers"},
      {cut, "it ends before its pixels do"},
      {far, "it ends before its pixels do"},
      {empty, "it holds no pixels (0 x 2)"},
      {rle, "it is a compressed (RLE) bitmap; save it as an uncompressed one"},
      {huge, "it says it is 2130706434 x 2 pixels, more than any picture"},
      {Bitmap({40, 32, 0, false, {}, {}}, colours), "it has 2 x 2 pixels, more than 0 million"},
  };
  for (const Case& c : cases) {
    RgbPixels pixels;
    std::string problem;
    // The last case is refused for the limit alone: 4 pixels against 3. It is picked by address,
    // so c must stay a reference and the case must stay at index 7.
    const std::int64_t most = &c == &cases[7] ? 3 : 1 << 20;
    EXPECT_FALSE(DecodeBitmapFile(c.file, most, pixels, problem));
    EXPECT_EQ(problem, c.problem);
    // The check a session and the tool make without decoding refuses alike.
    BitmapFacts facts;
    std::string checked;
    EXPECT_FALSE(CheckBitmapFile(c.file, most, facts, checked));
    EXPECT_EQ(checked, c.problem);
  }
}

TEST(CheckBitmapFile, GivesTheSizeAndThePaletteOfABitmapASessionShows) {
  const std::uint32_t indices[4] = {0, 1, 1, 0}, colours[4] = {kRed, kGreen, kBlue, kWhite};
  struct Case {
    Bytes file;
    std::uint32_t paletteColours;
  } cases[] = {
      {Bitmap({}, colours), 0},
      {Bitmap({40, 8, 0, false, {kRed, kGreen, kBlue}, {}}, indices), 3},
      {Bitmap({40, 1, 0, false, {}, {}}, indices), 0},  // a palette the pixels cut short to none
  };
  for (const Case& c : cases) {
    BitmapFacts facts;
    std::string problem;
    ASSERT_TRUE(CheckBitmapFile(c.file, kMostBitmapPixels, facts, problem)) << problem;
    EXPECT_EQ((std::tuple{facts.width, facts.height, facts.paletteColours}), (std::tuple{2, 2, c.paletteColours}));
  }
}

}  // namespace
