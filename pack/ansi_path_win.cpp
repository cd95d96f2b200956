// Short paths from the file system, and long names from short ones. A path
// longer than MAX_PATH is looked up through its "\\?\" form, which the
// system takes at any length.
#include <windows.h>

#include "pack/ansi_path.h"
#include "platform/ansi_text_win.h"
#include "platform/wide_path_win.h"

namespace {

constexpr std::u16string_view kLongPrefix = u"\\\\?\\";
constexpr std::u16string_view kLongUncPrefix = u"\\\\?\\UNC\\";

// C:name without a slash is left out: it is relative to the drive's current folder, and the long
// form needs a full path.
bool IsDrivePath(const std::u16string& path) {
  return path.size() > 2 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
}

std::optional<std::wstring> LongPathOf(const std::wstring& path) {
  DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring longPath(size, L'\0');
  DWORD got = GetLongPathNameW(path.c_str(), longPath.data(), size);
  // The first call counts the terminating zero and the second does not, so for C:\a.txt size is 9
  // and got is 8. A got of size or more means the name grew between the calls.
  if (got == 0 || got >= size) return std::nullopt;
  longPath.resize(got);
  return longPath;
}

}  // namespace

std::optional<std::u16string> SystemShortPath(const std::u16string& path) {
  std::u16string asked = path;
  // A network path swaps its two leading backslashes for the longer prefix: \\server\share\a
  // becomes \\?\UNC\server\share\a.
  if (path.size() >= MAX_PATH && IsDrivePath(path))
    asked = std::u16string(kLongPrefix) + path;
  else if (path.size() >= MAX_PATH && path.starts_with(u"\\\\") && !path.starts_with(kLongPrefix))
    asked = std::u16string(kLongUncPrefix) + path.substr(2);

  auto* name = reinterpret_cast<const wchar_t*>(asked.c_str());
  DWORD size = GetShortPathNameW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::u16string shortPath(size, u'\0');
  DWORD got = GetShortPathNameW(name, reinterpret_cast<wchar_t*>(shortPath.data()), size);
  if (got == 0 || got >= size) return std::nullopt;
  shortPath.resize(got);

  if (asked == path) return shortPath;  // no prefix was added: none to take off
  // The UNC prefix is tested first because it begins with the plain one, and taking off only that
  // would leave UNC\server\share.
  if (shortPath.starts_with(kLongUncPrefix)) return u"\\\\" + shortPath.substr(kLongUncPrefix.size());
  if (shortPath.starts_with(kLongPrefix)) return shortPath.substr(kLongPrefix.size());
  return shortPath;
}

std::string Utf8FromPackPath(const std::string& path) {
  const std::wstring wide = AnsiToWide(path);
  if (std::optional<std::wstring> longPath = LongPathOf(wide)) return WideToUtf8(*longPath);
  // The system finds no long name for a file not there yet, so only its folder is asked:
  // C:\PROGRA~1\new.bmp can become C:\Program Files\new.bmp, its last part untouched.
  const std::size_t separator = wide.find_last_of(L"\\/");
  if (separator != std::wstring::npos && separator > 0)
    if (std::optional<std::wstring> folder = LongPathOf(wide.substr(0, separator)))
      return WideToUtf8(*folder + wide.substr(separator));
  return WideToUtf8(wide);
}
