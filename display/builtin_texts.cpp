#include "display/builtin_texts.h"

namespace {

// Only the scrambled bytes are in the program file.
constexpr ScrambledText kCreditLine("Pairs by Tovik");
constexpr ScrambledText kLogoLine1("Learn while you rest");
constexpr ScrambledText kLogoLine2("One pair at a time");
constexpr ScrambledText kLogoLine3("Look, recall, repeat");
constexpr ScrambledText kLogoLine4("A little every day");
constexpr ScrambledText kLogoLine5("Any key brings you back");

template <std::size_t N>
std::string Readable(const ScrambledText<N>& text) {
  return Unscramble(text.bytes.data(), N);
}

}  // namespace

std::string Unscramble(const unsigned char* bytes, std::size_t length) {
  // Read through volatile so that the compiler cannot fold the plain text
  // back into the program file.
  const volatile unsigned char* stored = bytes;
  ScrambleKeys keys(length);
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(stored[i] ^ keys.Next());
  return text;
}

// Constructed in this order, and destroyed in the reverse one.
const std::string g_strCreditLine = Readable(kCreditLine);
const std::string g_strLogoLine1 = Readable(kLogoLine1);
const std::string g_strLogoLine2 = Readable(kLogoLine2);
const std::string g_strLogoLine3 = Readable(kLogoLine3);
const std::string g_strLogoLine4 = Readable(kLogoLine4);
const std::string g_strLogoLine5 = Readable(kLogoLine5);
