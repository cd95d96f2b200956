#pragma once
// Windows bitmap files (.bmp) read from their bytes, for the front ends that
// have no system bitmap loader (the Linux module) and for the tool's native
// build. Only what a bitmap file can hold is read: the core, info and later
// headers; 1, 4 and 8 bits through a palette; 16, 24 and 32 bits, plain or
// with bit fields. Its size is known from the header before any pixel is
// looked at, so a caller refuses a huge one first; whatever else the bytes
// hold (another format named .bmp) is not a bitmap.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The most pixels a bitmap a session shows may have (a 12-megapixel photo
// has a fifth of it): the session, the module and the tool's checks agree.
inline constexpr std::int64_t kMostBitmapPixels = 64ll * 1024 * 1024;

// Width and height from a bitmap file's headers; false with why not.
bool BitmapFileSize(std::span<const unsigned char> file, int& width, int& height, std::string& problem);

// What a bitmap file that can be shown is, from its headers.
struct BitmapFacts {
  int width = 0;
  int height = 0;
  std::uint32_t paletteColours = 0;  // the colours of its palette; 0 for a bitmap without one
};

// Everything DecodeBitmapFile checks, without decoding: the headers, the
// size (at most mostPixels pixels), where the pixels start and that the file
// holds them all. False with why not, in the words DecodeBitmapFile gives.
bool CheckBitmapFile(std::span<const unsigned char> file, std::int64_t mostPixels, BitmapFacts& facts,
                     std::string& problem);

// 8-bit RGB, rows from the top.
struct RgbPixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// The pixels of a bitmap file with at most mostPixels pixels; false with why
// not. A palette index past the palette's colours is black.
bool DecodeBitmapFile(std::span<const unsigned char> file, std::int64_t mostPixels, RgbPixels& out,
                      std::string& problem);
