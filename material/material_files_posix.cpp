// Native file facts: paths are UTF-8 bytes.
#include <sys/stat.h>

#include "material/material_files.h"

std::optional<std::string> PlatformPathFromUtf8(const std::string& utf8) { return utf8; }

std::string Utf8FromPlatformPath(const std::string& path) { return path; }

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsRegularFile(const PlatformPath& path) {
  struct stat st {};
  return !path.wide && ::stat(path.bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
