// The system's ANSI code page, through the platform's own conversions.
#include <windows.h>

#include "pack/code_page.h"

std::u16string AnsiToUtf16(std::string_view ansi) {
  if (ansi.empty()) return {};
  int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(length > 0 ? length : 0), u'\0');
  if (length > 0)
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                        reinterpret_cast<wchar_t*>(out.data()), length);
  return out;
}

void AnsiToLower(std::string& text) {
  if (!text.empty()) CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
}

void WideToLower(std::u16string& text) {
  if (!text.empty()) CharLowerBuffW(reinterpret_cast<wchar_t*>(text.data()), static_cast<DWORD>(text.size()));
}
