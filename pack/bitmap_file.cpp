/*
 * Reads Windows bitmaps from bytes in memory, checking what the headers claim against the file's
 * length before a pixel is touched. ReadLayout turns the headers into a Layout, and ReadShowable
 * adds the pixel limit, the row length and the test that the rows lie inside the file.
 * CheckBitmapFile and DecodeBitmapFile both go through ReadShowable, so they refuse the same files
 * in the same words; BitmapFileSize needs only ReadLayout and can accept a file whose pixels are
 * cut short. DecodeBitmapFile then reads the rows without further length tests.
 */
#include "pack/bitmap_file.h"

#include <bit>
#include <limits>

namespace {

// Little-endian, with no length test: the caller makes sure the bytes are there.
std::uint32_t U16(std::span<const unsigned char> b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t U32(std::span<const unsigned char> b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

enum : std::uint32_t { kRgb = 0, kBitFields = 3, kAlphaBitFields = 6 };

// What the headers say, checked against the file's length.
struct Layout {
  int width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t masks[3] = {};
  std::size_t paletteAt = 0, paletteEntrySize = 4, paletteColours = 0;
  std::size_t pixelsAt = 0;
};

bool ReadLayout(std::span<const unsigned char> f, Layout& l, std::string& problem) {
  if (f.size() < 2 || f[0] != 'B' || f[1] != 'M') {
    problem = "it is not a Windows bitmap (a .bmp file starts with BM)";
    return false;
  }
  // The file header of 14 bytes and the smallest bitmap header of 12 make 26, enough for the core
  // header's fields read below.
  if (f.size() < 26) {
    problem = "it ends inside its headers";
    return false;
  }
  const std::uint32_t headerSize = U32(f, 14);
  l.pixelsAt = U32(f, 10);
  std::int64_t width, height;
  if (headerSize == 12) {  // BITMAPCOREHEADER
    width = U16(f, 18);
    height = U16(f, 20);
    l.bits = static_cast<int>(U16(f, 24));
    l.paletteEntrySize = 3;
  } else if (headerSize >= 40 && headerSize <= 124 && f.size() >= 14 + std::size_t{40}) {
    width = static_cast<std::int32_t>(U32(f, 18));
    height = static_cast<std::int32_t>(U32(f, 22));
    l.bits = static_cast<int>(U16(f, 28));
    l.compression = U32(f, 30);
    l.paletteColours = U32(f, 46);
    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
      // The masks follow a 40-byte header, or lie inside a longer one.
      if (f.size() < 54 + 12) {
        problem = "it ends inside its headers";
        return false;
      }
      for (int k = 0; k < 3; ++k) l.masks[k] = U32(f, 54 + 4 * static_cast<std::size_t>(k));
    }
  } else {
    problem = "its header is of a kind no bitmap has";
    return false;
  }
  if (14 + static_cast<std::uint64_t>(headerSize) > f.size()) {
    problem = "it ends inside its headers";
    return false;
  }
  l.topDown = height < 0;
  // A negative height marks rows stored from the top. In 64 bits even -2147483648 can be negated;
  // the limit below then refuses it.
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0) {
    problem = "it holds no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  if (width > std::numeric_limits<int>::max() / 4 || height > std::numeric_limits<int>::max() / 4) {
    problem = "it says it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than any picture";
    return false;
  }
  l.width = static_cast<int>(width);
  l.height = static_cast<int>(height);
  const bool fields = l.compression == kBitFields || l.compression == kAlphaBitFields;
  const bool known = (l.compression == kRgb && (l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 16 ||
                                                 l.bits == 24 || l.bits == 32)) ||
                     (fields && (l.bits == 16 || l.bits == 32) && headerSize != 12);
  if (!known) {
    problem = l.compression == 1 || l.compression == 2
                  ? "it is a compressed (RLE) bitmap; save it as an uncompressed one"
                  : "it is a bitmap of " + std::to_string(l.bits) + " bits a pixel, compression " +
                        std::to_string(l.compression) + ", which Tovik does not read";
    return false;
  }
  if (l.bits <= 8) {
    const std::size_t most = std::size_t{1} << l.bits;
    // A count of 0 means the full palette, 256 colours at 8 bits; a count larger than the bits can
    // index is cut to that.
    if (l.paletteColours == 0 || l.paletteColours > most) l.paletteColours = most;
    l.paletteAt = 14 + headerSize + (l.compression == kBitFields && headerSize == 40 ? 12 : 0);
    // A palette cut short by the pixels or the file's end has the colours it holds.
    const std::size_t end = std::min<std::size_t>(f.size(), std::max<std::size_t>(l.pixelsAt, l.paletteAt));
    l.paletteColours = std::min(l.paletteColours, end > l.paletteAt ? (end - l.paletteAt) / l.paletteEntrySize : 0);
  } else if (l.compression == kRgb) {
    // Without bit fields, 16-bit pixels hold five bits a colour and 32-bit ones a byte each, with
    // the top bit or byte ignored.
    if (l.bits == 16) {
      l.masks[0] = 0x7c00, l.masks[1] = 0x03e0, l.masks[2] = 0x001f;
    } else {
      l.masks[0] = 0xff0000, l.masks[1] = 0x00ff00, l.masks[2] = 0x0000ff;
    }
  }
  return true;
}

// One colour of a pixel from its bit field, scaled to 0..255.
unsigned char Field(std::uint32_t value, std::uint32_t mask) {
  // An empty mask has 32 trailing zeros, and a shift by 32 is undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask >> shift);  // holes in a mask count as bits
  const std::uint64_t top = (std::uint64_t{1} << width) - 1;
  const std::uint64_t v = (value & mask) >> shift;
  // Adding half of top rounds to the nearest value: for mask 0x03e0, top is 31 and a field of 16
  // gives (4080 + 15) / 31 = 132, while 31 gives 255.
  return static_cast<unsigned char>((v * 255 + top / 2) / top);
}

}  // namespace

bool BitmapFileSize(std::span<const unsigned char> file, int& width, int& height, std::string& problem) {
  Layout layout;
  if (!ReadLayout(file, layout, problem)) return false;
  width = layout.width;
  height = layout.height;
  return true;
}

namespace {

// The layout of a bitmap that can be shown, with its row length in bytes.
bool ReadShowable(std::span<const unsigned char> f, std::int64_t mostPixels, Layout& l, std::uint64_t& stride,
                  std::string& problem) {
  if (!ReadLayout(f, l, problem)) return false;
  if (static_cast<std::int64_t>(l.width) * l.height > mostPixels) {
    problem = "it has " + std::to_string(l.width) + " x " + std::to_string(l.height) + " pixels, more than " +
              std::to_string(mostPixels / (1024 * 1024)) + " million";
    return false;
  }
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, so the row takes 16
  // bytes, 15 of them pixels.
  stride = ((static_cast<std::uint64_t>(l.width) * static_cast<unsigned>(l.bits) + 31) / 32) * 4;
  // The start is tested first so that the subtraction cannot wrap. The last row counts with its
  // padding.
  if (l.pixelsAt > f.size() || stride * static_cast<std::uint64_t>(l.height) > f.size() - l.pixelsAt) {
    problem = "it ends before its pixels do";
    return false;
  }
  return true;
}

}  // namespace

bool CheckBitmapFile(std::span<const unsigned char> file, std::int64_t mostPixels, BitmapFacts& facts,
                     std::string& problem) {
  Layout l;
  std::uint64_t stride = 0;
  if (!ReadShowable(file, mostPixels, l, stride, problem)) return false;
  facts.width = l.width;
  facts.height = l.height;
  // Above 8 bits the layout still carries the header's own count, which the decoder does not use,
  // so 0 is given.
  facts.paletteColours = l.bits <= 8 ? static_cast<std::uint32_t>(l.paletteColours) : 0;
  return true;
}

bool DecodeBitmapFile(std::span<const unsigned char> f, std::int64_t mostPixels, RgbPixels& out,
                      std::string& problem) {
  Layout l;
  std::uint64_t stride = 0;
  if (!ReadShowable(f, mostPixels, l, stride, problem)) return false;
  out.width = l.width;
  out.height = l.height;
  // Filled with black, which pixels skipped for a palette index out of range keep.
  out.rgb.assign(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height) * 3, 0);
  const int bytes = l.bits / 8;
  for (int y = 0; y < l.height; ++y) {
    // Bottom-up files store the last row first: of 3 rows, the top one is stored row 2.
    const unsigned char* row = f.data() + l.pixelsAt + stride * static_cast<std::uint64_t>(l.topDown ? y : l.height - 1 - y);
    unsigned char* to = out.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(l.width) * 3;
    for (int x = 0; x < l.width; ++x, to += 3) {
      if (l.bits <= 8) {
        const int perByte = 8 / l.bits;
        const unsigned byte = row[x / perByte];
        // The leftmost pixel is in the highest bits: at 4 bits, byte 0xA3 gives index 10 for even
        // x and 3 for odd x.
        const unsigned index = (byte >> ((perByte - 1 - x % perByte) * l.bits)) & ((1u << l.bits) - 1);
        if (index >= l.paletteColours) continue;  // black
        const unsigned char* entry = f.data() + l.paletteAt + index * l.paletteEntrySize;
        // Entries run blue, green, red; a fourth byte is not read, so both entry sizes work.
        to[0] = entry[2], to[1] = entry[1], to[2] = entry[0];
      } else if (l.bits == 24) {
        const unsigned char* p = row + static_cast<std::size_t>(x) * 3;
        to[0] = p[2], to[1] = p[1], to[2] = p[0];
      } else {
        const unsigned char* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bytes);
        const std::uint32_t value = bytes == 2 ? U16({p, 2}, 0) : U32({p, 4}, 0);
        for (int k = 0; k < 3; ++k) to[k] = Field(value, l.masks[k]);
      }
    }
  }
  return true;
}
