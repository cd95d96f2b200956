#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

struct DispatchCase {
  std::vector<std::string> arguments;
  RunKind kind;
  bool saving;
};

class Dispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, ChoosesTheRun) {
  const DispatchCase& c = GetParam();
  EXPECT_EQ(ChooseRun(c.arguments).kind, c.kind);
  EXPECT_EQ(IsSavingRun(c.arguments), c.saving);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Dispatch,
    testing::Values(DispatchCase{{}, RunKind::settings, false},
                    DispatchCase{{"/c:1234"}, RunKind::settingsOwned, false},
                    DispatchCase{{"-c"}, RunKind::settingsOwned, false},
                    DispatchCase{{"c"}, RunKind::settingsOwned, false},
                    DispatchCase{{"/C", "99"}, RunKind::settingsOwned, false},
                    DispatchCase{{"/s"}, RunKind::session, true},
                    DispatchCase{{"-S"}, RunKind::session, true},
                    DispatchCase{{"s"}, RunKind::session, true},
                    DispatchCase{{"/scr"}, RunKind::session, true},
                    DispatchCase{{"/s", "extra"}, RunKind::session, true},
                    DispatchCase{{"/p", "1234"}, RunKind::preview, false},
                    DispatchCase{{"/p"}, RunKind::none, false},
                    DispatchCase{{"/p", "1234", "5"}, RunKind::none, false},
                    DispatchCase{{"/p1234"}, RunKind::none, false},
                    DispatchCase{{"/a", "1234"}, RunKind::none, false},
                    DispatchCase{{"d=C:\\packs\\a.pac"}, RunKind::defaultPack, false},
                    DispatchCase{{"d="}, RunKind::defaultPack, false},
                    DispatchCase{{"D=C:\\a.pac"}, RunKind::none, false},
                    DispatchCase{{"/d=C:\\a.pac"}, RunKind::none, false},
                    DispatchCase{{"-d=C:\\a.pac"}, RunKind::none, false},
                    DispatchCase{{""}, RunKind::none, false},
                    DispatchCase{{"/"}, RunKind::none, false},
                    DispatchCase{{"-"}, RunKind::none, false},
                    DispatchCase{{"//s"}, RunKind::none, false}));

TEST(ChooseRun, CarriesThePackPatternAndHostWindow) {
  EXPECT_EQ(ChooseRun({"d=C:\\some folder\\my pack.pac"}).packPattern, "C:\\some folder\\my pack.pac");
  EXPECT_EQ(ChooseRun({"/p", "4242"}).hostWindow, "4242");
}

struct SwitchCase {
  const char* argument;
  const char* letter;
  bool matches;
};

TEST(MatchSwitch, ComparesTheFirstLetterAfterOneDashOrSlash) {
  const SwitchCase cases[] = {
      {"/c:1234", "c", true}, {"-c", "C", true},  {"C", "c", true},   {"/scr", "s", true},
      {"-S", "s", true},      {"/s", "c", false}, {"", "s", false},   {"/", "s", false},
      {"-", "-", false},      {"--s", "s", false}, {"/-s", "-", true}, {"x", "", false},
  };
  for (const SwitchCase& c : cases)
    EXPECT_EQ(MatchSwitch(c.argument, c.letter), c.matches) << c.argument << " vs " << c.letter;
}

TEST(ParseWindowHandle, ReadsLikeAtol) {
  const std::pair<const char*, long long> cases[] = {
      {"1234", 1234}, {"  42", 42}, {"+7", 7}, {"-5", -5}, {"12ab", 12}, {"abc", 0}, {"", 0},
      {"\t 99 ", 99},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseWindowHandle(text), value) << text;
}

}  // namespace
