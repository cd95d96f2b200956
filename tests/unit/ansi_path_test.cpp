/*
 * Checks how a wide path becomes one usable through the ANSI file calls: the path itself if it
 * fits, else its short path, else a stated problem. A table drives the main test, with a lambda
 * standing in for the system's short-path look-up, so no such files need to exist on disk. The
 * other tests cover a null look-up and the message text.
 */
#include "pack/ansi_path.h"

#include <gtest/gtest.h>

#include "pack/code_page.h"

namespace {

const std::u16string kGreek = u"C:\\packs\\\u03BB\u03AD\u03BE\u03B5\u03B9\u03C2.pac";
const std::u16string kGreekShort = u"C:\\packs\\____~F31.PAC";

// A path of exactly `length` characters ending in name.
std::u16string PathOfLength(std::size_t length, const std::u16string& name = u"a.pac") {
  // The filler takes what the start, the name and one backslash leave: for 300 and a
  // five-character name, 300 - 3 - 5 - 1 = 291. A length below that fixed part would wrap around,
  // as the arithmetic is unsigned.
  std::u16string start = u"C:\\";
  return start + std::u16string(length - start.size() - name.size() - 1, u'd') + u"\\" + name;
}

TEST(AnsiPathFor, UsesThePathItselfTheShortPathOrSaysWhyNeither) {
  struct Case {
    const char* name;
    std::u16string path;
    std::optional<std::u16string> shortPath;  // what the system gives
    AnsiPathProblem problem;
    std::string used;
  };
  const std::u16string longest = PathOfLength(kAnsiPathLimit);
  const std::u16string tooLong = PathOfLength(kAnsiPathLimit + 1);
  // 300 has to stay above kAnsiPathLimit, or the rows that expect tooLong for this path no longer
  // hold.
  const std::u16string greekTooLong = PathOfLength(300, u"\u03BB.pac");
  // Where both the path and its short path fail, the rows fix which problem is reported: an
  // overlong path with no short path is tooLong even if it holds Greek, but once a short path
  // fits, its own characters decide and the result is notInCodePage.
  const Case cases[] = {
      {"plain", u"C:\\packs\\words.pac", std::nullopt, AnsiPathProblem::none, "C:\\packs\\words.pac"},
      {"accents the code page holds", u"C:\\caf\u00E9\\\u0152uvre.pac", u"C:\\CAF~1\\UVRE~1.PAC",
       AnsiPathProblem::none, "C:\\caf\xE9\\\x8Cuvre.pac"},
      {"a short name", kGreek, kGreekShort, AnsiPathProblem::none, "C:\\packs\\____~F31.PAC"},
      {"no short name", kGreek, std::nullopt, AnsiPathProblem::notInCodePage, ""},
      {"the short path is the long one", kGreek, kGreek, AnsiPathProblem::notInCodePage, ""},
      {"an empty short path", kGreek, u"", AnsiPathProblem::notInCodePage, ""},
      {"the longest path", longest, std::nullopt, AnsiPathProblem::none, Utf16ToUtf8(longest)},
      {"one character more", tooLong, std::nullopt, AnsiPathProblem::tooLong, ""},
      {"too long with a short path that fits", tooLong, u"C:\\DDDDDD~1\\A.PAC", AnsiPathProblem::none,
       "C:\\DDDDDD~1\\A.PAC"},
      {"too long, short path too long as well", tooLong, PathOfLength(kAnsiPathLimit + 1, u"A.PAC"),
       AnsiPathProblem::tooLong, ""},
      {"too long and beyond the code page", greekTooLong, std::nullopt, AnsiPathProblem::tooLong, ""},
      {"too long, a short path beyond the code page that fits", greekTooLong, kGreek, AnsiPathProblem::notInCodePage,
       ""},
  };
  for (const Case& c : cases) {
    // Counts the look-ups, so that a needless or repeated one fails the test even when the
    // resulting path is right.
    int asked = 0;
    AnsiPath result = AnsiPathFor(c.path, [&](const std::u16string& path) {
      ++asked;
      EXPECT_EQ(path, c.path) << c.name;
      return c.shortPath;
    });
    EXPECT_EQ(result.problem, c.problem) << c.name;
    EXPECT_EQ(result.path, c.used) << c.name;
    // The short path is asked for only when the path itself will not do.
    bool usable = c.path.size() <= kAnsiPathLimit && Utf16ToAnsi(c.path);
    EXPECT_EQ(asked, usable ? 0 : 1) << c.name;
  }
}

TEST(AnsiPathFor, WithoutALookUpOnlyThePathItselfCounts) {
  EXPECT_EQ(AnsiPathFor(kGreek, nullptr).problem, AnsiPathProblem::notInCodePage);
  EXPECT_EQ(AnsiPathFor(u"C:\\a.pac", nullptr).path, "C:\\a.pac");
}

TEST(AnsiPathMessage, NamesThePathAndWhatHelps) {
  // Compared as UTF-8 and by fragments, so the rest of the wording can change without breaking the
  // test.
  std::string notHeld = Utf16ToUtf8(AnsiPathMessage(AnsiPathProblem::notInCodePage, kGreek));
  EXPECT_NE(notHeld.find(Utf16ToUtf8(kGreek)), std::string::npos);
  EXPECT_NE(notHeld.find("Latin letters"), std::string::npos);
  std::string tooLong = Utf16ToUtf8(AnsiPathMessage(AnsiPathProblem::tooLong, u"C:\\x.pac"));
  EXPECT_NE(tooLong.find("C:\\x.pac"), std::string::npos);
  EXPECT_NE(tooLong.find("is too long"), std::string::npos);
}

}  // namespace
