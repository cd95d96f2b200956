// Windows look-up for the default-pack run, with FindFirstFileW: wildcards,
// the first match, and the name as the file system stores it. A full path
// longer than MAX_PATH is looked up through its "\\?\" form, so that such a
// pack is found and then reported as too long rather than as missing.
#include <windows.h>

#include "app/default_pack.h"

std::optional<std::u16string> FindFirstFileName(const std::u16string& pattern) {
  std::u16string asked = pattern;
  if (pattern.size() >= MAX_PATH && pattern.size() > 2 && pattern[1] == u':' && pattern[2] == u'\\')
    asked = u"\\\\?\\" + pattern;
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(reinterpret_cast<const wchar_t*>(asked.c_str()), &data);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  return std::u16string(reinterpret_cast<const char16_t*>(data.cFileName));
}

std::optional<std::u16string> SystemFullPath(const std::u16string& path) {
  const auto* given = reinterpret_cast<const wchar_t*>(path.c_str());
  DWORD needed = GetFullPathNameW(given, 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  DWORD length = GetFullPathNameW(given, needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return std::nullopt;
  full.resize(length);
  return std::u16string(full.begin(), full.end());
}
