// dump: a pack as word-list text, and the round trips create -> dump ->
// create; what the text cannot hold is named in notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/pack_format.h"
#include "material/pack_build.h"
#include "tools/tovik_pack/pack_dump.h"
#include "material/word_list.h"

namespace {

// The pack create makes of the text.
Bytes Create(const std::string& text) {
  // EXPECT_TRUE, unlike ASSERT_TRUE, may stand in a function that returns a value. A failed parse
  // is therefore reported with its line, its problem and the whole text, and the helper still
  // builds a pack from whatever the list then holds.
  WordList list;
  InputProblem problem;
  EXPECT_TRUE(ParseWordList(text, list, problem)) << "line " << problem.line << ": " << problem.what << "\n" << text;
  CPackDoc doc;
  BuildPack(list, {}, doc);
  return doc.Write();
}

// Reads the bytes back before dumping, so a test that uses it also covers Write and Read. Without
// notesOut a note fails the test, because a note means the text does not hold the whole pack; a
// caller that passes notesOut has to check the notes itself.
std::string Dump(const Bytes& pack, std::vector<std::string>* notesOut = nullptr) {
  CPackDoc doc;
  EXPECT_TRUE(doc.Read(pack));
  std::vector<std::string> notes;
  std::string text = DumpPack(doc, notes);
  if (notesOut) *notesOut = notes;
  else EXPECT_TRUE(notes.empty()) << notes.front();
  return text;
}

// The input has no separator or html line, yet the dump starts with both, so the text states how
// it is to be read. The third field is the image name: the cat row keeps it, while the dog row,
// which has none, ends after two fields without a trailing tab.
TEST(DumpPack, WritesHeaderLinesThenRows) {
  Bytes pack = Create(
      "#title:My words\n#label1:English\n#label2:French\n#min-time1:3\n#min-time2:4\n"
      "#iterations-a:2\n#iterations-b:0\n#images:off\n#placement:inRunB\n"
      "cat\tchat\tcat\ndog\tchien\n");
  EXPECT_EQ(Dump(pack),
            "#separator:tab\n#html:false\n#title:My words\n#label1:English\n#label2:French\n"
            "#min-time1:3\n#min-time2:4\n#iterations-a:2\n#iterations-b:0\n#images:off\n#placement:inRunB\n"
            "cat\tchat\tcat\ndog\tchien\n");
}

// Quotes are expected around outer blanks, tabs, line breaks and quotes, with an inner quote
// doubled. A leading # matters at the start of a row, where it would read as a header line:
// "#first" is quoted there and #second, in the second column, stays bare.
TEST(DumpPack, QuotesFieldsThatNeedIt) {
  Bytes pack = Create(
      "#title:\" padded \"\n"
      "\"a\tb\"\t\"say \"\"hi\"\"\"\n"
      "\"#first\"\t#second\n"
      "\"two\r\nlines\"\t\"cr\rinside\"\t\"image\nname\"\n");
  std::string text = Dump(pack);
  EXPECT_NE(text.find("#title:\" padded \"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\"a\tb\"\t\"say \"\"hi\"\"\"\n\"#first\"\t#second\n\"two\r\nlines\"\t\"cr\rinside\"\t\"image\nname\"\n"),
            std::string::npos)
      << text;
  // Finding the quoted text shows its form; comparing the packs shows that reading it undoes the
  // quoting exactly, down to the lone CR and the CRLF inside fields.
  EXPECT_EQ(Create(text), pack);
}

// Texts that need the text format's care; each must come back exactly.
const char* const kHardTexts[] = {
    "",        " lead", "trail ", "\ttab", "a\tb", "\"", "\"quoted\"", "in\"side", "#hash", "two\nlines",
    "cr\r",    "crlf\r\n", "\r\n", "café", "€‚ƒ„…", "Ελληνικά", "日本語", "😀", "&amp; <br>", "\\",
};

// The 20 texts are crossed with themselves, which gives 400 rows, so each one stands in the first
// and in the second column beside each of the others.
TEST(RoundTrip, CreateDumpCreateGivesTheSameBytes) {
  // The title is a quoted value running over two lines: t, a doubled quote that stands for one,
  // and a line feed. The first label is a single blank, which would be easy to lose without its
  // quotes.
  std::string text = "#title:\"t\"\"\n\"\n#label1:\" \"\n#label2:日本語\n#images:off\n#placement:always\n";
  for (const char* a : kHardTexts) {
    for (const char* b : kHardTexts) {
      // Quote every field so that any text can be written.
      auto quoted = [](std::string s) {
        std::string out = "\"";
        // A quote inside the field is doubled, so in"side is written as "in""side"; tabs and line
        // breaks need no more than the outer quotes.
        for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
      };
      // The image column is left out when the first text is empty, so rows of two fields and rows
      // of three both go through the round trip.
      text += quoted(a) + "\t" + quoted(b) + (std::string(a).empty() ? "" : "\t" + quoted(b)) + "\n";
    }
  }
  Bytes first = Create(text);
  std::string dumped = Dump(first);
  Bytes second = Create(dumped);
  // Equal packs show that the text lost nothing. The next check shows that dumping again gives the
  // same text, so repeated round trips do not drift.
  EXPECT_EQ(second, first);
  EXPECT_EQ(Dump(second), dumped);
}

// The pack is put together by hand instead of through Create, so its texts can hold raw bytes that
// are not valid UTF-8. To come back equal, they must be turned into UTF-8 by the dump and into
// 8-bit text again by create.
TEST(RoundTrip, EveryWindows1252ByteComesBackEightBit) {
  PackHeader header;
  header.imageDisplay = "true";
  header.imagePlacement = "inRunA";
  header.minTime1 = 1;
  std::string all;
  // The counter is an int because a char could not reach 256 to end the loop. Byte 0 is left out
  // here and tested in the pair's second text, whose length of 2 is given so that the NUL does not
  // end it.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  header.titleLine = PackText("\"" + all);
  header.pairCount = 1;
  CPackDoc doc;
  doc.m_headerMap.Set(1, header);
  doc.m_pairMap.Set(1, PackPair{PackText(""), PackText(all), PackText(std::string("\0x", 2))});
  Bytes pack = doc.Write();
  EXPECT_EQ(Create(Dump(pack)), pack);
}

TEST(RoundTrip, SameContentForAPackInAnotherEntryOrder) {
  // Pairs stored 1, 2 (as another maker may write them); create stores them
  // the other way round within their bucket, but the pack is the same.
  Bytes pack;
  auto add = [&](const std::string& s) { pack.insert(pack.end(), s.begin(), s.end()); };
  // Counts, keys and numbers are 16-bit with the low byte first, and a length byte precedes each
  // text. Pieces holding NULs need an explicit size. Length and letters are separate literals
  // because a hex escape takes all hex digits after it: "\x07" joined to "English" would begin
  // with the single character 7E.
  add(std::string("\x01\x00\x01\x00\x00", 5) + "\x07" "English" "\x06" "French" +
      std::string("\x03\x00\x05\x00\x02\x00\x00\x00", 8) + "\x04" "true" "\x06" "inRunA" +
      std::string("\x02\x00\x02\x00\x01\x00\x00", 7) + "\x03" "cat" "\x04" "chat" + std::string("\x02\x00", 2) +
      "\x03" "dog" "\x03" "dog" "\x05" "chien" "leftover bytes");
  Bytes made = Create(Dump(pack));
  CPackDoc a, b;
  // ASSERT stops the test here, since the lines below dereference what FindPair and FindHeader
  // return.
  ASSERT_TRUE(a.Read(pack));
  ASSERT_TRUE(b.Read(made));
  for (std::int16_t k : {1, 2}) {
    EXPECT_EQ(a.FindPair(k)->string1, b.FindPair(k)->string1);
    EXPECT_EQ(a.FindPair(k)->string2, b.FindPair(k)->string2);
    EXPECT_EQ(a.FindPair(k)->imageName, b.FindPair(k)->imageName);
  }
  EXPECT_EQ(b.FindHeader()->label1, PackText("English"));
  EXPECT_EQ(b.FindHeader()->iterationsB, 0);
  EXPECT_EQ(b.FindHeader()->pairCount, 2);
  // The records of the hand-made pack take 72 bytes; the 14 of "leftover bytes" after them are
  // accepted by Read but do not reach the new pack.
  EXPECT_EQ(made.size(), 72u);
}

// Packs whose content the text cannot hold: each is named in a note.
struct NoteCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*change)(CPackDoc&);
  std::string note;  // part of one note
};

// Three pairs under keys 1 to 3 with default settings; each case then changes this pack in one
// respect.
CPackDoc GoodPack() {
  CPackDoc doc;
  WordList list;
  list.rows = {{1, "a", "b", ""}, {2, "c", "d", ""}, {3, "e", "f", ""}};
  BuildPack(list, {}, doc);
  return doc;
}

class Notes : public testing::TestWithParam<NoteCase> {};

TEST_P(Notes, NameWhatDoesNotComeBack) {
  CPackDoc doc = GoodPack();
  GetParam().change(doc);
  std::vector<std::string> notes;
  DumpPack(doc, notes);
  bool found = false;
  // Other notes may stand beside the expected one, so it is enough that one of them contains the
  // wording.
  for (const std::string& n : notes) found = found || n.find(GetParam().note) != std::string::npos;
  EXPECT_TRUE(found) << (notes.empty() ? "no notes" : notes.front());
}

INSTANTIATE_TEST_SUITE_P(
    DumpPack, Notes,
    testing::Values(
        NoteCase{"gap", [](CPackDoc& d) { d.FindHeader()->pairCount = 5; }, "pair(s) 4-5 are missing"},
        NoteCase{"pairs_beyond_pairCount", [](CPackDoc& d) { d.FindHeader()->pairCount = 1; },
                 "2 pair(s) under keys outside 1 to pairCount"},
        NoteCase{"no_pairs", [](CPackDoc& d) { d.FindHeader()->pairCount = -5; }, "contains no pairs"},
        NoteCase{"no_header",
                 [](CPackDoc& d) {
                   // The header is copied first, because FindHeader points into the document that
                   // the next line replaces. Stored under key 2, it no longer counts as the pack's
                   // header.
                   PackHeader h = *d.FindHeader();
                   d = CPackDoc();
                   d.m_headerMap.Set(2, h);
                 },
                 "has no header"},
        NoteCase{"other_header_keys", [](CPackDoc& d) { d.m_headerMap.Set(7, *d.FindHeader()); },
                 "1 header entries under keys other than 1"},
        NoteCase{"wide_text_cp1252_holds",
                 [](CPackDoc& d) { d.m_pairMap.Set(2, PackPair{"", PackText::Wide(u"caf\u00E9"), "x"}); },
                 "the first: pair 2, String #1) come back as 8-bit"},
        NoteCase{"unpaired_surrogate",
                 [](CPackDoc& d) { d.FindHeader()->label2 = PackText::Wide(std::u16string(1, char16_t(0xD800))); },
                 "unpaired surrogates (the first: label2)"},
        NoteCase{"other_image_display", [](CPackDoc& d) { d.FindHeader()->imageDisplay = "yes"; },
                 "imageDisplay is \"yes\""},
        NoteCase{"other_placement", [](CPackDoc& d) { d.FindHeader()->imagePlacement = "top"; },
                 "imagePlacement is \"top\""},
        NoteCase{"number_out_of_range", [](CPackDoc& d) { d.FindHeader()->minTime2 = -3; }, "min-time2 is -3"},
        NoteCase{"many_nuls_read_as_utf16",
                 [](CPackDoc& d) {
                   // Each pair gets 12 bytes of text, 6 of them NUL, so the three rows bring 18
                   // NULs into the dump. The sizes are given because a view made from the bare
                   // literal would end at the first NUL.
                   for (std::int16_t key = 1; key <= 3; ++key)
                     d.m_pairMap.Set(key, PackPair{"", PackText(std::string_view("a\0b\0c\0d\0", 8)),
                                                   PackText(std::string_view("\0x\0y", 4))});
                 },
                 "so many NUL characters that the list reads back as UTF-16"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a header there is no pairCount to bound the keys, so both pairs are written. They are
// set as 3, then 1, and the rows must come out as 1, then 3.
TEST(DumpPack, WithoutHeaderWritesEveryPairInKeyOrder) {
  CPackDoc doc;
  doc.m_pairMap.Set(3, PackPair{"", "c", "C"});
  doc.m_pairMap.Set(1, PackPair{"", "a", "A"});
  std::vector<std::string> notes;
  EXPECT_EQ(DumpPack(doc, notes), "#separator:tab\n#html:false\na\tA\nc\tC\n");
}

// 8-bit texts are looked at several bytes at a time: a byte that needs
// quoting or converting is found wherever it stands.
TEST(DumpPack, FindsBytesThatNeedCareWhereverTheyStand) {
  // Lengths 1 to 24 have 300 positions in all, each tried with three bytes, so a special byte
  // falls at the start, middle and end of a group and in a shorter rest.
  for (std::size_t n = 1; n <= 24; ++n)
    for (std::size_t at = 0; at < n; ++at)
      for (char c : {'"', '\t', '\xE9'}) {
        std::string bytes(n, 'a');
        bytes[at] = c;
        std::string field = bytes;
        // The expected field is built independently of the dump. A quote in the middle of three
        // bytes gives "a""a" and a tab keeps its byte inside quotes, while byte E9 becomes the two
        // UTF-8 bytes of é and gets no quotes.
        if (c == '"') field.replace(at, 1, "\"\"");
        if (c == '\xE9') field.replace(at, 1, "é");
        if (c != '\xE9') field = "\"" + field + "\"";
        CPackDoc doc;
        doc.m_headerMap.Set(1, HeaderFromSettings({}, 1));
        doc.m_pairMap.Set(1, PackPair{"", PackText(bytes), "x"});
        std::string text = Dump(doc.Write());
        // The line feed before and the tab after pin the whole field, so an extra or missing quote
        // at either end fails.
        EXPECT_NE(text.find("\n" + field + "\tx\n"), std::string::npos) << n << " " << at << " " << int(c);
      }
}

}  // namespace
