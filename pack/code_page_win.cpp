// The system's ANSI code page, through the platform's own conversions.
#include <windows.h>

#include "pack/code_page.h"
#include "platform/ansi_text_win.h"

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::wstring wide = AnsiToWide(ansi);
  return std::u16string(wide.begin(), wide.end());
}

// The conversion back must give the text again: that catches characters the
// code page lacks whichever code page the system uses (the flags that report
// a default character are refused for some, UTF-8 among them).
std::optional<std::string> Utf16ToAnsi(std::u16string_view utf16) {
  std::wstring_view wide(reinterpret_cast<const wchar_t*>(utf16.data()), utf16.size());
  std::string ansi = WideToAnsi(wide);
  if (AnsiToWide(ansi) != wide) return std::nullopt;
  return ansi;
}

void AnsiToLower(std::string& text) {
  if (!text.empty()) CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
}

void WideToLower(std::u16string& text) {
  if (!text.empty()) CharLowerBuffW(reinterpret_cast<wchar_t*>(text.data()), static_cast<DWORD>(text.size()));
}
