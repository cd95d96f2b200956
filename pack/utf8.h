#pragma once
// One character to or from UTF-8, and the check that a whole text is UTF-8,
// for the text converters of the pack code and the pack tool. TakeUtf8 is the
// one rule of what is well-formed; FirstInvalidUtf8 applies it to a text,
// skipping ASCII sixteen bytes at a time.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// Writes the character at `at` (room for 4 bytes); returns the end.
inline char* PutUtf8(char* at, char32_t c) {
  if (c < 0x80) {
    *at++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *at++ = static_cast<char>(0xC0 | (c >> 6));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *at++ = static_cast<char>(0xE0 | (c >> 12));
    *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *at++ = static_cast<char>(0xF0 | (c >> 18));
    *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return at;
}

inline void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, PutUtf8(bytes, c));
}

// Decodes the character at s[i] and moves i past it; false (i as it was) when
// the bytes there are not well-formed UTF-8: overlong forms, surrogates and
// values past U+10FFFF are not.
inline bool TakeUtf8(std::string_view s, std::size_t& i, char32_t& c) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t extra;
  char32_t least;
  if (lead < 0x80) {
    c = lead;
    ++i;
    return true;
  }
  if ((lead & 0xE0) == 0xC0) extra = 1, c = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) extra = 2, c = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) extra = 3, c = lead & 0x07, least = 0x10000;
  else return false;
  if (s.size() - i <= extra) return false;
  for (std::size_t k = 1; k <= extra; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return false;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

// Offset of the first byte that does not start a well-formed character (as
// TakeUtf8 decides), or nothing when the whole text is UTF-8.
inline std::optional<std::size_t> FirstInvalidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  // Which of eight bytes is the first whose top bit is set (bits holds only
  // top bits, at least one).
  const auto firstFlagged = [](std::uint64_t bits) {
    const int zeros = std::endian::native == std::endian::little ? std::countr_zero(bits) : std::countl_zero(bits);
    return static_cast<std::size_t>(zeros) / 8;
  };
  std::size_t i = 0;
  while (i < n) {
    if (n - i >= 16) {
      std::uint64_t low, high;
      std::memcpy(&low, p + i, 8);
      std::memcpy(&high, p + i + 8, 8);
      low &= 0x8080808080808080ull;
      high &= 0x8080808080808080ull;
      if ((low | high) == 0) {
        i += 16;
        continue;
      }
      i += low ? firstFlagged(low) : 8 + firstFlagged(high);
    }
    // Up to the next ASCII byte (or the end) character by character.
    while (i < n && (p[i] >= 0x80 || n - i < 16)) {
      char32_t ignored;
      if (!TakeUtf8(s, i, ignored)) return i;
    }
  }
  return std::nullopt;
}
