// The native build has no system code page: 8-bit text is Windows-1252.
#include "pack/code_page.h"

std::u16string AnsiToUtf16(std::string_view ansi) { return Windows1252ToUtf16(ansi); }

std::optional<std::string> Utf16ToAnsi(std::u16string_view utf16) { return Utf16ToWindows1252(utf16); }

void AnsiToLower(std::string& text) {
  for (char& c : text) c = static_cast<char>(Windows1252Lower(static_cast<unsigned char>(c)));
}

void WideToLower(std::u16string& text) {
  for (char16_t& unit : text) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    // The case change goes through the byte: U+0160 becomes 8A, then 9A, then U+0161. A character
    // without a byte keeps its case, so Greek and Cyrillic capitals stay capitals.
    if (std::optional<unsigned char> byte = UnicodeToWindows1252(unit))
      unit = Windows1252ToUnicode(Windows1252Lower(*byte));
  }
}
