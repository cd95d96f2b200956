#pragma once
// The number fields of the settings dialog: how a field's text is taken as a
// signed 16-bit number and then checked against its range. Pure text rules,
// shared by the dialog's data exchange and its tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kEnterInteger = "Please enter an integer.";
inline constexpr const char* kEnterIntegerBetween = "Please enter an integer between %1 and %2.";

// The field's text as a signed 16-bit number, or nothing when it is not one:
// only the first 31 characters count; blanks and tabs may stand before and
// after an optionally signed run of decimal digits and nothing else may
// follow; a value of 0 counts only when the text starts with the digit 0
// (so an empty field, "-0" and "+0" are not numbers).
std::optional<std::int16_t> ParseShortField(std::u16string_view text);

// "Please enter an integer between %1 and %2." with the bounds filled in.
std::string IntegerBetweenMessage(int low, int high);

// Taking a field: `value` is set when the text is a number, even when it then
// fails the range check; `failure` is the message to show, empty when taken.
struct NumberTake {
  std::optional<std::int16_t> value;
  std::string failure;
  bool ok() const { return failure.empty(); }
};
NumberTake TakeNumberField(std::u16string_view text, std::int16_t low, std::int16_t high);

// Both runs with 0 iterations show no pair at all, only the logo for ever:
// the dialog's OK and tovik-pack set refuse it with the range message for
// Run A's field, from 1.
inline bool NoRunShowsAPair(std::int16_t iterationsA, std::int16_t iterationsB) {
  return iterationsA == 0 && iterationsB == 0;
}
std::string NoRunShowsAPairMessage(std::int16_t highest);
