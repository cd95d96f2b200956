// The word-list parser: rows and their quoting, separators, the header lines
// of a flash-card export and of the pack, and every problem with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "material/word_list.h"
#include "material/pack_build.h"

namespace {

using Row = std::vector<std::string>;  // String #1, String #2, image name

// Flattens the parsed rows to plain string triples so that whole lists can be compared in one
// check. An empty third string stands for a row without a picture. Line numbers, settings and
// notes are dropped here, so tests that care about them read the list itself.
std::vector<Row> RowsOf(const WordList& list) {
  std::vector<Row> rows;
  for (const WordRow& r : list.rows) rows.push_back({r.string1, r.string2, r.imageName});
  return rows;
}

// Parses with the overload that takes no options. The check is EXPECT rather than ASSERT because a
// fatal assertion needs a function returning void, and this one returns the list. After a failed
// parse the test therefore goes on with whatever the list holds, and a second mismatch may follow
// the message with the line and the problem.
WordList Parse(const std::string& text) {
  WordList list;
  InputProblem problem;
  EXPECT_TRUE(ParseWordList(text, list, problem)) << "line " << problem.line << ": " << problem.what;
  return list;
}

// The name becomes part of the test's name, so it must be unique within its instantiation and hold
// only letters, digits and underscores. The text is a std::string and not a C string because one
// case carries a NUL, which would end a C string early.
struct RowsCase {
  const char* name;
  std::string text;
  std::vector<Row> rows;
};

class Rows : public testing::TestWithParam<RowsCase> {};

TEST_P(Rows, ComeOutAsWritten) { EXPECT_EQ(RowsOf(Parse(GetParam().text)), GetParam().rows); }

// Two literals need care when edited. The byte order mark stands in a literal of its own because a
// hex escape takes in every hex digit after it, and the c and a of "cat" would join \xBF. The NUL
// case passes its length, 6 bytes for a, NUL, b, tab, c and line end; without it the string would
// stop after the a. In doubled_quotes, four quotes in a row are one quoted field holding a single
// quote.
INSTANTIATE_TEST_SUITE_P(
    WordList, Rows,
    testing::Values(
        RowsCase{"two_columns", "cat\tchat\ndog\tchien\n", {{"cat", "chat", ""}, {"dog", "chien", ""}}},
        RowsCase{"image_column", "dog\tchien\tDog.BMP\n", {{"dog", "chien", "Dog.BMP"}}},
        RowsCase{"more_columns_left_alone", "a\tb\tc.png\td\te\n", {{"a", "b", "c.png"}}},
        RowsCase{"no_final_line_end", "cat\tchat", {{"cat", "chat", ""}}},
        RowsCase{"crlf_line_ends", "cat\tchat\r\ndog\tchien\r\n", {{"cat", "chat", ""}, {"dog", "chien", ""}}},
        RowsCase{"cr_before_the_end", "cat\tchat\r", {{"cat", "chat", ""}}},
        RowsCase{"empty_lines_skipped", "\n\ncat\tchat\n\r\n\ndog\tchien\n\n", {{"cat", "chat", ""}, {"dog", "chien", ""}}},
        RowsCase{"byte_order_mark", "\xEF\xBB\xBF" "cat\tchat\n", {{"cat", "chat", ""}}},
        // (A list for the tool, which keeps a pair with an empty string.)
        RowsCase{"empty_fields", "#title:t\n\ty\n\tx\t\n", {{"", "y", ""}, {"", "x", ""}}},
        RowsCase{"trailing_separator_at_the_end", "a\tb\t", {{"a", "b", ""}}},
        RowsCase{"blanks_kept", " cat \t chat\n", {{" cat ", " chat", ""}}},
        RowsCase{"quoted_separator", "\"a\tb\"\tc\n", {{"a\tb", "c", ""}}},
        RowsCase{"quoted_line_breaks", "\"one\ntwo\"\t\"three\r\nfour\"\n", {{"one\ntwo", "three\r\nfour", ""}}},
        RowsCase{"doubled_quotes", "\"say \"\"hi\"\"\"\t\"\"\"\"\n", {{"say \"hi\"", "\"", ""}}},
        RowsCase{"empty_quoted", "\"\"\t\"\"\t\"\"\na\tb\n", {{"a", "b", ""}}},
        RowsCase{"quote_inside_unquoted_field", "5\" disk\tdisquette\n", {{"5\" disk", "disquette", ""}}},
        RowsCase{"quoted_field_at_the_end", "a\t\"b\"", {{"a", "b", ""}}},
        RowsCase{"quoted_then_crlf", "\"a\"\t\"b\"\r\nc\td\n", {{"a", "b", ""}, {"c", "d", ""}}},
        RowsCase{"cr_inside_field_kept", "a\rb\tc\n", {{"a\rb", "c", ""}}},
        RowsCase{"hash_in_later_row_is_data", "a\tb\n#c\td\n", {{"a", "b", ""}, {"#c", "d", ""}}},
        RowsCase{"quoted_hash_in_first_row", "\"#tag\"\tmot-dièse\n", {{"#tag", "mot-dièse", ""}}},
        RowsCase{"utf8_text", "Καλημέρα\tGood morning\n", {{"Καλημέρα", "Good morning", ""}}},
        RowsCase{"nul_character", std::string("a\0b\tc\n", 6), {{std::string("a\0b", 3), "c", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Header and row differ from case to case while the expected result is the same for all of them:
// "a b", "c" and "d.gif". A new case must therefore spell out that same row in its own separator.
struct SeparatorCase {
  const char* name;
  std::string header;
  std::string row;
};

class Separators : public testing::TestWithParam<SeparatorCase> {};

// The header line comes first because it decides how the row after it is split. Since "a b" holds
// a blank, the two cases that separate by a blank have to quote that field, or it would fall apart
// into two columns.
TEST_P(Separators, SplitTheRow) {
  WordList list = Parse(GetParam().header + "\n" + GetParam().row + "\n");
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"a b", "c", "d.gif"}}));
}

// Names are matched without regard to capitals, as "tab" and "Tab" show. Blanks before a character
// are skipped, so two blanks and a colon mean the colon, yet a value that is nothing but a blank
// means the blank itself. The section sign takes two bytes in UTF-8, so a separator is not limited
// to one byte.
INSTANTIATE_TEST_SUITE_P(
    WordList, Separators,
    testing::Values(SeparatorCase{"tab_name", "#separator:tab", "a b\tc\td.gif"},
                    SeparatorCase{"Tab_capital", "#separator:Tab", "a b\tc\td.gif"},
                    SeparatorCase{"comma", "#separator:Comma", "a b,c,d.gif"},
                    SeparatorCase{"semicolon", "#separator:semicolon", "a b;c;d.gif"},
                    SeparatorCase{"pipe", "#separator:Pipe", "a b|c|d.gif"},
                    SeparatorCase{"space_name", "#separator:Space", "\"a b\" c d.gif"},
                    SeparatorCase{"a_blank_itself", "#separator: ", "\"a b\" c d.gif"},
                    SeparatorCase{"single_character", "#separator:/", "a b/c/d.gif"},
                    SeparatorCase{"character_after_blanks", "#separator:  :", "a b:c:d.gif"},
                    SeparatorCase{"non_ascii_character", "#separator:§", "a b§c§d.gif"},
                    SeparatorCase{"quoted_comma", "#separator:comma", "\"a b\",\"c\",d.gif"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers both ends of the number range, 0 and 999, and a number with leading zeros: 007 is read as
// decimal 7. The title loses the blanks around it but keeps the one between its words. The last
// check makes sure that the header lines did not turn into rows.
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

// Settings that the list does not mention must test as false, which tells "not given" apart from a
// value that was given but is empty. In the test above, a label written as two quotes compares
// equal to an empty string; here the title has no value at all.
TEST(WordListHeader, ValuesNotGivenStayUnset) {
  WordList list = Parse("#label1:English\na\tb\n");
  EXPECT_FALSE(list.settings.title);
  EXPECT_FALSE(list.settings.minTime1);
  EXPECT_FALSE(list.settings.images);
  EXPECT_FALSE(list.settings.placement);
}

// The columns line holds a tab, the default separator, so it would make a fine pair if it were not
// recognised as a header line first. A remark with a blank after the hash is passed over in the
// same way.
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
  // Columns 1, 2, 3 and 6 are named in the header as not belonging to the pair, so fields 4 and 5
  // become the two strings. Quoting is undone before the HTML is read: the doubled quotes become
  // single ones, then tags go, a br tag becomes CR LF and entities are decoded. The escaped x in
  // angle brackets must survive as text, so a decoded entity may not be taken for a tag.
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

// With html set to false, tags and entities are ordinary text and come through unchanged. This is
// the counterpart of the test above, where the same kinds of markup are rendered.
TEST(WordListAnkiExport, WithoutExtraColumnsImportsAsItIs) {
  WordList list = Parse("#separator:tab\n#html:false\nFront <b>x</b>\tBack &amp;\n");
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"Front <b>x</b>", "Back &amp;", ""}}));
}

// The second row stops after two columns and lacks the tags column altogether. That is accepted,
// because a column that is left out anyway need not be present; what matters is that two columns
// remain for the pair.
TEST(WordListAnkiExport, LeftOutColumnsDoNotCountTowardsAPair) {
  WordList list = Parse("#tags column:3\na\tb\ttag1 tag2\nc\td\n");
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"a", "b", ""}, {"c", "d", ""}}));
}

// The full number of pairs a pack holds must parse without a problem. A later test goes two past
// this number to show that the parser itself sets no such limit.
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

// The parse has to fail before the problem is looked at, hence ASSERT. The line must match
// exactly, while the message only has to contain the given part, so its wording can change around
// that part without breaking the cases.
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

// The pack, not the list, keeps to the most pairs a pack holds: the list
// hands over every pair, so that a pack can take any kMaxPairs of them.
TEST(WordListRows, AreAllHandedOverHoweverMany) {
  WordList list = Parse(ManyRows(kMaxPairs + 2));
  ASSERT_EQ(list.rows.size(), kMaxPairs + 2);
  EXPECT_EQ(list.rows.back().line, static_cast<int>(kMaxPairs) + 3);
}

INSTANTIATE_TEST_SUITE_P(
    WordList, Problems,
    testing::Values(
        ProblemCase{"one_column", "a\tb\nc\n", 2, "a row with one column"},
        ProblemCase{"one_column_besides_left_out", "#deck column:1\nFrench\ta\n", 2, "one column besides the left-out"},
        ProblemCase{"wrong_separator_used", "#separator:comma\na\tb\n", 2, "one column"},
        ProblemCase{"quote_never_closed", "#separator:comma\na,b\n\"c\nd,e\n", 3, "never closed"},
        ProblemCase{"text_after_closing_quote", "a;b\n\"c\"d;e\n", 2, "after the closing quote"},
        ProblemCase{"text_after_quote_on_a_later_line", "#separator:comma\n\"a\nb\"c,d\n", 3, "after the closing quote"},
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
  // Growing n from 0 to 40 moves each separator and line end by one or more bytes, so they fall on
  // many different offsets. The text also mixes endings: LF after the first row, CR LF after the
  // second and no line end after the third.
  for (std::size_t n = 0; n <= 40; ++n) {
    // Puts a two-byte character into the middle of the filler: for n = 5 the string is two b, é,
    // three b, which makes 7 bytes. Because of the é this string is not empty even when n is 0, so
    // the first two rows are pairs in every round.
    const std::string a(n, 'a'), b = std::string(n / 2, 'b') + "é" + std::string(n - n / 2, 'b');
    std::vector<Row> rows{{a + "x", b, ""}, {b, a + "y", ""}, {"z", a, ""}};
    if (n == 0) rows.pop_back();  // "z" over an empty String #2 is left out
    EXPECT_EQ(RowsOf(Parse(a + "x\t" + b + "\n" + b + "\t" + a + "y\r\nz\t" + a)), rows) << n;
  }
}

// ---- Learners' files: encodings, separators, --fields, header rows ----

WordList ParseWith(const std::string& text, const WordListOptions& options) {
  WordList list;
  InputProblem problem;
  // The options go to the overload with four arguments. Callers that pass empty braces test what
  // happens by default, and the list that comes back carries its notes, such as encoding,
  // separator and warnings, along with the rows.
  EXPECT_TRUE(ParseWordList(text, options, list, problem)) << "line " << problem.line << ": " << problem.what;
  return list;
}

// Writes each 16-bit unit as two bytes in the order asked for, using shifts so that the result
// does not depend on the byte order of the machine running the test. For é, unit 0x00E9, little
// endian gives E9 00 and big endian 00 E9. The bytes are appended one at a time, which keeps the
// zero bytes that a C string would lose.
std::string Utf16(const std::u16string& text, bool bigEndian, bool mark) {
  std::string out;
  if (mark) out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

struct EncodingCase {
  const char* name;
  std::string bytes;
  std::vector<Row> rows;
  std::string encoding;
  std::string warning;  // a part of the one warning, or empty for none
};

class Encodings : public testing::TestWithParam<EncodingCase> {};

// The streamed text after a gtest check is evaluated only when the check fails. That is why the
// first branch may name warnings[0]: it is reached only if there is a warning. In the other branch
// the ASSERT on the size has to come before the index for the same reason.
TEST_P(Encodings, AreReadAsWhatTheyAre) {
  WordList list = ParseWith(GetParam().bytes, {});
  EXPECT_EQ(RowsOf(list), GetParam().rows);
  EXPECT_EQ(list.notes.encoding, GetParam().encoding);
  if (GetParam().warning.empty()) {
    EXPECT_TRUE(list.notes.warnings.empty()) << list.notes.warnings[0].what;
  } else {
    ASSERT_EQ(list.notes.warnings.size(), 1u);
    EXPECT_NE(list.notes.warnings[0].what.find(GetParam().warning), std::string::npos) << list.notes.warnings[0].what;
  }
}

// Shared by the cases that write the same two pairs in different encodings. The é in the second
// row is what makes the encodings differ in more than layout, so reading the bytes as the wrong
// one shows up in the rows.
const std::vector<Row> kSoleil = {{"soleil", "sun", ""}, {"été", "summer", ""}};

// One byte sequence that is not UTF-8 turns the whole text into Windows-1252, even after a UTF-8
// mark, and gives a warning. So the overlong pair C0 AF is not a slash but the two characters À
// and ¯. A second byte order mark is dropped like the first. The literal before "five" is split
// because f is a hex digit and would join the escape. A single NUL in a text of 10 bytes must not
// make it UTF-16.
INSTANTIATE_TEST_SUITE_P(
    WordList, Encodings,
    testing::Values(
        EncodingCase{"utf8", "soleil\tsun\nété\tsummer\n", kSoleil, "UTF-8 without a byte order mark", ""},
        EncodingCase{"utf8_with_mark", "\xEF\xBB\xBFsoleil\tsun\r\nété\tsummer\r\n", kSoleil,
                     "UTF-8 with a byte order mark", ""},
        EncodingCase{"utf8_mark_doubled", "\xEF\xBB\xBF\xEF\xBB\xBFsoleil\tsun\nété\tsummer\n", kSoleil,
                     "UTF-8 with a byte order mark", ""},
        EncodingCase{"utf16le_with_mark", Utf16(u"soleil\tsun\r\nété\tsummer\r\n", false, true), kSoleil,
                     "UTF-16 LE with a byte order mark", ""},
        EncodingCase{"utf16be_with_mark", Utf16(u"soleil\tsun\nété\tsummer\n", true, true), kSoleil,
                     "UTF-16 BE with a byte order mark", ""},
        EncodingCase{"utf16le_without_mark", Utf16(u"soleil\tsun\nété\tsummer\n", false, false), kSoleil,
                     "UTF-16 LE without a byte order mark", "read as UTF-16 LE without a byte order mark"},
        EncodingCase{"utf16be_without_mark", Utf16(u"soleil\tsun\nété\tsummer\n", true, false), kSoleil,
                     "UTF-16 BE without a byte order mark", "read as UTF-16 BE"},
        EncodingCase{"utf16_mark_twice", Utf16(u"\uFEFFsoleil\tsun\nété\tsummer\n", false, true), kSoleil,
                     "UTF-16 LE with a byte order mark", ""},
        EncodingCase{"windows1252", "soleil\tsun\n\xE9t\xE9\tsummer\n", kSoleil, "Windows-1252", "Windows-1252"},
        EncodingCase{"windows1252_after_a_mark", "\xEF\xBB\xBFsoleil\tsun\n\xE9t\xE9\tsummer\n", kSoleil,
                     "Windows-1252", "Windows-1252"},
        EncodingCase{"windows1252_euro_and_quotes", "\x80 5\t\x93" "five\x94\n", {{"€ 5", "“five”", ""}},
                     "Windows-1252", "not UTF-8"},
        EncodingCase{"overlong_utf8_is_not_utf8", "a\tb\n\xC0\xAF\tx\n", {{"a", "b", ""}, {"À¯", "x", ""}},
                     "Windows-1252", "Windows-1252"},
        EncodingCase{"cr_line_ends", "one\tun\rtwo\tdeux\r", {{"one", "un", ""}, {"two", "deux", ""}},
                     "UTF-8 without a byte order mark", ""},
        EncodingCase{"cr_line_ends_in_utf16", Utf16(u"one\tun\rtwo\tdeux\r", false, true),
                     {{"one", "un", ""}, {"two", "deux", ""}}, "UTF-16 LE with a byte order mark", ""},
        EncodingCase{"a_few_nuls_are_text", std::string("a\0b\tc\nd\te\n", 10), {{std::string("a\0b", 3), "c", ""}, {"d", "e", ""}},
                     "UTF-8 without a byte order mark", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The separator is the name the parser reports in its notes, not the character. The flag tells
// whether the parser must also warn that more than one separator would have fitted.
struct SeparatorFound {
  const char* name;
  std::string text;
  std::string separator;  // the name taken
  std::vector<Row> rows;
  bool ambiguous;
};

class DetectedSeparators : public testing::TestWithParam<SeparatorFound> {};

// The first operand guards the index, since most cases here bring no such warning. Only the first
// warning is searched, so a warning about an ambiguous separator has to stay ahead of others, such
// as one about a third column.
TEST_P(DetectedSeparators, GiveEveryRowItsColumns) {
  WordList list = ParseWith(GetParam().text, {});
  EXPECT_EQ(list.notes.separator, GetParam().separator);
  EXPECT_EQ(RowsOf(list), GetParam().rows);
  bool warned = !list.notes.warnings.empty() && list.notes.warnings[0].what.find("could be separated by") != std::string::npos;
  EXPECT_EQ(warned, GetParam().ambiguous);
}

// A separator has to fit the rows, not just occur. In "1,5;one and a half" followed by "2;two" the
// comma is missing from the second row, so the semicolon wins without a warning. In "a,b;c" and
// "d,e;f" both would give two columns everywhere; the semicolon is taken and the warning is due.
// Rows with two and three columns still count as separated by commas, and the commas in a title
// line are not counted.
INSTANTIATE_TEST_SUITE_P(
    WordList, DetectedSeparators,
    testing::Values(
        SeparatorFound{"tab", "a, b\tc; d\ne\tf\n", "tab", {{"a, b", "c; d", ""}, {"e", "f", ""}}, false},
        SeparatorFound{"comma", "chat,cat\n\"chien, le\",dog\n", "comma", {{"chat", "cat", ""}, {"chien, le", "dog", ""}}, false},
        SeparatorFound{"semicolon_with_decimal_commas", "1,5;one and a half\n2;two\n", "semicolon",
                       {{"1,5", "one and a half", ""}, {"2", "two", ""}}, false},
        SeparatorFound{"pipe", "a|b\nc|d|e.bmp\n", "pipe", {{"a", "b", ""}, {"c", "d", "e.bmp"}}, false},
        SeparatorFound{"spreadsheet_csv", "\xEF\xBB\xBFle chat;the cat\r\nle chien;the dog\r\n", "semicolon",
                       {{"le chat", "the cat", ""}, {"le chien", "the dog", ""}}, false},
        SeparatorFound{"ambiguous_takes_semicolon", "a,b;c\nd,e;f\n", "semicolon", {{"a,b", "c", ""}, {"d,e", "f", ""}}, true},
        SeparatorFound{"inconsistent_but_everywhere", "a,b\nc,d,e\n", "comma", {{"a", "b", ""}, {"c", "d", ""}}, false},
        SeparatorFound{"header_lines_are_not_rows", "#title:a, b, c\nx;y\n", "semicolon", {{"x", "y", ""}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The second row holds no separator at all, so nothing fits both rows. The text is then split at
// tabs, which suits the first row and leaves the second with one column. The row is refused with
// its own line instead of being dropped silently.
TEST(WordListSeparator, NoneFoundIsTabAndAOneColumnRowIsRefused) {
  WordList list;
  InputProblem problem;
  EXPECT_FALSE(ParseWordList("ο ήλιος\tthe sun\nμόνο μία στήλη\n", list, problem));
  EXPECT_EQ(problem.line, 2);
  EXPECT_NE(problem.what.find("a row with one column"), std::string::npos);
}

// Without an option, "a,b;c" could be split either way. The option settles it, given as a name in
// the first half and as the character itself in the second, where it also beats a header line that
// asks for commas.
TEST(WordListSeparator, TheOptionWinsOverDetection) {
  WordListOptions options;
  options.separator = "Comma";
  EXPECT_EQ(RowsOf(ParseWith("a,b;c\n", options)), (std::vector<Row>{{"a", "b;c", ""}}));
  options.separator = ";";
  EXPECT_EQ(RowsOf(ParseWith("#separator:comma\na,b;c\n", options)), (std::vector<Row>{{"a,b", "c", ""}}));
}

// Columns are counted from 1. The first number gives String #1, the second String #2 and an
// optional third the picture, in the order written, so {2, 1} swaps the two sides.
struct FieldsCase {
  const char* name;
  std::string text;
  std::vector<int> fields;
  std::vector<Row> rows;
};

class Fields : public testing::TestWithParam<FieldsCase> {};

TEST_P(Fields, TakeTheColumnsNamed) {
  WordListOptions options;
  options.fields = GetParam().fields;
  EXPECT_EQ(RowsOf(ParseWith(GetParam().text, options)), GetParam().rows);
}

// A sentence deck's export: words before the gap, after it, the gap, the
// translation, a sound, a difficulty, and a note and a picture.
const std::string kSentences =
    "#separator:tab\n#html:true\n"
    "Je mange une\t.\tpomme\tI eat an apple\t[sound:pomme.mp3]\t2\t<i>fruit</i>\t<img src=\"pomme.png\">\n";

// Numbers count the columns that remain after the left-out ones: of id, x, y and tag only x and y
// are left, so {2, 1} gives y and x. A row may lack the picture column and simply has no picture.
// The sentence deck gives its picture even when column 8 is not asked for. Column 5 holds nothing
// but a sound reference, which leaves String #1 empty, so that row gives no pair.
INSTANTIATE_TEST_SUITE_P(
    WordList, Fields,
    testing::Values(
        FieldsCase{"two_of_two", "a\tb\n", {2, 1}, {{"b", "a", ""}}},
        FieldsCase{"two_of_three", "a\tb\tc\n", {1, 3}, {{"a", "c", ""}}},
        FieldsCase{"with_image_of_four", "a\tb\tc\tpic.bmp\n", {2, 3, 4}, {{"b", "c", "pic.bmp"}}},
        FieldsCase{"image_column_missing_in_a_row", "a\tb\tc\tp.bmp\nd\te\tf\n", {1, 2, 4},
                   {{"a", "b", "p.bmp"}, {"d", "e", ""}}},
        FieldsCase{"five_columns", "1\t2\t3\t4\t5\n", {5, 4}, {{"5", "4", ""}}},
        FieldsCase{"after_left_out_columns", "#guid column:1\n#tags column:4\nid\tx\ty\ttag\n", {2, 1}, {{"y", "x", ""}}},
        FieldsCase{"sentence_deck_gap_and_translation", kSentences, {3, 4}, {{"pomme", "I eat an apple", "pomme.png"}}},
        FieldsCase{"sentence_deck_picture_column", kSentences, {1, 4, 8}, {{"Je mange une", "I eat an apple", "pomme.png"}}},
        FieldsCase{"sentence_deck_sound_column_left_out", kSentences, {5, 7}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing picture column is tolerated, but a missing column for one of the strings is an error.
// The first row has the three columns needed; the second has two, and the message names both that
// count and the column wanted.
TEST(WordListFields, ARowWithoutTheColumnIsRefused) {
  WordListOptions options;
  options.fields = {1, 3};
  WordList list;
  InputProblem problem;
  EXPECT_FALSE(ParseWordList("a\tb\tc\nd\te\n", options, list, problem));
  EXPECT_EQ(problem.line, 2);
  EXPECT_EQ(problem.what, "a row with 2 columns; --fields takes String #2 from column 3");
}

// Two or three different numbers from 1 up are accepted, with blanks around them. The second call
// replaces the vector's earlier content instead of adding to it. The refused inputs stand for one
// number, four numbers, a zero, a gap, letters, nothing at all and a column named twice.
TEST(WordListFields, ParseTheOption) {
  std::vector<int> fields;
  std::string problem;
  EXPECT_TRUE(ParseFields("2,3", fields, problem));
  EXPECT_EQ(fields, (std::vector<int>{2, 3}));
  EXPECT_TRUE(ParseFields(" 1, 4 ,8", fields, problem));
  EXPECT_EQ(fields, (std::vector<int>{1, 4, 8}));
  for (const char* bad : {"1", "1,2,3,4", "0,1", "1,,2", "a,b", "1,1", "", "1,2,2"})
    EXPECT_FALSE(ParseFields(bad, fields, problem)) << bad;
}

std::vector<std::string> WarningsOf(const WordList& list) {
  std::vector<std::string> texts;
  for (const InputProblem& w : list.notes.warnings) texts.push_back(std::to_string(w.line) + ": " + w.what);
  return texts;
}

TEST(WordListHeaderRow, IsLeftOutWhenAskedFor) {
  WordListOptions options;
  options.headerRow = true;
  WordList list = ParseWith("\xEF\xBB\xBFWord;Translation\r\nle chat;the cat\r\n", options);
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"le chat", "the cat", ""}}));
  EXPECT_TRUE(list.notes.warnings.empty());
  EXPECT_EQ(list.rows[0].line, 2);
}

struct HeaderRowCase {
  const char* name;
  std::string text;
  std::vector<std::string> labels;  // from the command line
  bool isHeader;                    // the first row is left out as names of columns
  std::string label1, label2;       // the labels it gives (empty: none)
};

class HeaderRows : public testing::TestWithParam<HeaderRowCase> {};

// Each text has exactly two rows, so one row left means the first was taken as a header and two
// mean it was kept; a new case has to follow that shape. The message must agree with the count.
// For the labels, value_or makes an unset label look the same as an empty one.
TEST_P(HeaderRows, AreToldFromPairsAndGiveTheLabels) {
  WordListOptions options;
  options.labels = GetParam().labels;
  WordList list = ParseWith(GetParam().text, options);
  EXPECT_EQ(list.rows.size(), GetParam().isHeader ? 1u : 2u) << testing::PrintToString(WarningsOf(list));
  const bool said = !list.notes.warnings.empty() &&
                    list.notes.warnings[0].what.find("names the columns: it is left out") != std::string::npos;
  EXPECT_EQ(said, GetParam().isHeader) << testing::PrintToString(WarningsOf(list));
  EXPECT_EQ(list.settings.label1.value_or(""), GetParam().label1);
  EXPECT_EQ(list.settings.label2.value_or(""), GetParam().label2);
}

// Both cells have to name columns: "back" alone, beside "le dos", is an ordinary pair. Words such
// as "Ding" and "Chose" are taken as a header only because the same labels were given as an
// option, and then the list sets no labels of its own. The case with Greek and French capitals
// shows that ignoring case works beyond ASCII.
INSTANTIATE_TEST_SUITE_P(
    WordList, HeaderRows,
    testing::Values(
        HeaderRowCase{"front_back", "Front\tBack\na\tb\n", {}, true, "Front", "Back"},
        HeaderRowCase{"word_translation", "word;TRANSLATION\na;b\n", {}, true, "word", "TRANSLATION"},
        HeaderRowCase{"languages_in_english", "French,English\nle chat,the cat\n", {}, true, "French", "English"},
        HeaderRowCase{"language_names_in_german", "Deutsch,Französisch\nder Hund,le chien\n", {}, true, "Deutsch",
                      "Französisch"},
        HeaderRowCase{"with_an_image_column", "English,Spanish,Image\ncat,gato,cat.jpg\n", {}, true, "English",
                      "Spanish"},
        HeaderRowCase{"vocabulary_meaning", "Vocabulary,Meaning\nephemeral,short-lived\n", {}, true, "Vocabulary",
                      "Meaning"},
        HeaderRowCase{"kanji_reading", "Kanji\tReading\n漢字\tかんじ\n", {}, true, "Kanji", "Reading"},
        HeaderRowCase{"own_names", "日本語\t한국어\n猫\t고양이\n", {}, true, "日本語", "한국어"},
        HeaderRowCase{"capitals", "FRANÇAIS;ΕΛΛΗΝΙΚΆ\nchat;γάτα\n", {}, true, "FRANÇAIS", "ΕΛΛΗΝΙΚΆ"},

        HeaderRowCase{"the_command_line_labels", "Deutsch\tEspañol\na\tb\n", {"Deutsch", "Español"}, true, "", ""},
        HeaderRowCase{"a_label_given_that_is_no_word", "Ding\tChose\na\tb\n", {"Ding", "Chose"}, true, "", ""},
        HeaderRowCase{"words", "front door\tla porte\na\tb\n", {}, false, "", ""},
        HeaderRowCase{"one_name_only", "back\tle dos\na\tb\n", {}, false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Spreadsheet files byte for byte as their programs save them: a cell with
// a line break (Alt+Enter) in the first rows, each locale's separator, the
// code pages and byte order marks they write.
struct SpreadsheetCase {
  const char* name;
  std::string bytes;
  std::string separator;
  std::vector<Row> rows;
};

class SpreadsheetFiles : public testing::TestWithParam<SpreadsheetCase> {};

// No options and no header lines are given, so encoding, separator and quoting all have to be
// worked out from the bytes. A wrong encoding would show in the ê of "fête", a wrong treatment of
// quotes in the cell with the line break.
TEST_P(SpreadsheetFiles, GiveTheirPairsWithoutOptions) {
  WordList list = ParseWith(GetParam().bytes, {});
  EXPECT_EQ(list.notes.separator, GetParam().separator);
  EXPECT_EQ(RowsOf(list), GetParam().rows) << testing::PrintToString(WarningsOf(list));
}

// The line break within the second cell stays a plain LF, even in the cases whose rows end in CR
// LF. Breaks inside cells and between rows are thus kept apart.
const std::vector<Row> kMultiLine = {{"la maison", "the house\nthe home", ""}, {"le chat", "the cat", ""},
                                     {"la fête", "the party", ""}};

// In the tab-separated case a cell begins with a quoted word and goes on after the closing quote.
// Elsewhere, with semicolons or commas, that shape is refused as text after the closing quote;
// here the quotes must stay in the string as they were written. In blank_rows, rows made only of
// separators and blanks vanish without ending the list.
INSTANTIATE_TEST_SUITE_P(
    WordList, SpreadsheetFiles,
    testing::Values(
        // Excel, "CSV UTF-8 (Comma delimited)" where the list separator is a
        // semicolon (German, French): a byte order mark, CR LF between rows, LF
        // inside a cell.
        SpreadsheetCase{"excel_csv_utf8_semicolons",
                        "\xEF\xBB\xBFla maison;\"the house\nthe home\"\r\nle chat;the cat\r\nla f\xC3\xAAte;the party\r\n",
                        "semicolon", kMultiLine},
        // Excel, "CSV (Comma delimited)": Windows-1252.
        SpreadsheetCase{"excel_csv_windows1252_commas",
                        "la maison,\"the house\nthe home\"\r\nle chat,the cat\r\nla f\xEAte,the party\r\n", "comma",
                        kMultiLine},
        // Excel, "Unicode Text": UTF-16 LE with a mark, tabs.
        SpreadsheetCase{"excel_unicode_text",
                        Utf16(u"la maison\t\"the house\nthe home\"\r\nle chat\tthe cat\r\nla f\u00EAte\tthe party\r\n",
                              false, true),
                        "tab", kMultiLine},
        // LibreOffice Calc, "Text CSV": UTF-8, commas, LF rows, cells with the
        // separator quoted.
        SpreadsheetCase{"libreoffice_csv",
                        "la maison,\"the house\nthe home\"\nle chat,the cat\nla fête,the party\n\"un, deux\",\"one, two\"\n",
                        "comma",
                        {{"la maison", "the house\nthe home", ""}, {"le chat", "the cat", ""}, {"la fête", "the party", ""},
                         {"un, deux", "one, two", ""}}},
        // Google Sheets, "Comma-separated values": UTF-8 without a mark, CR LF.
        SpreadsheetCase{"google_sheets_csv",
                        "\"la maison\",\"the house\nthe home\"\r\nle chat,the cat\r\nla fête,the party",
                        "comma", kMultiLine},
        // Google Sheets, "Tab-separated values": nothing quoted, so a cell may
        // begin with a quote that is text.
        SpreadsheetCase{"google_sheets_tsv_with_a_quote",
                        "\"Bonjour\", dit-il.\t\"Hello\", he said.\r\nle chat\tthe cat\r\n", "tab",
                        {{"\"Bonjour\", dit-il.", "\"Hello\", he said.", ""}, {"le chat", "the cat", ""}}},
        // Blank rows between, as a sheet with empty rows saves them.
        SpreadsheetCase{"blank_rows", "le chat;the cat\r\n;\r\n ; \r\nle chien;the dog\r\n;;\r\n", "semicolon",
                        {{"le chat", "the cat", ""}, {"le chien", "the dog", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A list with the pack's own header lines is one written for the tool (as
// dump writes a pack): it is taken as it stands, so that it gives the same
// pack back.
TEST(WordListForTheTool, IsTakenAsItStands) {
  // The label lines switch off the guesses made for learners' files. The row of column names stays
  // a pair, the pair of two empty strings is kept, the cloze marks are not turned into cards, and
  // "noun" is kept as the picture's name. The parser still warns that the first row looks like a
  // header, but says that it took it as a pair.
  WordList list = ParseWith("#label1:English\n#label2:French\nEnglish\tFrench\n\t\n{{c1::a}}\tb\tnoun\n", {});
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"English", "French", ""}, {"", "", ""}, {"{{c1::a}}", "b", "noun"}}));
  ASSERT_FALSE(list.notes.warnings.empty());
  EXPECT_NE(list.notes.warnings[0].what.find("looks like names of columns; it is taken as a pair"), std::string::npos);
}

TEST(WordListBlankRows, AreSkippedWithOneCount) {
  WordList list = ParseWith("a,b\n,\n , \nc,d\n,,\n", {});
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"a", "b", ""}, {"c", "d", ""}}));
  EXPECT_EQ(WarningsOf(list), (std::vector<std::string>{"0: 3 blank rows (only separators and blanks) were skipped"}));
}

TEST(WordListSeparator, SeveralCharactersAreKeptAsGiven) {
  struct Case {
    std::string separator, text;
    std::vector<Row> rows;
  };
  // The blanks in " - " are part of the separator, which is what keeps the hyphen in "well-known"
  // from splitting the word. With " :: " the second occurrence opens a third column, "das", which
  // names no picture and is left out. A backslash followed by the letter t is accepted as a way to
  // write a tab.
  const Case cases[] = {
      {" - ", "well-known - bien connu\nself-made - fait soi-même\n",
       {{"well-known", "bien connu", ""}, {"self-made", "fait soi-même", ""}}},
      {" :: ", "Haus :: house; home :: das\n", {{"Haus", "house; home", ""}}},
      {"\\t", "a\tb\n", {{"a", "b", ""}}},
  };
  for (const Case& c : cases) {
    WordListOptions options;
    options.separator = c.separator;
    EXPECT_EQ(RowsOf(ParseWith(c.text, options)), c.rows) << c.separator;
  }
  // Taking several characters as given has limits: a plain word such as "colon" is refused, and so
  // is a separator with a quote in it, even between blanks, since quotes already mark quoted
  // fields.
  std::string separator, problem;
  EXPECT_FALSE(SeparatorNamed("colon", separator, problem));
  EXPECT_FALSE(SeparatorNamed(" \" ", separator, problem));
}

TEST(WordListThirdColumn, IsAPictureOnlyWhenItNamesOne) {
  // A part of speech is left out with one warning naming the column.
  WordList list = ParseWith("chat,cat,noun\nmanger,to eat,verb\n", {});
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"chat", "cat", ""}, {"manger", "to eat", ""}}));
  ASSERT_EQ(list.notes.warnings.size(), 1u);
  EXPECT_EQ(list.notes.warnings[0].what,
            "column 3 holds text, not names of pictures (such as \"noun\"), so it is left out; --fields 1,3 takes it "
            "as String #2, --fields 1,2,3 as the pictures");
  // Where some of its cells name pictures, the column is not said to be left out.
  list = ParseWith("chat,cat,noun\nmanger,to eat,verb\nchien,dog,chien.png\n", {});
  // One cell with a picture's name is enough to make column 3 a picture column. The other two
  // cells are then judged one by one, and the warning counts them instead of declaring the whole
  // column left out.
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"chat", "cat", ""}, {"manger", "to eat", ""}, {"chien", "dog", "chien.png"}}));
  EXPECT_EQ(WarningsOf(list), (std::vector<std::string>{"0: 2 cells of column 3, whose other cells name pictures, hold "
                                                        "text (such as \"noun\"), left out"}));
  // --fields takes it; so does a list written for the tool (as dump writes it).
  WordListOptions options;
  // Asking for column 3 as the picture takes its text unchecked, so "noun" is kept. The lines
  // after it show other ways in: the pack's own images header, and an img tag, whose source is
  // taken even though no html header was given.
  options.fields = {1, 2, 3};
  EXPECT_EQ(RowsOf(ParseWith("chat,cat,noun\n", options)), (std::vector<Row>{{"chat", "cat", "noun"}}));
  EXPECT_EQ(RowsOf(ParseWith("#images:on\nchat\tcat\tchat\n", {})), (std::vector<Row>{{"chat", "cat", "chat"}}));
  EXPECT_EQ(RowsOf(ParseWith("a\tb\t<img src=\"p.png\">\n", {})), (std::vector<Row>{{"a", "b", "p.png"}}));
  // A header cell that names pictures.
  EXPECT_EQ(RowsOf(ParseWith("English,French,Picture\ncat,chat,cat\n", {})), (std::vector<Row>{{"cat", "chat", "cat"}}));
}

TEST(WordListThirdColumn, KnowsEveryPictureExtensionCreateConverts) {
  // The names create converts (or takes, a bitmap) are pictures in any case,
  // in a plain column and in an HTML field's text alike.
  for (const char* name : {"a.jpg", "a.JPEG", "a.jpe", "a.png", "a.Gif", "a.bmp", "a.webp", "a.tif", "a.TIFF", "a.svg",
                           "a.avif"}) {
    // Names the extension being tried in any failure below, since the checks themselves look the
    // same in every round of the loop.
    SCOPED_TRACE(name);
    EXPECT_EQ(RowsOf(ParseWith(std::string("x\ty\t") + name + "\n", {})), (std::vector<Row>{{"x", "y", name}}));
    EXPECT_EQ(RowsOf(ParseWith(std::string("#html:true\nx\ty\t") + name + "\n", {})),
              (std::vector<Row>{{"x", "y", name}}));
  }
  // None of these is a picture's name: the first has an extension but nothing before it, the
  // second has another extension, and the third has no dot. The row is still a pair, just without
  // a picture.
  for (const char* text : {".png", "a.pdf", "a png"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RowsOf(ParseWith(std::string("x\ty\t") + text + "\n", {})), (std::vector<Row>{{"x", "y", ""}}));
  }
}

// Columns can be chosen by name as well as by number. "Meaning" is column 3 and "Word" column 1,
// so the sides come out swapped, and the row that supplied the names is not a pair. An unknown
// name fails the parse, and the message lists the names that do exist so the user can correct the
// option.
TEST(WordListFields, TakeTheHeaderRowsNames) {
  WordListOptions options;
  options.fieldNames = {"Meaning", "Word"};
  WordList list = ParseWith("Word,Part of speech,Meaning\nchat,noun,cat\n", options);
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"cat", "chat", ""}}));
  options.fieldNames = {"Front", "Back"};
  InputProblem problem;
  EXPECT_FALSE(ParseWordList("Word,Meaning\nchat,cat\n", options, list, problem));
  EXPECT_EQ(problem.what, "--fields names the column \"Front\", which the first row does not name; it names \"Word\", "
                          "\"Meaning\"");
}

// A text past the bound is cut at a character's start, with a warning that
// names its line and its size; the row is still a pair.
TEST(WordListRows, CutATextPastItsBoundAndSaySo) {
  const std::string long1(70000, 'a');
  // The é starts on the last byte within the bound and ends one past it. A cut exactly at the
  // bound would leave half a character, so the result is one byte shorter than the bound. The size
  // is 65535 + 2 + 4 = 65541 bytes, which the warning rounds down to 64 KiB, just as 70000 bytes
  // become 68 KiB.
  std::string long2 = std::string(kMostTextBytes - 1, 'b') + "\xC3\xA9" + "tail";  // é across the bound
  WordList list = Parse("x\ty\n" + long1 + "\t" + long2 + "\n");
  ASSERT_EQ(list.rows.size(), 2u);
  EXPECT_EQ(list.rows[1].string1, std::string(kMostTextBytes, 'a'));
  EXPECT_EQ(list.rows[1].string2, std::string(kMostTextBytes - 1, 'b'));
  EXPECT_EQ(WarningsOf(list),
            (std::vector<std::string>{"2: String #1 holds 68 KiB of text (70000 bytes); it is cut to its first 64 KiB",
                                      "2: String #2 holds 64 KiB of text (65541 bytes); it is cut to its first 64 KiB"}));
  // A text within the bound gives back an empty message and leaves the view at its 10 bytes. The
  // view only points into long1, which has to outlive it.
  std::string_view huge = std::string_view(long1).substr(0, 10);
  EXPECT_EQ(CutToBound(huge, "String #1"), "");
  EXPECT_EQ(huge.size(), 10u);
}

TEST(WordListClozes, AreShownAsCardsWhetherHtmlOrNot) {
  // A pair per deletion number, its gap in String #1 and filled in String #2
  // above the second column, whether the list is HTML or plain text.
  for (const char* html : {"#html:false\n", "#html:true\n", ""}) {
    // One row with two deletion numbers becomes two pairs. Each hides its own part and shows the
    // other, so String #1 differs while String #2 is the full sentence in both, followed by CR LF
    // and the second column.
    SCOPED_TRACE(html);
    EXPECT_EQ(RowsOf(ParseWith(std::string(html) + "{{c1::Paris}} is in {{c2::France}}\tgeo\n", {})),
              (std::vector<Row>{{"[…] is in France", "Paris is in France\r\ngeo", ""},
                                {"Paris is in […]", "Paris is in France\r\ngeo", ""}}));
  }
}

TEST(WordListWarnings, NameUnknownAndLateHeaderLinesAndEmptyStrings) {
  WordList list = Parse("#lable1:English\n#notetype:Basic\n#deck:French\n# a remark\na\tb\n#title:Late\tx\n\tc\nd\t\n");
  EXPECT_EQ(WarningsOf(list),
            (std::vector<std::string>{
                "1: unknown header line \"#lable1:\", ignored; known: #title:, #label1:, #label2:, #min-time1:, "
                "#min-time2:, #iterations-a:, #iterations-b:, #images:, #placement:, #separator:, #html:",
                "6: the header line \"#title:\" comes after the first pair and is taken as a pair; move it to the top",
                "0: 2 rows were left out: String #1 or String #2 is empty (or only blanks)"}));
  EXPECT_EQ(list.rows.size(), 2u);
  EXPECT_FALSE(list.settings.label1);
}

// An export of notes as HTML, rendered as the program shows their cards.
TEST(WordListAnkiExport, RendersCardsWithTheirPictures) {
  // Five notes give six pairs, because the cloze with two numbers yields two. A hint after the
  // second pair of colons stands in the gap instead of the dots. When the second column is empty,
  // no line break is added to the filled-in sentence. Sound references disappear from the text,
  // and pictures move to the third string.
  const std::string exported =
      "#separator:tab\n#html:true\n#notetype column:1\n#tags column:4\n"
      "Basic\t<div>le soleil</div><div><img src=\"soleil.jpg\"></div>\tthe sun [sound:soleil.mp3]\tnature\n"
      "Basic\tla pomme\t<p>the apple</p><img src='pomme.png'>\tfood\n"
      "Cloze\tLa capitale est {{c1::Paris::ville}}.\t<i>of France</i>\t\n"
      "Cloze\t{{c1::Rome}} et {{c2::Milan}}\t\t\n"
      "Basic\t日本[にほん]\tJapan\t\n";
  EXPECT_EQ(RowsOf(Parse(exported)),
            (std::vector<Row>{{"le soleil", "the sun", "soleil.jpg"},
                              {"la pomme", "the apple", "pomme.png"},
                              {"La capitale est [ville].", "La capitale est Paris.\r\nof France", ""},
                              {"[…] et Milan", "Rome et Milan", ""},
                              {"Rome et […]", "Rome et Milan", ""},
                              {"日本(にほん)", "Japan", ""}}));
  WordListOptions options;
  // By default the reading is kept in parentheses after the word; with this option it is dropped.
  // Index 5 is the position after the clozes were expanded, not the note's place in the export.
  options.furigana = Furigana::kanji;
  EXPECT_EQ(ParseWith(exported, options).rows[5].string1, "日本");
}

// A side of only a picture shows the picture, and the picture's name as its
// text, whichever side it is; one warning tells what was done.
TEST(WordListAnkiExport, APictureOnlySideGivesThePictureAndItsName) {
  // The text made from a picture's name drops the folder and the extension and turns underscores
  // into blanks, so img/full_moon.jpg reads "full moon", while the picture keeps its full path. If
  // both sides are pictures, each gives its text but only the first side's picture is used, as a
  // pair has room for one.
  WordList list = Parse("#html:true\n<img src=\"sun.png\">\tthe sun\nthe moon\t<div><img src=\"img/full_moon.jpg\"></div>\n"
                        "<img src=\"a.png\">\t<img src=\"b.png\">\n");
  EXPECT_EQ(RowsOf(list), (std::vector<Row>{{"sun", "the sun", "sun.png"},
                                            {"the moon", "full moon", "img/full_moon.jpg"},
                                            {"a", "b", "a.png"}}));
  ASSERT_EQ(list.notes.warnings.size(), 1u);
  EXPECT_EQ(list.notes.warnings[0].what,
            "3 rows have only a picture on a side: the picture is the pair's picture, and its name the text of that "
            "side (\"sun\" for sun.png)");
  // A picture the third column gives gives way to the side's own.
  EXPECT_EQ(RowsOf(ParseWith("#html:true\n<img src=\"sun.png\">\tthe sun\tother.png\n", {})),
            (std::vector<Row>{{"sun", "the sun", "sun.png"}}));
}

TEST(WordListAnkiExport, TakesThePictureFromAThirdColumnOrAnyField) {
  // The first two rows name their picture in column 3, by a tag and by a bare file name. The last
  // has a plain note there and its picture in column 4, which has to be found although that column
  // supplies nothing else to the pair.
  const std::string exported =
      "#separator:tab\n#html:true\n"
      "chat\tcat\t<img src=\"chat.gif\">\n"
      "chien\tdog\tchien.png\n"
      "oiseau\tbird\tjust a note\t<img src=\"oiseau.jpg\">\n";
  EXPECT_EQ(RowsOf(Parse(exported)), (std::vector<Row>{{"chat", "cat", "chat.gif"},
                                                       {"chien", "dog", "chien.png"},
                                                       {"oiseau", "bird", "oiseau.jpg"}}));
}

}  // namespace

namespace {

// Sheets laid out with more than the pairs, each as a small file byte for
// byte, give the pairs by default, and say what was left out.
struct LayoutCase {
  // The separator comes last and has a default, so cases with commas can leave it out and the
  // others add it at the end. Each entry in the list of warnings is only a part of the text
  // expected.
  const char* name;
  std::string bytes;
  std::vector<Row> rows;
  std::vector<std::string> warnings;  // parts of the warnings, in order
  std::string separator = "comma";
};

class SheetLayouts : public testing::TestWithParam<LayoutCase> {};

// The number of warnings must match exactly, so a layout that should pass quietly fails if
// anything is reported. The ASSERT on the sizes also protects the loop below it, which uses the
// same index for both vectors.
TEST_P(SheetLayouts, GiveThePairsALearnerExpects) {
  const WordList list = ParseWith(GetParam().bytes, {});
  EXPECT_EQ(RowsOf(list), GetParam().rows) << testing::PrintToString(WarningsOf(list));
  EXPECT_EQ(list.notes.separator, GetParam().separator);
  const std::vector<std::string> warnings = WarningsOf(list);
  ASSERT_EQ(warnings.size(), GetParam().warnings.size()) << testing::PrintToString(warnings);
  for (std::size_t k = 0; k < warnings.size(); ++k)
    EXPECT_NE(warnings[k].find(GetParam().warnings[k]), std::string::npos) << warnings[k];
}

const std::vector<Row> kCatDog = {{"the cat", "le chat", ""}, {"the dog", "le chien", ""}};

// A number column is an index only if it counts up and two other columns remain for the pair.
// Numbers 1 and 2 before two words are left out, but 1 and 5 are taken as words, as are 1 and 2
// when only one filled column stands beside them. A part of speech follows the same idea: with
// just two columns, "noun" and "nom" are a pair. In texts whose rows end in CR, a CR inside a cell
// comes out as LF.
INSTANTIATE_TEST_SUITE_P(
    WordList, SheetLayouts,
    testing::Values(
        // Excel's first line naming the separator.
        LayoutCase{"excel_sep_line", "sep=;\r\nthe cat;le chat\r\nthe dog;le chien\r\n", kCatDog, {}, "semicolon"},
        LayoutCase{"sep_line_with_a_mark", "\xEF\xBB\xBFsep=,\nthe cat,le chat\nthe dog,le chien\n", kCatDog, {}},
        LayoutCase{"sep_line_tab", "sep=\t\nthe cat\tle chat\nthe dog\tle chien\n", kCatDog, {}, "tab"},
        // An index column, under a header or without one.
        LayoutCase{"index_under_a_header", "No.,English,French\n1,the cat,le chat\n2,the dog,le chien\n", kCatDog,
                   {"column 1 numbers the rows (\"No.\"", "the first row (\"English\", \"French\") names the columns"}},
        LayoutCase{"index_under_a_blank_header", ",English,French\n1,the cat,le chat\n2,the dog,le chien\n", kCatDog,
                   {"column 1 numbers the rows", "names the columns"}},
        LayoutCase{"index_numbers_only", "1,the cat,le chat\n2,the dog,le chien\n", kCatDog,
                   {"column 1 numbers the rows (\"1\""}},
        LayoutCase{"numbers_that_do_not_count_are_words", "1,one,un\n5,five,cinq\n",
                   {{"1", "one", ""}, {"5", "five", ""}}, {"column 3 holds text"}},
        LayoutCase{"two_columns_of_numbers_are_pairs", "1,un\n2,deux\n", {{"1", "un", ""}, {"2", "deux", ""}}, {}},
        // (as a sheet's cells give them, every row with its third column)
        LayoutCase{"numbers_over_an_empty_third_column_are_pairs", "1,un,\n2,deux,\n",
                   {{"1", "un", ""}, {"2", "deux", ""}}, {}},
        // A part of speech in column B, by its values or its header.
        LayoutCase{"part_of_speech_values", "the cat,noun,le chat\nto run,verb,courir\nbig,adj.,grand\n",
                   {{"the cat", "le chat", ""}, {"to run", "courir", ""}, {"big", "grand", ""}},
                   {"column 2 holds parts of speech (\"noun\""}},
        LayoutCase{"part_of_speech_header", "English,Part of speech,French\nthe cat,n,le chat\nthe dog,n,le chien\n",
                   kCatDog, {"column 2 holds parts of speech", "(\"English\", \"French\") names the columns"}},
        LayoutCase{"index_and_part_of_speech", "Nr,English,Type,French\n1,the cat,noun,le chat\n2,the dog,noun,le chien\n",
                   kCatDog, {"column 1 numbers the rows", "column 3 holds parts of speech", "names the columns"}},
        LayoutCase{"a_word_that_is_a_part_of_speech_is_a_pair", "noun,nom\nverb,verbe\n",
                   {{"noun", "nom", ""}, {"verb", "verbe", ""}}, {}},
        // Blank cells: such a row is left out, counted once.
        LayoutCase{"blank_cells", "the cat,le chat\n,le lapin\nthe bird,\nthe dog,le chien\n", kCatDog,
                   {"2 rows were left out: String #1 or String #2 is empty"}},
        LayoutCase{"nbsp_and_blanks_are_empty",
                   "the cat,le chat\nthe fox,&nbsp;\nthe owl,\xC2\xA0 \n\"  \",le loup\nthe dog,le chien\n", kCatDog,
                   {"3 rows were left out"}},
        // Classic Mac line ends, with a line break (LF) in a quoted cell.
        LayoutCase{"cr_only_with_a_multi_line_cell", "the cat,\"le chat\nle matou\"\rthe dog,le chien\r",
                   {{"the cat", "le chat\nle matou", ""}, {"the dog", "le chien", ""}}, {}},
        LayoutCase{"cr_only_with_a_cr_in_a_cell", "the cat,\"le chat\rle matou\"\rthe dog,le chien\r",
                   {{"the cat", "le chat\nle matou", ""}, {"the dog", "le chien", ""}}, {}},
        // Pictures under a header "Picture", beside a "Picture word".
        LayoutCase{"picture_word_and_picture", "English,Picture word,Picture\nsun,Sonne,sun.png\nmoon,Mond,moon\n",
                   {{"sun", "Sonne", "sun.png"}, {"moon", "Mond", "moon"}}, {"names the columns"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordListRaggedRows, AreRefusedOnTheirOwnLine) {
  for (const char* text : {"the cat,le chat\nthe dog,le chien\nthe bird\n", "a;b\nc;d\ne\nf;g\n"}) {
    WordList list;
    InputProblem problem;
    ASSERT_FALSE(ParseWordList(text, list, problem));
    EXPECT_EQ(problem.line, 3) << text;
    EXPECT_NE(problem.what.find("a row with one column"), std::string::npos) << problem.what;
  }
}

}  // namespace
