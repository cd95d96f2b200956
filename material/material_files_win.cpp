// Windows file facts: learners' files through the wide calls; a pack's path
// for the session and the settings file in the ANSI code page, or short.
#include <windows.h>

#include "material/material_files.h"
#include "pack/ansi_path.h"
#include "pack/code_page.h"
#include "platform/wide_path_win.h"

std::optional<std::string> PackPathFromUtf8(const std::string& utf8) {
  std::optional<std::u16string> wide = Utf8ToUtf16(utf8);
  if (!wide) return std::nullopt;
  AnsiPath usable = AnsiPathFor(*wide, SystemShortPath);
  if (usable.problem != AnsiPathProblem::none) return std::nullopt;
  return usable.path;
}

std::string FolderOf(const std::string& path) {
  std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

bool IsRegularFileUtf8(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsRegularFile(const PlatformPath& path) {
  DWORD attributes = path.wide ? GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.units.c_str()))
                               : GetFileAttributesA(path.bytes.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
