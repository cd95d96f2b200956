/*
 * Checks the conversions between Windows-1252, UTF-16, UTF-8 and the ANSI code page, first on
 * single characters and then on whole strings. Going to a code page is strict: one character it
 * lacks makes the whole result nullopt instead of a text with a substitute. Malformed UTF-8 is
 * refused the same way, while an unpaired surrogate on its way to UTF-8 becomes U+FFFD. Lowering
 * is checked both on single bytes and on strings changed in place.
 */
#include "pack/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, EveryByteRoundTripsThroughUnicode) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte) {
    char16_t c = Windows1252ToUnicode(static_cast<unsigned char>(byte));
    std::optional<unsigned char> back = UnicodeToWindows1252(c);
    ASSERT_TRUE(back.has_value()) << byte;
    EXPECT_EQ(*back, byte);
  }
}

TEST(Windows1252, MapsTheHighControlsToTheirCharacters) {
  const std::pair<unsigned char, char16_t> cases[] = {
      {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8E, 0x017D}, {0x91, 0x2018},
      {0x99, 0x2122}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x41, 0x0041},
  };
  for (const auto& [byte, c] : cases) EXPECT_EQ(Windows1252ToUnicode(byte), c) << int(byte);
  // Cut to its low byte, 0x0100 would be 0, a valid code; the look-up has to refuse it instead.
  // 0x20AD is the neighbour of the euro sign, 0x20AC, which does map.
  EXPECT_FALSE(UnicodeToWindows1252(0x0100));
  EXPECT_FALSE(UnicodeToWindows1252(0x20AD));
  EXPECT_FALSE(UnicodeToWindows1252(0x1F600));
}

TEST(Windows1252, LowersCapitalsOnly) {
  // The distance from capital to small letter varies: 0x20 for A to Z and 0xC0 to 0xDE, 0x10 for
  // 0x8A, 0x8C and 0x8E, and 0x60 for 0x9F. '@' and '[' stand just outside A to Z and catch a
  // range that is one too wide.
  const std::pair<unsigned char, unsigned char> cases[] = {
      {'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'@', '@'}, {'[', '['}, {0xC0, 0xE0}, {0xC9, 0xE9}, {0xDE, 0xFE},
      {0xD7, 0xD7},  // multiplication sign
      {0xDF, 0xDF},  // sharp s has no capital here
      {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}, {0xE9, 0xE9}, {0x80, 0x80},
  };
  for (const auto& [byte, lower] : cases) EXPECT_EQ(Windows1252Lower(byte), lower) << int(byte);
}

struct Utf8Case {
  const char* utf8;
  std::optional<std::string> windows1252;
};

TEST(Windows1252, ConvertsFromUtf8WhenItCan) {
  const Utf8Case cases[] = {
      {"plain", std::string("plain")},
      {"caf\xC3\xA9", std::string("caf\xE9")},
      {"\xE2\x82\xAC 5", std::string("\x80 5")},
      {"\xC5\x92uvre", std::string("\x8Cuvre")},
      {"", std::string()},
      {"\xD0\xBA\xD0\xBE\xD1\x82", std::nullopt},  // Cyrillic: not in the code page
      {"\xF0\x9F\x98\x80", std::nullopt},
      {"\xC3", std::nullopt},                     // cut short
      {"\xC0\xA9", std::nullopt},                 // overlong
      {"\xED\xA0\x80", std::nullopt},             // a surrogate
      {"\xFF", std::nullopt},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.windows1252) << c.utf8;
    // The way back is checked just for texts that converted; the refused ones have no bytes to
    // turn back.
    if (c.windows1252) {
      EXPECT_EQ(Windows1252ToUtf8(*c.windows1252), c.utf8);
    }
  }
}

TEST(Windows1252, ConvertsFromUtf16WhenItCan) {
  EXPECT_EQ(Utf16ToWindows1252(u"caf\u00E9 \u20AC"), std::string("caf\xE9 \x80"));
  EXPECT_EQ(Utf16ToWindows1252(u"\u043A"), std::nullopt);
  EXPECT_EQ(Utf16ToWindows1252(std::u16string(1, char16_t(0xD83D))), std::nullopt);
  EXPECT_EQ(Windows1252ToUtf16("caf\xE9 \x80"), u"caf\u00E9 \u20AC");
}

TEST(Utf16, ConvertsToAndFromUtf8) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u043A\u043E\u0442", "\xD0\xBA\xD0\xBE\xD1\x82"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [utf16, utf8] : cases) {
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  }
  // Each unpaired surrogate, high or low, at the end or before another unit, is U+FFFD.
  const std::pair<std::u16string, std::string> unpaired[] = {
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
      {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xD83D), u'a'}, "\xEF\xBF\xBD" "a"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D), char16_t(0xDE00)}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  // In the last case the first 0xDE00 has no high half before it and becomes U+FFFD, while the
  // next two units form a pair and give the four bytes of U+1F600.
  for (const auto& [utf16, utf8] : unpaired) EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  // An overlong form: three bytes that spell U+0000, which takes one.
  EXPECT_EQ(Utf8ToUtf16("\xE0\x80\x80"), std::nullopt);
}

#ifndef _WIN32  // the native code page; the Windows build has the system's
TEST(AnsiCodePage, IsWindows1252OnTheNativeBuild) {
  EXPECT_EQ(AnsiToUtf16("caf\xE9\x80"), u"caf\u00E9\u20AC");
  std::string text = "CAF\xC9 \x8A\x9F";
  AnsiToLower(text);
  EXPECT_EQ(text, "caf\xE9 \x9A\xFF");
  std::u16string wide = u"CAF\u00C9 \u0160 \u041A";
  WideToLower(wide);
  EXPECT_EQ(wide, u"caf\u00E9 \u0161 \u041A");  // characters beyond the code page stay
}
#endif

TEST(AnsiCodePage, TakesUtf16TextOnlyWhenItHoldsEveryCharacter) {
  // Natively the code page is Windows-1252.
  const std::pair<std::u16string, std::optional<std::string>> cases[] = {
      {u"C:\\packs\\words.pac", std::string("C:\\packs\\words.pac")},
      {u"caf\u00E9 \u20AC", std::string("caf\xE9 \x80")},
      {u"\u03BB\u03AD\u03BE\u03B5\u03B9\u03C2.pac", std::nullopt},
      {u"a\u0100", std::nullopt},  // A with macron: no look-alike "A"
      {u"\xD83D\xDE00", std::nullopt},
      {u"", std::string()},
  };
  for (const auto& [text, ansi] : cases) EXPECT_EQ(Utf16ToAnsi(text), ansi) << Utf16ToUtf8(text);
}

}  // namespace
