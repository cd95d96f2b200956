// Native look-up for the default-pack run: the last part of the path may hold
// the wildcards * and ?; the first match in directory order is returned.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "app/default_pack.h"

std::optional<std::string> FindFirstFileName(const std::string& pattern) {
  std::size_t slash = pattern.find_last_of("/\\");
  std::string directory = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (name.find_first_of("*?") == std::string::npos) {
    struct stat st{};
    if (name.empty() || ::stat(pattern.c_str(), &st) != 0) return std::nullopt;
    return name;
  }
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> match;
  while (dirent* entry = ::readdir(dir)) {
    if (::fnmatch(name.c_str(), entry->d_name, FNM_PERIOD) == 0) {
      match = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return match;
}
