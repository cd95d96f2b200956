// The command line of tovik-pack: commands, files, options and what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tovik_pack/tool_options.h"

namespace {

using Args = std::vector<std::string>;

// ParseCommandLine takes the words after the program's name and either fills a ToolCommand and
// returns true, or fills a CommandLineProblem and returns false. This one call mixes both ways of
// giving a value, as the next word and after an equals sign, and puts the input file between two
// options, so the place of a word among the options does not matter.
TEST(CommandLine, CreateTakesEveryHeaderOption) {
  ToolCommand c;
  CommandLineProblem p;
  // An ASSERT, since the checks below mean nothing when the parse fails; the problem's own text is
  // printed to tell why.
  ASSERT_TRUE(ParseCommandLine({"create", "--title", "Greek", "words.txt", "-o", "w.pac", "--label1=Ελληνικά",
                                "--label2", "", "--min-time1", "0", "--min-time2=999", "--iterations-a", "12",
                                "--iterations-b", "007", "--images", "off", "--placement=always"},
                               c, p))
      << p.what;
  EXPECT_EQ(c.name, ToolCommandName::create);
  EXPECT_EQ(c.file, "words.txt");
  EXPECT_EQ(c.output, "w.pac");
  EXPECT_EQ(c.settings.title, "Greek");
  EXPECT_EQ(c.settings.label1, "Ελληνικά");
  // An empty word after an option is still its value: the label is set to nothing, and this is no
  // "needs a value" problem.
  EXPECT_EQ(c.settings.label2, "");
  // 0 and 999 are the two ends of the range that the number messages in the Bad table name, so
  // both ends must be accepted.
  EXPECT_EQ(c.settings.minTime1, 0);
  EXPECT_EQ(c.settings.minTime2, 999);
  EXPECT_EQ(c.settings.iterationsA, 12);
  // Leading zeros are allowed and dropped: "007" gives 7.
  EXPECT_EQ(c.settings.iterationsB, 7);
  // The words on and off become a bool here, while placement below keeps its word as typed.
  EXPECT_EQ(c.settings.images, false);
  EXPECT_EQ(c.settings.placement, "always");
}

// One command line that must parse, with what it gives. The name becomes part of the test's name,
// so it must be unique in its table and hold only letters, digits and underscores.
struct GoodCase {
  const char* name;
  Args args;
  ToolCommandName command;
  std::string file;
  std::string output;
};

// Holds no state; it only ties the rows to the test, so that each row runs and fails by itself.
class Good : public testing::TestWithParam<GoodCase> {};

// The output is compared in each row too, so a command given no output file must leave it empty.
TEST_P(Good, Parse) {
  ToolCommand c;
  CommandLineProblem p;
  ASSERT_TRUE(ParseCommandLine(GetParam().args, c, p)) << p.what;
  EXPECT_EQ(c.name, GetParam().command);
  EXPECT_EQ(c.file, GetParam().file);
  EXPECT_EQ(c.output, GetParam().output);
}

// Help wins wherever it stands: after "create x" the file stays empty, and after --bogus the
// unknown option is not reported. A lone "-" is a file name, and "--" ends the options, so
// "--odd.pac" after it is a file. The word after an option that takes a value belongs to that
// option even when it starts with a dash: "--title -x-" parses, and "-x-" is not taken for an
// unknown option.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Good,
    testing::Values(GoodCase{"help", {"--help"}, ToolCommandName::help, "", ""},
                    GoodCase{"short_help", {"-h"}, ToolCommandName::help, "", ""},
                    GoodCase{"help_command", {"help"}, ToolCommandName::help, "", ""},
                    GoodCase{"help_after_a_command", {"create", "x", "--help"}, ToolCommandName::help, "", ""},
                    GoodCase{"help_after_a_bad_option", {"info", "--bogus", "--help"}, ToolCommandName::help, "", ""},
                    GoodCase{"dump_to_stdout", {"dump", "a.pac"}, ToolCommandName::dump, "a.pac", ""},
                    GoodCase{"dump_to_file", {"dump", "-o", "a.txt", "a.pac"}, ToolCommandName::dump, "a.pac", "a.txt"},
                    GoodCase{"output_long", {"dump", "a.pac", "--output=a.txt"}, ToolCommandName::dump, "a.pac", "a.txt"},
                    GoodCase{"info", {"info", "a.pac"}, ToolCommandName::info, "a.pac", ""},
                    GoodCase{"set", {"set", "a.pac", "--images", "on"}, ToolCommandName::set, "a.pac", ""},
                    GoodCase{"dash_file", {"info", "-"}, ToolCommandName::info, "-", ""},
                    GoodCase{"file_after_double_dash", {"info", "--", "--odd.pac"}, ToolCommandName::info, "--odd.pac", ""},
                    GoodCase{"value_that_looks_like_an_option", {"create", "w", "-o", "p", "--title", "-x-"},
                             ToolCommandName::create, "w", "p"}),
    [](const auto& info) { return std::string(info.param.name); });

// One command line that must be refused. In the table, usage is true when the words do not fit the
// command (an unknown command or option, an option of another command, a missing name or value)
// and false when the option fits but its value, or its use with another option, does not.
struct BadCase {
  const char* name;
  Args args;
  std::string what;
  bool usage;
};

class Bad : public testing::TestWithParam<BadCase> {};

// The whole message is compared, not a part of it, so a change of wording in the parser needs the
// same change in the table.
TEST_P(Bad, SayWhatIsWrong) {
  ToolCommand c;
  CommandLineProblem p;
  ASSERT_FALSE(ParseCommandLine(GetParam().args, c, p));
  EXPECT_EQ(p.what, GetParam().what);
  EXPECT_EQ(p.usage, GetParam().usage);
}

// An option that exists for another command is told apart from one that no command has: "--title"
// with set "is not an option of set", while "--colour" is "unknown". Messages repeat the spelling
// that was typed, so "-o" and "--output=" are each named as given. For --fields the number at the
// end can be a count: "2" names one column, hence "not 1", while "0,1" has enough columns but
// starts below 1, so the text itself is quoted.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Bad,
    testing::Values(
        BadCase{"nothing", {}, "no command given", true},
        BadCase{"unknown_command", {"make", "x"}, "unknown command \"make\"", true},
        BadCase{"option_first", {"--title", "x"}, "unknown command \"--title\"", true},
        BadCase{"unknown_option", {"create", "w", "-o", "p", "--colour", "red"}, "unknown option \"--colour\"", true},
        BadCase{"unknown_short_option", {"info", "-x", "p"}, "unknown option \"-x\"", true},
        BadCase{"option_with_equals_unknown", {"dump", "p", "--out=x"}, "unknown option \"--out\"", true},
        BadCase{"no_input", {"create", "-o", "p"}, "create needs INPUT", true},
        BadCase{"two_inputs", {"create", "a", "b", "-o", "p"}, "create takes one INPUT, not also \"b\"", true},
        BadCase{"no_pack", {"info"}, "info needs PACK", true},
        BadCase{"output_without_name", {"dump", "p", "-o"}, "-o needs a file name", true},
        BadCase{"empty_output", {"dump", "p", "--output="}, "--output needs a file name", true},
        BadCase{"value_missing", {"create", "w", "-o", "p", "--title"}, "--title needs a value", true},
        BadCase{"info_has_no_output", {"info", "p", "-o", "x"}, "info writes no other file; -o is not one of its options", true},
        BadCase{"set_takes_no_title", {"set", "p", "--title", "x"}, "--title is not an option of set", true},
        BadCase{"set_takes_no_labels", {"set", "p", "--label2=x"}, "--label2 is not an option of set", true},
        BadCase{"dump_takes_no_preferences", {"dump", "p", "--images", "on"}, "--images is not an option of dump", true},
        BadCase{"number_too_big", {"set", "p", "--min-time1", "1000"}, "--min-time1 takes a number from 0 to 999, not \"1000\"", false},
        BadCase{"negative_number", {"create", "w", "-o", "p", "--iterations-b=-1"}, "--iterations-b takes a number from 0 to 999, not \"-1\"", false},
        BadCase{"empty_number", {"set", "p", "--min-time2="}, "--min-time2 takes a number from 0 to 999, not \"\"", false},
        BadCase{"from_zero", {"create", "w", "-o", "p", "--from", "0"},
                "--from takes the number of the file's first pair the pack takes, from 1, not \"0\"", false},
        BadCase{"split_from", {"create", "w", "-o", "p", "--split", "--from", "2"},
                "--split makes packs of all the pairs; give --from without it", false},
        BadCase{"split_of_dump", {"dump", "p", "--split"}, "--split is not an option of dump", true},
        BadCase{"tag_with_a_blank", {"create", "d.apkg", "--tag", "week 3"},
                "--tag \"week 3\": an Anki tag holds no blanks (Anki makes each word typed into its tags a tag of "
                "its own); give --tag once for each word, or the tag as info lists it (such as week_3)", false},
        BadCase{"empty_tag", {"create", "d.apkg", "--tag="}, "--tag needs a tag", false},
        BadCase{"images_word", {"set", "p", "--images", "true"}, "--images takes on or off, not \"true\"", false},
        BadCase{"placement_word", {"set", "p", "--placement", "top"}, "--placement takes inRunA, inRunB or always, not \"top\"", false},
        BadCase{"separator_word", {"create", "w", "-o", "p", "--separator", "colon"},
                "--separator takes Tab, Comma, Semicolon, Pipe, Space, \\t, or the characters between the columns (such as "
                "\" - \"), not \"colon\"", false},
        BadCase{"fields_one", {"create", "w", "-o", "p", "--fields", "2"},
                "--fields takes 2 or 3 column numbers (String #1, String #2 and the image), not 1", false},
        BadCase{"fields_zero", {"create", "w", "-o", "p", "--fields=0,1"},
                "--fields takes 2 or 3 column numbers from 1, such as 1,2 or 2,3,5, not \"0,1\"", false},
        BadCase{"furigana_word", {"create", "w", "-o", "p", "--furigana", "kana"},
                "--furigana takes kanji, reading or both, not \"kana\"", false},
        BadCase{"image_size", {"create", "w", "-o", "p", "--image-size", "big"},
                "--image-size takes a width and a height from 16 to 4096, such as 320x240, not \"big\"", false},
        BadCase{"header_row_value", {"create", "w", "-o", "p", "--header-row=yes"}, "--header-row takes no value", false},
        BadCase{"media_only_for_create", {"dump", "p", "--media", "m"}, "--media is not an option of dump", true},
        BadCase{"fields_only_for_create", {"set", "p", "--fields", "1,2"}, "--fields is not an option of set", true},
        BadCase{"a_lone_word_is_no_file", {"frobnicate"}, "unknown command \"frobnicate\"", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Without -o, the output is made from the input's name, in the same folder.
TEST(CommandLine, CreateWithoutAnOutputWritesThePackBesideTheInput) {
  // An extension is replaced, whichever it is, and a name without one gets ".pac" added:
  // "words.txt" gives "words.pac", "list" gives "list.pac". Both kinds of slash are kept as they
  // were typed.
  const std::pair<const char*, const char*> cases[] = {
      {"words.txt", "words.pac"}, {"C:\\decks\\French.apkg", "C:\\decks\\French.pac"}, {"/home/ana/list", "/home/ana/list.pac"}};
  for (const auto& [input, pack] : cases) {
    // A new command and problem for each row, so nothing left from the row before can make a check
    // pass.
    ToolCommand c;
    CommandLineProblem p;
    ASSERT_TRUE(ParseCommandLine({"create", input}, c, p)) << input << ": " << p.what;
    EXPECT_EQ(c.output, pack);
  }
}

TEST(CommandLine, CreateTakesTheReadingOptions) {
  ToolCommand c;
  CommandLineProblem p;
  ASSERT_TRUE(ParseCommandLine({"create", "deck.txt", "-o", "d.pac", "--separator", "Semicolon", "--fields=2,4,8",
                                "--header-row", "--furigana", "kanji", "--media", "collection.media",
                                "--image-size=640x480", "--label1", "Front"},
                               c, p))
      << p.what;
  EXPECT_EQ(c.list.separator, "Semicolon");
  // By the message in the Bad table these are the columns of String #1, String #2 and the image,
  // in that order. The extra parentheses keep the macro from splitting its arguments at the commas
  // inside the braces.
  EXPECT_EQ(c.list.fields, (std::vector<int>{2, 4, 8}));
  EXPECT_TRUE(c.list.headerRow);
  EXPECT_EQ(c.list.furigana, Furigana::kanji);
  // Only the label that was given is listed; a missing --label2 adds no empty place.
  EXPECT_EQ(c.list.labels, (std::vector<std::string>{"Front"}));
  EXPECT_EQ(c.media, "collection.media");
  // "640x480" is cut at the x into width and height; comparing them as a pair shows both numbers
  // when one is wrong.
  EXPECT_EQ((std::pair{c.pictureBox.width, c.pictureBox.height}), (std::pair{640, 480}));
  // A command was named, so this is not the dropped file that the test further down describes.
  EXPECT_FALSE(c.dropped);
}

// A single file name given without a command, with the command and the output that must be worked
// out from it.
struct DroppedCase {
  const char* name;
  std::string file;
  ToolCommandName command;
  std::string output;
};

// Windows Explorer starts a program with the path of the file dropped on it as an argument, so no
// command is named. The parser then chooses one by the extension: a pack is shown with info,
// anything else here goes to create.
TEST(CommandLine, AnExistingFileAloneIsWhatExplorerPassesForADroppedFile) {
  // Only the last extension is replaced ("deck.v2.csv" gives "deck.v2.pac"), a dot in a folder's
  // name does not count ("dir.d/list"), and a name that starts with its only dot has no extension
  // ("./.words.pac"). ".PAC" in capitals is a pack as well, and info has no output.
  const DroppedCase cases[] = {
      {"word_list", "C:\\Users\\Ana\\Mots.txt", ToolCommandName::create, "C:\\Users\\Ana\\Mots.pac"},
      {"csv", "/home/ana/deck.v2.csv", ToolCommandName::create, "/home/ana/deck.v2.pac"},
      {"no_extension", "dir.d/list", ToolCommandName::create, "dir.d/list.pac"},
      {"dot_name", "./.words", ToolCommandName::create, "./.words.pac"},
      {"a_pack", "C:\\Packs\\Greek.PAC", ToolCommandName::info, ""},
  };
  for (const DroppedCase& d : cases) {
    ToolCommand c;
    CommandLineProblem p;
    // The parser asks this function whether a file is there, so the test needs no files on the
    // disk and paths of either system work everywhere.
    const auto isFile = [&](const std::string& name) { return name == d.file; };
    ASSERT_TRUE(ParseCommandLine({d.file}, c, p, isFile)) << d.name << ": " << p.what;
    EXPECT_TRUE(c.dropped) << d.name;
    EXPECT_EQ(c.name, d.command) << d.name;
    EXPECT_EQ(c.file, d.file) << d.name;
    EXPECT_EQ(c.output, d.output) << d.name;
  }
}

// When the file is not there, the message depends on how the name looks: one with folders and an
// extension is reported as a missing file, a bare word such as "crate" as a mistyped command.
TEST(CommandLine, ALoneNameThatIsNoFileGetsTheUsage) {
  const auto noFile = [](const std::string&) { return false; };
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Users\\Ana\\Mots.txt", "\"C:\\Users\\Ana\\Mots.txt\" is not a command, nor a file that is there"},
      {"crate", "unknown command \"crate\""},
  };
  for (const auto& [arg, what] : cases) {
    ToolCommand c;
    CommandLineProblem p;
    EXPECT_FALSE(ParseCommandLine({arg}, c, p, noFile)) << arg;
    EXPECT_EQ(p.what, what);
    EXPECT_TRUE(p.usage) << arg;
  }
}

// Each --tag adds to the list in the order given, in either spelling, and does not replace the one
// before.
TEST(CommandLine, PackageChoicesAndFieldNames) {
  ToolCommand c;
  CommandLineProblem p;
  ASSERT_TRUE(ParseCommandLine({"create", "deck.apkg", "-o", "d.pac", "--deck", "French::Verbs", "--tag", "week1",
                                "--tag=week2", "--all", "--fields", "Front, Back"},
                               c, p))
      << p.what;
  EXPECT_EQ(c.anki.deck, "French::Verbs");
  EXPECT_EQ(c.anki.tags, (std::vector<std::string>{"week1", "week2"}));
  EXPECT_TRUE(c.anki.all);
  // --fields takes names as well as numbers and keeps them in separate lists, so names leave the
  // number list empty. The blank after the comma in "Front, Back" is not part of the second name.
  EXPECT_TRUE(c.list.fields.empty());
  EXPECT_EQ(c.list.fieldNames, (std::vector<std::string>{"Front", "Back"}));
  // The calls from here on reuse c and p, so each failure must replace the message of the last
  // one, not add to it.
  EXPECT_FALSE(ParseCommandLine({"create", "d.apkg", "-o", "d.pac", "--all=yes"}, c, p));
  EXPECT_EQ(p.what, "--all takes no value");
  EXPECT_FALSE(ParseCommandLine({"info", "d.apkg", "--deck", "x"}, c, p));
  EXPECT_EQ(p.what, "--deck is not an option of info");
  // Field names are compared without regard to case, so "Front" and "front" are the same field;
  // the message quotes them as typed.
  EXPECT_FALSE(ParseCommandLine({"create", "d.apkg", "-o", "d.pac", "--fields", "Front,front"}, c, p));
  EXPECT_EQ(p.what, "--fields names a field twice: \"Front,front\"");
}

}  // namespace
