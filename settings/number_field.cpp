/*
 * Turns the text of a number field into a 16-bit number or a message saying what is wanted.
 * TakeNumberField parses first and checks the range second, so text that is no number gets the
 * general message and a number outside low..high gets the one naming both limits.
 */
#include "settings/number_field.h"

namespace {

constexpr std::size_t kConsidered = 31;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

void ReplaceAll(std::string& text, std::string_view marker, std::string_view by) {
  // The search resumes after the inserted text, so a replacement containing the marker cannot
  // loop.
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + by.size()))
    text.replace(at, marker.size(), by);
}

}  // namespace

std::optional<std::int16_t> ParseShortField(std::u16string_view text) {
  // Characters past the 31st are dropped before any check, so they cannot make the field fail.
  text = text.substr(0, kConsidered);
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const char16_t first = at < text.size() ? text[at] : u'\0';

  // An optional sign and decimal digits; without a digit nothing is converted.
  std::size_t end = at;
  bool negative = false;
  if (end < text.size() && (text[end] == u'+' || text[end] == u'-')) negative = text[end++] == u'-';
  const std::size_t digitsStart = end;
  long magnitude = 0;  // capped: anything past 32768 is out of range already
  while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') {
    // The digit after 32768 or less gives at most 327689, which fits a long; later digits are
    // skipped.
    if (magnitude <= 32768) magnitude = magnitude * 10 + (text[end] - u'0');
    ++end;
  }
  if (end == digitsStart) end = at;
  const long value = negative ? -magnitude : magnitude;

  // A zero must begin with the digit itself: "0" and "00" pass, while "-0", "+", "abc" and an
  // empty field do not.
  if (value == 0 && first != u'0') return std::nullopt;
  while (end < text.size() && IsBlank(text[end])) ++end;
  if (end != text.size()) return std::nullopt;
  // The sign is applied before this check, so "-32768" passes and "32768" does not.
  if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::string IntegerBetweenMessage(int low, int high) {
  std::string text = kEnterIntegerBetween;
  ReplaceAll(text, "%1", std::to_string(low));
  ReplaceAll(text, "%2", std::to_string(high));
  return text;
}

// A number out of range stays in value beside its failure message, so a set value alone does not
// mean the field was accepted.
NumberTake TakeNumberField(std::u16string_view text, std::int16_t low, std::int16_t high) {
  NumberTake take;
  take.value = ParseShortField(text);
  if (!take.value)
    take.failure = kEnterInteger;
  else if (*take.value < low || *take.value > high)
    take.failure = IntegerBetweenMessage(low, high);
  return take;
}

std::string NoRunShowsAPairMessage(std::int16_t highest) { return IntegerBetweenMessage(1, highest); }
