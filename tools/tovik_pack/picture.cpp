/*
 * Turns the pictures that a word list's rows name into 24-bit bitmaps in the pack's folder, shrunk
 * to fit a box. ForRow comes first: for a row's name it settles what the pair will say, looks for
 * the source and queues a job, writing nothing. Convert then works through the queue: read,
 * decode, lay on black, shrink, write. named_ keeps the answer given for a name and targets_ the
 * source behind a bitmap name, so one object has to serve all rows of a pack. As names are handed
 * out before decoding, a picture that fails in Convert leaves its pair with the name and the user
 * with a warning.
 */
#include "tools/tovik_pack/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/file_replace.h"
#include "pack/image_name.h"
#include "tools/tovik_pack/pack_build.h"
#include "tools/tovik_pack/tool_files.h"

// The decoder and the scaler, compiled here only. Pictures are decoded from
// memory (the tool reads files through its own seam); HDR and the formats a
// learner's deck does not hold are left out.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_PNM
// A longer side is refused by the decoder itself: a 40000 x 10 strip fails, though its 400000
// pixels are far below kMostPixels. Like the other switches, this must stand above the include
// that compiles the decoder.
#define STBI_MAX_DIMENSIONS 32768
#define STB_IMAGE_RESIZE_IMPLEMENTATION
// Triangle weights are never negative, so shrinking leaves no bright or dark fringes along hard
// edges.
#define STBIR_DEFAULT_FILTER_DOWNSAMPLE STBIR_FILTER_TRIANGLE
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Pictures of more pixels than this are refused before they are decoded
// (a 12-megapixel photo has a fifth of it).
constexpr long long kMostPixels = 64ll * 1024 * 1024;

// Changes ASCII letters only; the bytes of other UTF-8 letters pass through, so names that differ
// in the case of an umlaut stay different.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return out;
}

// Cuts spaces and the control characters 9 to 13 (tab to carriage return) from the end; leading
// blanks stay part of the name.
std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || (s.back() >= 9 && s.back() <= 13))) s.remove_suffix(1);
  return s;
}

// Lowest byte first, as bitmap headers need on any machine: 2835 (0x0B13) in four bytes becomes 13
// 0B 00 00.
void PutLittle(Bytes& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<unsigned char>(value >> (8 * k)));
}

// The name with '/' between its folders when it stays inside the folder it
// is looked up in (no drive, no root, no "..", no part that starts with a
// dot); empty otherwise.
std::string RelativeInFolder(std::string_view name) {
  std::string out;
  // The bound includes name.size(), so an empty name or a trailing separator yields one last empty
  // part and is refused. "Bilder\a.png" gives "Bilder/a.png"; "/a.png" fails on its empty first
  // part, "C:\a.png" on the colon.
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
  // A dot in a folder's name does not count: "v1.2/pomme" has its last dot before the slash, so it
  // has no extension.
  std::size_t dot = name.rfind('.');
  std::size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return Lower(name.substr(dot));
}

// Lists formats the decoder cannot read too (.webp, .tif, .svg, .avif): they are then queued like
// the others and refused with a reason in Convert, instead of being taken for bare names that lack
// ".bmp". A .bmp is not listed because ForRow treats it apart.
bool IsPictureExtension(const std::string& extension) {
  for (const char* known : {".jpg", ".jpeg", ".jpe", ".png", ".gif", ".webp", ".tif", ".tiff", ".svg", ".avif"})
    if (extension == known) return true;
  return false;
}

}  // namespace

// Writes box only when both numbers are good; on failure the caller's box keeps its value and
// problem holds the end of a sentence for the option's name.
bool ParsePictureBox(std::string_view text, PictureBox& box, std::string& problem) {
  std::size_t split = text.find_first_of("xX");
  std::size_t after = split == std::string_view::npos ? split : split + 1;
  // The multiplication sign is accepted as well; it takes two bytes in UTF-8, so the height starts
  // two bytes on.
  if (split == std::string_view::npos && (split = text.find("\u00D7")) != std::string_view::npos) after = split + 2;
  const auto number = [](std::string_view digits, int& value) {
    // At most four digits, so value cannot overflow; signs and blanks fail the digit test below.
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

// Shrinks to the box with the proportions kept and never enlarges. 1000 x 500 in a 320 x 240 box:
// 1000 * 240 is at least 500 * 320, so the width is the tighter side and the result is 320 x 160.
// The sizes must be above zero, as they are divided by.
void FitInBox(int width, int height, PictureBox box, int& fitWidth, int& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  if (width <= box.width && height <= box.height) return;
  // The smaller of the two scales, in exact arithmetic.
  if (static_cast<long long>(width) * box.height >= static_cast<long long>(height) * box.width) {
    fitWidth = box.width;
    // Half the divisor is added to round to the nearest pixel instead of down.
    fitHeight = static_cast<int>((static_cast<long long>(height) * box.width + width / 2) / width);
  } else {
    fitHeight = box.height;
    fitWidth = static_cast<int>((static_cast<long long>(width) * box.height + height / 2) / height);
  }
  // A very flat picture would round to nothing: 4000 x 1 in a 320-wide box gives (320 + 2000) /
  // 4000 = 0 rows, which is raised to 1.
  fitWidth = std::max(fitWidth, 1);
  fitHeight = std::max(fitHeight, 1);
}

// Expects width * height * 3 bytes, red first, rows from the top and without padding.
Bytes BitmapFile(int width, int height, const unsigned char* rgb) {
  // Rows in a bitmap take a multiple of four bytes: at width 5 the 15 colour bytes become a stride
  // of 16, and the loop at the end of each row adds the missing one.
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
      // Bitmaps store blue, green, red, the reverse of the decoder's order.
      out.push_back(row[3 * x + 2]);
      out.push_back(row[3 * x + 1]);
      out.push_back(row[3 * x]);
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

// Sets bitmap only on success; otherwise problem says why, in words that fit after the picture's
// name.
bool ConvertPicture(const Bytes& picture, PictureBox box, Bytes& bitmap, std::string& problem) {
  // The decoder takes the length as an int, so a larger size would not survive the cast below.
  if (picture.size() > static_cast<std::size_t>(INT32_MAX)) {
    problem = "the file is too large";
    return false;
  }
  const auto* data = picture.data();
  const int size = static_cast<int>(picture.size());
  int width = 0, height = 0, channels = 0;
  // Reads just the picture's header, so that the pixel limit is tested before memory is taken for
  // the pixels.
  if (!stbi_info_from_memory(data, size, &width, &height, &channels)) {
    const bool webp = picture.size() >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
    problem = webp ? "it is a WebP picture, which tovik-pack does not read; save it as PNG or JPEG"
                   : std::string("it is not a picture tovik-pack reads (JPEG, PNG, GIF, BMP): ") + stbi_failure_reason();
    return false;
  }
  if (static_cast<long long>(width) * height > kMostPixels) {
    problem = "it has " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than tovik-pack takes";
    return false;
  }
  // The last argument asks for four channels whatever the file has; opaque pictures get an alpha
  // of 255, so the code below needs no second case.
  unsigned char* rgba = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
  if (!rgba) {
    problem = std::string("it cannot be decoded: ") + stbi_failure_reason();
    return false;
  }
  // Laid on black: each colour weighted by its opacity.
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<unsigned char> rgb(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned alpha = rgba[4 * i + 3];
    // Adding 127 rounds: a colour of 200 at alpha 128 gives (25600 + 127) / 255 = 100. Doing this
    // before the scaling keeps the hidden colours of transparent pixels from bleeding into their
    // neighbours.
    for (int k = 0; k < 3; ++k) rgb[3 * i + k] = static_cast<unsigned char>((rgba[4 * i + k] * alpha + 127) / 255);
  }
  stbi_image_free(rgba);
  int fitWidth, fitHeight;
  FitInBox(width, height, box, fitWidth, fitHeight);
  if (fitWidth == width && fitHeight == height) {
    bitmap = BitmapFile(width, height, rgb.data());
    return true;
  }
  std::vector<unsigned char> scaled(static_cast<std::size_t>(fitWidth) * static_cast<std::size_t>(fitHeight) * 3);
  // The zeros are row strides and mean rows without gaps, which is also what BitmapFile expects.
  if (!stbir_resize_uint8(rgb.data(), width, height, 0, scaled.data(), fitWidth, fitHeight, 0, 3)) {
    problem = "it could not be scaled";
    return false;
  }
  bitmap = BitmapFile(fitWidth, fitHeight, scaled.data());
  return true;
}

PackPictures::PackPictures(FileSystem& files, std::string packDir, std::string mediaDir, std::string listDir,
                           PictureBox box)
    : files_(files), packDir_(std::move(packDir)), mediaDir_(std::move(mediaDir)), listDir_(std::move(listDir)),
      box_(box) {
  // Folder and name are simply joined later, so the separator is added here. An empty mediaDir_
  // stays empty, as that marks the folder as not given.
  if (!mediaDir_.empty() && mediaDir_.find_last_of("/\\") != mediaDir_.size() - 1) mediaDir_ += '/';
}

// A name the platform's path encoding cannot hold counts as not there.
bool PackPictures::Exists(const std::string& utf8Path) const {
  std::optional<std::string> path = PlatformPathFromUtf8(utf8Path);
  return path && IsRegularFile(PlatformPath(*path));
}

// The media folder wins over the list's. An empty listDir_ is still searched, since the name alone
// then leads to the working folder; an empty mediaDir_ is skipped.
std::string PackPictures::Find(const std::string& name) const {
  for (const std::string* dir : {&mediaDir_, &listDir_})
    if ((!dir->empty() || dir == &listDir_) && Exists(*dir + name)) return *dir + name;
  return "";
}

// Returns the name to put in the pair, or "" for none. line serves only the warnings; keepMissing
// keeps the name of a picture that was not found.
std::string PackPictures::ForRow(std::string_view namedRaw, int line, bool keepMissing) {
  const std::string named(TrimEnd(namedRaw));
  if (named.empty()) return "";
  if (auto known = named_.find(named); known != named_.end()) return known->second;
  // Stored at once and filled in by each return below, so a name used in many rows is looked up,
  // and warned about, once.
  std::string& result = named_[named];
  const std::string extension = ExtensionOf(named);
  const bool picture = IsPictureExtension(extension);
  // A name may lead through subfolders of the searched folders
  // (Bilder/pomme.png, Bilder\pomme.png), never out of them.
  const std::string inFolder = RelativeInFolder(named);
  // flat means that the name stays inside the searched folders; it may still have subfolders,
  // which base drops because the bitmap goes straight into the pack's folder.
  const bool flat = !inFolder.empty();
  const std::string base = flat ? inFolder.substr(inFolder.find_last_of('/') + 1) : named;
  if (named.find("://") != std::string::npos) {
    Warn(line, "the picture \"" + named + "\" is on the web, not in a folder; the pair is made without it");
    return result = "";
  }
  // A bitmap (or a bare name, which the session gives ".bmp") already in
  // the pack's folder is used as it is.
  const std::string bitmapName = picture ? base.substr(0, base.size() - extension.size()) + ".bmp"
                                 : extension == ".bmp" ? base
                                                       : base + ".bmp";
  if (!picture && base == named && Exists(packDir_ + bitmapName)) return result = named;
  std::string source = flat ? Find(inFolder) : "";
  // A bare name such as "pomme" is tried as written first, then as "pomme.bmp".
  if (source.empty() && !picture && flat && extension != ".bmp") source = Find(bitmapName);
  if (source.empty()) {
    const char* outcome = keepMissing ? "the pair names it, but shows no picture" : "the pair is made without it";
    if (picture && mediaDir_.empty())
      Warn(line, "the picture \"" + named + "\" is not a .bmp and was not found beside the list; give --media "
                 "with the folder it is in (Anki's collection.media) to convert it; " + outcome);
    else if (picture)
      Warn(line, "the picture \"" + named + "\" is not in " + mediaDir_ + " or beside the list; " + outcome);
    else
      Warn(line, "the picture \"" + bitmapName + "\" is not in the pack's folder" +
                     (mediaDir_.empty() ? std::string() : " or in " + mediaDir_) +
                     "; the pair names it, but shows no picture until it is there");
    // A missing bitmap's name is kept, because the pair shows it once the file is put there; a
    // missing .png or .jpg name is kept only on request.
    return result = picture && !keepMissing ? "" : named;
  }
  // A bitmap of its own name, unless another picture took that name.
  std::string target = bitmapName;
  // Pictures from two folders may share a name: if pomme.bmp belongs to another source, the second
  // becomes pomme-2.bmp. The lower-case key makes Pomme.bmp and pomme.bmp clash too, as they would
  // be one file on Windows.
  for (int n = 2; targets_.count(Lower(target)) && targets_[Lower(target)] != source; ++n)
    target = bitmapName.substr(0, bitmapName.size() - 4) + "-" + std::to_string(n) + ".bmp";
  // The session refuses names such as CON.bmp (a device): such a picture
  // cannot be a pair's.
  if (!ImageNameParts(NormaliseImageName(PackTextFromUtf8(target)))) {
    Warn(line, "the picture \"" + named + "\" would become \"" + target + "\", which is not a name a pack's "
               "picture can have (a device's name); rename it. The pair is made without it");
    return result = "";
  }
  // The same picture named two ways (Bilder/a.png, Bilder\a.png) is converted once.
  if (targets_.count(Lower(target)) == 0) jobs_.push_back({source, packDir_ + target, target, line});
  // Must follow the test above, which queues a job only while the target is not yet entered.
  targets_[Lower(target)] = source;
  return result = target;
}

// Call it after the last ForRow. One failed picture is warned about and passed over, and the rest
// still go on.
void PackPictures::Convert() {
  for (const Job& job : jobs_) {
    std::optional<std::string> source = PlatformPathFromUtf8(job.source), target = PlatformPathFromUtf8(job.target);
    if (!source || !target) {
      Warn(job.line, "the picture \"" + job.name + "\" has characters in its name that the system's code page "
                     "lacks; rename it");
      continue;
    }
    Bytes picture, bitmap;
    FileCause cause = files_.ReadAll(*source, picture, nullptr);
    std::string problem;
    if (cause != FileCause::none) {
      Warn(job.line, "the picture " + job.source + " cannot be read (" + CauseText(cause) + "); its pair shows none");
      continue;
    }
    if (!ConvertPicture(picture, box_, bitmap, problem)) {
      Warn(job.line, "the picture " + job.source + " is left out: " + problem);
      continue;
    }
    WriteOutcome outcome = WriteWholeFile(*target, bitmap);
    if (!outcome.ok()) {
      Warn(job.line, "the picture " + job.target + " cannot be written (" +
                         CauseText(outcome.openCause != FileCause::none ? outcome.openCause : outcome.writeCause) + ")");
      continue;
    }
    // Counts only bitmaps that were written completely.
    ++converted_;
  }
  // Emptied so that a second call does not convert the same pictures again.
  jobs_.clear();
}
