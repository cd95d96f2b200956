/*
 * Converts text between Windows-1252, UTF-16 and UTF-8, and lower-cases Windows-1252 bytes. One
 * table serves both directions: it is indexed to decode a byte and searched to encode a character.
 * The string functions repeat these single-character steps, and those that can fail return nothing
 * at the first character they cannot convert, so partial text never gets out.
 */
#include "pack/code_page.h"

#include <array>

#include "pack/utf16.h"
#include "pack/utf8.h"

namespace {

// Characters of the bytes 80 to 9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

char16_t Windows1252ToUnicode(unsigned char byte) {
  // The table starts at byte 80, so 83 reads entry 3 and gives U+0192.
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

std::optional<unsigned char> UnicodeToWindows1252(char32_t character) {
  // Values 80 to 9F must go to the table: U+0081 is in it, but U+0080 is not and has no byte.
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<unsigned char>(character);
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == character) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

unsigned char Windows1252Lower(unsigned char byte) {
  if (byte >= 'A' && byte <= 'Z') return byte + 0x20;
  // DF stays outside the range, since adding 20 would make it FF, a different letter.
  if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return byte + 0x20;  // not the multiplication sign
  switch (byte) {
    case 0x8A: return 0x9A;  // S caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z caron
    case 0x9F: return 0xFF;  // Y diaeresis
    default: return byte;
  }
}

std::u16string Windows1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += Windows1252ToUnicode(static_cast<unsigned char>(c));
  return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c;
    // TakeUtf8 has to move i past the character, as the loop has no step of its own.
    if (!TakeUtf8(utf8, i, c)) return std::nullopt;
    std::optional<unsigned char> byte = UnicodeToWindows1252(c);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

std::optional<std::string> Utf16ToWindows1252(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (char16_t unit : utf16) {
    // Surrogates never name a character of the code page.
    std::optional<unsigned char> byte = UnicodeToWindows1252(unit);
    if (!byte || DecodeUtf16(unit, 0).unpaired) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size();) {
    // After the last unit a 0 is passed as the next one, so nothing is read past the end.
    const Utf16Char c = DecodeUtf16(utf16[i], i + 1 < utf16.size() ? utf16[i + 1] : 0);
    AppendUtf8(out, c.value);
    // A surrogate pair uses two units, and its second half must not be decoded again.
    i += c.units;
  }
  return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c;
    if (!TakeUtf8(utf8, i, c)) return std::nullopt;
    AppendUtf16(out, c);
  }
  return out;
}
