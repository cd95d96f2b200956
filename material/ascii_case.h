#pragma once
// ASCII case folding for names, extensions, tags and markup: bytes outside
// A-Z (UTF-8 sequences among them) stay as they are.
#include <string>
#include <string_view>

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

inline std::string AsciiLowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// True when s ends with ending, which is in lower case.
inline bool EndsWithNoCase(std::string_view s, std::string_view ending) {
  if (s.size() < ending.size()) return false;
  for (std::size_t k = 0; k < ending.size(); ++k)
    if (AsciiLower(s[s.size() - ending.size() + k]) != ending[k]) return false;
  return true;
}
