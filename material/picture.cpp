#include "material/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "material/ascii_case.h"
#include "material/picture_names.h"
#include "pack/code_page.h"
#include "pack/image_name.h"
#include "platform/plain_file.h"
#include "material/picture_decoder.h"
#include "material/pack_build.h"
#include "material/text_encoding.h"
#include "material/material_files.h"
#include "material/work_pool.h"

namespace {

using namespace std::literals;

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || (s.back() >= 9 && s.back() <= 13))) s.remove_suffix(1);
  return s;
}

// Pictures of more pixels than this are refused before they are decoded
// (a 12-megapixel photo has a fifth of it), as are sides longer than
// kMostSide; a picture file larger than kMostPictureBytes is not read.
constexpr long long kMostPixels = 64ll * 1024 * 1024;
constexpr int kMostSide = 32768;
constexpr std::uint64_t kMostPictureBytes = 320ull * 1024 * 1024;
// A progressive JPEG's scans times its pixels: 16 scans of the largest
// picture (a photo's progression has about 10), or 1000 of a 1-megapixel one.
constexpr long long kMostScanPixels = 16 * kMostPixels;
// What a create's pictures may hold at once for each byte of their files.
constexpr std::uint64_t kHeldPerInputByte = 2;

// Names of the files beside a pack that the program or its samples bring
// (lower case, without .bmp): a picture never takes them.
constexpr const char* kKeptNames[] = {"tovik", "sun", "apple", "tree", "house", "fish", "moon"};

bool IsKeptName(const std::string& bitmapName) {
  const std::string lower = AsciiLowered(bitmapName);
  for (const char* kept : kKeptNames)
    if (lower == std::string(kept) + ".bmp") return true;
  return false;
}

std::uint32_t Big32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}
std::uint32_t Little16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
bool StartsWith(const Bytes& b, std::string_view magic, std::size_t at = 0) {
  return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

// The formats a learner may have that tovik-pack does not read, by their
// first bytes, for a message that names them.
std::string OtherFormat(const Bytes& b) {
  if (StartsWith(b, "II*\0"sv) || StartsWith(b, "MM\0*"sv)) return "a TIFF picture";
  if (StartsWith(b, "#?RADIANCE") || StartsWith(b, "#?RGBE")) return "a Radiance HDR picture";
  if (StartsWith(b, "8BPS")) return "a Photoshop file";
  if (StartsWith(b, "ftypavif", 4) || StartsWith(b, "ftypheic", 4) || StartsWith(b, "ftypmif1", 4))
    return "an AVIF or HEIC picture";
  if (StartsWith(b, "<svg") || StartsWith(b, "<?xml")) return "an SVG drawing";
  if (StartsWith(b, "\0\0\1\0"sv)) return "an icon";
  return "";
}

// A JPEG's size from its frame header, and how many scans it has, found by
// walking its markers (entropy-coded data never holds a marker).
bool ReadJpegHeader(const Bytes& b, int& width, int& height, int& scans, std::string& problem) {
  bool frame = false;
  scans = 0;
  std::size_t at = 2;
  while (at + 1 < b.size()) {
    if (b[at] != 0xFF) {
      ++at;  // entropy-coded data, or junk between segments
      continue;
    }
    const unsigned char marker = b[at + 1];
    if (marker == 0xFF) {  // fill
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker == 0xD9) break;
    if (at + 2 > b.size()) break;
    const std::size_t length = static_cast<std::size_t>(b[at]) << 8 | b[at + 1];
    if (length < 2) break;
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof && !frame && at + 7 <= b.size()) {
      frame = true;
      height = static_cast<int>(b[at + 3] << 8 | b[at + 4]);
      width = static_cast<int>(b[at + 5] << 8 | b[at + 6]);
    }
    if (marker == 0xDA && ++scans > kMostScans) break;
    at += length;
  }
  if (!frame) {
    problem = "it is a broken JPEG picture: it has no frame header";
    return false;
  }
  if (scans > kMostScans) {
    problem = "it is a JPEG picture of more than " + std::to_string(kMostScans) +
              " scans, far more work than any photo takes; save it again as an ordinary JPEG";
    return false;
  }
  return true;
}

// False when a chunk of a PNG says it is longer than what is left of the
// file: a crafted header (a text chunk "of 2 GB" in a 44-byte file) or a
// cut-off download, refused before any decoder allocates what it claims.
bool PngChunksFit(const Bytes& b, std::string& problem) {
  for (std::size_t at = 8; at + 8 <= b.size();) {
    const std::uint64_t length = Big32(b, at);
    const std::string type(reinterpret_cast<const char*>(b.data()) + at + 4, 4);
    if (length + 12 > b.size() - at) {
      problem = "it is a broken PNG picture: its " + EscapedForMessage(type) + " chunk says it holds " +
                std::to_string(length) + " bytes, more than the " + std::to_string(b.size() - at) +
                " left in the file";
      return false;
    }
    if (type == "IEND") break;
    at += 12 + static_cast<std::size_t>(length);
  }
  return true;
}

// The format and size a picture's header gives; false with why it is not a
// picture tovik-pack reads.
bool ReadPictureHeader(const Bytes& b, PictureFormat& format, long long& width, long long& height,
                       std::string& problem) {
  if (StartsWith(b, "\xFF\xD8\xFF")) {
    format = PictureFormat::jpeg;
    int w = 0, h = 0, scans = 0;
    if (!ReadJpegHeader(b, w, h, scans, problem)) return false;
    width = w, height = h;
    // Each scan of a progressive JPEG is a pass over every pixel: the work
    // its header announces is refused here, before any decoder starts, so
    // that both builds take the same pictures.
    if (static_cast<long long>(scans) * width * height > kMostScanPixels) {
      problem = "it is a progressive JPEG picture whose " + std::to_string(scans) + " scans over its " +
                std::to_string(width) + " x " + std::to_string(height) + " pixels are far more work than any photo "
                "takes (at most " + std::to_string(kMostScanPixels / kMostPixels) + " scans of " +
                std::to_string(kMostPixels / (1024 * 1024)) + " million pixels); save it again as an ordinary JPEG";
      return false;
    }
  } else if (StartsWith(b, "\x89PNG\r\n\x1A\n")) {
    format = PictureFormat::png;
    if (b.size() < 24 || !StartsWith(b, "IHDR", 12)) {
      problem = "it is a broken PNG picture: it has no header chunk";
      return false;
    }
    width = Big32(b, 16), height = Big32(b, 20);
    if (!PngChunksFit(b, problem)) return false;
  } else if (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a")) {
    format = PictureFormat::gif;
    if (b.size() < 13) {
      problem = "it is a broken GIF picture: it ends inside its header";
      return false;
    }
    width = Little16(b, 6), height = Little16(b, 8);
  } else if (StartsWith(b, "BM")) {
    format = PictureFormat::bmp;
    int w = 0, h = 0;
    BitmapFacts facts;
    // The size first, so that a huge one gets the words every format gets.
    if (!BitmapFileSize(b, w, h, problem) ||
        (static_cast<long long>(w) * h <= kMostPixels && !CheckBitmapFile(b, kMostPixels, facts, problem))) {
      if (problem.starts_with("it holds no pixels")) return false;
      problem = "it is a broken bitmap: " + problem;
      return false;
    }
    width = w, height = h;
  } else if (StartsWith(b, "RIFF") && StartsWith(b, "WEBP", 8)) {
    format = PictureFormat::webp;
    if (StartsWith(b, "VP8 ", 12) && b.size() >= 30 && b[23] == 0x9D && b[24] == 0x01 && b[25] == 0x2A) {
      width = Little16(b, 26) & 0x3FFF, height = Little16(b, 28) & 0x3FFF;
    } else if (StartsWith(b, "VP8L", 12) && b.size() >= 25 && b[20] == 0x2F) {
      const std::uint32_t bits = b[21] | b[22] << 8 | b[23] << 16 | static_cast<std::uint32_t>(b[24]) << 24;
      width = (bits & 0x3FFF) + 1, height = ((bits >> 14) & 0x3FFF) + 1;
    } else if (StartsWith(b, "VP8X", 12) && b.size() >= 30) {
      width = (b[24] | b[25] << 8 | b[26] << 16) + 1, height = (b[27] | b[28] << 8 | b[29] << 16) + 1;
    } else {
      problem = "it is a broken WebP picture: it has no frame header";
      return false;
    }
  } else {
    const std::string other = OtherFormat(b);
    problem = other.empty() ? "it is not a picture tovik-pack reads (JPEG, PNG, GIF, BMP or WebP)"
                            : "it is " + other + ", which tovik-pack does not read; save it as PNG or JPEG";
    return false;
  }
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width <= 0 || height <= 0)
    problem = "it holds no pixels (" + size + ")";
  else if (height > kMostSide)
    problem = "it is " + size + ", taller than the " + std::to_string(kMostSide) + " pixels tovik-pack takes";
  else if (width > kMostSide)
    problem = "it is " + size + ", wider than the " + std::to_string(kMostSide) + " pixels tovik-pack takes";
  else if (width * height > kMostPixels)
    problem = "it has " + size + ", more than the " + std::to_string(kMostPixels / (1024 * 1024)) +
              " million tovik-pack takes";
  return problem.empty();
}

// True when a GIF's first frame is interlaced, found by walking its blocks
// to the first image descriptor (false when there is none).
bool GifFrameInterlaced(const Bytes& b) {
  std::size_t at = 13;
  if (b.size() > 10 && (b[10] & 0x80)) at += 3u << ((b[10] & 7) + 1);  // the global colour table
  while (at < b.size()) {
    if (b[at] == 0x2C) return at + 9 < b.size() && (b[at + 9] & 0x40);
    if (b[at] != 0x21 || at + 2 >= b.size()) return false;
    at += 2;  // an extension's introducer and label, then its sub-blocks
    while (at < b.size() && b[at] != 0) at += 1 + static_cast<std::size_t>(b[at]);
    ++at;
  }
  return false;
}

// True when a WebP file (RIFF) holds a chunk of that type.
bool WebpHasChunk(const Bytes& b, std::string_view type) {
  for (std::size_t at = 12; at + 8 <= b.size();) {
    if (StartsWith(b, type, at)) return true;
    const std::uint64_t length = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | static_cast<std::uint32_t>(b[at + 7]) << 24;
    at += 8 + static_cast<std::size_t>(std::min<std::uint64_t>(length + (length & 1), b.size()));
  }
  return false;
}

void PutLittle(Bytes& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<unsigned char>(value >> (8 * k)));
}

// The name with '/' between its folders when it stays inside the folder it
// is looked up in (no drive, no root, no "..", no part that starts with a
// dot); empty otherwise.
std::string RelativeInFolder(std::string_view name) {
  std::string out;
  for (std::size_t at = 0; at <= name.size();) {
    std::size_t end = name.find_first_of("/\\", at);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(at, end - at);
    if (part.empty() || part.starts_with('.') || part.find(':') != std::string_view::npos) return "";
    out += (out.empty() ? "" : "/") + std::string(part);
    at = end + 1;
  }
  return out;
}

// The file name's extension in lower case, with its dot ("" for none).
std::string ExtensionOf(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return AsciiLowered(name.substr(dot));
}

// A picture to convert: any but a bitmap, which is taken as it is.
bool IsPictureExtension(const std::string& extension) {
  return extension != ".bmp" && IsPictureFileExtension(extension);
}

}  // namespace

bool ParsePictureBox(std::string_view text, PictureBox& box, std::string& problem) {
  std::size_t split = text.find_first_of("xX");
  std::size_t after = split == std::string_view::npos ? split : split + 1;
  if (split == std::string_view::npos && (split = text.find("\u00D7")) != std::string_view::npos) after = split + 2;
  const auto number = [](std::string_view digits, int& value) {
    if (digits.empty() || digits.size() > 4) return false;
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return value >= 16 && value <= 4096;
  };
  PictureBox parsed;
  if (split == std::string_view::npos || !number(text.substr(0, split), parsed.width) ||
      !number(text.substr(after), parsed.height)) {
    problem = "takes a width and a height from 16 to 4096, such as 320x240, not \"" + std::string(text) + "\"";
    return false;
  }
  box = parsed;
  return true;
}

void FitInBox(int width, int height, PictureBox box, int& fitWidth, int& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  if (width <= box.width && height <= box.height) return;
  // The smaller of the two scales, in exact arithmetic.
  if (static_cast<long long>(width) * box.height >= static_cast<long long>(height) * box.width) {
    fitWidth = box.width;
    fitHeight = static_cast<int>((static_cast<long long>(height) * box.width + width / 2) / width);
  } else {
    fitHeight = box.height;
    fitWidth = static_cast<int>((static_cast<long long>(width) * box.height + height / 2) / height);
  }
  fitWidth = std::max(fitWidth, 1);
  fitHeight = std::max(fitHeight, 1);
}

Bytes BitmapFile(int width, int height, const unsigned char* rgb) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t pixels = stride * static_cast<std::uint32_t>(height);
  Bytes out;
  out.reserve(54 + pixels);
  out.push_back('B');
  out.push_back('M');
  PutLittle(out, 54 + pixels, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 54, 4);  // where the pixels start
  PutLittle(out, 40, 4);  // BITMAPINFOHEADER
  PutLittle(out, static_cast<std::uint32_t>(width), 4);
  PutLittle(out, static_cast<std::uint32_t>(height), 4);  // positive: rows from the bottom
  PutLittle(out, 1, 2);
  PutLittle(out, 24, 2);
  PutLittle(out, 0, 4);  // BI_RGB
  PutLittle(out, pixels, 4);
  PutLittle(out, 2835, 4);  // 72 dots per inch
  PutLittle(out, 2835, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 0, 4);
  for (int y = height - 1; y >= 0; --y) {
    const unsigned char* row = rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    for (int x = 0; x < width; ++x) {
      out.push_back(row[3 * x + 2]);
      out.push_back(row[3 * x + 1]);
      out.push_back(row[3 * x]);
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::string BitmapLeftOut(const PlatformPath& path) {
  Bytes file;
  const std::uint64_t most = static_cast<std::uint64_t>(kMostBitmapPixels) * 4 + (1 << 20);
  // A wide name (outside the ANSI code page) is opened by its UTF-16 path.
  const FileCause cause = path.wide ? ReadPlainFileUtf8(Utf16ToUtf8(path.units), file, most)
                                    : ReadPlainFile(path.bytes, file, most);
  if (cause == FileCause::tooLarge)
    return "it is larger than any bitmap of " + std::to_string(kMostBitmapPixels / (1024 * 1024)) +
           " million pixels a session shows";
  if (cause != FileCause::none) return "";
  BitmapFacts facts;
  std::string problem;
  return CheckBitmapFile(file, kMostBitmapPixels, facts, problem) ? "" : problem;
}

std::uint64_t PictureWorkBytes(const Bytes& picture, PictureBox box) {
  PictureLayout layout;
  long long width = 0, height = 0;
  std::string problem;
  if (!ReadPictureHeader(picture, layout.format, width, height, problem)) return 0;
  layout.width = static_cast<int>(width), layout.height = static_cast<int>(height);
  FitInBox(layout.width, layout.height, box, layout.fitWidth, layout.fitHeight);
  switch (layout.format) {
    case PictureFormat::jpeg: {
      int w = 0, h = 0;
      ReadJpegHeader(picture, w, h, layout.scans, problem);
      break;
    }
    case PictureFormat::png:  // IHDR's colour type and interlace method
      layout.indexed = picture.size() > 25 && picture[25] == 3;
      layout.interlaced = picture.size() > 28 && picture[28] != 0;
      break;
    case PictureFormat::gif: layout.interlaced = GifFrameInterlaced(picture); break;
    case PictureFormat::webp:
      layout.lossless = StartsWith(picture, "VP8L", 12) || (StartsWith(picture, "VP8X", 12) && WebpHasChunk(picture, "VP8L"));
      layout.mayBeTranslucent = StartsWith(picture, "VP8X", 12);
      break;
    case PictureFormat::bmp: break;
  }
  // The fitted pixels as RGB and the bitmap file made of them.
  const std::uint64_t fitted = static_cast<std::uint64_t>(layout.fitWidth) * static_cast<std::uint64_t>(layout.fitHeight);
  return DecodingBytes(layout) + fitted * 6 + 54;
}

bool ConvertPicture(const Bytes& picture, PictureBox box, Bytes& bitmap, std::string& problem) {
  problem.clear();
  PictureFormat format;
  long long width = 0, height = 0;
  if (!ReadPictureHeader(picture, format, width, height, problem)) return false;
  int fitWidth, fitHeight;
  FitInBox(static_cast<int>(width), static_cast<int>(height), box, fitWidth, fitHeight);
  RgbPixels pixels;
  if (!DecodePicture(format, picture, static_cast<int>(width), static_cast<int>(height), fitWidth, fitHeight, pixels,
                     problem)) {
    problem = EscapedForMessage(problem);
    return false;
  }
  bitmap = BitmapFile(pixels.width, pixels.height, pixels.rgb.data());
  return true;
}

std::string PackPictures::Shown(const std::string& source) const {
  if (!mediaOfPackage_ || !source.starts_with(mediaDir_)) return source;
  return "\"" + source.substr(mediaDir_.size()) + "\" of the package";
}

void PackPictures::Warn(int line, const std::string& what) { warnings_.push_back({line, EscapedForMessage(what)}); }

PackPictures::PackPictures(std::string packDir, std::string mediaDir, std::string listDir,
                           PictureBox box, FileSystem& files)
    : packDir_(std::move(packDir)), mediaDir_(std::move(mediaDir)), listDir_(std::move(listDir)),
      box_(box), files_(files) {
  if (!mediaDir_.empty() && mediaDir_.find_last_of("/\\") != mediaDir_.size() - 1) mediaDir_ += '/';
}

bool PackPictures::Exists(const std::string& utf8Path) const {
  return IsRegularFileUtf8(utf8Path);
}

std::string PackPictures::Find(const std::string& name) const {
  for (const std::string* dir : {&mediaDir_, &listDir_})
    if ((!dir->empty() || dir == &listDir_) && Exists(*dir + name)) return *dir + name;
  return "";
}

std::string PackPictures::ForRow(std::string_view namedRaw, int line, bool keepMissing) {
  const std::string named(TrimEnd(namedRaw));
  if (named.empty()) return "";
  if (auto known = named_.find(named); known != named_.end()) return known->second;
  std::string& result = named_[named];
  const std::string extension = ExtensionOf(named);
  const bool picture = IsPictureExtension(extension);
  // A name may lead through subfolders of the searched folders
  // (Bilder/pomme.png, Bilder\pomme.png), never out of them.
  const std::string inFolder = RelativeInFolder(named);
  const bool staysInside = !inFolder.empty();
  const std::string base = staysInside ? inFolder.substr(inFolder.find_last_of('/') + 1) : named;
  if (named.find("://") != std::string::npos) {
    Warn(line, "the picture \"" + named + "\" is on the web, not in a folder; the pair is made without it");
    return result = "";
  }
  // A bitmap (or a bare name, which the session gives ".bmp") already in
  // the pack's folder is used as it is.
  const std::string bitmapName = picture ? base.substr(0, base.size() - extension.size()) + ".bmp"
                                 : extension == ".bmp" ? base
                                                       : base + ".bmp";
  if (!picture && base == named && Exists(packDir_ + bitmapName)) {
    targets_.emplace(AsciiLowered(bitmapName), packDir_ + bitmapName);  // no picture takes its name
    const std::optional<std::u16string> path = Utf8ToUtf16(packDir_ + bitmapName);
    if (const std::string problem = path ? BitmapLeftOut(PackText::Wide(*path)) : ""; !problem.empty())
      Warn(line, "the bitmap \"" + bitmapName + "\" in the pack's folder is one a session leaves out (" + problem +
                     "); the pair names it, but shows no picture");
    return result = named;
  }
  std::string source = staysInside ? Find(inFolder) : "";
  if (source.empty() && !picture && staysInside && extension != ".bmp") source = Find(bitmapName);
  if (source.empty() && staysInside) {
    // A FIFO, a device or a folder under the name is never opened.
    for (const std::string* dir : {&mediaDir_, &listDir_}) {
      if (dir->empty() && dir != &listDir_) continue;
      if (files_.KindOfName(*dir + inFolder) == NameKind::other && !Exists(*dir + inFolder)) {
        Warn(line, "the picture " + Shown(*dir + inFolder) + " is not a plain file (it is a FIFO, a device "
                   "or a folder) and is not read; the pair is made without it");
        return result = "";
      }
    }
  }
  if (source.empty()) {
    const char* outcome = keepMissing ? "the pair names it, but shows no picture" : "the pair is made without it";
    if (picture && mediaDir_.empty())
      Warn(line, "the picture \"" + named + "\" is not a .bmp and was not found beside the list; give --media "
                 "with the folder it is in (Anki's collection.media) to convert it; " + outcome);
    else if (picture && mediaOfPackage_)
      Warn(line, "the picture \"" + named + "\" is not in the package, nor beside it; " + outcome);
    else if (picture)
      Warn(line, "the picture \"" + named + "\" is not in " + mediaDir_ + " or beside the list; " + outcome);
    else
      Warn(line, "the picture \"" + bitmapName + "\" is not in the pack's folder" +
                     (mediaDir_.empty() ? std::string() : mediaOfPackage_ ? " or in the package" : " or in " + mediaDir_) +
                     "; the pair names it, but shows no picture until it is there");
    return result = picture && !keepMissing ? "" : named;
  }
  // A bitmap of its own name, unless another picture took that name or it
  // is one the program brings.
  std::string target = bitmapName;
  for (int n = 2; IsKeptName(target) || (targets_.count(AsciiLowered(target)) && targets_[AsciiLowered(target)] != source); ++n)
    target = bitmapName.substr(0, bitmapName.size() - 4) + "-" + std::to_string(n) + ".bmp";
  // The session refuses names such as CON.bmp (a device): such a picture
  // cannot be a pair's.
  if (!ImageNameParts(NormaliseImageName(PackTextFromUtf8(target)))) {
    Warn(line, "the picture \"" + named + "\" would become \"" + target + "\", which is not a name a pack's "
               "picture can have (a device's name); rename it. The pair is made without it");
    return result = "";
  }
  // The same picture named two ways (Bilder/a.png, Bilder\a.png) is converted once.
  if (!targets_.count(AsciiLowered(target))) {
    targets_[AsciiLowered(target)] = source;
    jobs_.push_back({source, packDir_ + target, target, line});
  }
  return result = target;
}

std::string PackPictures::Place(const Job& job, const std::string& targetPath, const Bytes& bitmap) {
  const std::string base = job.name.substr(0, job.name.size() - 4);
  std::string name = job.name;
  std::string path = targetPath;
  const std::string folder = targetPath.substr(0, targetPath.size() - job.name.size());
  for (int n = 2; n < 1000; ++n) {
    const NameKind kind = files_.KindOfName(path);
    std::string taken;
    if (kind == NameKind::missing) {
      const FileCause made = files_.WriteNewFile(path, bitmap);
      if (made == FileCause::none) {
        written_.push_back(path);
        return name;
      }
      if (files_.KindOfName(path) == NameKind::missing) {
        Warn(job.line, "the picture " + job.target + " cannot be written (" + CauseText(made) +
                           "); its pair shows none");
        return "";
      }
      taken = "was made by another program meanwhile";
    } else if (kind == NameKind::plainFile) {
      Bytes there;
      if (files_.ReadPlainFile(path, there, bitmap.size(), false) == FileCause::none && there == bitmap) return name;
      taken = "is another file, which is kept";
    } else {
      taken = "is a link, a folder or another thing that is not a plain file, which is left alone";
    }
    // The next free name, past the other pictures' names too.
    std::string next;
    do next = base + "-" + std::to_string(n) + ".bmp";
    while ((IsKeptName(next) || targets_.count(AsciiLowered(next))) && ++n < 1000);
    Warn(job.line, "the picture " + Shown(job.source) + " becomes " + next + ": " +
                       name + " beside the pack " + taken);
    targets_[AsciiLowered(next)] = job.source;
    name = next;
    path = folder + next;
  }
  Warn(job.line, "the picture " + Shown(job.source) + " finds no free name beside the pack; its pair shows none");
  return "";
}

void PackPictures::Convert(const std::atomic<bool>* cancel, ConversionProgress* progress) {
  // What one job's picture came to, made on any thread.
  struct Converted {
    bool ready = false;
    std::string target;   // the bitmap's path, UTF-8
    Bytes bitmap;
    std::string warning;  // why there is no bitmap
  };
  // The memory a picture holds is taken from one budget before it is held:
  // its file's size before it is read, then what its header says decoding
  // takes. A picture that must wait for the latter lets its file go while it
  // waits (and reads it again), so that no thread waits holding a part.
  //
  // The pictures held at once are bounded by the input too: however many
  // cores, a create holds no more than twice its pictures' files (the third
  // of the 3 times the input a create may take above the program's own is
  // left for what no budget counts: the threads, the libraries' state, the
  // allocator's slack). Decoded as its rows are scaled, a picture needs its
  // rows and its fitted bitmap (about half a megabyte in the default box),
  // less than a camera's photo file, so photos still run side by side;
  // small files run fewer at a time, and a picture whose need alone passes
  // the bound runs alone (MemoryBudget).
  const auto fileSize = [](const std::string& source) {
    std::error_code unknown;
    const std::uint64_t bytes =
        std::filesystem::file_size(std::filesystem::path(std::u8string(source.begin(), source.end())), unknown);
    return unknown ? 0 : std::min(bytes, kMostPictureBytes);
  };
  std::uint64_t inputBytes = 0;
  for (const Job& job : jobs_) inputBytes += fileSize(job.source);
  const std::uint64_t limit = std::min(budget_, kHeldPerInputByte * inputBytes);
  MemoryBudget budget(limit - limit / 5);  // the rest: the batch's bitmaps, below
  const auto convert = [this, &budget, &fileSize](const Job& job, Converted& out) {
    out.target = job.target;
    const std::uint64_t fileBytes = fileSize(job.source);
    struct Held {
      MemoryBudget& budget;
      std::uint64_t bytes = 0;
      ~Held() { budget.Give(bytes); }
    } held{budget};
    held.bytes = fileBytes;
    budget.Take(held.bytes);
    Bytes picture;
    FileCause cause = files_.ReadPlainFile(job.source, picture, kMostPictureBytes);
    if (cause == FileCause::none) {
      const std::uint64_t work = PictureWorkBytes(picture, box_);
      if (budget.TryTake(work)) {
        held.bytes += work;
      } else {
        const std::uint64_t read = picture.size();
        Bytes().swap(picture);
        budget.Give(held.bytes);
        held.bytes = 0;
        budget.Take(read + work);
        held.bytes = read + work;
        cause = files_.ReadPlainFile(job.source, picture, kMostPictureBytes);
      }
    }
    std::string problem;
    if (cause != FileCause::none) {
      out.warning = "the picture " + Shown(job.source) + " cannot be read (" +
                    (cause == FileCause::tooLarge ? std::string("it is larger than 320 MiB") : CauseText(cause)) +
                    "); the pair is made without it";
      return;
    }
    if (!ConvertPicture(picture, box_, out.bitmap, problem)) {
      out.warning = "the picture " + Shown(job.source) + " is left out: " + problem + "; the pair is made without it";
      return;
    }
    out.ready = true;
  };
  // Decoding and scaling, the slow part, on every core, a batch at a time
  // (so that a batch's bitmaps are all that is held); placing the bitmaps
  // and the warnings in the jobs' order, on this thread, as before.
  const std::size_t threads = threads_ ? threads_ : ProcessorCount();
  // A batch's bitmaps wait to be placed: together at most a fifth of the limit.
  const std::uint64_t bitmapBytes = static_cast<std::uint64_t>(box_.width) * static_cast<std::uint64_t>(box_.height) * 3 + 54;
  const std::size_t batch = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(limit / 5 / bitmapBytes, 1, 4 * static_cast<std::uint64_t>(threads)));
  if (progress) progress->pictures = jobs_.size();
  for (std::size_t first = 0; first < jobs_.size(); first += batch) {
    if (cancel && *cancel) break;
    const std::size_t count = std::min(batch, jobs_.size() - first);
    std::vector<Converted> done(count);
    ForEachInParallel(count, threads, [&](std::size_t k) { convert(jobs_[first + k], done[k]); }, cancel);
    if (cancel && *cancel) break;
    for (std::size_t k = 0; k < count; ++k) {
      const Job& job = jobs_[first + k];
      std::string& settled = renamed_[job.name];
      settled = "";
      if (!done[k].ready) {
        Warn(job.line, done[k].warning);
        continue;
      }
      settled = Place(job, done[k].target, done[k].bitmap);
      if (!settled.empty()) ++converted_;
    }
    if (progress) progress->picturesDone = first + count;
  }
  peakBytes_ = budget.peak();
  jobs_.clear();
  for (auto it = renamed_.begin(); it != renamed_.end();)
    it = it->first == it->second ? renamed_.erase(it) : std::next(it);
}

void PackPictures::RenameIn(CPackDoc& doc) const {
  if (renamed_.empty()) return;
  for (std::size_t i = 0; i < doc.m_pairMap.entries().size(); ++i) {
    PackPair* pair = doc.m_pairMap.Find(doc.m_pairMap.entries()[i].key);
    if (pair->imageName.empty()) continue;
    if (auto found = renamed_.find(Utf8FromPackText(pair->imageName)); found != renamed_.end())
      pair->imageName = PackTextFromUtf8(found->second);
  }
}

void PackPictures::RemoveWritten() {
  for (const std::string& path : written_) files_.RemoveMadeFile(path);
  written_.clear();
  converted_ = 0;
}
