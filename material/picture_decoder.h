#pragma once
// The one seam between the tool and the libraries that decode pictures. The
// native build decodes with Debian's libjpeg-turbo, libpng, giflib and
// libwebp (bitmaps with pack/bitmap_file) and scales the rows as they come
// (picture_scaler.h); the Windows build uses the system's Imaging Component
// (WIC) and its Fant scaler.
// picture.cpp has read the file's header before: the format is known and
// the size within the limits, so a decoder only checks that what it decodes
// is that size, and keeps to the work limits below.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pack/bitmap_file.h"
#include "platform/files.h"

enum class PictureFormat { jpeg, png, gif, bmp, webp };

// Work a picture may take: a progressive JPEG's scans, and the CPU time of the
// thread that decodes it, for any.
inline constexpr int kMostScans = 1000;
inline constexpr double kMostSeconds = 2.0;
// Memory one decode may take beyond the pixels it gives (a progressive
// JPEG's coefficients), and any one chunk of a PNG besides its pixels (a
// colour profile): a header cannot make a decoder allocate more.
inline constexpr std::size_t kMostDecodeBytes = 384u * 1024 * 1024;
inline constexpr std::size_t kMostChunkBytes = 8u * 1024 * 1024;

// What a picture's header tells of the memory its decoding takes.
struct PictureLayout {
  PictureFormat format = PictureFormat::bmp;
  int width = 0, height = 0;        // as its header gives
  int fitWidth = 0, fitHeight = 0;  // the size it is scaled to
  int scans = 1;                    // a JPEG's; more than 1: a progressive one
  bool interlaced = false;          // a PNG's or a GIF's first frame's rows come in passes
  bool indexed = false;             // a PNG's pixels are palette indices
  bool lossless = false;            // a lossless WebP
  bool mayBeTranslucent = false;    // a lossy WebP that may have opacity (an extended one)
};

// The most bytes decoding a picture of that layout into its fitted pixels
// holds at once, beside the file and the fitted pixels themselves: what the
// decoder keeps of the picture (all of it where it needs to, as WIC does),
// its rows, its tables and the scaler's.
std::uint64_t DecodingBytes(const PictureLayout& picture);

// The picture of bytes (format, width x height as its header says), laid on
// black where it is transparent, scaled down to fitWidth x fitHeight (no
// more than its own size); false with why not, in words for a warning.
bool DecodePicture(PictureFormat format, const Bytes& bytes, int width, int height, int fitWidth, int fitHeight,
                   RgbPixels& out, std::string& problem);
