// The commands of tovik-pack on real files: create and its errors (named with
// file and line, exit 2, no output written, an existing one left as it was),
// dump, set with exactly the settings dialog's rewrite, and the program
// itself with its exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "settings/pack_dialog_flows.h"
#include "settings/image_settings.h"
#include "support/recording_messages.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "material/pack_build.h"
#include "tools/tovik_pack/pack_dump.h"
#include "tools/tovik_pack/tool_commands.h"

namespace {

// What one run of the tool gives back. The two streams stay apart so that a test can tell a
// message meant for the user's output from a warning or an error.
struct Result {
  int code;
  std::string out;
  std::string err;
};

// Runs the tool inside the test process; args starts at the command, without a program name. The
// defaults work on the real disk. A test that needs a failure the disk will not give on request
// passes its own FileSystem or FileRewriter.
Result RunTool(const std::vector<std::string>& args, FileSystem& files = RealFileSystem(),
           FileRewriter& rewriter = RealFileRewriter()) {
  std::ostringstream out, err;
  ToolContext context{files, rewriter, out, err};
  // The run has to end before the streams are turned into strings, because the context holds the
  // streams themselves and the tool writes to them as it goes.
  int code = RunTovikPack(args, context);
  return {code, out.str(), err.str()};
}

// Names of the direct entries, without their folder. The order of directory_iterator is
// unspecified, so the names are sorted; lists compared with the result must be written in that
// same order, such as "words.pac" before "words.txt".
std::vector<std::string> FilesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The bytes a list should become, made by parsing, building and writing directly, without options
// or the tool's file handling. Tests of create compare the file on disk with this, so a difference
// points at the command and not at the pack format.
Bytes PackOf(const std::string& text) {
  WordList list;
  InputProblem problem;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
  // Bytes cannot do.
  EXPECT_TRUE(ParseWordList(text, list, problem)) << problem.what;
  CPackDoc doc;
  BuildPack(list, {}, doc);
  return doc.Write();
}

// Brings pack bytes to the type TempDir::Read is compared in. Built from the iterator pair, the
// string keeps zero bytes and does not end at the first one.
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Standard error without its warning lines (kWords names a picture that the
// tests do not provide).
std::string WithoutWarnings(const std::string& err) {
  std::string kept;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    // One past the newline, so that a kept line keeps its line end; a last line without one runs
    // to the end of the text. For "a: warning: b\nc\n" the first round takes 0 to 14 and drops it,
    // the second takes 14 to 16 and keeps "c\n".
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(start, end - start);
    if (line.find(": warning: ") == std::string::npos) kept += line;
    start = end;
  }
  return kept;
}

// The first row has an image name and the second has none, so both shapes of a row are covered.
// The name has no picture behind it: create still makes the pack and keeps the name in it, with a
// warning on standard error.
const std::string kWords = "#title:Animals\n#label1:English\n#label2:French\ncat\tchat\tcat\ndog\tchien\n";

TEST(Create, WritesThePackAndSaysSo) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), kWords);
  Result r = RunTool({"create", dir.File("words.txt"), "-o", dir.File("words.pac")});
  EXPECT_EQ(r.code, kExitDone) << r.err;
  EXPECT_EQ(r.out, "Wrote " + dir.File("words.pac") + ": 2 pairs.\n");
  // Compared byte for byte with a pack built without the tool, so that title, labels, default
  // preferences and pairs are all covered by one check.
  EXPECT_EQ(TempDir::Read(dir.File("words.pac")), S(PackOf(kWords)));
  // The complete folder listing also shows that writing left no temporary file beside the pack.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"words.pac", "words.txt"}));
}

// The title is given both in the list and as an option, and the option must win; label1 comes from
// the list alone and must stay. Both spellings of an option are used, the value as the next
// argument and the value after an equals sign.
TEST(Create, OptionsWinOverHeaderLines) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), kWords);
  Result r = RunTool({"create", dir.File("words.txt"), "-o", dir.File("w.pac"), "--title", "Ζώα", "--min-time1=9"});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  CPackDoc doc;
  std::string bytes = TempDir::Read(dir.File("w.pac"));
  ASSERT_TRUE(doc.Read(Bytes(bytes.begin(), bytes.end())));
  // Greek letters have to arrive as wide text, while the plain English label below compares equal
  // to a narrow one.
  EXPECT_EQ(doc.FindHeader()->titleLine, PackText::Wide(u"Ζώα"));
  EXPECT_EQ(doc.FindHeader()->label1, PackText("English"));
  EXPECT_EQ(doc.FindHeader()->minTime1, 9);
}

TEST(Create, ReplacesAnExistingPackWholly) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), kWords);
  TempDir::Write(dir.File("w.pac"), std::string(500, 'x'));  // longer than the new pack
  ASSERT_EQ(RunTool({"create", dir.File("words.txt"), "-o", dir.File("w.pac")}).code, kExitDone);
  // Had the new bytes been laid over the old file without shortening it, the end of the 500 x
  // would still follow them and the comparison would fail.
  EXPECT_EQ(TempDir::Read(dir.File("w.pac")), S(PackOf(kWords)));
}

// One faulty list and the complaint it must cause. The name becomes part of the test's name, where
// GoogleTest accepts only letters, digits and underscores.
struct BadInput {
  const char* name;
  std::string text;
  std::string message;  // after "tovik-pack: FILE"
};

class CreateRefuses : public testing::TestWithParam<BadInput> {};

TEST_P(CreateRefuses, NamesFileAndLineAndWritesNothing) {
  // Both starting points matter: without an output the refusal must not create one, and with an
  // output the old bytes must survive. Each round has its own folder, so nothing carries over from
  // the first to the second.
  for (bool existing : {false, true}) {
    TempDir dir;
    TempDir::Write(dir.File("in.txt"), GetParam().text);
    if (existing) TempDir::Write(dir.File("out.pac"), "old pack");
    Result r = RunTool({"create", dir.File("in.txt"), "-o", dir.File("out.pac")});
    EXPECT_EQ(r.code, kExitBadInput);
    // The whole of standard error is compared, so a second message or a warning beside the refusal
    // would fail the test too.
    EXPECT_EQ(r.err, "tovik-pack: " + dir.File("in.txt") + GetParam().message + "\n");
    EXPECT_EQ(r.out, "");
    if (existing) {
      EXPECT_EQ(TempDir::Read(dir.File("out.pac")), "old pack");
    }
    // Written in sorted order, as FilesIn returns it: "in.txt" comes before "out.pac".
    std::vector<std::string> left = {"in.txt"};
    if (existing) left.push_back("out.pac");
    EXPECT_EQ(FilesIn(dir), left);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Create, CreateRefuses,
    testing::Values(
        BadInput{"one_column", "a\tb\nc\n",
                 ":2: a row with one column; a pair takes String #1, String #2 and an optional image name; "
                 "no pack was written"},
        BadInput{"number_out_of_range", "#title:x\n#min-time2:1000\na\tb\n",
                 ":2: min-time2 takes a number from 0 to 999, not \"1000\"; no pack was written"},
        BadInput{"quote_not_closed", "a;b\n\n\"c;d\n", ":3: a quoted field or value is never closed; no pack was written"},
        BadInput{"no_pairs", "#title:x\n\n", ": holds no pairs; a pack needs at least one, so none was written"},
        BadInput{"empty_file", "", ": holds no pairs; a pack needs at least one, so none was written"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A learner's material: spreadsheets, Anki exports with pictures ----

CPackDoc ReadPack(const std::string& path) {
  CPackDoc doc;
  std::string bytes = TempDir::Read(path);
  // A read that fails is recorded here with the path, and the document is returned all the same,
  // since a function with a return value cannot use ASSERT.
  EXPECT_TRUE(doc.Read(Bytes(bytes.begin(), bytes.end()))) << path;
  return doc;
}

// The pairs in key order as UTF-8 rows of String #1, String #2 and image name. It needs a pack
// with a header and with all keys from 1 to pairCount present, because what the lookups return is
// used without a check; a pack with gaps cannot be passed here.
std::vector<std::vector<std::string>> PairsOf(const CPackDoc& doc) {
  std::vector<std::vector<std::string>> pairs;
  // The counter is an int although keys are 16 bits wide. In a full pack pairCount is 32767, the
  // largest 16-bit value, so a 16-bit counter could not get past it to end the loop.
  for (int key = 1; key <= doc.FindHeader()->pairCount; ++key) {
    const PackPair* pair = doc.FindPair(static_cast<std::int16_t>(key));
    pairs.push_back({Utf8FromPackText(pair->string1), Utf8FromPackText(pair->string2), Utf8FromPackText(pair->imageName)});
  }
  return pairs;
}

TEST(Create, ASpreadsheetCsvWithItsColumnNamesSkipped) {
  TempDir dir;
  // Typical marks of a spreadsheet export in one file: a UTF-8 byte order mark, semicolons as
  // separators, CRLF line ends, and a quoted field that holds a semicolon. The mark must not end
  // up in the first field, nor the inner semicolon split the third row into three fields.
  TempDir::Write(dir.File("words.csv"), "\xEF\xBB\xBFWord;Translation\r\nle chat;the cat\r\n\"la f\xC3\xAAte; le bal\";the party\r\n");
  Result r = RunTool({"create", dir.File("words.csv"), "-o", dir.File("words.pac"), "--header-row"});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(PairsOf(ReadPack(dir.File("words.pac"))),
            (std::vector<std::vector<std::string>>{{"le chat", "the cat", ""}, {"la fête; le bal", "the party", ""}}));
  // Without --header-row the row of column names is told and gives the labels.
  r = RunTool({"create", dir.File("words.csv"), "-o", dir.File("words.pac")});
  // The same list without the option still ends well: a row taken for column names is a warning
  // and not an error. This run writes over the pack of the first one.
  EXPECT_EQ(r.code, kExitDone);
  EXPECT_EQ(r.err, "tovik-pack: " + dir.File("words.csv") + ":1: warning: the first row (\"Word\", \"Translation\") names "
                   "the columns: it is left out, and gives the labels of String #1 and String #2\n");
  // Two pairs and not three: the row "Word", "Translation" has not become a pair.
  EXPECT_EQ(PairsOf(ReadPack(dir.File("words.pac"))).size(), 2u);
}

TEST(Create, AWindows1252ListIsReadAsSuchAndSaysSo) {
  TempDir dir;
  // Byte E9 followed by a comma is not valid UTF-8, which is what rules that encoding out. Byte 80
  // tells Windows-1252 from Latin-1: it is the euro sign in the first and a control character in
  // the second.
  TempDir::Write(dir.File("in.txt"), "caf\xE9,coffee\r\n\x80,euro\r\n");
  Result r = RunTool({"create", dir.File("in.txt"), "-o", dir.File("out.pac")});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  EXPECT_NE(r.err.find(dir.File("in.txt") + ": warning: the text is not UTF-8; it was read as Windows-1252"), std::string::npos)
      << r.err;
  EXPECT_EQ(PairsOf(ReadPack(dir.File("out.pac"))),
            (std::vector<std::vector<std::string>>{{"café", "coffee", ""}, {"€", "euro", ""}}));
}

// The list is read from the sample deck, the pictures from a media folder in the temporary
// directory, and the results go to a third folder. With the three apart, a picture that is found
// or written in the wrong place shows up.
TEST(Create, AnAnkiExportWithPicturesBecomesACleanPack) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "media");
  // The sample deck of the source tree (this file is tests/unit/ in it).
  const std::string source =
      (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "samples/anki-deck/").string();
  for (const char* picture : {"soleil.jpg", "pomme.png", "montagne.gif"})
    std::filesystem::copy_file(source + "collection.media/" + picture, dir.path() / "media" / picture);
  // The output folder is made beforehand, so the test does not depend on whether create would make
  // it.
  std::filesystem::create_directories(dir.path() / "pack");
  Result r = RunTool({"create", source + "French.txt", "-o", dir.File("pack/french.pac"), "--media", dir.File("media"),
                      "--image-size", "160x120"});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Wrote " + dir.File("pack/french.pac") + ": 5 pairs and 3 pictures.\n");
  // Pictures of three formats all end up with a .bmp name, and a row without a picture has an
  // empty one. A line break inside a field is CR LF, and the space in the fourth row is a no-break
  // space (U+00A0), which must not turn into a plain one.
  EXPECT_EQ(PairsOf(ReadPack(dir.File("pack/french.pac"))),
            (std::vector<std::vector<std::string>>{
                {"le soleil", "the sun", "soleil.bmp"},
                {"la pomme", "the apple", "pomme.bmp"},
                {"La capitale de la France est [ville].", "La capitale de la France est Paris.\r\nthe capital of France", ""},
                {"la\u00A0montagne", "the mountain", "montagne.bmp"},
                {"日本(にほん)", "Japan", ""}}));
  for (const char* bitmap : {"soleil.bmp", "pomme.bmp", "montagne.bmp"}) {
    // The converted pictures are looked for beside the pack, not in the media folder they came
    // from.
    std::string bytes = TempDir::Read(dir.File(std::string("pack/") + bitmap));
    // Bytes up to 28 are read below, so a file that is too short has to stop the test here and not
    // be indexed past its end.
    ASSERT_GE(bytes.size(), 30u) << bitmap;
    EXPECT_EQ(bytes[28], 24) << bitmap;                               // bits per pixel
    // The cast matters where char is signed: a low byte of 200 would read as -56 and pass as at
    // most 160.
    EXPECT_LE(static_cast<unsigned char>(bytes[18]), 160) << bitmap;  // width (below 256)
  }
}

// Pictures in a subfolder of the list's folder are found there, with
// either separator; a name that leads out of it is not looked up (a plain
// list keeps the name, as dump gives it back).
TEST(Create, PicturesInASubfolderOfTheListsFolderAreFound) {
  TempDir dir;
  const std::string source =
      (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "samples/anki-deck/").string();
  std::filesystem::create_directories(dir.path() / "list" / "Bilder");
  std::filesystem::copy_file(source + "collection.media/pomme.png", dir.path() / "list" / "Bilder" / "pomme.png");
  // The picture does exist, one folder above the list. A warning about "../soleil.jpg" therefore
  // comes from where the name leads and not from a file that is absent.
  std::filesystem::copy_file(source + "collection.media/soleil.jpg", dir.path() / "soleil.jpg");
  // The first two rows name the same picture, once with a slash and once with a backslash (doubled
  // here just for the C++ literal).
  TempDir::Write(dir.File("list/words.csv"),
                 "der Apfel,la pomme,Bilder/pomme.png\ndie Birne,la poire,Bilder\\pomme.png\n"
                 "die Sonne,le soleil,../soleil.jpg\n");
  Result r = RunTool({"create", dir.File("list/words.csv"), "-o", dir.File("list/w.pac")});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  // Two pairs share one picture, so it is converted and counted once; the third pair adds none to
  // the count.
  EXPECT_EQ(r.out, "Wrote " + dir.File("list/w.pac") + ": 3 pairs and 1 picture.\n");
  EXPECT_NE(r.err.find("\"../soleil.jpg\""), std::string::npos) << r.err;
  EXPECT_EQ(PairsOf(ReadPack(dir.File("list/w.pac"))),
            (std::vector<std::vector<std::string>>{{"der Apfel", "la pomme", "pomme.bmp"},
                                                   {"die Birne", "la poire", "pomme.bmp"},
                                                   {"die Sonne", "le soleil", "../soleil.jpg"}}));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "list" / "pomme.bmp"));
  // Nothing was converted beside the outside picture either: the tool did not write out of the
  // list's folder.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "soleil.bmp"));
}

TEST(Create, AMissingPictureWarnsAndThePackIsMade) {
  TempDir dir;
  TempDir::Write(dir.File("in.txt"), "#separator:tab\n#html:true\nchat\tcat <img src=\"chat.jpg\">\n");
  Result r = RunTool({"create", dir.File("in.txt"), "-o", dir.File("out.pac"), "--media", dir.File("none")});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  EXPECT_EQ(r.err, "tovik-pack: " + dir.File("in.txt") + ":3: warning: the picture \"chat.jpg\" is not in " +
                       dir.File("none") + "/ or beside the list; the pair is made without it\n");
  // The img tag is gone and so is the space before it: "cat <img ...>" gives "cat" with an empty
  // image name.
  EXPECT_EQ(PairsOf(ReadPack(dir.File("out.pac"))), (std::vector<std::vector<std::string>>{{"chat", "cat", ""}}));
}

// The order of precedence when a pack is made again: an option or a header line of the list wins,
// and the old pack supplies what neither of them gives. Without this, adding a word to a list
// would reset what the user had set in the pack.
TEST(Create, KeepsThePreferencesOfThePackItReplaces) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), "#min-time2:3\ncat\tchat\n");
  ASSERT_EQ(RunTool({"create", dir.File("words.txt"), "-o", dir.File("w.pac")}).code, kExitDone);
  // These values differ from what the list gives, min-time2 being 8 here against 3 in the list, so
  // that afterwards one can tell where each value came from.
  ASSERT_EQ(RunTool({"set", dir.File("w.pac"), "--min-time1", "9", "--min-time2", "8", "--images", "off",
                     "--placement", "always"}).code, kExitDone);
  TempDir::Write(dir.File("words.txt"), "#min-time2:3\ncat\tchat\ndog\tchien\n");
  Result r = RunTool({"create", dir.File("words.txt"), "-o", dir.File("w.pac"), "--iterations-a", "2"});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  // The message lists just what came from the old pack. min-time2 is absent since the list sets
  // it, and iterations-a since the option does; iterations-b was in the old pack with its default
  // of 5 and counts as kept.
  EXPECT_EQ(r.out, "Wrote " + dir.File("w.pac") + ": 2 pairs.\nKept the preferences the pack had: min-time1 9, "
                   "iterations-b 5, images off, placement always.\n");
  const CPackDoc doc = ReadPack(dir.File("w.pac"));
  const PackHeader& h = *doc.FindHeader();
  // 9 is kept from the old pack, 3 is from the list (not the 8 that was set), 2 is from the
  // option, and 5 is kept.
  EXPECT_EQ((std::vector<int>{h.minTime1, h.minTime2, h.iterationsA, h.iterationsB}), (std::vector<int>{9, 3, 2, 5}));
  // The option's word "off" is stored in the pack as "false".
  EXPECT_EQ(h.imageDisplay, PackText("false"));
  EXPECT_EQ(h.imagePlacement, PackText("always"));
}

// A list of more pairs than a pack holds: its first 32767 with a warning
// that says how to have the rest, the rest from --from, or all of them in
// packs of 32767 with --split.
TEST(Create, ABigListGivesItsFirstPairsAndTheRestOnRequest) {
  TempDir dir;
  std::string text;
  // Two rows more than a pack holds. The number in each word lets the checks below see exactly
  // where a pack begins and ends.
  for (int i = 1; i <= 32769; ++i) text += "w" + std::to_string(i) + "\tv" + std::to_string(i) + "\n";
  TempDir::Write(dir.File("big.txt"), text);
  const std::string input = "tovik-pack: " + dir.File("big.txt");
  Result r = RunTool({"create", dir.File("big.txt"), "-o", dir.File("big.pac")});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  // 32769 pairs less the 32767 that fit leaves 2, and the next pack would start at 32767 + 1 =
  // 32768. The names for --split are derived from the -o path, with a number put before the
  // extension.
  EXPECT_EQ(r.err, input + ": warning: the file gives 32769 pairs and a pack holds at most 32767: this pack holds "
                   "pairs 1 to 32767, and 2 are left out; --from 32768 makes a pack of the pairs after them, --split "
                   "makes packs of them all (" + dir.File("big-1.pac") + ", " + dir.File("big-2.pac") + ", \u2026)\n");
  auto pairs = PairsOf(ReadPack(dir.File("big.pac")));
  ASSERT_EQ(pairs.size(), 32767u);
  EXPECT_EQ(pairs.back()[0], "w32767");

  // --from counts pairs from 1, so 32768 is the first pair the pack above left out.
  r = RunTool({"create", dir.File("big.txt"), "-o", dir.File("rest.pac"), "--from", "32768"});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  EXPECT_EQ(PairsOf(ReadPack(dir.File("rest.pac"))),
            (std::vector<std::vector<std::string>>{{"w32768", "v32768", ""}, {"w32769", "v32769", ""}}));
  // Nothing follows pair 32769, so the hint no longer offers another --from and goes straight on
  // to --split. The 32767 left out are the pairs before the start.
  EXPECT_NE(r.err.find("this pack holds pairs 32768 to 32769, and 32767 are left out; --split"), std::string::npos)
      << r.err;

  // With --split no pair is left out, hence no warning. The name given with -o serves as a
  // pattern: all-1.pac and all-2.pac are written, and all.pac itself must not appear.
  r = RunTool({"create", dir.File("big.txt"), "-o", dir.File("all.pac"), "--split"});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Wrote " + dir.File("all-1.pac") + ": 32767 pairs.\nWrote " + dir.File("all-2.pac") + ": 2 pairs.\n");
  EXPECT_EQ(PairsOf(ReadPack(dir.File("all-1.pac"))).front()[0], "w1");
  EXPECT_EQ(PairsOf(ReadPack(dir.File("all-2.pac"))).back()[0], "w32769");
  EXPECT_FALSE(std::filesystem::exists(dir.File("all.pac")));

  // A start beyond the last pair is bad input, not a request for an empty pack, since a pack needs
  // at least one pair.
  r = RunTool({"create", dir.File("big.txt"), "-o", dir.File("none.pac"), "--from", "40000"});
  EXPECT_EQ(r.code, kExitBadInput);
  EXPECT_EQ(r.err, input + ": gives 32769 pairs, none from pair 40000 on; no pack was written\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.pac")));
}

// One file name without a command is what a program receives when a file is dropped on it. A word
// list becomes a pack beside it with the extension changed; a pack must be inspected and not taken
// for a list.
TEST(Create, AFileDroppedOnTheProgramBecomesThePackOfItsName) {
  TempDir dir;
  TempDir::Write(dir.File("Mots.txt"), kWords);
  Result r = RunTool({dir.File("Mots.txt")});
  ASSERT_EQ(r.code, kExitDone) << r.err;
  EXPECT_EQ(r.out, "Wrote " + dir.File("Mots.pac") + ": 2 pairs.\n");
  EXPECT_EQ(TempDir::Read(dir.File("Mots.pac")), S(PackOf(kWords)));
  r = RunTool({dir.File("Mots.pac")});  // a pack dropped: what info says
  EXPECT_EQ(r.code, kExitDone);
  EXPECT_TRUE(r.out.starts_with("pack: " + dir.File("Mots.pac") + "\n")) << r.out;
}

// Exit code and text differ in purpose: the code says that no session can run from this file, the
// text gives a command to copy. Both paths are in quotes so that the command still works for a
// folder with spaces in its name.
TEST(Info, OfAWordListSaysSoAndHowToMakeAPack) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), kWords);
  Result r = RunTool({"info", dir.File("words.txt")});
  EXPECT_EQ(r.code, kExitSessionStops);
  EXPECT_NE(r.out.find("This file is not a pack; it looks like a word list. Make a pack from it with:\n  tovik-pack "
                       "create \"" + dir.File("words.txt") + "\" -o \"" + dir.File("words.pac") + "\"\n"),
            std::string::npos)
      << r.out;
}

TEST(Create, RefusesAMissingInput) {
  TempDir dir;
  Result r = RunTool({"create", dir.File("none.txt"), "-o", dir.File("out.pac")});
  EXPECT_EQ(r.code, kExitBadInput);
  EXPECT_EQ(r.err, "tovik-pack: " + dir.File("none.txt") +
                       ": cannot be opened for reading (no such file); no pack was written\n");
  // The folder was empty and has to stay so: the output is not created before the input has been
  // read.
  EXPECT_TRUE(FilesIn(dir).empty());
}

TEST(Create, WillNotWriteOverItsInput) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), kWords);
  // The same file under another spelling. Comparing the two paths as plain strings would miss it,
  // and the list would be replaced by its own pack.
  Result r = RunTool({"create", dir.File("words.txt"), "-o", dir.path().string() + "/./words.txt"});
  EXPECT_EQ(r.code, kExitBadInput);
  EXPECT_EQ(TempDir::Read(dir.File("words.txt")), kWords);
}

TEST(Create, UnknownOptionGivesUsageAndWritesNothing) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), kWords);
  // Input and output are both usable here, so the unknown option is the one reason to stop, and it
  // has to be noticed before anything is written.
  Result r = RunTool({"create", dir.File("words.txt"), "-o", dir.File("w.pac"), "--colour", "red"});
  EXPECT_EQ(r.code, kExitBadInput);
  EXPECT_TRUE(r.err.starts_with("tovik-pack: unknown option \"--colour\"\nusage: tovik-pack create")) << r.err;
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"words.txt"}));
}

// Windows treats these names as devices in either letter case, with an extension and with a
// trailing space. On the system these tests run on they are ordinary file names, so the refusal
// must come from the name itself; otherwise the tool would create the file, and the last check
// would find it.
TEST(Create, RefusesDeviceNamesAsInputsAndOutputs) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), kWords);
  const std::string device = "names a device (such as NUL, CON or COM1), not a file; give a file's name\n";
  for (const char* name : {"NUL", "CON", "COM1", "nul.pac", "NUL ", "lpt1.txt"}) {
    // Every name is tried as the output of create, as its input, and as the pack of info and set.
    // The type is spelled out for the first list, and the others follow from it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"create", dir.File("words.txt"), "-o", dir.File(name)},
          {"create", dir.File(name), "-o", dir.File("w.pac")},
          {"info", dir.File(name)},
          {"set", dir.File(name), "--images", "off"}}) {
      Result r = RunTool(args);
      EXPECT_EQ(r.code, kExitBadInput) << name << " " << args[0];
      EXPECT_TRUE(r.err.ends_with(device)) << r.err;
    }
  }
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"words.txt"}));
}

// What -o does with each kind of existing output.
TEST(Create, WritesOnlyPlainFilesAndFollowsLinks) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), kWords);
  const std::string pack = S(PackOf(kWords));
  TempDir::Write(dir.File("target.pac"), "old");
  std::filesystem::create_symlink(dir.File("target.pac"), dir.File("link.pac"));
  ::mkfifo(dir.File("fifo.pac").c_str(), 0644);
  TempDir::Write(dir.File("protected.pac"), "kept");
  ::chmod(dir.File("protected.pac").c_str(), 0444);
  // A name that can be given with -o and what must come of it. The err member is the text after
  // the name, and an empty one means success.
  struct Case {
    std::string output;
    int code;
    std::string err;
  } cases[] = {
      {dir.File("new.pac"), kExitDone, ""},
      {dir.File("link.pac"), kExitDone, ""},
      {dir.File("fifo.pac"), kExitBadInput,
       ": cannot be written (it is a device or another thing that is not a plain file); nothing was written\n"},
      {"/dev/full", kExitBadInput,
       ": cannot be written (it is a device or another thing that is not a plain file); nothing was written\n"},
      {"/dev/null", kExitBadInput,
       ": cannot be written (it is a device or another thing that is not a plain file); nothing was written\n"},
      {dir.File("protected.pac"), kExitBadInput, ": cannot be written (access denied); nothing was written\n"},
  };
  for (const Case& c : cases) {
    Result r = RunTool({"create", dir.File("words.txt"), "-o", c.output});
    EXPECT_EQ(r.code, c.code) << c.output;
    // The picture missing from kWords causes a warning whenever a pack is made, so warnings are
    // taken out before a success is compared with empty text.
    EXPECT_EQ(WithoutWarnings(r.err), c.err.empty() ? "" : "tovik-pack: " + c.output + c.err) << c.output;
  }
  EXPECT_EQ(TempDir::Read(dir.File("new.pac")), pack);
  // The link must still be a link and its target must hold the new pack. A rename onto the link's
  // own path would put a plain file in its place and leave the target old.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.pac")));
  EXPECT_EQ(TempDir::Read(dir.File("target.pac")), pack);
  // The pipe has no reader, and opening such a pipe for writing normally waits for one. That this
  // test ends at all shows that the kind of file is looked at first.
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo.pac")));
  // The device is still a device: it was not replaced by a pack file of the same name.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_EQ(TempDir::Read(dir.File("protected.pac")), "kept");
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"fifo.pac", "link.pac", "new.pac", "protected.pac", "target.pac",
                                                    "words.txt"}));
}

TEST(Inputs, WithoutEndOrTooLargeAreRefusedBeforeReading) {
  TempDir dir;
  std::string big = dir.File("big.pac");
  // resize_file needs a file that exists, so the left side of the comma creates an empty one and
  // the right side passes its path on. The size is one byte over the limit, the smallest that must
  // be refused.
  std::filesystem::resize_file((TempDir::Write(big, ""), big), kMaxFileBytes + 1);  // sparse
  const std::string large = "it is larger than 1 GiB, more than any pack or word list can be";
  const std::string device = "it is a device or another thing that is not a plain file";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string what;  // in the message
  } cases[] = {
      {{"info", "/dev/zero"}, kExitSessionStops, device},
      {{"create", "/dev/zero", "-o", dir.File("w.pac")}, kExitBadInput, device},
      {{"dump", "/dev/zero"}, kExitBadInput, device},
      {{"info", big}, kExitSessionStops, large},
      {{"create", big, "-o", dir.File("w.pac")}, kExitBadInput, large},
      {{"set", big, "--images", "off"}, kExitBadInput, large},
  };
  for (const Case& c : cases) {
    // Even with pipes allowed as inputs, a device is refused. /dev/zero has no end, so a tool that
    // began to read it to its end would not come back.
    Result r = RunTool(c.args, RealFileSystem(ReadKinds::filesAndPipes));
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args[1];
    // Both streams are searched, because the commands do not all report a refusal in the same
    // place; the exit code is what tells info's answer from an error.
    EXPECT_NE((r.out + r.err).find(c.what), std::string::npos) << r.out << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("w.pac")));
}

// Reads that run out of memory, as a huge input once did.
class ExhaustedMemory final : public FileSystem {
 public:
  // Both methods throw, so a command runs into the exception whether it reads or writes first.
  FileCause ReadAll(const std::string&, Bytes&, bool*) override { throw std::bad_alloc(); }
  WriteOutcome CreateAndWrite(const std::string&, const Bytes&) override { throw std::bad_alloc(); }
};

TEST(Inputs, RunningOutOfMemoryEndsWithAMessageNotAnAbort) {
  TempDir dir;
  // The files named below are not created: this file system throws before it would look for them.
  ExhaustedMemory memory;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"info", dir.File("p.pac")},
                                               {"create", dir.File("w.txt"), "-o", dir.File("w.pac")}}) {
    Result r = RunTool(args, memory);
    // RunTovikPack must catch the exception itself. If it let std::bad_alloc through, RunTool
    // would not return and the test would fail on the exception.
    EXPECT_EQ(r.code, kExitBadInput);
    EXPECT_EQ(r.err, "tovik-pack: out of memory; nothing was written\n");
  }
}

TEST(Info, MentionsTemporaryFilesLeftByAnInterruptedRewrite) {
  TempDir dir;
  TempDir::Write(dir.File("p.pac"), S(PackOf(kWords)));
  // The temporary file of a rewrite carries the pack's full name in front, and that is how info
  // assigns it. The second one belongs to other.pac and must be neither mentioned nor removed.
  TempDir::Write(dir.File("p.pac.~0123abcd.tmp"), "half a pack");
  TempDir::Write(dir.File("other.pac.~0123abcd.tmp"), "another pack's");
  Result r = RunTool({"info", dir.File("p.pac")});
  EXPECT_NE(r.out.find("warning: the temporary file p.pac.~0123abcd.tmp beside the pack is left from an interrupted "
                       "rewrite of it; the next rewrite (set, or the settings dialog's OK) removes it\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("other.pac"), std::string::npos);
  // info just reports the leftover; the next rewrite of the same pack clears it away, and the
  // other pack's file stays.
  EXPECT_EQ(RunTool({"set", dir.File("p.pac"), "--images", "off"}).code, kExitDone);
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"other.pac.~0123abcd.tmp", "p.pac"}));
}

TEST(Create, AFullDiskLeavesTheOldPackAndNoTemporaryFile) {
  SmallDisk disk("64k");
  // Mounting needs rights that many machines do not give a test, so the test is skipped there and
  // does not count as failed.
  if (!disk.ok()) GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  std::string words;
  for (int i = 0; i < 4000; ++i) words += "word" + std::to_string(i) + "\tmot" + std::to_string(i) + "\n";
  // The 4000 rows make 65,780 bytes of text. The first 20,000 of them are put on the 64k disk to
  // use up room, so at most 45,536 bytes are left, too few for the pack of all the rows.
  TempDir::Write(disk.File("words.txt"), words.substr(0, 20000));
  TempDir::Write(disk.File("w.pac"), "old pack");
  // The list itself lies on another disk: just the writing should run out of room, not the set-up.
  TempDir elsewhere;
  TempDir::Write(elsewhere.File("words.txt"), words);
  Result r = RunTool({"create", elsewhere.File("words.txt"), "-o", disk.File("w.pac")});
  EXPECT_EQ(r.code, kExitBadInput);
  EXPECT_EQ(r.err, "tovik-pack: " + disk.File("w.pac") + ": cannot be written (the disk is full); nothing was written\n");
  EXPECT_EQ(TempDir::Read(disk.File("w.pac")), "old pack");
  // The same listing as FilesIn makes, written out because that function takes a TempDir. It must
  // show the two files from before and no half-written third.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"w.pac", "words.txt"}));
}

TEST(Create, AnOutputThatCannotBeReplacedLeavesNoTemporaryFile) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), kWords);
  // The output's name belongs to a folder that is not empty, which a file cannot replace. The
  // folder inside it also shows afterwards that nothing was cleared to make room.
  std::filesystem::create_directories(dir.path() / "w.pac" / "inside");
  Result r = RunTool({"create", dir.File("words.txt"), "-o", dir.File("w.pac")});
  EXPECT_EQ(r.code, kExitBadInput);
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"w.pac", "words.txt"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "w.pac" / "inside"));
}

TEST(Dump, WritesTheTextToStandardOutputOrAFile) {
  TempDir dir;
  TempDir::Write(dir.File("w.pac"), S(PackOf(kWords)));
  Result r = RunTool({"dump", dir.File("w.pac")});
  EXPECT_EQ(r.code, kExitDone);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("#separator:tab\n#html:false\n#title:Animals\n")) << r.out;
  EXPECT_TRUE(r.out.ends_with("\ncat\tchat\tcat\ndog\tchien\n")) << r.out;

  // A result of its own, since the text of the first dump is still needed: the file must hold
  // exactly what went to standard output, and standard output must then stay empty.
  Result toFile = RunTool({"dump", dir.File("w.pac"), "-o", dir.File("w.txt")});
  EXPECT_EQ(toFile.code, kExitDone);
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(TempDir::Read(dir.File("w.txt")), r.out);
  // ... and create of it gives the pack back.
  ASSERT_EQ(RunTool({"create", dir.File("w.txt"), "-o", dir.File("again.pac")}).code, kExitDone);
  // The round trip is checked on bytes and not just on pairs, so the dumped header lines have to
  // carry the labels and preferences as well.
  EXPECT_EQ(TempDir::Read(dir.File("again.pac")), TempDir::Read(dir.File("w.pac")));
}

TEST(Dump, NotesWhatWillNotComeBackOnStandardError) {
  TempDir dir;
  CPackDoc doc;
  // The pack is put together by hand, because rows of a word list are numbered without gaps. The
  // header promises 3 pairs, and just keys 1 and 3 are filled.
  doc.m_headerMap.Set(1, HeaderFromSettings({}, 3));
  doc.m_pairMap.Set(1, PackPair{"", "a", "b"});
  doc.m_pairMap.Set(3, PackPair{"", "c", "d"});
  TempDir::Write(dir.File("gap.pac"), S(doc.Write()));
  Result r = RunTool({"dump", dir.File("gap.pac")});
  EXPECT_EQ(r.code, kExitDone);
  // The dump writes the pairs it finds one after the other. If a pack were made from this text,
  // "c" would have key 2 and no longer 3, which is what the note warns of.
  EXPECT_TRUE(r.out.ends_with("a\tb\nc\td\n")) << r.out;
  EXPECT_EQ(r.err, "tovik-pack: " + dir.File("gap.pac") +
                       ": note: pair(s) 2 are missing; the rows after a gap take the next numbers "
                       "(create will not give the same pack back)\n");
}

TEST(Dump, RefusesAPackItCannotRead) {
  TempDir dir;
  // Cut within the data, so the read starts well and then runs out. The output file already exists
  // and must keep its text, so the pack has to be read before the output is touched.
  TempDir::Write(dir.File("cut.pac"), S(PackOf(kWords)).substr(0, 30));
  TempDir::Write(dir.File("out.txt"), "kept");
  Result r = RunTool({"dump", dir.File("cut.pac"), "-o", dir.File("out.txt")});
  EXPECT_EQ(r.code, kExitBadInput);
  EXPECT_TRUE(r.err.find("cannot be read to its end") != std::string::npos) << r.err;
  EXPECT_EQ(TempDir::Read(dir.File("out.txt")), "kept");
  EXPECT_EQ(RunTool({"dump", dir.File("none.pac")}).code, kExitBadInput);
}

// What the user does in the settings dialog between its load and OK.
using DialogChange = void (*)(PackDialogValues&, ImageControls&);

// The dialog's own load and save, for the bytes set must give.
std::string DialogSave(const std::string& path, DialogChange change) {
  // Stands in for the message boxes of the dialog, so that load and save run without a user.
  RecordingMessages messages;
  PackDialogValues values;
  values.m_strPackPath = path;
  LoadFromPack(values, RealFileSystem(), messages);
  // The dialog holds the image settings as a tick and a choice, not as the words stored in the
  // pack. They are derived from the loaded values, so this has to come after the load and before
  // the change.
  ImageControls controls = ImageControlsFor(values.m_preferences.imageDisplay, values.m_preferences.imagePlacement);
  change(values, controls);
  // Saving writes over the file at the path, which is why the caller gives the dialog a copy of
  // its own.
  EXPECT_EQ(SaveToPack(values, controls, RealFileSystem(), RealFileRewriter(), messages), PackFlowResult::done);
  return TempDir::Read(path);
}

// One run of set paired with the same action in the dialog. inDialog is a plain function pointer,
// so the lambdas in the table cannot capture anything.
struct SetCase {
  const char* name;
  std::string header;  // header lines of the pack set works on
  std::vector<std::string> options;
  DialogChange inDialog;
};

class Set : public testing::TestWithParam<SetCase> {};

TEST_P(Set, GivesTheBytesOfTheSettingsDialog) {
  TempDir dir;
  // The Greek row brings wide strings into the pack next to narrow ones, so the comparison also
  // covers how both kinds are written back.
  std::string pack = S(PackOf(GetParam().header + "cat\tchat\tcat\ndog\tchien\nα\tβ\n"));
  CPackDoc doc;
  ASSERT_TRUE(doc.Read(Bytes(pack.begin(), pack.end())));
  if (GetParam().header.empty()) doc.FindHeader()->imagePlacement = "sideways";  // a word only another maker writes
  // Extra bytes after the end of the pack. The test does not say what becomes of them, just that
  // tool and dialog treat them alike.
  pack = S(doc.Write()) + "tail";
  TempDir::Write(dir.File("tool.pac"), pack);
  // Two equal copies, since both the tool and the dialog rewrite their file in place.
  TempDir::Write(dir.File("dialog.pac"), pack);
  std::vector<std::string> args = {"set", dir.File("tool.pac")};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  Result r = RunTool(args);
  ASSERT_EQ(r.code, kExitDone) << r.err;
  EXPECT_EQ(r.out, "Wrote the preferences into " + dir.File("tool.pac") + ".\n");
  std::string expected = DialogSave(dir.File("dialog.pac"), GetParam().inDialog);
  EXPECT_EQ(TempDir::Read(dir.File("tool.pac")), expected);
  // Guards against a comparison that proves nothing: if neither side had changed its copy, the two
  // would be equal as well.
  EXPECT_NE(expected, pack);
}

// Cases with an empty header start from the placement word "sideways", the others from a setting
// in the list. The case with an empty dialog change expects a rewrite all the same, because load
// and OK alone already alter such a pack. The last case sets all six options and takes 0 and 999,
// the ends of the number range.
INSTANTIATE_TEST_SUITE_P(
    Set, Set,
    testing::Values(
        SetCase{"one_number", "#min-time1:3\n", {"--min-time1", "12"},
                [](PackDialogValues& v, ImageControls&) { v.m_preferences.minTime1 = 12; }},
        SetCase{"images_off_leaves_a_shorter_header", "", {"--images", "off"},
                [](PackDialogValues&, ImageControls& c) { c.displayChecked = false; }},
        SetCase{"images_on", "#images:off\n", {"--images=on"},
                [](PackDialogValues&, ImageControls& c) { c.displayChecked = true; }},
        SetCase{"placement", "", {"--placement", "inRunB"},
                [](PackDialogValues&, ImageControls& c) { c.placement = ImagePlacementChoice::atTopInRunB; }},
        SetCase{"one_option_still_normalises_the_rest", "", {"--images", "on"}, [](PackDialogValues&, ImageControls&) {}},
        SetCase{"everything", "#placement:always\n",
                {"--min-time1", "0", "--min-time2", "999", "--iterations-a", "1", "--iterations-b", "2", "--images",
                 "off", "--placement", "inRunA"},
                [](PackDialogValues& v, ImageControls& c) {
                  v.m_preferences.minTime1 = 0;
                  v.m_preferences.minTime2 = 999;
                  v.m_preferences.iterationsA = 1;
                  v.m_preferences.iterationsB = 2;
                  c.displayChecked = false;
                  c.placement = ImagePlacementChoice::atTopInRunA;
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetNumbers, AllFourReachThePack) {
  TempDir dir;
  TempDir::Write(dir.File("p.pac"), S(PackOf("a\tb\n")));
  // Four different numbers, so two options that were swapped on their way into the header would
  // show.
  ASSERT_EQ(RunTool({"set", dir.File("p.pac"), "--min-time1", "1", "--min-time2", "2", "--iterations-a", "3",
                 "--iterations-b", "4"})
                .code,
            kExitDone);
  CPackDoc doc;
  std::string bytes = TempDir::Read(dir.File("p.pac"));
  ASSERT_TRUE(doc.Read(Bytes(bytes.begin(), bytes.end())));
  const PackHeader& h = *doc.FindHeader();
  EXPECT_EQ((std::vector<int>{h.minTime1, h.minTime2, h.iterationsA, h.iterationsB}), (std::vector<int>{1, 2, 3, 4}));
}

TEST(SetNumbers, AValueTheDialogRefusesMustBeGiven) {
  TempDir dir;
  CPackDoc doc;
  doc.m_headerMap.Set(1, HeaderFromSettings({}, 1));
  // A word list cannot bring this number in, as its range starts at 0, so it is put straight into
  // the document.
  doc.FindHeader()->iterationsB = -4;
  doc.m_pairMap.Set(1, PackPair{"", "a", "b"});
  const std::string pack = S(doc.Write());
  TempDir::Write(dir.File("p.pac"), pack);
  // The option given is valid, yet the command is refused: set saves all preferences as the dialog
  // does, and the stored -4 would fail the dialog's check. The pack must not be changed halfway.
  Result refused = RunTool({"set", dir.File("p.pac"), "--min-time1", "3"});
  EXPECT_EQ(refused.code, kExitBadInput);
  EXPECT_EQ(refused.err, "tovik-pack: " + dir.File("p.pac") +
                             ": iterations-b is -4, which the settings dialog does not take (\"Please enter an integer "
                             "between 0 and 999.\"); give --iterations-b 0 to 999. The pack is as it was\n");
  EXPECT_EQ(TempDir::Read(dir.File("p.pac")), pack);
  // Giving the bad value anew is the way out: the 4 takes the place of the -4 before the check.
  EXPECT_EQ(RunTool({"set", dir.File("p.pac"), "--iterations-b", "4"}).code, kExitDone);
}

TEST(SetNumbers, NoIterationsInEitherRunAreRefused) {
  TempDir dir;
  const std::string pack = S(PackOf("a\tb\n"));
  TempDir::Write(dir.File("p.pac"), pack);
  // Each 0 is within 0 to 999, so it is the two together that are refused. The last line of the
  // test shows the nearest allowed values, 0 and 1.
  Result refused = RunTool({"set", dir.File("p.pac"), "--iterations-a", "0", "--iterations-b", "0"});
  EXPECT_EQ(refused.code, kExitBadInput);
  EXPECT_EQ(refused.err, "tovik-pack: " + dir.File("p.pac") +
                             ": iterations-a and iterations-b are both 0, which the settings dialog does not take "
                             "(\"Please enter an integer between 1 and 999.\"): a session would show no pair. The "
                             "pack is as it was\n");
  EXPECT_EQ(TempDir::Read(dir.File("p.pac")), pack);
  EXPECT_EQ(RunTool({"set", dir.File("p.pac"), "--iterations-a", "0", "--iterations-b", "1"}).code, kExitDone);
}

TEST(Set, WithoutAnOptionChangesNothingAndSaysWhatItTakes) {
  TempDir dir;
  const std::string pack = S(PackOf(kWords)) + "tail";
  TempDir::Write(dir.File("p.pac"), pack);
  // No option is an error and not a rewrite with unchanged values: such a rewrite could alter the
  // file, as the Set cases above show for a pack with an unknown placement word.
  Result r = RunTool({"set", dir.File("p.pac")});
  EXPECT_EQ(r.code, kExitBadInput);
  EXPECT_NE(r.err.find("set changes nothing without an option; give one or more of --min-time1 N"), std::string::npos)
      << r.err;
  EXPECT_EQ(TempDir::Read(dir.File("p.pac")), pack);
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"p.pac"}));
}

class RefusingRewriter final : public FileRewriter {
 public:
  // Reports that the pack could not be opened because another program holds it, without touching
  // the disk. This gives the tests a locked file on a system where opening one twice is no error.
  WriteOutcome Rewrite(const std::string&, const Bytes&) override {
    WriteOutcome outcome;
    outcome.openCause = FileCause::sharingViolation;
    return outcome;
  }
};

TEST(SetFailures, LeaveThePackAsItWas) {
  TempDir dir;
  const std::string good = S(PackOf(kWords));
  TempDir::Write(dir.File("good.pac"), good);
  // 20 bytes end within the header or the pairs, and the message repeats this number. The four
  // zero bytes of the next file can be read to their end but yield no header, which is a different
  // refusal.
  TempDir::Write(dir.File("cut.pac"), good.substr(0, 20));
  TempDir::Write(dir.File("noheader.pac"), std::string(4, '\0'));
  RefusingRewriter locked;

  // Reading goes through the real disk and succeeds; just the last step, the rewrite, is refused.
  // The message therefore quotes the dialog's words for a failed save and adds that the pack is as
  // it was.
  Result r = RunTool({"set", dir.File("good.pac"), "--min-time1", "9"}, RealFileSystem(), locked);
  EXPECT_EQ(r.code, kExitBadInput);
  EXPECT_EQ(r.err, "tovik-pack: " + dir.File("good.pac") + ": the settings dialog would say: Tovik.scr failed to open " +
                       dir.File("good.pac") + " exclusively, for writing.  Another program has the pack open. Close it "
                       "there, then click OK again. Nothing was saved. The pack is as it was\n");
  EXPECT_EQ(TempDir::Read(dir.File("good.pac")), good);

  struct Case {
    std::string file;
    std::string message;
  } cases[] = {
      {"none.pac", ": cannot be opened for reading (no such file); it is as it was"},
      {"cut.pac", ": cannot be read to its end: the file stops inside its header or its pairs (20 bytes); it is as it was"},
      {"noheader.pac", ": has no header record (it is defective), so it has no preferences to change"},
  };
  for (const Case& c : cases) {
    // A file that does not exist counts as empty text both before and after. That cannot tell an
    // absent file from an empty one, hence the separate check after the loop that none.pac was not
    // created.
    std::string before = std::filesystem::exists(dir.File(c.file)) ? TempDir::Read(dir.File(c.file)) : "";
    Result failed = RunTool({"set", dir.File(c.file), "--images", "off"});
    EXPECT_EQ(failed.code, kExitBadInput) << c.file;
    EXPECT_EQ(failed.err, "tovik-pack: " + dir.File(c.file) + c.message + "\n");
    EXPECT_EQ(std::filesystem::exists(dir.File(c.file)) ? TempDir::Read(dir.File(c.file)) : "", before);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.pac")));
}

// Help that was asked for is a result, so it goes to standard output with the code for success;
// the same usage after a mistake goes to standard error, as the next test checks.
TEST(Help, GoesToStandardOutput) {
  Result r = RunTool({"--help"});
  EXPECT_EQ(r.code, kExitDone);
  EXPECT_TRUE(r.out.starts_with("tovik-pack makes, inspects and edits Tovik packs")) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(Usage, GoesToStandardErrorWithExitCode2) {
  // No arguments at all, a lone word that is no command, and a command with one file too many. The
  // message in front of the usage may differ, so just the usage line is looked for.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"frobnicate"}, {"info", "a", "b"}}) {
    Result r = RunTool(args);
    EXPECT_EQ(r.code, kExitBadInput);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\nusage: tovik-pack create INPUT [-o PACK]"), std::string::npos) << r.err;
  }
}

// The built program: its exit codes and streams come from the commands.
int Program(const std::string& arguments, const TempDir& dir) {
  // The line goes through the shell, so callers must put paths in quotes. Both streams land in
  // files in dir, which the next call overwrites: a test has to read them before it runs the
  // program again.
  std::string command = std::string(TOVIK_PACK_PROGRAM) + " " + arguments + " >" + dir.File("stdout") + " 2>" +
                        dir.File("stderr");
  int status = std::system(command.c_str());
  // std::system returns a wait status and not the exit code. A program ended by a signal has no
  // exit code, and -1 then matches none of the expected ones.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, MakesChecksAndRefusesWithItsExitCodes) {
  TempDir dir;
  TempDir::Write(dir.File("words.txt"), kWords);
  TempDir::Write(dir.File("bad.txt"), "just one column\n");
  // The plain numbers 0, 1 and 2 are used here and not the constants, because they are what
  // scripts rely on; a constant changed by mistake would pass the tests above but not this one.
  EXPECT_EQ(Program("create '" + dir.File("words.txt") + "' -o '" + dir.File("w.pac") + "'", dir), 0);
  EXPECT_EQ(TempDir::Read(dir.File("w.pac")), S(PackOf(kWords)));
  EXPECT_EQ(Program("info '" + dir.File("w.pac") + "'", dir), 0);  // a missing image does not stop a session
  EXPECT_NE(TempDir::Read(dir.File("stdout")).find("warning: pair 1 names the image"), std::string::npos);
  // The first 60 bytes of a good pack: info can still report on such a file, but no session can
  // run from it, which is code 1 and not the 2 for bad input.
  TempDir::Write(dir.File("gap.pac"), S(PackOf(kWords)).substr(0, 60));
  EXPECT_EQ(Program("info '" + dir.File("gap.pac") + "'", dir), 1);
  EXPECT_EQ(Program("create '" + dir.File("bad.txt") + "' -o '" + dir.File("bad.pac") + "'", dir), 2);
  EXPECT_EQ(TempDir::Read(dir.File("stderr")),
            "tovik-pack: " + dir.File("bad.txt") +
                ":1: a row with one column; a pair takes String #1, String #2 and an optional image name; no pack "
                "was written\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("bad.pac")));
  EXPECT_EQ(Program("--bogus", dir), 2);
  EXPECT_EQ(Program("--help", dir), 0);
}

}  // namespace
