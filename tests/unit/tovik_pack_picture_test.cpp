// Pictures for pairs: JPEG, PNG (with alpha, laid on black), GIF, WebP and a
// huge photo each become a 24-bit bitmap of the size asked, that a bitmap
// reader takes; what cannot be converted is said; create's look-up of a
// row's picture (the pack's folder, --media, the list's folder) and its
// warnings; what create does with files beside the pack that have a
// picture's name, and that it writes no picture when the pack cannot be.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gif_lib.h>
#include <webp/encode.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/picture_files.h"
#include "support/temp_dir.h"
#include "tools/tovik_pack/pack_dump.h"
#include "material/picture.h"
#include "tools/tovik_pack/tool_commands.h"

namespace {

// Compared exactly where the source format loses nothing, and through Near where it does.
struct Rgb {
  unsigned char r, g, b;
  bool operator==(const Rgb&) const = default;
};

// A bitmap file read back as a bitmap loader does: header fields, and the
// pixel at (x, y) from the top.
struct Bitmap {
  // Compression starts at -1 because 0 is the value that means uncompressed, so a field left
  // unread cannot pass for a good one.
  int width = 0, height = 0, bits = 0, compression = -1;
  std::size_t pixelsAt = 0, fileSize = 0;
  Bytes file;

  // Reads the fixed offsets of the file header (14 bytes) and the info header (40 bytes) that
  // follows it, which together give the 54 bytes before the pixels. Numbers are put together byte
  // by byte, low byte first, so the result does not depend on the alignment or byte order of the
  // machine.
  explicit Bitmap(const Bytes& bytes) : file(bytes) {
    auto u32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    EXPECT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    fileSize = u32(2);
    pixelsAt = u32(10);
    EXPECT_EQ(u32(14), 40u);
    width = static_cast<int>(u32(18));
    // A positive height means that the rows are stored from the bottom up, which At relies on when
    // it turns y around.
    height = static_cast<int>(u32(22));
    bits = file[28] | file[29] << 8;
    compression = static_cast<int>(u32(30));
  }
  Rgb At(int x, int y) const {
    // Each row is padded to a multiple of 4 bytes. With a width of 10 the pixels take 30 bytes and
    // the row 32, so using width * 3 alone would slant the picture.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // Row 0 from the top is the last one in the file: with a height of 6, y = 0 reads stored row
    // 5.
    const std::size_t at = pixelsAt + static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
    // The file keeps blue, green, red in that order, so the bytes are swapped back here.
    return {file[at + 2], file[at + 1], file[at]};
  }
};

// width x height pixels of one colour (with alpha), left half c1, right c2.
std::vector<unsigned char> Halves(int width, int height, const unsigned char c1[4], const unsigned char c2[4]) {
  // Four bytes a pixel without row padding, which is why the writers below are told a stride of
  // width * 4 or none at all. The seam lies at width / 2, so checks read pixels well away from it.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::memcpy(&pixels[(static_cast<std::size_t>(y) * width + x) * 4], x < width / 2 ? c1 : c2, 4);
  return pixels;
}

Bytes Png(int width, int height, const unsigned char c1[4], const unsigned char c2[4]) {
  return picture_files::Png(width, height, Halves(width, height, c1, c2));
}

Bytes Jpeg(int width, int height, const unsigned char c1[4], const unsigned char c2[4]) {
  std::vector<unsigned char> rgba = Halves(width, height, c1, c2), rgb;
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
  return picture_files::Jpeg(width, height, rgb);
}

// 4 x 2 red pixels, the last one of the second row blue.
const Bytes kGif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x02, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00,
                    0x00, 0x00, 0x00, 0xff, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
                    0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x84, 0x0f, 0x51, 0x00, 0x3b};

const unsigned char kRed[4] = {255, 0, 0, 255}, kBlue[4] = {0, 0, 255, 255};
// The clear colour is white underneath: a converter that dropped alpha without applying it would
// show white instead of black.
const unsigned char kHalfGreen[4] = {0, 255, 0, 128}, kClear[4] = {255, 255, 255, 0};

// The limit holds for each channel by itself. The bytes widen to int before the subtraction, so a
// negative difference comes out right and abs can be used.
bool Near(Rgb a, Rgb b, int tolerance = 24) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Converts and checks what must hold for each good bitmap whatever its picture, so the tests only
// look at size and colours. The header is compared with the real byte count: 10 x 6 pixels give 54
// + 32 * 6 = 246 bytes.
Bitmap Converted(const Bytes& picture, PictureBox box = {}) {
  Bytes bitmap;
  std::string problem;
  EXPECT_TRUE(ConvertPicture(picture, box, bitmap, problem)) << problem;
  Bitmap read(bitmap);
  EXPECT_EQ(read.bits, 24);
  EXPECT_EQ(read.compression, 0);
  EXPECT_EQ(read.fileSize, bitmap.size());
  EXPECT_EQ(bitmap.size(), 54 + ((static_cast<std::size_t>(read.width) * 3 + 3) & ~std::size_t{3}) * read.height);
  return read;
}

TEST(ConvertPicture, AJpegKeepsItsSizeWhenItFits) {
  Bitmap b = Converted(Jpeg(64, 30, kRed, kBlue));
  EXPECT_EQ((std::pair{b.width, b.height}), (std::pair{64, 30}));
  // Red near one corner and blue near the opposite one show that the picture is neither mirrored
  // nor has red and blue swapped.
  EXPECT_TRUE(Near(b.At(2, 2), {255, 0, 0}));
  EXPECT_TRUE(Near(b.At(61, 27), {0, 0, 255}));
}

TEST(ConvertPicture, APngWithAlphaIsLaidOnBlack) {
  Bitmap b = Converted(Png(10, 6, kHalfGreen, kClear));
  EXPECT_EQ((std::pair{b.width, b.height}), (std::pair{10, 6}));
  // Green 255 at alpha 128 over black gives 255 * 128 / 255 = 128. The tolerance of 2 leaves room
  // for rounding only.
  EXPECT_TRUE(Near(b.At(1, 1), {0, 128, 0}, 2));
  EXPECT_EQ(b.At(8, 4), (Rgb{0, 0, 0}));
}

TEST(ConvertPicture, AGifTakesItsFirstFrame) {
  Bitmap b = Converted(kGif);
  EXPECT_EQ((std::pair{b.width, b.height}), (std::pair{4, 2}));  // 12 bytes a row: padded to 12
  EXPECT_EQ(b.At(0, 0), (Rgb{255, 0, 0}));
  // The single blue pixel is the last one of the bottom row, so a picture left upside down would
  // fail here.
  EXPECT_EQ(b.At(3, 1), (Rgb{0, 0, 255}));
}

TEST(ConvertPicture, AWebPIsRead) {
  std::vector<unsigned char> rgba = Halves(20, 10, kRed, kBlue);
  std::uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), 20, 10, 80, &encoded);
  ASSERT_GT(size, 0u);
  Bytes webp(encoded, encoded + size);
  WebPFree(encoded);
  Bitmap b = Converted(webp);
  EXPECT_EQ((std::pair{b.width, b.height}), (std::pair{20, 10}));
  EXPECT_EQ(b.At(1, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(b.At(18, 8), (Rgb{0, 0, 255}));
}

// A GIF of a frame of width x height at (left, top) on a screen of
// screenWidth x screenHeight: row y of the frame red where y is even, blue
// where odd, and its rows stored in four passes when interlaced.
Bytes Gif(int screenWidth, int screenHeight, int left, int top, int width, int height, bool interlaced) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* data, int size) {
    auto* bytes = static_cast<Bytes*>(g->UserData);
    bytes->insert(bytes->end(), data, data + size);
    return size;
  }, &error);
  const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EXPECT_EQ(EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(gif, left, top, width, height, interlaced, nullptr), GIF_OK);
  std::vector<int> order;
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
    for (int y = interlaced ? kStart[pass] : 0; y < height; y += interlaced ? kStep[pass] : 1) order.push_back(y);
  for (int y : order) {
    std::vector<GifPixelType> line(static_cast<std::size_t>(width), static_cast<GifPixelType>(y % 2 ? 2 : 1));
    EXPECT_EQ(EGifPutLine(gif, line.data(), width), GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return out;
}

// A frame's rows land on their rows of the screen, whether they come in
// order or in passes, and the screen around the frame is black.
TEST(ConvertPicture, AGifsFrameLiesWhereItsHeaderPutsItInOrderOrInPasses) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "in order");
    Bitmap b = Converted(Gif(40, 30, 10, 5, 20, 19, interlaced));
    EXPECT_EQ((std::pair{b.width, b.height}), (std::pair{40, 30}));
    for (int y = 0; y < 30; ++y) {
      const bool inFrame = y >= 5 && y < 24;
      const Rgb row = !inFrame ? Rgb{0, 0, 0} : (y - 5) % 2 ? Rgb{0, 0, 255} : Rgb{255, 0, 0};
      EXPECT_EQ(b.At(15, y), row) << y;
      EXPECT_EQ(b.At(5, y), (Rgb{0, 0, 0})) << y;
      EXPECT_EQ(b.At(35, y), (Rgb{0, 0, 0})) << y;
    }
  }
  // Scaled down, the rows in passes come out as the same rows in order do.
  Bytes inOrder, inPasses;
  std::string problem;
  ASSERT_TRUE(ConvertPicture(Gif(900, 700, 100, 50, 700, 600, false), {}, inOrder, problem)) << problem;
  ASSERT_TRUE(ConvertPicture(Gif(900, 700, 100, 50, 700, 600, true), {}, inPasses, problem)) << problem;
  EXPECT_EQ(inOrder, inPasses);
}

// A CMYK JPEG (as Adobe's programs store it, inverted) becomes its colours.
TEST(ConvertPicture, ACmykJpegBecomesItsColours) {
  const int w = 16, h = 8;
  std::vector<unsigned char> cmyk(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Left: no ink (white); right: full magenta (stored inverted: 0).
      const unsigned char ink[4] = {255, static_cast<unsigned char>(x < w / 2 ? 255 : 0), 255, 255};
      std::memcpy(&cmyk[(static_cast<std::size_t>(y) * w + x) * 4], ink, 4);
    }
  const Bytes jpeg = picture_files::Jpeg(w, h, cmyk, 95, false, true);
  Bitmap b = Converted(jpeg);
  EXPECT_TRUE(Near(b.At(1, 4), {255, 255, 255}, 8));
  EXPECT_TRUE(Near(b.At(14, 4), {255, 0, 255}, 8));
}

// Sizes that do not divide evenly, and the same bytes giving the same
// bitmap, so that a second create finds its own pictures.
TEST(ConvertPicture, ScalesAnySizeAndAlwaysGivesTheSameBytes) {
  const Bytes png = Png(19, 11, kRed, kBlue);
  Bitmap b = Converted(png, {16, 16});
  EXPECT_EQ((std::pair{b.width, b.height}), (std::pair{16, 9}));
  Bytes first, second;
  std::string problem;
  const Bytes photo = Jpeg(1000, 750, kRed, kBlue);
  ASSERT_TRUE(ConvertPicture(photo, {}, first, problem));
  ASSERT_TRUE(ConvertPicture(photo, {}, second, problem));
  EXPECT_EQ(first, second);
}

TEST(ConvertPicture, AHugePhotoIsScaledDownToTheBox) {
  // Both sides shrink by the same factor, 320 / 4000 = 0.08, and 3000 * 0.08 gives the 240.
  Bitmap b = Converted(Jpeg(4000, 3000, kRed, kBlue), {320, 240});
  EXPECT_EQ((std::pair{b.width, b.height}), (std::pair{320, 240}));
  EXPECT_TRUE(Near(b.At(10, 120), {255, 0, 0}));
  EXPECT_TRUE(Near(b.At(310, 120), {0, 0, 255}));
  // Here the height decides: 240 / 1000 = 0.24 makes the width 24, far below what the box would
  // allow.
  Bitmap tall = Converted(Png(100, 1000, kRed, kBlue), {320, 240});
  EXPECT_EQ((std::pair{tall.width, tall.height}), (std::pair{24, 240}));
}

// A picture too fine to scale by picking pixels: its left half columns of
// white and black by turns (grey as a whole), its right half c.
std::vector<unsigned char> Stripes(int width, int height, const unsigned char c[4]) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  const unsigned char white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::memcpy(&rgba[(static_cast<std::size_t>(y) * width + x) * 4], x >= width / 2 ? c : x % 2 ? black : white, 4);
  return rgba;
}

std::vector<unsigned char> WithoutAlpha(const std::vector<unsigned char>& rgba) {
  std::vector<unsigned char> rgb;
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
  return rgb;
}

Bytes Webp(int width, int height, const std::vector<unsigned char>& rgba) {
  std::uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &encoded);
  EXPECT_GT(size, 0u);
  Bytes webp(encoded, encoded + size);
  WebPFree(encoded);
  return webp;
}

// Each format's rows are scaled as they are decoded: every pixel of the
// bitmap is the mean of what it covers (the stripes grey, not white or
// black), an interlaced PNG comes out as the same PNG without its passes,
// and a translucent picture is laid on black before it is scaled.
TEST(ConvertPicture, LargePicturesOfEachFormatAreScaledToTheMeanOfWhatEachPixelCovers) {
  const int w = 1280, h = 768;  // into 320 x 192: 4 x 4 pixels into each
  const std::vector<unsigned char> stripes = Stripes(w, h, kBlue);
  const Bytes png = picture_files::Png(w, h, stripes);
  const struct {
    const char* format;
    Bytes picture;
    int tolerance;
  } cases[] = {
      {"PNG", png, 1},
      {"interlaced PNG", picture_files::Png(w, h, stripes, true), 1},
      {"bitmap", BitmapFile(w, h, WithoutAlpha(stripes).data()), 1},
      {"lossless WebP", Webp(w, h, stripes), 3},
      {"JPEG", picture_files::Jpeg(w, h, WithoutAlpha(stripes), 95), 12},
      {"progressive JPEG", picture_files::Jpeg(w, h, WithoutAlpha(stripes), 95, true), 12},
  };
  Bytes pngBitmap, bitmap;
  std::string problem;
  ASSERT_TRUE(ConvertPicture(png, {}, pngBitmap, problem)) << problem;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Bitmap b = Converted(c.picture);
    EXPECT_EQ((std::pair{b.width, b.height}), (std::pair{320, 192}));
    for (int y : {0, 95, 191}) {
      for (int x : {0, 40, 150}) EXPECT_TRUE(Near(b.At(x, y), {128, 128, 128}, c.tolerance)) << x << ", " << y;
      for (int x : {170, 250, 319}) EXPECT_TRUE(Near(b.At(x, y), {0, 0, 255}, c.tolerance)) << x << ", " << y;
    }
  }
  ASSERT_TRUE(ConvertPicture(cases[1].picture, {}, bitmap, problem)) << problem;
  EXPECT_EQ(bitmap, pngBitmap) << "an interlaced PNG gives what the same PNG does";

  const std::vector<unsigned char> translucent = Halves(640, 480, kHalfGreen, kClear);
  std::uint8_t* encoded = nullptr;
  const std::size_t lossySize = WebPEncodeRGBA(translucent.data(), 640, 480, 640 * 4, 90, &encoded);
  ASSERT_GT(lossySize, 0u);
  const Bytes lossy(encoded, encoded + lossySize);
  WebPFree(encoded);
  const struct {
    const char* format;
    Bytes picture;
    int tolerance;
  } translucents[] = {{"PNG", picture_files::Png(640, 480, translucent), 2},
                      {"lossless WebP", Webp(640, 480, translucent), 2},
                      {"lossy WebP", lossy, 8}};
  for (const auto& c : translucents) {
    SCOPED_TRACE(c.format);
    Bitmap b = Converted(c.picture);
    EXPECT_EQ((std::pair{b.width, b.height}), (std::pair{320, 240}));
    EXPECT_TRUE(Near(b.At(10, 10), {0, 128, 0}, c.tolerance));
    EXPECT_EQ(b.At(300, 200), (Rgb{0, 0, 0}));
  }
}

// A PNG's header alone, as far as the work a picture announces needs it.
Bytes PngHeader(int width, int height, int colourType, bool interlaced) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (int side : {width, height})
    for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<unsigned char>(side >> shift));
  b.insert(b.end(), {8, static_cast<unsigned char>(colourType), 0, 0, static_cast<unsigned char>(interlaced), 0, 0, 0, 0});
  b.insert(b.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0, 0, 0, 0});
  return b;
}

// The memory a picture is taken into the budget for: a picture decoded as
// it is scaled needs its rows, not its pixels; one whose format needs them
// whole (an interlaced PNG, a progressive JPEG) announces them.
TEST(PictureWorkBytes, AnnouncesRowsWhereTheDecodeStreamsAndPixelsWhereItCannot) {
  const std::uint64_t megapixels64 = 8000ull * 8000;
  EXPECT_LT(PictureWorkBytes(PngHeader(8000, 8000, 6, false), {}), 1u << 20);
  EXPECT_GE(PictureWorkBytes(PngHeader(8000, 8000, 6, true), {}), megapixels64 * 4);
  EXPECT_GE(PictureWorkBytes(PngHeader(8000, 8000, 3, true), {}), megapixels64);
  EXPECT_LT(PictureWorkBytes(PngHeader(8000, 8000, 3, true), {}), megapixels64 * 2) << "indices: a byte a pixel";
  const std::vector<unsigned char> grey(4000 * 3000 * 3, 128);
  EXPECT_LT(PictureWorkBytes(picture_files::Jpeg(4000, 3000, grey), {}), 1u << 20);
  EXPECT_GE(PictureWorkBytes(picture_files::Jpeg(4000, 3000, grey, 90, true), {}), 4000ull * 3000 * 6);
  EXPECT_EQ(PictureWorkBytes(PngHeader(0, 8000, 6, false), {}), 0u) << "refused";
}

// However many threads, the pictures held at once stay within twice their
// files' bytes: pictures that compress well (a large one of few colours)
// decode a few at a time; one whose need alone passes it still runs.
TEST(PackPictures, WhatIsHeldAtOnceIsBoundByThePicturesFiles) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "pack");
  const Bytes plain = picture_files::Png(2000, 2000, Halves(2000, 2000, kRed, kBlue));
  const std::vector<unsigned char> noise = [] {
    std::vector<unsigned char> rgba(300 * 200 * 4);
    std::uint32_t seed = 7;
    for (unsigned char& c : rgba) c = static_cast<unsigned char>((seed = seed * 1664525u + 1013904223u) >> 24);
    return rgba;
  }();
  const Bytes noisy = picture_files::Png(300, 200, noise);
  const std::string packDir = dir.File("pack") + "/";
  for (const auto& [picture, count] : {std::pair{&plain, 12}, std::pair{&noisy, 12}}) {
    SCOPED_TRACE(picture == &plain ? "plain" : "noisy");
    std::filesystem::remove_all(packDir);
    std::filesystem::create_directories(packDir);
    PackPictures pictures(packDir, "", dir.path().string() + "/", {});
    for (int k = 0; k < count; ++k) {
      const std::string name = "p" + std::to_string(k) + (picture == &plain ? "plain" : "noisy") + ".png";
      TempDir::Write(dir.File(name), std::string(picture->begin(), picture->end()));
      pictures.ForRow(name, k + 1);
    }
    pictures.SetThreads(8);
    pictures.Convert();
    EXPECT_EQ(pictures.converted(), count);
    const std::uint64_t one = picture->size() + PictureWorkBytes(*picture, {});
    EXPECT_LE(pictures.peakBytes(), std::max<std::uint64_t>(2 * picture->size() * count, one));
    if (picture == &noisy) {  // a few times its file: room for several at once
      ASSERT_LT(one * 3, 2 * picture->size() * count);
      EXPECT_GE(pictures.peakBytes(), 2 * one) << "side by side";
    }
  }
}

struct FitCase {
  int width, height;
  PictureBox box;
  int fitWidth, fitHeight;
};

TEST(FitInBox, KeepsTheAspectAndNeverEnlarges) {
  // The smaller of the two side ratios decides. 5000 x 1 would have a height of 0.064 and is held
  // at 1, as a bitmap needs at least one row. 333 x 250 shrinks by 0.96 to a width of 319.68,
  // which must round to 320 and not be cut to 319.
  const FitCase cases[] = {{320, 240, {320, 240}, 320, 240}, {100, 50, {320, 240}, 100, 50},
                           {640, 480, {320, 240}, 320, 240}, {1000, 200, {320, 240}, 320, 64},
                           {200, 1000, {320, 240}, 48, 240},  {5000, 1, {320, 240}, 320, 1},
                           {333, 250, {320, 240}, 320, 240},  {4000, 3000, {100, 100}, 100, 75}};
  for (const FitCase& c : cases) {
    int w, h;
    FitInBox(c.width, c.height, c.box, w, h);
    EXPECT_EQ((std::pair{w, h}), (std::pair{c.fitWidth, c.fitHeight})) << c.width << "x" << c.height;
  }
}

// The markers of a progressive grey JPEG of side x side pixels and `scans`
// empty scans: all the header walk reads.
Bytes ScansJpeg(int side, int scans) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xC2, 0, 11, 8};
  for (int v : {side, side}) b.push_back(static_cast<unsigned char>(v >> 8)), b.push_back(static_cast<unsigned char>(v));
  b.insert(b.end(), {1, 1, 0x11, 0});
  for (int k = 0; k < scans; ++k) b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 1, 63, 0});
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

TEST(ConvertPicture, RefusesTheWorkAProgressiveJpegsHeaderAnnounces) {
  struct Case {
    int side, scans;
    const char* problem;  // empty: the header walk lets it through to the decoder
  } cases[] = {
      {8192, 16, ""},
      {8192, 17, "it is a progressive JPEG picture whose 17 scans over its 8192 x 8192 pixels are far more work than "
                 "any photo takes (at most 16 scans of 64 million pixels); save it again as an ordinary JPEG"},
      {1024, 999, ""},
      {8192, 999, "whose 999 scans over its 8192 x 8192 pixels"},
      {64, 1001, "it is a JPEG picture of more than 1000 scans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.side) + " pixels, " + std::to_string(c.scans) + " scans");
    Bytes bitmap;
    std::string problem;
    EXPECT_FALSE(ConvertPicture(ScansJpeg(c.side, c.scans), {}, bitmap, problem));  // its scans hold no tables
    if (*c.problem)
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    else
      EXPECT_NE(problem.find("cannot be decoded"), std::string::npos) << problem;
  }
  const std::vector<unsigned char> grey(64 * 64 * 3, 128);
  Bytes bitmap;
  std::string problem;
  EXPECT_TRUE(ConvertPicture(picture_files::Jpeg(64, 64, grey, 90, true), {}, bitmap, problem)) << problem;
}

TEST(ConvertPicture, SaysWhyItCannot) {
  Bytes bitmap;
  std::string problem;
  struct Case {
    Bytes picture;
    std::string problem;
  } cases[] = {
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '},
       "it is a broken WebP picture: it has no frame header"},
      {{'h', 'e', 'l', 'l', 'o'}, "it is not a picture tovik-pack reads (JPEG, PNG, GIF, BMP or WebP)"},
      {{'I', 'I', '*', 0, 8, 0, 0, 0}, "it is a TIFF picture, which tovik-pack does not read; save it as PNG or JPEG"},
      {{'B', 'M', 0, 0}, "it is a broken bitmap: it ends inside its headers"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ConvertPicture(c.picture, {}, bitmap, problem));
    EXPECT_EQ(problem, c.problem);
  }
  Bytes cut = Png(40, 40, kRed, kBlue);
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(ConvertPicture(cut, {}, bitmap, problem));
  EXPECT_NE(problem.find("it is a broken PNG picture: its IDAT chunk says it holds"), std::string::npos) << problem;
  // Cut inside its pixels' data rather than a chunk's header: the decoder says so.
  Bytes ended = Png(40, 40, kRed, kBlue);
  ended.resize(ended.size() - 12);  // no IEND
  ended[ended.size() - 5] ^= 0xFF;  // and its data broken
  EXPECT_FALSE(ConvertPicture(ended, {}, bitmap, problem));
  EXPECT_NE(problem.find("cannot be decoded"), std::string::npos) << problem;
}

TEST(ParsePictureBox, TakesWidthByHeight) {
  PictureBox box;
  std::string problem;
  // The third text uses the multiplication sign, which is more than one byte in UTF-8. The cases
  // touch both limits, 16 and 4096, while 15 and 5000 are refused below.
  for (auto [text, w, h] : {std::tuple{"640x480", 640, 480}, {"16X16", 16, 16}, {"4096×100", 4096, 100}}) {
    ASSERT_TRUE(ParsePictureBox(text, box, problem)) << text;
    EXPECT_EQ((std::pair{box.width, box.height}), (std::pair{w, h}));
  }
  for (const char* bad : {"", "640", "x480", "640x", "15x100", "100x5000", "a x b", "-1x20", "640x480x2"})
    EXPECT_FALSE(ParsePictureBox(bad, box, problem)) << bad;
}

// Puts line and message into one string, in the order the warnings were raised, which the next
// test depends on.
std::vector<std::string> Warned(const PackPictures& pictures) {
  std::vector<std::string> texts;
  for (const auto& w : pictures.warnings()) texts.push_back(std::to_string(w.line) + ": " + w.what);
  return texts;
}

TEST(PackPictures, ConvertsWhatTheRowsNameAndWarnsAboutTheRest) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "pack");
  std::filesystem::create_directories(dir.path() / "media");
  const std::string packDir = dir.File("pack") + "/", media = dir.File("media");
  const auto write = [](const std::string& path, const Bytes& bytes) { TempDir::Write(path, std::string(bytes.begin(), bytes.end())); };
  write(media + "/soleil.jpg", Jpeg(640, 480, kRed, kBlue));
  write(media + "/Pomme.PNG", Png(20, 10, kRed, kBlue));
  write(media + "/soleil.png", Png(20, 10, kRed, kBlue));
  write(media + "/broken.gif", Bytes{'G', 'I', 'F', '8'});
  const unsigned char grey[3] = {128, 128, 128};
  write(packDir + "ready.bmp", BitmapFile(1, 1, grey));
  PackPictures pictures(packDir, media, dir.File("list") + "/", {320, 240});
  EXPECT_EQ(pictures.ForRow("soleil.jpg", 1), "soleil.bmp");
  EXPECT_EQ(pictures.ForRow("soleil.jpg", 2), "soleil.bmp");      // the same picture once
  EXPECT_EQ(pictures.ForRow("soleil.png", 3), "soleil-2.bmp");    // another picture of that name
  EXPECT_EQ(pictures.ForRow("Pomme.PNG", 4), "Pomme.bmp");
  EXPECT_EQ(pictures.ForRow("ready", 5), "ready");                // a bitmap in the pack's folder
  EXPECT_EQ(pictures.ForRow("absent.jpg", 6), "");
  EXPECT_EQ(pictures.ForRow("absent", 7), "absent");
  EXPECT_EQ(pictures.ForRow("broken.gif", 8), "broken.bmp");
  EXPECT_EQ(pictures.ForRow("https://example.com/a.jpg", 9), "");
  EXPECT_EQ(pictures.ForRow("../media/soleil.jpg", 10), "");
  EXPECT_EQ(pictures.ForRow(" ", 11), "");
  pictures.Convert();
  EXPECT_EQ(pictures.converted(), 3);
  const std::string soleil = TempDir::Read(packDir + "soleil.bmp");
  EXPECT_EQ(Bitmap(Bytes(soleil.begin(), soleil.end())).width, 320);
  EXPECT_TRUE(std::filesystem::exists(packDir + "soleil-2.bmp"));
  EXPECT_TRUE(std::filesystem::exists(packDir + "Pomme.bmp"));
  EXPECT_FALSE(std::filesystem::exists(packDir + "broken.bmp"));
  const std::vector<std::string> warned = Warned(pictures);
  ASSERT_EQ(warned.size(), 5u) << testing::PrintToString(warned);
  EXPECT_EQ(warned[0], "6: the picture \"absent.jpg\" is not in " + media + "/ or beside the list; the pair is made without it");
  EXPECT_EQ(warned[1], "7: the picture \"absent.bmp\" is not in the pack's folder or in " + media +
                           "/; the pair names it, but shows no picture until it is there");
  EXPECT_EQ(warned[2], "9: the picture \"https://example.com/a.jpg\" is on the web, not in a folder; the pair is made without it");
  EXPECT_EQ(warned[3].substr(0, 20), "10: the picture \"../");
  EXPECT_EQ(warned[4].substr(0, 3), "8: ");
  EXPECT_NE(warned[4].find("broken.gif is left out"), std::string::npos) << warned[4];
}

// A package's media folder is the run's own temporary one, which means
// nothing to a learner: the warnings name the package, and a picture named
// in any script is converted under its own name.
TEST(PackPictures, APackagesPicturesAreNamedAsThePackagesAndKeepTheirNames) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("pack"));
  std::filesystem::create_directory(dir.File("media"));
  const std::string packDir = dir.File("pack") + "/", media = dir.File("media");
  const std::string cat = "\xD0\xBA\xD0\xBE\xD1\x82";  // кот
  const Bytes png = Png(20, 10, kRed, kBlue);
  TempDir::Write(media + "/" + cat + ".png", std::string(png.begin(), png.end()));
  TempDir::Write(media + "/broken.png", "\x89PNG");
  PackPictures pictures(packDir, media + "/", dir.File("list") + "/", {320, 240});
  pictures.SetMediaOfPackage();
  EXPECT_EQ(pictures.ForRow(cat + ".png", 1), cat + ".bmp");
  EXPECT_EQ(pictures.ForRow("absent.jpg", 2), "");
  EXPECT_EQ(pictures.ForRow("absent", 3), "absent");
  EXPECT_EQ(pictures.ForRow("broken.png", 4), "broken.bmp");
  pictures.Convert();
  EXPECT_EQ(pictures.converted(), 1);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(std::u8string(
      reinterpret_cast<const char8_t*>((packDir + cat + ".bmp").c_str())))));
  const std::vector<std::string> warned = Warned(pictures);
  ASSERT_EQ(warned.size(), 3u) << testing::PrintToString(warned);
  EXPECT_EQ(warned[0], "2: the picture \"absent.jpg\" is not in the package, nor beside it; the pair is made without it");
  EXPECT_EQ(warned[1], "3: the picture \"absent.bmp\" is not in the pack's folder or in the package; the pair names "
                       "it, but shows no picture until it is there");
  EXPECT_TRUE(warned[2].starts_with("4: the picture \"broken.png\" of the package is left out: ")) << warned[2];
}

TEST(PackPictures, WithoutMediaAPictureBesideTheListIsFoundAndOneElsewhereSaysToGiveIt) {
  TempDir dir;
  TempDir::Write(dir.File("chat.png"), [] { Bytes b = Png(8, 8, kRed, kBlue); return std::string(b.begin(), b.end()); }());
  PackPictures pictures(dir.path().string() + "/", "", dir.path().string() + "/", {});
  EXPECT_EQ(pictures.ForRow("chat.png", 1), "chat.bmp");
  EXPECT_EQ(pictures.ForRow("chien.jpg", 2), "");
  EXPECT_EQ(pictures.ForRow("chat.gif", 3, true), "chat.gif");  // a plain list's name stays
  TempDir::Write(dir.File("nul.png"), [] { Bytes b = Png(8, 8, kRed, kBlue); return std::string(b.begin(), b.end()); }());
  EXPECT_EQ(pictures.ForRow("nul.png", 4), "");  // NUL.bmp would name a device on Windows
  EXPECT_EQ(pictures.ForRow("\x1B]0;owned\x07.jpg", 5), "");  // a terminal's escape, shown escaped
  pictures.Convert();
  EXPECT_TRUE(std::filesystem::exists(dir.File("chat.bmp")));
  ASSERT_EQ(pictures.warnings().size(), 4u);
  EXPECT_EQ(pictures.warnings()[3].what.substr(0, 34), "the picture \"\\x1B]0;owned\\x07.jpg\"");
  EXPECT_NE(pictures.warnings()[2].what.find("a device's name"), std::string::npos) << pictures.warnings()[2].what;
  EXPECT_NE(pictures.warnings()[0].what.find("give --media"), std::string::npos) << pictures.warnings()[0].what;
  EXPECT_TRUE(pictures.warnings()[1].what.ends_with("; the pair names it, but shows no picture"))
      << pictures.warnings()[1].what;
}

struct ToolRun {
  int code;
  std::string out, err;
};

ToolRun RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  ToolContext context{RealFileSystem(ReadKinds::filesAndPipes), RealFileRewriter(), out, err};
  const int code = RunTovikPack(args, context);
  return {code, out.str(), err.str()};
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What create does when a converted picture's name is taken beside the
// pack: by the user's own file (kept, the picture takes the next free name),
// by a link, a folder or a FIFO (never written through), by the logo
// (never written), and by the picture itself from an earlier run (used as
// it is).
TEST(CreatePictures, ReplaceNothingBesideThePack) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> before;
    std::string pairName;  // the image name the pair gets
    std::string warned;    // in the warning, or empty for none
    std::vector<std::string> files;  // the folder afterwards
  } cases[] = {
      {"free", [](const TempDir&) {}, "cat.bmp", "", {"cat.bmp", "cat.jpg", "words.pac", "words.txt"}},
      {"own file", [](const TempDir& d) { TempDir::Write(d.File("cat.bmp"), "mine"); }, "cat-2.bmp",
       "becomes cat-2.bmp: cat.bmp beside the pack is another file, which is kept",
       {"cat-2.bmp", "cat.bmp", "cat.jpg", "words.pac", "words.txt"}},
      {"own files", [](const TempDir& d) { TempDir::Write(d.File("cat.bmp"), "mine"); TempDir::Write(d.File("cat-2.bmp"), "mine too"); },
       "cat-3.bmp", "becomes cat-3.bmp: cat-2.bmp beside the pack is another file, which is kept",
       {"cat-2.bmp", "cat-3.bmp", "cat.bmp", "cat.jpg", "words.pac", "words.txt"}},
      {"link", [](const TempDir& d) { TempDir::Write(d.File("dotfile"), "mine"); std::filesystem::create_symlink(d.File("dotfile"), d.File("cat.bmp")); },
       "cat-2.bmp", "cat.bmp beside the pack is a link, a folder or another thing that is not a plain file",
       {"cat-2.bmp", "cat.bmp", "cat.jpg", "dotfile", "words.pac", "words.txt"}},
      {"dangling link", [](const TempDir& d) { std::filesystem::create_symlink(d.File("nowhere"), d.File("cat.bmp")); },
       "cat-2.bmp", "cat.bmp beside the pack is a link", {"cat-2.bmp", "cat.bmp", "cat.jpg", "words.pac", "words.txt"}},
      {"folder", [](const TempDir& d) { std::filesystem::create_directory(d.File("cat.bmp")); },
       "cat-2.bmp", "cat.bmp beside the pack is a link, a folder", {"cat-2.bmp", "cat.bmp", "cat.jpg", "words.pac", "words.txt"}},
      {"fifo", [](const TempDir& d) { ::mkfifo(d.File("cat.bmp").c_str(), 0644); },
       "cat-2.bmp", "cat.bmp beside the pack is a link, a folder", {"cat-2.bmp", "cat.bmp", "cat.jpg", "words.pac", "words.txt"}},
  };
  const Bytes cat = Jpeg(64, 48, kRed, kBlue);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir::Write(dir.File("cat.jpg"), Text(cat));
    TempDir::Write(dir.File("words.txt"), "cat\tchat\tcat.jpg\n");
    c.before(dir);
    const std::string mine = std::filesystem::is_regular_file(dir.File("cat.bmp")) && !std::filesystem::is_symlink(dir.File("cat.bmp"))
                                 ? TempDir::Read(dir.File("cat.bmp")) : "";
    ToolRun r = RunTool({"create", dir.File("words.txt"), "-o", dir.File("words.pac")});
    EXPECT_EQ(r.code, kExitDone) << r.err;
    if (c.warned.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.warned), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.out, "Wrote " + dir.File("words.pac") + ": 1 pair and 1 picture.\n");
    EXPECT_EQ(FilesIn(dir.path()), c.files);
    if (std::filesystem::is_regular_file(dir.File("cat.bmp")) && !mine.empty()) {
      EXPECT_EQ(TempDir::Read(dir.File("cat.bmp")), mine);
    }
    if (std::filesystem::exists(dir.File("dotfile"))) {
      EXPECT_EQ(TempDir::Read(dir.File("dotfile")), "mine");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("cat.bmp")) || c.name != std::string("link"));
    CPackDoc doc;
    const std::string pack = TempDir::Read(dir.File("words.pac"));
    ASSERT_TRUE(doc.Read(Bytes(pack.begin(), pack.end())));
    EXPECT_EQ(doc.FindPair(1)->imageName.bytes, c.pairName);
    const std::string picture = TempDir::Read(dir.File(c.pairName));
    EXPECT_EQ(Bitmap(Bytes(picture.begin(), picture.end())).width, 64);

    // A second create of the same list finds its own picture and writes no other.
    struct stat before{}, after{};
    ::stat(dir.File(c.pairName).c_str(), &before);
    ToolRun again = RunTool({"create", dir.File("words.txt"), "-o", dir.File("words.pac")});
    EXPECT_EQ(again.code, kExitDone) << again.err;
    EXPECT_EQ(FilesIn(dir.path()), c.files);
    ::stat(dir.File(c.pairName).c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_NE(TempDir::Read(dir.File("words.pac")).find(c.pairName), std::string::npos);
  }
}

// The logo and the sample pictures beside a pack are never a picture's.
TEST(CreatePictures, LeaveTheLogoAndTheSamplePicturesAlone) {
  TempDir dir;
  TempDir::Write(dir.File("tovik.png"), Text(Png(8, 8, kRed, kBlue)));
  TempDir::Write(dir.File("sun.gif"), Text(kGif));
  TempDir::Write(dir.File("words.txt"), "logo\tlogo\ttovik.png\nsun\tsoleil\tsun.gif\n");
  ToolRun r = RunTool({"create", dir.File("words.txt"), "-o", dir.File("words.pac")});
  EXPECT_EQ(r.code, kExitDone) << r.err;
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"sun-2.bmp", "sun.gif", "tovik-2.bmp", "tovik.png", "words.pac", "words.txt"}));
}

// An output that cannot be written is found before any picture is: the
// folder stays as it was.
TEST(CreatePictures, NoPictureIsWrittenWhenThePackCannotBe) {
  TempDir dir;
  TempDir::Write(dir.File("cat.png"), Text(Png(8, 8, kRed, kBlue)));
  TempDir::Write(dir.File("words.txt"), "cat\tchat\tcat.png\n");
  TempDir::Write(dir.File("ro.pac"), "old");
  ::chmod(dir.File("ro.pac").c_str(), 0444);
  std::filesystem::create_directory(dir.File("out"));
  ::mkfifo(dir.File("fifo.pac").c_str(), 0644);
  const std::vector<std::string> files = FilesIn(dir.path());
  for (const std::string& output : {dir.File("ro.pac"), dir.File("out"), dir.File("fifo.pac"), std::string("/dev/full"),
                                    dir.File("missing/words.pac")}) {
    ToolRun r = RunTool({"create", dir.File("words.txt"), "-o", output});
    EXPECT_EQ(r.code, kExitBadInput) << output;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(FilesIn(dir.path()), files) << output;
    EXPECT_TRUE(FilesIn(dir.File("out")).empty());
  }
  EXPECT_EQ(TempDir::Read(dir.File("ro.pac")), "old");
  EXPECT_FALSE(std::filesystem::exists("/dev/cat.bmp"));
}

// A FIFO given as a pack or an output is refused at once, never opened to
// wait for a writer (which would hang the tool).
TEST(Fifos, AreRefusedAsInputsAndOutputs) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), "cat\tchat\n");
  ASSERT_EQ(RunTool({"create", dir.File("words.txt"), "-o", dir.File("words.pac")}).code, kExitDone);
  const std::string fifo = dir.File("fifo.pac");
  ::mkfifo(fifo.c_str(), 0644);
  const std::vector<std::vector<std::string>> commands = {
      {"create", dir.File("words.txt"), "-o", fifo}, {"create", fifo, "-o", dir.File("other.pac")},
      {"set", fifo, "--images", "off"},              {"dump", fifo},
      {"dump", dir.File("words.pac"), "-o", fifo},    {"info", fifo}};
  for (const std::vector<std::string>& args : commands) {
    ToolRun r = RunTool(args);
    EXPECT_NE(r.code, kExitDone) << args[0];
    EXPECT_NE((r.out + r.err).find("it is a device or another thing that is not a plain file"), std::string::npos)
        << r.out << r.err;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_FALSE(std::filesystem::exists(dir.File("other.pac")));
}

}  // namespace
