#include "pack/image_name.h"

#include <algorithm>

#include "pack/code_page.h"
#include "platform/files.h"

namespace {

bool IsWhiteSpace(unsigned code) { return (code >= 9 && code <= 13) || code == 32; }

template <class String>
void TrimTrailingWhiteSpace(String& s) {
  while (!s.empty() && IsWhiteSpace(static_cast<std::make_unsigned_t<typename String::value_type>>(s.back())))
    s.pop_back();
}

template <class String>
bool EndsWithBmp(const String& s) {
  static constexpr char kBmp[] = ".bmp";
  if (s.size() < 4) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (s[s.size() - 4 + i] != static_cast<typename String::value_type>(kBmp[i])) return false;
  return true;
}

enum class PartKind { here, up, name };

// Windows drops trailing dots and spaces from a path part, so a part of dots
// and spaces alone is the folder itself or its parent; it is taken as the
// parent as soon as it has two dots.
PartKind KindOf(std::u16string_view part) {
  if (part.find_first_not_of(u". ") != std::u16string_view::npos) return PartKind::name;
  return std::count(part.begin(), part.end(), u'.') >= 2 ? PartKind::up : PartKind::here;
}

}  // namespace

PackText NormaliseImageName(const PackText& imageName) {
  PackText name = imageName;
  if (name.wide) {
    TrimTrailingWhiteSpace(name.units);
    if (name.units.empty()) return name;
    WideToLower(name.units);
    if (!EndsWithBmp(name.units)) name.units += u".bmp";
  } else {
    TrimTrailingWhiteSpace(name.bytes);
    if (name.bytes.empty()) return name;
    AnsiToLower(name.bytes);
    if (!EndsWithBmp(name.bytes)) name.bytes += ".bmp";
  }
  return name;
}

bool NamesNoImage(const PackText& imageName) {
  const auto blank = [](const auto& s) {
    return std::all_of(s.begin(), s.end(), [](auto c) {
      return IsWhiteSpace(static_cast<std::make_unsigned_t<decltype(c)>>(c));
    });
  };
  return imageName.wide ? blank(imageName.units) : blank(imageName.bytes);
}

std::optional<std::vector<std::u16string>> ImageNameParts(const PackText& name) {
  std::u16string text = name.wide ? name.units : AnsiToUtf16(name.bytes);
  // Drive letters and streams both need a colon; a NUL would cut the path short.
  if (text.empty() || text.find_first_of(std::u16string_view(u":\0", 2)) != std::u16string::npos) return std::nullopt;
  if (text.front() == u'\\' || text.front() == u'/') return std::nullopt;  // rooted, or a UNC name
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find_first_of(u"\\/", start), text.size());
    std::u16string_view part(text.data() + start, end - start);
    switch (KindOf(part)) {
      case PartKind::here: break;
      case PartKind::up:
        if (parts.empty()) return std::nullopt;  // would leave the pack's folder
        parts.pop_back();
        break;
      case PartKind::name:
        if (IsDeviceName(part)) return std::nullopt;
        parts.emplace_back(part);
        break;
    }
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

void MeasureImage(const std::string& packDir, const PackText& name, ImageMeasurer& measurer, int& width,
                  int& height) {
  width = height = 0;
  if (name.empty()) return;
  std::optional<PlatformPath> path = ImageFilePath(packDir, name);
  int w = 0, h = 0;
  if (path && measurer.Measure(*path, w, h)) {
    width = w;
    height = h;
  }
}
