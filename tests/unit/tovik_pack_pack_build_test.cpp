// Making a pack document from a word list: the bytes, the choice between
// 8-bit and wide text, and where each header value comes from.
#include <gtest/gtest.h>

#include <string>

#include "pack/pack_format.h"
#include "material/pack_build.h"

namespace {

// Lets the expected bytes be written as string literals. Zero bytes survive, as long as the string
// was made with an explicit length.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A list with rows only; its settings stay unset, so header values come from what is given to
// BuildPack or from the defaults.
WordList List(std::initializer_list<WordRow> rows) {
  WordList list;
  list.rows = rows;
  return list;
}

// Compares a whole document with bytes laid out by hand. Texts have their length in front ("\x07"
// "English") and numbers are two bytes, low byte first: the times 3 and 5 are 03 00 05 00. A pair
// is its key, its image name, then its two strings, so pair 1, which has no image, is 01 00, 00,
// "cat", "chat".
TEST(BuildPack, WritesTheLayoutBytes) {
  WordList list = List({{1, "cat", "chat", ""}, {2, "dog", "chien", "dog"}});
  PackSettings given;
  given.title = "";
  given.label1 = "English";
  given.label2 = "French";
  given.minTime1 = 3;
  given.minTime2 = 5;
  given.iterationsA = 2;
  given.iterationsB = 0;
  given.images = true;
  given.placement = "inRunA";
  CPackDoc doc;
  BuildPack(list, given, doc);
  // Keys 1 and 2 share the first bucket, so the one stored last comes first.
  Bytes expected = B(std::string("\x01\x00\x01\x00\x00", 5) + "\x07" "English" "\x06" "French" +
                     std::string("\x03\x00\x05\x00\x02\x00\x00\x00", 8) + "\x04" "true" "\x06" "inRunA" +
                     std::string("\x02\x00\x02\x00\x02\x00", 6) + "\x03" "dog" "\x03" "dog" "\x05" "chien" +
                     std::string("\x01\x00\x00", 3) + "\x03" "cat" "\x04" "chat");
  // Checks the literal itself, where a wrong length is easily made. The texts stand apart from
  // their length bytes because a hex escape takes in every hex digit after it: "\x03dog" would
  // read the d as part of the number.
  ASSERT_EQ(expected.size(), 72u);
  EXPECT_EQ(doc.Write(), expected);
}

TEST(BuildPack, NumbersPairsInListOrder) {
  WordList list;
  for (int i = 1; i <= 40; ++i) list.rows.push_back({i, "s" + std::to_string(i), "t" + std::to_string(i), ""});
  CPackDoc doc;
  BuildPack(list, {}, doc);
  ASSERT_NE(doc.FindHeader(), nullptr);
  EXPECT_EQ(doc.FindHeader()->pairCount, 40);
  // The header's count and the pairs stored must agree; a key used twice would make the map
  // smaller.
  EXPECT_EQ(doc.m_pairMap.size(), 40u);
  for (int k = 1; k <= 40; ++k) {
    const PackPair* pair = doc.FindPair(static_cast<std::int16_t>(k));
    ASSERT_NE(pair, nullptr) << k;
    EXPECT_EQ(pair->string1, PackText("s" + std::to_string(k)));
    EXPECT_EQ(pair->string2, PackText("t" + std::to_string(k)));
  }
}

// Keys are signed 16-bit numbers, so 32767 is the last one. All rows carry the number 1, yet the
// last key is found: keys come from the place in the list, not from the row's own number.
TEST(BuildPack, HoldsTheMostPairsAPackNumbers) {
  WordList list;
  list.rows.assign(kMaxPairs, WordRow{1, "a", "b", ""});
  CPackDoc doc;
  BuildPack(list, {}, doc);
  EXPECT_EQ(doc.FindHeader()->pairCount, 32767);
  EXPECT_NE(doc.FindPair(32767), nullptr);
}

// The same text in both forms; the test converts each way, so neither may lose anything.
struct TextCase {
  const char* name;
  std::string utf8;
  PackText text;
};

class Texts : public testing::TestWithParam<TextCase> {};

TEST_P(Texts, AreEightBitWhenWindows1252HoldsThemElseWide) {
  EXPECT_EQ(PackTextFromUtf8(GetParam().utf8), GetParam().text);
  EXPECT_EQ(Utf8FromPackText(GetParam().text), GetParam().utf8);
}

// The choice is made for a whole text: "café" fits in Windows-1252 and takes one byte a character,
// but "café α" is wide throughout because of its last letter. The code page leaves byte 81
// undefined, and it still must come back as U+0081. The emoji takes two UTF-16 units, so that text
// is three units long.
INSTANTIATE_TEST_SUITE_P(
    PackText, Texts,
    testing::Values(TextCase{"empty", "", PackText("")},
                    TextCase{"ascii", "cat", PackText("cat")},
                    TextCase{"latin1", "café crème", PackText("caf\xE9 cr\xE8me")},
                    TextCase{"cp1252_extras", "€ „Œ“ ™", PackText("\x80 \x84\x8C\x93 \x99")},
                    TextCase{"undefined_cp1252_byte", "\u0081", PackText("\x81")},
                    TextCase{"line_break", "a\r\nb", PackText("a\r\nb")},
                    TextCase{"greek", "Ελληνικά", PackText::Wide(u"Ελληνικά")},
                    TextCase{"japanese", "日本語", PackText::Wide(u"日本語")},
                    TextCase{"mixed_latin_and_greek", "café α", PackText::Wide(u"café α")},
                    TextCase{"beyond_the_bmp", "a😀", PackText::Wide(u"a\U0001F600")}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through Write and Read, so the file must record for each text whether it is wide: "English"
// stays 8-bit beside a Greek title.
TEST(BuildPack, WideTextsReadBackWide) {
  WordList list = List({{1, "καλημέρα", "good morning", "ήλιος"}});
  PackSettings given;
  given.title = "Ελληνικά – English";
  given.label1 = "Ελληνικά";
  given.label2 = "English";
  CPackDoc built;
  BuildPack(list, given, built);
  CPackDoc read;
  ASSERT_TRUE(read.Read(built.Write()));
  const PackHeader& header = *read.FindHeader();
  EXPECT_EQ(header.titleLine, PackText::Wide(u"Ελληνικά – English"));
  EXPECT_EQ(header.label1, PackText::Wide(u"Ελληνικά"));
  EXPECT_EQ(header.label2, PackText("English"));
  const PackPair& pair = *read.FindPair(1);
  EXPECT_EQ(pair.string1, PackText::Wide(u"καλημέρα"));
  EXPECT_EQ(pair.string2, PackText("good morning"));
  EXPECT_EQ(pair.imageName, PackText::Wide(u"ήλιος"));
}

// Each value is looked up by itself: first what was given, then the list's settings, then the
// default. The title is in both and the given one wins, label1 is only in the list, and minTime2
// is in neither.
TEST(BuildPack, CommandLineWinsOverHeaderLinesAndDefaultsFillTheRest) {
  WordList list = List({{1, "a", "b", ""}});
  list.settings.title = "from the file";
  list.settings.label1 = "file label";
  list.settings.minTime1 = 9;
  list.settings.images = false;
  list.settings.placement = "always";
  PackSettings given;
  given.title = "from the command line";
  given.minTime1 = 1;
  given.placement = "inRunB";
  CPackDoc doc;
  BuildPack(list, given, doc);
  const PackHeader& h = *doc.FindHeader();
  EXPECT_EQ(h.titleLine, PackText("from the command line"));
  EXPECT_EQ(h.label1, PackText("file label"));
  EXPECT_EQ(h.label2, PackText(""));
  EXPECT_EQ(h.minTime1, 1);
  EXPECT_EQ(h.minTime2, kDefaultMinTime2);
  EXPECT_EQ(h.iterationsA, kDefaultIterationsA);
  EXPECT_EQ(h.iterationsB, kDefaultIterationsB);
  // False in the list is a value that was set, so the default of true must not replace it.
  EXPECT_EQ(h.imageDisplay, PackText("false"));
  EXPECT_EQ(h.imagePlacement, PackText("inRunB"));
}

TEST(BuildPack, DefaultsShowImagesInRunA) {
  CPackDoc doc;
  BuildPack(List({{1, "a", "b", ""}}), {}, doc);
  EXPECT_EQ(doc.FindHeader()->imageDisplay, PackText("true"));
  EXPECT_EQ(doc.FindHeader()->imagePlacement, PackText("inRunA"));
}

// Texts are checked for ASCII several bytes at a time: one character that
// is not ASCII makes the text converted wherever it stands.
TEST(BuildPack, ConvertsATextWhereverItsOneAccentStands) {
  // Tries every length up to 24 with the accent at every place, 300 texts in all, to cover whole
  // blocks, leftovers and the borders between them.
  for (std::size_t n = 1; n <= 24; ++n)
    for (std::size_t at = 0; at < n; ++at) {
      std::string utf8(n, 'a'), cp1252(n, 'a');
      // One byte is replaced by the two of the UTF-8 "é", so this string is n + 1 bytes long while
      // the expected one stays at n.
      utf8.replace(at, 1, "é");
      cp1252[at] = '\xE9';
      CPackDoc doc;
      BuildPack(List({{1, utf8, "b", ""}}), {}, doc);
      EXPECT_EQ(doc.FindPair(1)->string1, PackText(cp1252)) << n << " " << at;
    }
}

}  // namespace
