#pragma once
// One character from UTF-16 code units, for every reader of wide pack text
// (the converters of the pack code, the pack tool's dump): a surrogate pair
// makes one character, an unpaired surrogate stands for U+FFFD.
#include <cstddef>

struct Utf16Char {
  char32_t value;     // the character, or U+FFFD for an unpaired surrogate
  std::size_t units;  // the units it took: 2 for a pair, else 1
  bool unpaired;      // the unit was a surrogate without its partner
};

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The character that starts at `unit`; `next` is the unit after it, or 0
// at the end of the text.
constexpr Utf16Char DecodeUtf16(char16_t unit, char16_t next) {
  if (IsHighSurrogate(unit) && IsLowSurrogate(next))
    return {0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(next) - 0xDC00), 2, false};
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return {0xFFFD, 1, true};
  return {unit, 1, false};
}

// Appends the character's units to out (a std::u16string or the like).
template <class Units>
void AppendUtf16(Units& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
}

static_assert(DecodeUtf16(0xD83D, 0xDE00).value == 0x1F600 && DecodeUtf16(0xD83D, 0xDE00).units == 2);
static_assert(DecodeUtf16(0xDBFF, 0xDFFF).value == 0x10FFFF);
static_assert(DecodeUtf16(0xD83D, 0).unpaired && DecodeUtf16(0xD83D, u'a').value == 0xFFFD);
static_assert(DecodeUtf16(0xDE00, 0xDE00).unpaired && DecodeUtf16(0xDE00, 0xDE00).units == 1);
static_assert(DecodeUtf16(u'a', 0xDE00).value == u'a' && !DecodeUtf16(0xFFFF, 0).unpaired);
