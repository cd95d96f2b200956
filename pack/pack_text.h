#pragma once
// Text of a pack string, kept exactly as it was read: 8-bit strings are the
// ANSI code page's bytes (Windows-1252 where there is no system code page);
// wide strings are UTF-16 code units and are written back wide.
#include <string>
#include <string_view>

struct PackText {
  bool wide = false;
  std::string bytes;       // 8-bit text, when !wide
  std::u16string units;    // UTF-16 text, when wide

  PackText() = default;
  PackText(std::string_view ansi) : bytes(ansi) {}  // NOLINT: plain text converts
  PackText(const char* ansi) : bytes(ansi) {}       // NOLINT
  static PackText Wide(std::u16string_view utf16) {
    PackText text;
    text.wide = true;
    text.units = utf16;
    return text;
  }

  bool empty() const { return wide ? units.empty() : bytes.empty(); }
  std::size_t size() const { return wide ? units.size() : bytes.size(); }

  // Exact, case-sensitive comparison with ASCII text, whichever form this has.
  bool Equals(std::string_view ascii) const {
    if (!wide) return bytes == ascii;
    if (units.size() != ascii.size()) return false;
    for (std::size_t i = 0; i < ascii.size(); ++i)
      if (units[i] != static_cast<unsigned char>(ascii[i])) return false;
    return true;
  }

  friend bool operator==(const PackText& a, const PackText& b) {
    return a.wide == b.wide && (a.wide ? a.units == b.units : a.bytes == b.bytes);
  }
};
