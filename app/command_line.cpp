#include "app/command_line.h"

#include <cctype>
#include <cstdint>

bool MatchSwitch(const std::string& argument, const char* letter) {
  std::size_t at = 0;
  if (at < argument.size() && (argument[at] == '-' || argument[at] == '/')) ++at;
  if (at >= argument.size() || letter == nullptr || letter[0] == '\0' || letter[1] != '\0') return false;
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return lower(argument[at]) == lower(letter[0]);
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
  if (first.compare(0, 2, "d=") == 0) {
    choice.kind = RunKind::defaultPack;
    choice.packPattern = first.substr(2);
  } else if (MatchSwitch(first, "c")) {
    choice.kind = RunKind::settingsOwned;
  } else if (MatchSwitch(first, "s")) {
    choice.kind = RunKind::session;
  } else if (MatchSwitch(first, "p") && arguments.size() == 2) {
    choice.kind = RunKind::preview;
    choice.hostWindow = arguments[1];
  }
  return choice;
}

long long ParseWindowHandle(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  unsigned long long value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
  // atol's long is 32 bits on Windows; the handle is taken from its value.
  auto as32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return negative ? -static_cast<long long>(as32) : as32;
}
