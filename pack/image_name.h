#pragma once
// The image file of a pair: its name made ready for look-up (trailing white
// space removed, lower case, ".bmp" added), the check that keeps it inside the
// pack's folder, the file path it names, and its measuring behind a seam that
// the session fills with the platform's bitmap loader.
//
// A name reaches files in the pack's folder and below it, never elsewhere:
// absolute names, drive and UNC prefixes, ".." climbing out of the folder,
// device names (CON, NUL, COM1, ...) and stream suffixes ("name:stream") name
// no image; they measure 0 x 0 like a missing file.
#include <optional>
#include <string>
#include <vector>

#include "pack/pack_text.h"

// A file path as the platform's file functions take it. On Windows: ANSI
// bytes, or UTF-16 when the image name is wide. Natively: the file system's
// bytes (UTF-8), never wide.
using PlatformPath = PackText;

// The pair's image name as the session keeps it. Empty when the pair names no
// image (an empty name, or white space only).
PackText NormaliseImageName(const PackText& imageName);
// True when NormaliseImageName would give the name back empty (it is empty
// or white space only), found without copying it.
bool NamesNoImage(const PackText& imageName);

// The parts of a name below the pack's folder, with "." and ".." resolved,
// or nothing when the name is refused.
std::optional<std::vector<std::u16string>> ImageNameParts(const PackText& name);

// The image file for a normalised name in the pack's folder (packDir ends
// with its separator, or is empty for the current folder), or nothing when
// the name is refused. Windows joins the name to the folder as text (its file
// systems ignore case); natively each part is matched in its folder without
// regard to case, and nothing is returned when a part matches no entry.
std::optional<PlatformPath> ImageFilePath(const std::string& packDir, const PackText& name);

// The folder of the pack at packPath as ImageFilePath takes it: up to and
// including its last separator ('\\', '/' or a drive's ':' on Windows, '/'
// natively), or empty for a bare name, which names a file of the current
// folder.
std::string PackFolderOf(const std::string& packPath);

// Loads images to learn their size. The session's measurer is the
// platform's bitmap loader; tests use a fake.
class ImageMeasurer {
 public:
  virtual ~ImageMeasurer() = default;
  // True with the bitmap's width and height when the file loads as one.
  virtual bool Measure(const PlatformPath& path, int& width, int& height) = 0;
};

// The size of the normalised name's image; 0 x 0 when the name is empty or
// refused, or the file is missing or does not load.
void MeasureImage(const std::string& packDir, const PackText& name, ImageMeasurer& measurer, int& width,
                  int& height);
