/*
 * Turns the process's arguments into one decision and reads the values it carries. ChooseRun and
 * IsSavingRun take the list without the program name and test its first entry. SplitCommandLine
 * keeps the program at index 0, even when it is empty, so WideDefaultPackPattern finds that same
 * first argument at index 1. No state is kept between calls.
 */
#include "app/command_line.h"

#include <cstdint>

#include "material/ascii_case.h"

bool MatchSwitch(const std::string& argument, const char* letter) {
  std::size_t at = 0;
  if (at < argument.size() && (argument[at] == '-' || argument[at] == '/')) ++at;
  // Characters after the letter are ignored, so "/c:1234" matches "c". A lone "-" leaves nothing
  // to compare and matches no letter.
  if (at >= argument.size() || letter == nullptr || letter[0] == '\0' || letter[1] != '\0') return false;
  return AsciiLower(argument[at]) == AsciiLower(letter[0]);
}

bool IsSavingRun(const std::vector<std::string>& arguments) {
  return !arguments.empty() && MatchSwitch(arguments[0], "s");
}

RunChoice ChooseRun(const std::vector<std::string>& arguments) {
  RunChoice choice;
  if (arguments.empty()) {
    choice.kind = RunKind::settings;
    return choice;
  }
  const std::string& first = arguments[0];
  // Tested with its case and without a leading "-" or "/": "D=x" and "/d=x" both end as none.
  if (first.compare(0, 2, "d=") == 0) {
    choice.kind = RunKind::defaultPack;
    choice.packPattern = first.substr(2);
  } else if (MatchSwitch(first, "c")) {
    choice.kind = RunKind::settingsOwned;
  } else if (MatchSwitch(first, "s")) {
    choice.kind = RunKind::session;
  } else if (MatchSwitch(first, "p") && arguments.size() == 2) {
    // Needs exactly two arguments; "p" alone keeps the initial kind, none.
    choice.kind = RunKind::preview;
    choice.hostWindow = arguments[1];
  }
  return choice;
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  std::size_t at = 0;
  std::u16string program;
  if (at < line.size() && line[at] == u'"') {
    std::size_t close = line.find(u'"', at + 1);
    program = line.substr(at + 1, close == std::u16string_view::npos ? std::u16string_view::npos : close - at - 1);
    at = close == std::u16string_view::npos ? line.size() : close + 1;
  }
  while (at < line.size() && !blank(line[at])) program += line[at++];
  arguments.push_back(program);

  for (;;) {
    while (at < line.size() && blank(line[at])) ++at;
    if (at >= line.size()) break;
    std::u16string argument;
    bool quoted = false;
    while (at < line.size() && (quoted || !blank(line[at]))) {
      std::size_t backslashes = 0;
      while (at < line.size() && line[at] == u'\\') ++backslashes, ++at;
      if (at < line.size() && line[at] == u'"') {
        // Three backslashes and a quote give one backslash and a literal quote (3 / 2 = 1,
        // remainder 1); two give one backslash and leave the quote to group.
        argument.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          argument += u'"';
        } else if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
          argument += u'"';
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        argument.append(backslashes, u'\\');
        // After backslashes the next character waits for another pass, so that the loop's blank
        // test applies to it; the backslashes are already consumed, so the pass still moves on.
        if (backslashes == 0) argument += line[at++];
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

std::optional<std::u16string> WideDefaultPackPattern(std::u16string_view commandLine) {
  std::vector<std::u16string> arguments = SplitCommandLine(commandLine);
  if (arguments.size() < 2 || !arguments[1].starts_with(u"d=")) return std::nullopt;
  return arguments[1].substr(2);
}

long long ParseWindowHandle(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Unsigned arithmetic wraps modulo 2^64, which keeps the low 32 bits right for any number of
  // digits: 4294967295 becomes -1 below. Text without digits gives 0.
  unsigned long long value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
  // atol's long is 32 bits on Windows; the handle is taken from its value.
  auto as32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return negative ? -static_cast<long long>(as32) : as32;
}
