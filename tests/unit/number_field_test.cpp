/*
 * Checks how the text of a settings field becomes a signed 16-bit number, and the messages shown
 * when it does not or when it is out of range. Reading and range checking are separate steps, so a
 * number can be refused and still be passed on as a value.
 */
#include "settings/number_field.h"

#include <gtest/gtest.h>

namespace {

// Must match the bounds 0 and 999 that the tests pass in.
constexpr const char* kRange = "Please enter an integer between 0 and 999.";

struct Case {
  std::u16string text;
  std::optional<std::int16_t> value;  // what the member receives
  const char* failure;                // "" when taken
};

TEST(TakeNumberField, FollowsTheFieldRules) {
  // Thirty blanks put the next character at position 31, the last that counts: "12" after them is
  // read as 1. With one blank more the number is cut off entirely and the field is refused.
  const std::u16string blanks30(30, u' ');
  const Case cases[] = {
      // Taken.
      {u"0", 0, ""},
      {u"999", 999, ""},
      {u"12", 12, ""},
      {u" 12 ", 12, ""},
      {u"\t 12\t ", 12, ""},
      {u"+7", 7, ""},
      {u"007", 7, ""},
      {u"00", 0, ""},
      {u"0 ", 0, ""},
      // Numbers outside 0..999: the member takes them, the range check refuses.
      {u"1000", 1000, kRange},
      {u"-1", -1, kRange},
      {u"32767", 32767, kRange},
      {u"-32768", -32768, kRange},
      // Not a signed 16-bit integer.
      {u"32768", std::nullopt, kEnterInteger},
      {u"-32769", std::nullopt, kEnterInteger},
      {u"99999999999999999999", std::nullopt, kEnterInteger},
      {u"", std::nullopt, kEnterInteger},
      {u"   ", std::nullopt, kEnterInteger},
      {u"-0", std::nullopt, kEnterInteger},
      {u"+0", std::nullopt, kEnterInteger},
      {u"-", std::nullopt, kEnterInteger},
      {u"+", std::nullopt, kEnterInteger},
      {u"- 5", std::nullopt, kEnterInteger},
      {u"1.5", std::nullopt, kEnterInteger},
      {u"0x10", std::nullopt, kEnterInteger},
      {u"12a", std::nullopt, kEnterInteger},
      {u"1 2", std::nullopt, kEnterInteger},
      {u"abc", std::nullopt, kEnterInteger},
      {u"0-", std::nullopt, kEnterInteger},
      {u"\n5", std::nullopt, kEnterInteger},  // only blanks and tabs are skipped
      {u"\uFF15", std::nullopt, kEnterInteger},  // digits are the ASCII ones
      // Only the first 31 characters count.
      {u"7" + std::u16string(39, u' '), 7, ""},
      {blanks30 + u"12" + std::u16string(8, u'x'), 1, ""},
      {std::u16string(31, u' ') + u"5" + std::u16string(8, u' '), std::nullopt, kEnterInteger},
      {std::u16string(40, u'1'), std::nullopt, kEnterInteger},
      {u"5" + std::u16string(30, u' ') + u"junk" + std::u16string(5, u' '), 5, ""},
      {u"5" + std::u16string(29, u' ') + u"junk" + std::u16string(6, u' '), std::nullopt, kEnterInteger},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    NumberTake take = TakeNumberField(c.text, 0, 999);
    // The value is checked apart from the failure, because 1000 gives both a value and the range
    // message, while 32768 gives no value.
    EXPECT_EQ(take.value, c.value);
    EXPECT_EQ(take.failure, c.failure);
    // ok() must agree with an empty failure text; having a value is not enough.
    EXPECT_EQ(take.ok(), *c.failure == '\0');
  }
}

TEST(NoRunShowsAPair, OnlyWhenBothRunsHaveNoIterations) {
  // Only two zeros count. A sum or a test for "not positive" would go wrong on a pair such as -1
  // and 0.
  EXPECT_TRUE(NoRunShowsAPair(0, 0));
  EXPECT_FALSE(NoRunShowsAPair(0, 1));
  EXPECT_FALSE(NoRunShowsAPair(1, 0));
  EXPECT_FALSE(NoRunShowsAPair(-1, 0));  // refused by the range check already
  // The lower bound named is 1, since 0 is what led to this message.
  EXPECT_EQ(NoRunShowsAPairMessage(999), "Please enter an integer between 1 and 999.");
}

TEST(IntegerBetweenMessage, FillsBothBounds) {
  EXPECT_EQ(IntegerBetweenMessage(0, 999), kRange);
  EXPECT_EQ(IntegerBetweenMessage(-5, 12), "Please enter an integer between -5 and 12.");
}

}  // namespace
