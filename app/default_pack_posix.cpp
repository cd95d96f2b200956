// Native look-up for the default-pack run: the last part of the path may hold
// the wildcards * and ?; the first match in directory order is returned.
// Native paths are UTF-8.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "app/default_pack.h"
#include "pack/code_page.h"

std::optional<std::u16string> FindFirstFileName(const std::u16string& widePattern) {
  std::string pattern = Utf16ToUtf8(widePattern);
  std::size_t slash = pattern.find_last_of("/\\");
  std::string directory = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (name.find_first_of("*?") == std::string::npos) {
    struct stat st{};
    if (name.empty() || ::stat(pattern.c_str(), &st) != 0) return std::nullopt;
    return Utf8ToUtf16(name);
  }
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::u16string> match;
  while (dirent* entry = ::readdir(dir)) {
    if (::fnmatch(name.c_str(), entry->d_name, FNM_PERIOD) == 0) {
      match = Utf8ToUtf16(entry->d_name);
      if (match) break;
    }
  }
  ::closedir(dir);
  return match;
}

std::optional<std::u16string> SystemFullPath(const std::u16string& path) {
  if (!path.empty() && path[0] == u'/') return path;
  char folder[PATH_MAX];
  if (!::getcwd(folder, sizeof folder)) return std::nullopt;
  std::optional<std::u16string> wideFolder = Utf8ToUtf16(folder);
  if (!wideFolder) return std::nullopt;
  return *wideFolder + u"/" + path;
}
