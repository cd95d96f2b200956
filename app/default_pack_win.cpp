// Windows look-up for the default-pack run, with FindFirstFileA: wildcards,
// the first match, and the name as the file system stores it.
#include <windows.h>

#include "app/default_pack.h"

std::optional<std::string> FindFirstFileName(const std::string& pattern) {
  WIN32_FIND_DATAA data{};
  HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  return std::string(data.cFileName);
}
