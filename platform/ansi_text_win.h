#pragma once
// Text in the system's ANSI code page to and from the wide form the wide
// Windows functions take. Windows-only: included by _win files and framework/.
#include <windows.h>

#include <string>
#include <string_view>

inline std::wstring AnsiToWide(std::string_view ansi) {
  if (ansi.empty()) return {};
  int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), length);
  return wide;
}

// Characters the code page lacks are not swapped for look-alikes, so a
// converted path can never name a different, existing file.
inline std::string WideToAnsi(std::wstring_view wide) {
  if (wide.empty()) return {};
  int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                   nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), ansi.data(),
                        length, nullptr, nullptr);
  return ansi;
}
