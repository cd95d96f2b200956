#pragma once
// The six built-in texts of the title sequence: the credit line of the
// standard credits and the five lines written over the logo. The program
// file holds them scrambled; they are made readable during static
// initialisation, before anything can draw them.
#include <array>
#include <cstddef>
#include <string>

extern const std::string g_strCreditLine;
extern const std::string g_strLogoLine1;
extern const std::string g_strLogoLine2;
extern const std::string g_strLogoLine3;
extern const std::string g_strLogoLine4;
extern const std::string g_strLogoLine5;

// The scrambling: each byte is XORed with a key stream that starts from the
// text's length. Applying it twice gives the text back.
class ScrambleKeys {
 public:
  constexpr explicit ScrambleKeys(std::size_t length) : state_(0x2F6Bu + static_cast<unsigned>(length) * 0x9E37u) {}
  constexpr unsigned char Next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<unsigned char>(state_ >> 16);
  }

 private:
  unsigned state_;
};

template <std::size_t N>
struct ScrambledText {
  std::array<unsigned char, N> bytes{};
  consteval explicit ScrambledText(const char (&text)[N + 1]) {
    ScrambleKeys keys(N);
    for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<unsigned char>(text[i]) ^ keys.Next();
  }
};
template <std::size_t M>
ScrambledText(const char (&)[M]) -> ScrambledText<M - 1>;

// The readable text of scrambled bytes.
std::string Unscramble(const unsigned char* bytes, std::size_t length);
