#pragma once
// The one seam between the tool and the libraries that decode pictures. The
// native build decodes with Debian's libjpeg-turbo, libpng, giflib and
// libwebp (bitmaps with pack/bitmap_file) and scales with pixman; the Windows
// build uses the system's Imaging Component (WIC) and its Fant scaler.
// picture.cpp has read the file's header before: the format is known and
// the size within the limits, so a decoder only checks that what it decodes
// is that size, and keeps to the work limits below.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pack/bitmap_file.h"
#include "platform/files.h"

enum class PictureFormat { jpeg, png, gif, bmp, webp };

// Work a picture may take: a progressive JPEG's scans, and time for any.
inline constexpr int kMostScans = 1000;
inline constexpr double kMostSeconds = 2.0;
// Memory one decode may take beyond the pixels it gives (a progressive
// JPEG's coefficients), and any one chunk of a PNG besides its pixels (a
// colour profile): a header cannot make a decoder allocate more.
inline constexpr std::size_t kMostDecodeBytes = 384u * 1024 * 1024;
inline constexpr std::size_t kMostChunkBytes = 8u * 1024 * 1024;

// True when a baseline JPEG is decoded at a fraction of its size (n/8, the
// smallest no smaller than the fitted size), so that it never holds its
// whole pixels: libjpeg does so, WIC decodes it whole.
bool DecodesJpegScaled();

// The picture of bytes (format, width x height as its header says), laid on
// black where it is transparent, scaled down to fitWidth x fitHeight (no
// more than its own size); false with why not, in words for a warning.
bool DecodePicture(PictureFormat format, const Bytes& bytes, int width, int height, int fitWidth, int fitHeight,
                   RgbPixels& out, std::string& problem);
