// Native: file names are UTF-8 and case matters, while pack names come from
// a platform where it does not. Each part of the name is looked for in its
// folder: the entry of exactly that name, otherwise the first (by byte order)
// whose name is the same once both are lower-cased.
#include <dirent.h>
#include <sys/stat.h>

#include "pack/code_page.h"
#include "pack/image_name.h"

namespace {

std::u16string Folded(std::u16string text) {
  WideToLower(text);
  return text;
}

// The entry of folder that matches part, or nothing.
std::optional<std::string> MatchInFolder(const std::string& folder, const std::u16string& part) {
  std::string exact = Utf16ToUtf8(part);
  struct stat st{};
  if (::lstat((folder.empty() ? exact : folder + exact).c_str(), &st) == 0) return exact;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::nullopt;
  std::u16string wanted = Folded(part);
  std::optional<std::string> match;
  while (dirent* entry = ::readdir(dir)) {
    std::optional<std::u16string> name = Utf8ToUtf16(entry->d_name);
    if (!name || Folded(*name) != wanted) continue;
    if (!match || entry->d_name < *match) match = entry->d_name;
  }
  ::closedir(dir);
  return match;
}

}  // namespace

std::string PackFolderOf(const std::string& packPath) {
  const std::size_t slash = packPath.rfind('/');
  return slash == std::string::npos ? std::string() : packPath.substr(0, slash + 1);
}

std::optional<PlatformPath> ImageFilePath(const std::string& packDir, const PackText& name) {
  std::optional<std::vector<std::u16string>> parts = ImageNameParts(name);
  if (!parts) return std::nullopt;
  std::string path = packDir;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    std::optional<std::string> entry = MatchInFolder(path, (*parts)[i]);
    if (!entry) return std::nullopt;
    path += *entry;
    if (i + 1 < parts->size()) path += '/';
  }
  return PackText(path);
}
