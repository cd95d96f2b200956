#pragma once
// The extensions a picture file's name ends in, for every reader that asks
// whether a name is a picture's: a list's picture column, an <img>'s text,
// and the pictures create converts (.bmp, the session's own form, is taken
// as it is).
#include <string_view>

#include "material/ascii_case.h"

inline constexpr std::string_view kPictureExtensions[] = {".jpg", ".jpeg", ".jpe", ".png",  ".gif", ".bmp",
                                                          ".webp", ".tif",  ".tiff", ".svg", ".avif"};

// True for one of them (lower case, with its dot).
inline bool IsPictureFileExtension(std::string_view extension) {
  for (std::string_view known : kPictureExtensions)
    if (extension == known) return true;
  return false;
}

// True when name ends in a picture's extension (any case) after something.
inline bool NamesPictureFile(std::string_view name) {
  for (std::string_view extension : kPictureExtensions)
    if (name.size() > extension.size() && EndsWithNoCase(name, extension)) return true;
  return false;
}
