#include "tools/tovik_pack/console_lines.h"

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(WholeUtf8Prefix, HoldsBackOnlyAnUnfinishedCharacter) {
  struct Case {
    std::string text;
    std::size_t whole;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xCE\xB1", 2},              // α
      {"a\xCE", 1},                 // α cut after its lead
      {"a\xE4\xB8", 1},             // 中 cut after two of three
      {"a\xE4\xB8\xAD", 4},         // 中 whole
      {"a\xF0\x9F\x98", 1},         // an emoji cut after three of four
      {"a\xF0\x9F\x98\x80", 5},     // whole
      {"a\x80\x80", 3},             // stray continuation bytes are not held
      {"a\xFF", 2},                 // nor a byte that starts nothing
  };
  for (const Case& c : cases) EXPECT_EQ(WholeUtf8Prefix(c.text), c.whole) << c.text;
}

TEST(LineOutput, HandsOverWholeLinesAndWholeCharacters) {
  std::vector<std::string> writes;
  {
    LineOutput lines([&](std::string_view piece) { writes.emplace_back(piece); });
    std::ostream out(&lines);
    out << "\xCE\xB1\xCE" << "\xB2" << "\xCE\xB3 line one\nline";  // αβγ, β written in two pieces
    EXPECT_EQ(writes, (std::vector<std::string>{"\xCE\xB1\xCE\xB2\xCE\xB3 line one\n"}));
    out << " two\n" << 'x' << '\n';
    out << "\xE4\xB8";  // 中, cut by a flush
    out.flush();
    out << "\xAD";
    out.flush();
    out << "end without a line feed";
  }
  EXPECT_EQ(writes, (std::vector<std::string>{"\xCE\xB1\xCE\xB2\xCE\xB3 line one\n", "line two\n", "x\n",
                                              "\xE4\xB8\xAD", "end without a line feed"}));
}

}  // namespace
