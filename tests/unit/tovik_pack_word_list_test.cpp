// The word-list parser: rows and their quoting, separators, the header lines
// of a flash-card export and of the pack, and every problem with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tovik_pack/word_list.h"

namespace {

using Row = std::vector<std::string>;  // String #1, String #2, image name

std::vector<Row> RowsOf(const WordList& list) {
  std::vector<Row> rows;
  for (const WordRow& r : list.rows) rows.push_back({r.string1, r.string2, r.imageName});
  return rows;
}

WordList Parse(const std::string& text) {
  WordList list;
  InputProblem problem;
  EXPECT_TRUE(ParseWordList(text, list, problem)) << "line " << problem.line << ": " << problem.what;
  return list;
}

struct RowsCase {
  const char* name;
  std::string text;
  std::vector<Row> rows;
};

class Rows : public testing::TestWithParam<RowsCase> {};

TEST_P(Rows, ComeOutAsWritten) { EXPECT_EQ(RowsOf(Parse(GetParam().text)), GetParam().rows); }

INSTANTIATE_TEST_SUITE_P(
    WordList, Rows,
    testing::Values(
        RowsCase{"two_columns", "cat\tchat\ndog\tchien\n", {{"cat", "chat", ""}, {"dog", "chien", ""}}},
        RowsCase{"image_column", "dog\tchien\tDog.BMP\n", {{"dog", "chien", "Dog.BMP"}}},
        RowsCase{"no_final_line_end", "cat\tchat", {{"cat", "chat", ""}}},
        RowsCase{"crlf_line_ends", "cat\tchat\r\ndog\tchien\r\n", {{"cat", "chat", ""}, {"dog", "chien", ""}}},
        RowsCase{"cr_before_the_end", "cat\tchat\r", {{"cat", "chat", ""}}},
        RowsCase{"empty_lines_skipped", "\n\ncat\tchat\n\r\n\ndog\tchien\n\n", {{"cat", "chat", ""}, {"dog", "chien", ""}}},
        RowsCase{"byte_order_mark", "\xEF\xBB\xBF" "cat\tchat\n", {{"cat", "chat", ""}}},
        RowsCase{"empty_fields", "\t\n\tx\t\n", {{"", "", ""}, {"", "x", ""}}},
        RowsCase{"trailing_separator_at_the_end", "a\tb\t", {{"a", "b", ""}}},
        RowsCase{"blanks_kept", " cat \t chat\n", {{" cat ", " chat", ""}}},
        RowsCase{"quoted_separator", "\"a\tb\"\tc\n", {{"a\tb", "c", ""}}},
        RowsCase{"quoted_line_breaks", "\"one\ntwo\"\t\"three\r\nfour\"\n", {{"one\ntwo", "three\r\nfour", ""}}},
        RowsCase{"doubled_quotes", "\"say \"\"hi\"\"\"\t\"\"\"\"\n", {{"say \"hi\"", "\"", ""}}},
        RowsCase{"empty_quoted", "\"\"\t\"\"\t\"\"\n", {{"", "", ""}}},
        RowsCase{"quote_inside_unquoted_field", "5\" disk\tdisquette\n", {{"5\" disk", "disquette", ""}}},
        RowsCase{"quoted_field_at_the_end", "a\t\"b\"", {{"a", "b", ""}}},
        RowsCase{"quoted_then_crlf", "\"a\"\t\"b\"\r\nc\td\n", {{"a", "b", ""}, {"c", "d", ""}}},
        RowsCase{"cr_inside_field_kept", "a\rb\tc\n", {{"a\rb", "c", ""}}},
        RowsCase{"hash_in_later_row_is_data", "a\tb\n#c\td\n", {{"a", "b", ""}, {"#c", "d", ""}}},
        RowsCase{"quoted_hash_in_first_row", "\"#tag\"\tmot-dièse\n", {{"#tag", "mot-dièse", ""}}},
        RowsCase{"utf8_text", "Καλημέρα\tGood morning\n", {{"Καλημέρα", "Good morning", ""}}},
        RowsCase{"nul_character", std::string("a\0b\tc\n", 6), {{std::string("a\0b", 3), "c", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SeparatorCase {
  const char* name;
  std::string header;
  std::string row;
};

class Separators : public testing::TestWithParam<SeparatorCase> {};

TEST_P(Separators, SplitTheRow) {
  WordList list = Parse(GetParam().header + "\n" + GetParam().row + "\n");
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"a b", "c", "d"}}));
}

INSTANTIATE_TEST_SUITE_P(
    WordList, Separators,
    testing::Values(SeparatorCase{"tab_name", "#separator:tab", "a b\tc\td"},
                    SeparatorCase{"Tab_capital", "#separator:Tab", "a b\tc\td"},
                    SeparatorCase{"comma", "#separator:Comma", "a b,c,d"},
                    SeparatorCase{"semicolon", "#separator:semicolon", "a b;c;d"},
                    SeparatorCase{"pipe", "#separator:Pipe", "a b|c|d"},
                    SeparatorCase{"space_name", "#separator:Space", "\"a b\" c d"},
                    SeparatorCase{"a_blank_itself", "#separator: ", "\"a b\" c d"},
                    SeparatorCase{"single_character", "#separator:/", "a b/c/d"},
                    SeparatorCase{"character_after_blanks", "#separator:  :", "a b:c:d"},
                    SeparatorCase{"non_ascii_character", "#separator:§", "a b§c§d"},
                    SeparatorCase{"quoted_comma", "#separator:comma", "\"a b\",\"c\",d"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordListHeader, SetsThePacksValues) {
  WordList list = Parse(
      "#title:  Greek words  \n#label1:Ελληνικά\n#label2:English\n#min-time1:7\n#min-time2:007\n"
      "#iterations-a:0\n#iterations-b:999\n#images:off\n#placement:always\nα\ta\n");
  const PackSettings& s = list.settings;
  EXPECT_EQ(s.title, "Greek words");
  EXPECT_EQ(s.label1, "Ελληνικά");
  EXPECT_EQ(s.label2, "English");
  EXPECT_EQ(s.minTime1, 7);
  EXPECT_EQ(s.minTime2, 7);
  EXPECT_EQ(s.iterationsA, 0);
  EXPECT_EQ(s.iterationsB, 999);
  EXPECT_EQ(s.images, false);
  EXPECT_EQ(s.placement, "always");
  EXPECT_EQ(list.rows.size(), 1u);
}

TEST(WordListHeader, QuotedTextValuesKeepBlanksQuotesAndLineBreaks) {
  WordList list = Parse("#title:\" two\nlines \"\"x\"\" \"  \n#label1:\"\"\n#label2:plain\na\tb\n");
  EXPECT_EQ(list.settings.title, " two\nlines \"x\" ");
  EXPECT_EQ(list.settings.label1, "");
  EXPECT_EQ(list.settings.label2, "plain");
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_EQ(list.rows[0].line, 5);
}

TEST(WordListHeader, ValuesNotGivenStayUnset) {
  WordList list = Parse("#label1:English\na\tb\n");
  EXPECT_FALSE(list.settings.title);
  EXPECT_FALSE(list.settings.minTime1);
  EXPECT_FALSE(list.settings.images);
  EXPECT_FALSE(list.settings.placement);
}

TEST(WordListHeader, OtherHeaderLinesAreIgnored) {
  WordList list = Parse("#notetype:Basic\n#deck:French\n#columns:Front\tBack\n# just a remark\n#tags:x\na\tb\n");
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"a", "b", ""}}));
}

TEST(WordListRows, CarryTheLineTheyStartOn) {
  WordList list = Parse("#title:x\n\na\tb\n\"c\nd\"\te\n\nf\t\"g\n\nh\"\ni\tj\n");
  std::vector<int> lines;
  for (const WordRow& r : list.rows) lines.push_back(r.line);
  EXPECT_EQ(lines, (std::vector<int>{3, 4, 7, 10}));
}

// A note export of a flash-card program: header lines, a guid, note type and
// deck column before the fields and a tags column after them, HTML fields.
TEST(WordListAnkiExport, LeavesOutItsColumnsAndTakesItsHtml) {
  const std::string exported =
      "#separator:tab\n"
      "#html:true\n"
      "#guid column:1\n"
      "#notetype column:2\n"
      "#deck column:3\n"
      "#tags column:6\n"
      "f7Gk+2\tBasic\tFrench\tle chat<br>the cat\tcat &amp; <b>kitten</b>\tanimals\n"
      "Hq/9x\tBasic\tFrench\t\"l&apos;&eacute;t&#233; &lt;x&gt;\"\t\"a \"\"summer\"\"<br />day\"\t\n";
  WordList list = Parse(exported);
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"le chat\r\nthe cat", "cat & kitten", ""},
                                            {"l'été <x>", "a \"summer\"\r\nday", ""}}));
}

TEST(WordListAnkiExport, WithoutExtraColumnsImportsAsItIs) {
  WordList list = Parse("#separator:tab\n#html:false\nFront <b>x</b>\tBack &amp;\n");
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"Front <b>x</b>", "Back &amp;", ""}}));
}

TEST(WordListAnkiExport, LeftOutColumnsDoNotCountTowardsAPair) {
  WordList list = Parse("#tags column:3\na\tb\ttag1 tag2\nc\td\n");
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"a", "b", ""}, {"c", "d", ""}}));
}

TEST(WordListLimits, TakesAsManyPairsAsAPackHolds) {
  std::string text;
  for (std::size_t i = 0; i < kMaxPairs; ++i) text += "a\tb\n";
  EXPECT_EQ(Parse(text).rows.size(), kMaxPairs);
}

struct ProblemCase {
  const char* name;
  std::string text;
  int line;
  std::string what;  // a part of the message
};

class Problems : public testing::TestWithParam<ProblemCase> {};

TEST_P(Problems, NameTheLineAndWhatIsWrong) {
  WordList list;
  InputProblem problem;
  ASSERT_FALSE(ParseWordList(GetParam().text, list, problem));
  EXPECT_EQ(problem.line, GetParam().line);
  EXPECT_NE(problem.what.find(GetParam().what), std::string::npos) << problem.what;
}

std::string ManyRows(std::size_t n) {
  std::string text = "#title:x\n";
  for (std::size_t i = 0; i < n; ++i) text += "a\tb\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    WordList, Problems,
    testing::Values(
        ProblemCase{"one_column", "a\tb\nc\n", 2, "a row with one column"},
        ProblemCase{"blanks_only_line", "a\tb\n   \n", 2, "a row with one column"},
        ProblemCase{"four_columns", "a\tb\tc\td\n", 1, "a row with 4 columns"},
        ProblemCase{"one_column_besides_left_out", "#deck column:1\nFrench\ta\n", 2, "one column besides the left-out"},
        ProblemCase{"wrong_separator_used", "#separator:comma\na\tb\n", 2, "one column"},
        ProblemCase{"quote_never_closed", "a\tb\n\"c\nd\te\n", 2, "never closed"},
        ProblemCase{"text_after_closing_quote", "a\tb\n\"c\"d\te\n", 2, "after the closing quote"},
        ProblemCase{"text_after_quote_on_a_later_line", "\"a\nb\"c\td\n", 2, "after the closing quote"},
        ProblemCase{"too_many_pairs", ManyRows(kMaxPairs + 1), static_cast<int>(kMaxPairs) + 2, "more than 32767 pairs"},
        ProblemCase{"not_utf8", "a\tb\nc\xE9t\xE9\td\n", 2, "not UTF-8"},
        ProblemCase{"overlong_utf8", "a\tb\n\n\xC0\xAF\tx\n", 3, "not UTF-8"},
        ProblemCase{"number_too_big", "#min-time1:1000\na\tb\n", 1, "min-time1 takes a number from 0 to 999, not \"1000\""},
        ProblemCase{"negative_number", "#title:t\n#iterations-b:-1\na\tb\n", 2, "iterations-b takes a number"},
        ProblemCase{"number_with_sign", "#min-time2:+5\n", 1, "min-time2 takes a number"},
        ProblemCase{"number_not_digits", "#iterations-a:five\n", 1, "iterations-a takes a number"},
        ProblemCase{"images_word", "#images:yes\n", 1, "images takes on or off"},
        ProblemCase{"placement_word", "#placement:top\n", 1, "placement takes inRunA, inRunB or always"},
        ProblemCase{"placement_case", "#placement:inruna\n", 1, "placement takes"},
        ProblemCase{"html_word", "#html:yes\n", 1, "html takes true or false"},
        ProblemCase{"separator_name", "#separator:colonish\n", 1, "separator takes"},
        ProblemCase{"separator_quote", "#separator:\"\n", 1, "cannot separate"},
        ProblemCase{"column_zero", "#tags column:0\n", 1, "column number from 1"},
        ProblemCase{"column_not_a_number", "#guid column:first\n", 1, "column number from 1"},
        ProblemCase{"quoted_header_not_closed", "#title:\"abc\na\tb\n", 1, "never closed"},
        ProblemCase{"text_after_quoted_header", "#label1:\"abc\" x\n", 1, "after the closing quote"}),
    [](const auto& info) { return std::string(info.param.name); });

// The parser scans several bytes at a time: what ends a field, and a byte
// that is not UTF-8, must be found wherever it stands within those steps.
TEST(WordListScanning, FindsFieldEndsWhereverTheyStand) {
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string a(n, 'a'), b = std::string(n / 2, 'b') + "é" + std::string(n - n / 2, 'b');
    EXPECT_EQ(RowsOf(Parse(a + "x\t" + b + "\n" + b + "\t" + a + "y\r\nz\t" + a)),
              (std::vector<Row>{{a + "x", b, ""}, {b, a + "y", ""}, {"z", a, ""}}))
        << n;
  }
}

TEST(WordListScanning, FindsTextThatIsNotUtf8WhereverItStands) {
  for (std::size_t n = 0; n <= 40; ++n)
    for (const std::string& before : {std::string(n, 'a'), "é" + std::string(n, 'a'), std::string(n, 'a') + "Ω"}) {
      WordList list;
      InputProblem problem;
      EXPECT_FALSE(ParseWordList("x\ty\n" + before + "\xC3(" + std::string(n, 'z') + "\tz\n", list, problem)) << before;
      EXPECT_EQ(problem.line, 2) << before;
    }
}

}  // namespace
