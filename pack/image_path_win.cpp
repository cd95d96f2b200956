// Windows: the name is joined to the pack's folder as text; the file systems
// find it whatever its case. A wide name makes the whole path wide.
#include "pack/code_page.h"
#include "pack/image_name.h"

std::string PackFolderOf(const std::string& packPath) {
  const std::size_t separator = packPath.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : packPath.substr(0, separator + 1);
}

std::optional<PlatformPath> ImageFilePath(const std::string& packDir, const PackText& name) {
  if (!ImageNameParts(name)) return std::nullopt;
  if (name.wide) return PackText::Wide(AnsiToUtf16(packDir) + name.units);
  return PackText(packDir + name.bytes);
}
