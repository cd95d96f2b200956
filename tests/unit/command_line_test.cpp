/*
 * Checks how a command line becomes a kind of run. SplitCommandLine cuts the whole line into
 * arguments with the program as argument 0, while ChooseRun and IsSavingRun take the arguments
 * without it. MatchSwitch and ParseWindowHandle are tested for the small decisions on one
 * argument. WideDefaultPackPattern starts again from the whole UTF-16 line, so a path keeps
 * characters that the code page lacks.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "pack/code_page.h"

namespace {

struct DispatchCase {
  std::vector<std::string> arguments;
  RunKind kind;
  // True in exactly the rows whose kind is session.
  bool saving;
};

// Each row of the table runs as a test of its own, so one failing row does not hide the others.
class Dispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, ChoosesTheRun) {
  const DispatchCase& c = GetParam();
  EXPECT_EQ(ChooseRun(c.arguments).kind, c.kind);
  EXPECT_EQ(IsSavingRun(c.arguments), c.saving);
}

// For c and s the first letter decides, in either case, and what follows it is ignored: "/c:1234"
// and "/scr" both count. A preview needs exactly two arguments, so "/p" alone, "/p 1234 5" and the
// joined "/p1234" give none. The "d=" prefix is stricter: small letter, no dash or slash before
// it, though the path after it may be empty.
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
  // The text after "d=" is taken as it stands, blanks included, because the arguments have already
  // been split.
  EXPECT_EQ(ChooseRun({"d=C:\\some folder\\my pack.pac"}).packPattern, "C:\\some folder\\my pack.pac");
  // The window is still text at this point, not yet a number.
  EXPECT_EQ(ChooseRun({"/p", "4242"}).hostWindow, "4242");
}

struct SwitchCase {
  const char* argument;
  const char* letter;
  bool matches;
};

TEST(MatchSwitch, ComparesTheFirstLetterAfterOneDashOrSlash) {
  // At most one dash or slash is skipped, then a single letter is compared without regard to case.
  // "--s" therefore compares "-" with "s" and fails, while "/-s" compares "-" with "-" and
  // matches. With nothing left after the skipped character, or with an empty letter, there is no
  // match.
  const SwitchCase cases[] = {
      {"/c:1234", "c", true}, {"-c", "C", true},  {"C", "c", true},   {"/scr", "s", true},
      {"-S", "s", true},      {"/s", "c", false}, {"", "s", false},   {"/", "s", false},
      {"-", "-", false},      {"--s", "s", false}, {"/-s", "-", true}, {"x", "", false},
  };
  for (const SwitchCase& c : cases)
    EXPECT_EQ(MatchSwitch(c.argument, c.letter), c.matches) << c.argument << " vs " << c.letter;
}

TEST(ParseWindowHandle, ReadsLikeAtol) {
  // Leading blanks are skipped, a sign is allowed, and reading stops at the first character that
  // is no digit, so "12ab" is 12. Text without a number gives 0, which a caller cannot tell from a
  // written "0".
  const std::pair<const char*, long long> cases[] = {
      {"1234", 1234}, {"  42", 42}, {"+7", 7}, {"-5", -5}, {"12ab", 12}, {"abc", 0}, {"", 0},
      {"\t 99 ", 99},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseWindowHandle(text), value) << text;
}

struct SplitCase {
  // The full line, with the program name at its start.
  const char16_t* line;
  std::vector<std::u16string> arguments;
};

TEST(SplitCommandLine, SplitsAsTheRuntimeDoes) {
  // Argument 0 has its own rule. In the fourth row it ends at the blank although a quote is open,
  // which leaves c" x; there the quote opens a quoted part that runs to the end, so the blank is
  // kept and the argument is "c x". An empty line still yields one empty argument, so element 0
  // exists for it too.
  const SplitCase cases[] = {
      {u"Tovik.scr", {u"Tovik.scr"}},
      {u"Tovik.scr /s", {u"Tovik.scr", u"/s"}},
      {u"\"C:\\Program Files\\Tovik.scr\" /p 1234", {u"C:\\Program Files\\Tovik.scr", u"/p", u"1234"}},
      // Argument 0 ends at the first blank, a quote in it and all.
      {u"C:\\a\"b c\" x", {u"C:\\a\"b", u"c x"}},
      {u"t  \t a\tb  ", {u"t", u"a", u"b"}},
      {u"t \"d=C:\\my packs\\a.pac\"", {u"t", u"d=C:\\my packs\\a.pac"}},
      {u"t d=\"C:\\my packs\"\\a.pac", {u"t", u"d=C:\\my packs\\a.pac"}},
      {u"t a\\\\b \\\\\\", {u"t", u"a\\\\b", u"\\\\\\"}},   // backslashes alone stay
      {u"t a\\\"b", {u"t", u"a\"b"}},                         // 2n+1: a literal quote
      {u"t \"a\\\\\" b", {u"t", u"a\\", u"b"}},             // 2n: n backslashes, the quote closes
      {u"t \"a\"\"b\"", {u"t", u"a\"b"}},                    // a doubled quote inside quotes
      {u"t \"\"", {u"t", u""}},                                 // an empty argument
      {u"t \"open to the end", {u"t", u"open to the end"}},
      {u"t d=C:\\\u03BB\u03AD\u03BE\u03B5\u03B9\u03C2.pac", {u"t", u"d=C:\\\u03BB\u03AD\u03BE\u03B5\u03B9\u03C2.pac"}},
      {u"", {u""}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << Utf16ToUtf8(c.line);
}

TEST(WideDefaultPackPattern, TakesThePathOfArgumentOne) {
  // The quotes and the "d=" are gone from the result, and U+03BB survives since the line is not
  // converted to the code page.
  EXPECT_EQ(WideDefaultPackPattern(u"Tovik.scr \"d=C:\\\u03BB.pac\""), u"C:\\\u03BB.pac");
  // An empty path is still an answer; nullopt is kept for a line whose first argument is no "d="
  // at all.
  EXPECT_EQ(WideDefaultPackPattern(u"Tovik.scr d="), u"");
  // Only argument one is looked at, so a "d=" behind another switch does not count.
  EXPECT_EQ(WideDefaultPackPattern(u"Tovik.scr /s d=C:\\a.pac"), std::nullopt);
  EXPECT_EQ(WideDefaultPackPattern(u"Tovik.scr D=C:\\a.pac"), std::nullopt);
  EXPECT_EQ(WideDefaultPackPattern(u"Tovik.scr"), std::nullopt);
}

}  // namespace
