// The system's ANSI code page, through the platform's own conversions.
#include <windows.h>

#include "pack/code_page.h"
#include "platform/ansi_text_win.h"

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::wstring wide = AnsiToWide(ansi);
  return std::u16string(wide.begin(), wide.end());
}

void AnsiToLower(std::string& text) {
  if (!text.empty()) CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
}

void WideToLower(std::u16string& text) {
  if (!text.empty()) CharLowerBuffW(reinterpret_cast<wchar_t*>(text.data()), static_cast<DWORD>(text.size()));
}
