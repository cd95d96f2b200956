#pragma once
// Code pages of pack text. 8-bit pack strings are the ANSI code page's bytes:
// the system's on Windows, Windows-1252 on the native build. The Windows-1252
// conversions are also offered on their own, for tools that turn UTF-8 text
// into pack strings and back.
#include <optional>
#include <string>
#include <string_view>

// --- The ANSI code page (the system's on Windows, Windows-1252 natively) ---

// The text in UTF-16.
std::u16string AnsiToUtf16(std::string_view ansi);
// The code page's bytes for UTF-16 text, or nothing when the code page cannot
// hold every character of it (no look-alike is ever put in its place).
std::optional<std::string> Utf16ToAnsi(std::u16string_view utf16);
// Lower case by the code page's rules (CharLowerBuffA on Windows).
void AnsiToLower(std::string& text);
// Lower case of UTF-16 text (CharLowerBuffW on Windows; natively the
// Windows-1252 rules, for the characters that code page holds).
void WideToLower(std::u16string& text);

// --- Windows-1252, on every platform ---
// The five bytes the code page leaves undefined (81, 8D, 8F, 90, 9D) stand
// for the control characters of the same value, so every byte round-trips.

char16_t Windows1252ToUnicode(unsigned char byte);
// The byte for a character, or nothing when Windows-1252 cannot hold it.
std::optional<unsigned char> UnicodeToWindows1252(char32_t character);
// Lower case of one byte: A-Z, the accented capitals and the four others.
unsigned char Windows1252Lower(unsigned char byte);

std::u16string Windows1252ToUtf16(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);
// The Windows-1252 bytes of the text, or nothing when it is not valid UTF-8 /
// UTF-16 or holds a character the code page lacks.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);
std::optional<std::string> Utf16ToWindows1252(std::u16string_view utf16);

// --- UTF-16 <-> UTF-8 ---
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// Nothing when the text is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
