// What is well-formed UTF-8: one table for the character decoder and the
// whole-text check (which skips ASCII sixteen bytes at a time), at every
// place a bad byte can stand within those steps.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pack/utf8.h"

namespace {

// One row of the table. The name becomes part of the test's name, and firstInvalid counts from the
// start of bytes, before any padding; nullopt means every character must be accepted.
struct Utf8Case {
  const char* name;
  std::string bytes;
  std::optional<std::size_t> firstInvalid;
};

// The offset of the first character TakeUtf8 refuses, decoding one by one.
std::optional<std::size_t> ByCharacters(std::string_view s) {
  // The header has no increment because TakeUtf8 itself moves i past each character it accepts.
  for (std::size_t i = 0; i < s.size();) {
    char32_t c;
    // On a refusal i must still stand at the start of the bad character: "caf\xE9" has to give 3.
    if (!TakeUtf8(s, i, c)) return i;
  }
  return std::nullopt;
}

class Utf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, BothChecksAgreeWhereverTheTextStands) {
  // Up to 40 ASCII bytes on each side put the case at every offset within a sixteen-byte step.
  // Only n = 0 leaves a cut-short character at the very end of the text.
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string before(n, 'a'), after(n, 'z');
    const std::string text = before + GetParam().bytes + after;
    std::optional<std::size_t> expected;
    // With n = 20, "caf\xE9" must be refused at 23.
    if (GetParam().firstInvalid) expected = n + *GetParam().firstInvalid;
    EXPECT_EQ(ByCharacters(text), expected) << n;
    EXPECT_EQ(FirstInvalidUtf8(text), expected) << n;
  }
}

// The "nul" row gives its length, since a plain literal would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8,
    testing::Values(Utf8Case{"ascii", "plain", std::nullopt},
                    Utf8Case{"two_bytes", "caf\xC3\xA9", std::nullopt},
                    Utf8Case{"three_bytes", "\xE2\x82\xAC", std::nullopt},
                    Utf8Case{"four_bytes", "\xF0\x9F\x98\x80", std::nullopt},
                    Utf8Case{"highest", "\xF4\x8F\xBF\xBF", std::nullopt},
                    Utf8Case{"lowest_three", "\xE0\xA0\x80", std::nullopt},
                    Utf8Case{"nul", std::string("a\0b", 3), std::nullopt},
                    Utf8Case{"lone_continuation", "a\x80", 1},
                    Utf8Case{"windows1252_e_acute", "caf\xE9", 3},
                    Utf8Case{"overlong_two", "\xC0\xAF", 0},
                    Utf8Case{"overlong_c1", "\xC1\xBF", 0},
                    Utf8Case{"overlong_three", "\xE0\x9F\xBF", 0},
                    Utf8Case{"overlong_four", "\xF0\x8F\xBF\xBF", 0},
                    Utf8Case{"surrogate", "x\xED\xA0\x80", 1},
                    Utf8Case{"past_10ffff", "\xF4\x90\x80\x80", 0},
                    Utf8Case{"f5_lead", "\xF5\x80\x80\x80", 0},
                    Utf8Case{"ff_byte", "ok\xFF", 2},
                    Utf8Case{"cut_short_at_the_end", "\xE2\x82", 0},
                    Utf8Case{"cut_short_by_ascii", "\xE2\x82z", 0},
                    Utf8Case{"bad_after_good", "\xC3\xA9\xC3(", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, DecodesAndEncodesEveryLength) {
  for (char32_t c : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600', U'\U0010FFFF'}) {
    std::string bytes;
    AppendUtf8(bytes, c);
    std::size_t i = 0;
    char32_t back = 0;
    ASSERT_TRUE(TakeUtf8(bytes, i, back));
    EXPECT_EQ(back, c);
    // The decoder must consume exactly the bytes the encoder wrote.
    EXPECT_EQ(i, bytes.size());
  }
}

}  // namespace
