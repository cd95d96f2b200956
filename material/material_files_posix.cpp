// Native file facts: paths are UTF-8 bytes.
#include <sys/stat.h>

#include "material/material_files.h"

std::optional<std::string> PackPathFromUtf8(const std::string& utf8) { return utf8; }

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// stat follows symbolic links, so a link to a plain file counts; a failed call, as for a dangling
// link, gives false.
bool IsRegularFileUtf8(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path in wide units is no file here.
bool IsRegularFile(const PlatformPath& path) { return !path.wide && IsRegularFileUtf8(path.bytes); }
