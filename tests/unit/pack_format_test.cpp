/*
 * Checks the reading and writing of packs at three levels: single fields through PackReader and
 * PackWriter, key order and lookup in PackMap, and whole files through ReadPackMaps, WritePackMaps
 * and ReadPackHeaderInParts. A pack is two maps in a row, headers and then pairs, each a count
 * followed by 16-bit keys with their records. Expected bytes are spelled as hex and quoted text
 * and turned into Bytes by PackBytes. Entries have two orders that the tests keep apart: the order
 * of first insertion, seen through entries(), and the bucket order used for writing. Round trips
 * therefore compare contents by key, while tests of the written form compare exact bytes.
 */
#include "pack/pack_format.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "support/pack_bytes.h"

namespace {

// A record's encoding, to compare records whole.
template <class Record>
Bytes Encoded(const Record& record) {
  Bytes out;
  // Comparing encodings covers the records' written fields at once, and tells wide text from 8-bit
  // text because their prefixes differ.
  PackWriter(out).WriteRecord(record);
  return out;
}

// A map as key -> encoded record, whatever its order.
template <class Record>
std::map<int, Bytes> Contents(const PackMap<Record>& map) {
  std::map<int, Bytes> out;
  // entries() and RecordAt share one index, so each key is matched with its own record. Two
  // entries with the same key would collapse into one here; the tests of replacement check Keys or
  // exact bytes instead.
  for (std::size_t i = 0; i < map.size(); ++i) out[map.entries()[i].key] = Encoded(map.RecordAt(i));
  return out;
}

// Gives keys in entry order, which is the order of first insertion and not the order of writing;
// WrittenKeys gives the latter.
std::vector<int> Keys(const PackMap<PackPair>& map) {
  std::vector<int> keys;
  for (const auto& entry : map.entries()) keys.push_back(entry.key);
  return keys;
}

// The arguments follow the record's field order: image name, first string, second string. They
// become 8-bit text, so wide text has to be built field by field with PackText::Wide.
PackPair Pair(const char* image, const char* s1, const char* s2) { return PackPair{image, s1, s2}; }

// --- Fields ---

struct CountCase {
  const char* bytes;
  std::optional<std::uint32_t> count;  // nothing: the end-of-file error
};

// A count is two little-endian bytes, unless they are FF FF, which announces a four-byte count
// after them. So FF FF 01 00 01 00 reads as 0x00010001, or 65537. The long form is accepted for
// small values too, even 0, and input that ends inside either form fails.
TEST(PackReader, ReadsCounts) {
  const CountCase cases[] = {
      {"00 00", 0u},
      {"02 00", 2u},
      {"FE FF", 65534u},
      {"FF FF 00 00 00 00", 0u},
      {"FF FF FF FF 00 00", 65535u},
      {"FF FF 01 00 01 00", 65537u},
      {"FF FF FF FF FF FF", 0xFFFFFFFFu},
      {"", std::nullopt},
      {"01", std::nullopt},
      {"FF FF", std::nullopt},
      {"FF FF 00 00 00", std::nullopt},
  };
  for (const CountCase& c : cases) {
    Bytes bytes = PackBytes(c.bytes);
    PackReader reader(bytes);
    // Starts at a value that no case expects, so a read that reports success without storing a
    // count is caught, also where the count is 0.
    std::uint32_t count = 12345;
    ASSERT_EQ(reader.ReadCount(count), c.count.has_value()) << c.bytes;
    if (c.count) {
      EXPECT_EQ(count, *c.count) << c.bytes;
    }
  }
}

// 65534 is the largest count in two bytes. 65535 would be written FF FF, which a reader takes as
// the announcement of the long form, so from there on a count takes six bytes.
TEST(PackWriter, WritesCountsInTheShortestForm) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "00 00"}, {20, "14 00"}, {65534, "FE FF"}, {65535, "FF FF FF FF 00 00"}, {65536, "FF FF 00 00 01 00"},
  };
  for (const auto& [count, bytes] : cases) {
    Bytes out;
    PackWriter(out).WriteCount(count);
    EXPECT_EQ(out, PackBytes(bytes)) << count;
  }
}

TEST(PackReader, ReadsSigned16BitFields) {
  // Nine bytes: four complete fields and one byte over. FB FF is 0xFFFB, which is -5 as a signed
  // value, and 00 80 and FF 7F are the two ends of the range.
  Bytes bytes = PackBytes("03 00 FB FF 00 80 FF 7F 01");
  PackReader reader(bytes);
  std::int16_t values[4];
  for (std::int16_t& v : values) ASSERT_TRUE(reader.ReadInt16(v));
  EXPECT_EQ(values[0], 3);
  EXPECT_EQ(values[1], -5);
  EXPECT_EQ(values[2], -32768);
  EXPECT_EQ(values[3], 32767);
  std::int16_t last;
  EXPECT_FALSE(reader.ReadInt16(last));  // one byte left
}

struct TextCase {
  const char* bytes;
  std::optional<PackText> text;  // nothing: the end-of-file error
};

// A length is one byte below FF, or FF and two bytes, or FF FF FF and four bytes. FF FE FF marks
// wide text, and a length in the same three forms follows it, counted in 16-bit units: in FF FE FF
// 02 41 00 42 00 the 02 stands for four bytes of text. The marker may appear once only; where the
// wide length belongs, it makes the read fail.
TEST(PackReader, ReadsTextWithEveryPrefix) {
  const TextCase cases[] = {
      {"00", PackText("")},
      {"03 'cat'", PackText("cat")},
      {"FF 03 00 'abc'", PackText("abc")},                      // a longer prefix for a short string
      {"FF FF FF 03 00 00 00 'abc'", PackText("abc")},          // the longest prefix
      {"03 'a' 00 'b'", PackText(std::string("a\0b", 3))},      // bytes stay bytes
      {"02 E9 9F", PackText("\xE9\x9F")},                       // 8-bit text is not converted
      {"FF FE FF 02 41 00 42 00", PackText::Wide(u"AB")},
      {"FF FE FF 00", PackText::Wide(u"")},
      {"FF FE FF FF 02 00 41 00 42 00", PackText::Wide(u"AB")},
      {"FF FE FF FF FF FF 01 00 00 00 3A 04", PackText::Wide(u"\u043A")},
      {"FF FE FF 02 3D D8 00 DE", PackText::Wide(u"\U0001F600")},  // units kept as read
      // Fields the bytes cannot complete.
      {"", std::nullopt},
      {"05 'abc'", std::nullopt},
      {"FF", std::nullopt},
      {"FF 03", std::nullopt},
      {"FF 03 00 'ab'", std::nullopt},
      {"FF FF FF 03 00 00", std::nullopt},
      {"FF FF FF FF FF FF FF 'abc'", std::nullopt},   // a length of 4 GiB - 1 with 3 bytes left
      {"FF FE", std::nullopt},
      {"FF FE FF", std::nullopt},
      {"FF FE FF 02 41 00 42", std::nullopt},
      {"FF FE FF FF FF FF FF FF FF 7F 41 00", std::nullopt},
      // A wide marker where the wide text's length belongs.
      {"FF FE FF FF FE FF 01 41 00", std::nullopt},
      {"FF FE FF FF FE FF", std::nullopt},
  };
  for (const TextCase& c : cases) {
    Bytes bytes = PackBytes(c.bytes);
    PackReader reader(bytes);
    PackText text;
    // Success is asserted before the text is compared, so the cases for incomplete fields say
    // nothing about what the output holds after a failure.
    ASSERT_EQ(reader.ReadText(text), c.text.has_value()) << c.bytes;
    if (c.text) {
      EXPECT_EQ(text, *c.text) << c.bytes;
      // The field must use up its bytes exactly. A reader that stopped early would return the
      // right text here and still misread the next field of a record.
      EXPECT_EQ(reader.remaining(), 0u) << c.bytes;
    }
  }
}

struct PrefixCase {
  PackText text;
  const char* prefix;
};

// The cases sit on both sides of each change of form. 8-bit text of 65534 bytes skips the two-byte
// length, because FF followed by FE FF would read as the wide marker; it takes the four-byte
// length instead. Wide text of 65534 units does the same, as a second marker is refused there.
TEST(PackWriter, WritesTheShortestPrefixAndReadsBack) {
  const PrefixCase cases[] = {
      {PackText(""), "00"},
      {PackText(std::string(254, 'x')), "FE"},
      {PackText(std::string(255, 'x')), "FF FF 00"},
      {PackText(std::string(65533, 'x')), "FF FD FF"},
      {PackText(std::string(65534, 'x')), "FF FF FF FE FF 00 00"},
      {PackText(std::string(65535, 'x')), "FF FF FF FF FF 00 00"},
      {PackText::Wide(u""), "FF FE FF 00"},
      {PackText::Wide(u"AB"), "FF FE FF 02"},
      {PackText::Wide(std::u16string(255, u'x')), "FF FE FF FF FF 00"},
      {PackText::Wide(std::u16string(65534, u'x')), "FF FE FF FF FF FF FE FF 00 00"},
  };
  for (const PrefixCase& c : cases) {
    Bytes out;
    PackWriter(out).WriteText(c.text);
    Bytes prefix = PackBytes(c.prefix);
    // Lengths count units, but a wide unit fills two bytes. 255 wide units give a body of 510
    // bytes behind a prefix of six: three for the marker and three for the length.
    std::size_t bodySize = c.text.wide ? 2 * c.text.units.size() : c.text.bytes.size();
    // Has to stop the test on a mismatch: std::equal below walks the length of the prefix through
    // out and would run past the end if out were shorter.
    ASSERT_EQ(out.size(), prefix.size() + bodySize) << c.prefix;
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), out.begin())) << c.prefix;
    PackReader reader(out);
    PackText back;
    ASSERT_TRUE(reader.ReadText(back)) << c.prefix;
    EXPECT_EQ(back, c.text) << c.prefix;
  }
}

TEST(PackWriter, WritesWideTextAsLittleEndianUnits) {
  Bytes out;
  PackWriter(out).WriteText(PackText::Wide(u"\u043A\u0442"));
  EXPECT_EQ(out, PackBytes("FF FE FF 02 3A 04 42 04"));
}

// --- Whole files ---

TEST(ReadPackMaps, ReadsTheTwoPairExample) {
  Bytes file = PackBytes(kTwoPairPack);
  // Pins the example's size: 42 bytes for the header map with its count and 30 for the pair map,
  // of which the two pairs take 12 and 16.
  ASSERT_EQ(file.size(), 72u);
  PackMap<PackHeader> headers;
  PackMap<PackPair> pairs;
  ASSERT_TRUE(ReadPackMaps(file, headers, pairs));
  ASSERT_EQ(headers.size(), 1u);
  const PackHeader* h = headers.Find(1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->titleLine, PackText(""));
  EXPECT_EQ(h->label1, PackText("English"));
  EXPECT_EQ(h->label2, PackText("French"));
  EXPECT_EQ(h->minTime1, 3);
  EXPECT_EQ(h->minTime2, 5);
  EXPECT_EQ(h->iterationsA, 2);
  EXPECT_EQ(h->iterationsB, 0);
  EXPECT_TRUE(h->imageDisplay.Equals("true"));
  EXPECT_TRUE(h->imagePlacement.Equals("inRunA"));
  // This is a field of the header record, stored apart from the count in front of the pair map.
  // The two agree here, but reading does not depend on it.
  EXPECT_EQ(h->pairCount, 2);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(Encoded(*pairs.Find(1)), Encoded(Pair("", "cat", "chat")));
  EXPECT_EQ(Encoded(*pairs.Find(2)), Encoded(Pair("dog", "dog", "chien")));
  EXPECT_EQ(pairs.Find(3), nullptr);
}

TEST(ReadPackMaps, IgnoresBytesAfterThePairMap) {
  Bytes plain = PackBytes(kTwoPairPack);
  PackMap<PackHeader> headers0;
  PackMap<PackPair> pairs0;
  ASSERT_TRUE(ReadPackMaps(plain, headers0, pairs0));
  // The last tail has the form of a third map, with one entry of key 1 and three empty texts. It
  // must be left alone just like plain filler.
  for (const char* tail : {"00", "FF FF FF FF", "01 00 01 00 00 00 00"}) {
    Bytes file = plain;
    Bytes extra = PackBytes(tail);
    file.insert(file.end(), extra.begin(), extra.end());
    PackMap<PackHeader> headers;
    PackMap<PackPair> pairs;
    ASSERT_TRUE(ReadPackMaps(file, headers, pairs)) << tail;
    EXPECT_EQ(Contents(headers), Contents(headers0)) << tail;
    EXPECT_EQ(Contents(pairs), Contents(pairs0)) << tail;
  }
}

TEST(ReadPackMaps, EveryCutOfAPackIsTheEndOfFileErrorAndKeepsTheMaps) {
  Bytes file = PackBytes(kTwoPairPack);
  // Maps that already hold something show that a failed read uses nothing.
  PackMap<PackHeader> headers;
  PackMap<PackPair> pairs;
  pairs.Set(7, Pair("", "kept", "kept"));
  // Runs from an empty file to one byte short of the whole, so the cuts fall inside counts, keys,
  // prefixes and text. The same maps serve for all cuts: one failed read that stored anything
  // would show in the checks that follow it.
  for (std::size_t length = 0; length < file.size(); ++length) {
    std::span<const unsigned char> cut(file.data(), length);
    EXPECT_FALSE(ReadPackMaps(cut, headers, pairs)) << "cut at " << length;
    EXPECT_TRUE(headers.empty());
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_NE(pairs.Find(7), nullptr);
  }
}

struct SmallFileCase {
  const char* bytes;
  bool reads;
  std::size_t headers;
  std::size_t pairs;
};

// Rejected files expect sizes of 0 because a failed read leaves the fresh maps as they were. In
// the last case the pair map holds key 5 with three empty texts, and reading ends there.
TEST(ReadPackMaps, ReadsOrRejectsSmallFiles) {
  const SmallFileCase cases[] = {
      {"00 00 00 00", true, 0, 0},                     // two empty maps, no header record
      {"FF FF 00 00 00 00 00 00", true, 0, 0},         // a six-byte count of 0
      {"00 00 FF FF 00 00 00 00", true, 0, 0},
      {"", false, 0, 0},
      {"00 00", false, 0, 0},
      {"00 00 00", false, 0, 0},
      {"01 00", false, 0, 0},
      {"00 00 01 00 05 00", false, 0, 0},              // an entry's key without its record
      {"FF FF FF FF FF FF 00 00", false, 0, 0},        // 4 billion entries declared, none there
      {"00 00 01 00 05 00 00 00 00 'trailing'", true, 0, 1},
  };
  for (const SmallFileCase& c : cases) {
    Bytes file = PackBytes(c.bytes);
    PackMap<PackHeader> headers;
    PackMap<PackPair> pairs;
    ASSERT_EQ(ReadPackMaps(file, headers, pairs), c.reads) << c.bytes;
    EXPECT_EQ(headers.size(), c.headers) << c.bytes;
    EXPECT_EQ(pairs.size(), c.pairs) << c.bytes;
  }
}

TEST(ReadPackMaps, ALaterEntryReplacesAnEarlierOneInItsPlace) {
  Bytes file = PackBytes(
      "00 00  04 00"
      "  03 00 00 01 'a' 01 'A'"
      "  01 00 00 01 'b' 01 'B'"
      "  03 00 00 01 'c' 01 'C'"
      "  02 00 00 01 'd' 01 'D'");
  PackMap<PackHeader> headers;
  PackMap<PackPair> pairs;
  ASSERT_TRUE(ReadPackMaps(file, headers, pairs));
  // Key 3 appears twice in the file but once in the map: the second record takes over the position
  // of the first, so 3 still comes before 1 and 2.
  EXPECT_EQ(Keys(pairs), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(Encoded(*pairs.Find(3)), Encoded(Pair("", "c", "C")));
  // Written with one entry less; key 3 keeps the place of its first entry,
  // so within bucket 0 it comes last of the three.
  EXPECT_EQ(WritePackMaps(headers, pairs),
            PackBytes("00 00  03 00  02 00 00 01 'd' 01 'D'  01 00 00 01 'b' 01 'B'  03 00 00 01 'c' 01 'C'"));
}

// --- Write order ---

PackMap<PackPair> PairsWithKeys(const std::vector<int>& keys) {
  PackMap<PackPair> pairs;
  // Insertion follows the given order, which the order tests depend on. The key's digits go into
  // the first string, so records differ from each other.
  for (int key : keys) pairs.Set(static_cast<std::int16_t>(key), Pair("", std::to_string(key).c_str(), ""));
  return pairs;
}

std::vector<int> WrittenKeys(const PackMap<PackPair>& pairs) {
  std::vector<int> keys;
  // WriteOrder yields indexes into entries(), not keys. For the keys 1, 272, 16, 288, 287, 0 it
  // must yield 5, 4, 1, 0, 3, 2, which is 0, 287, 272, 1, 288, 16 once looked up.
  for (std::size_t index : pairs.WriteOrder()) keys.push_back(pairs.entries()[index].key);
  return keys;
}

struct OrderCase {
  std::vector<int> inserted;
  std::vector<int> written;
};

// Within a bucket the latest insertion is written first. Keys 1 to 20 fall into two buckets, 1 to
// 15 in bucket 0 and 16 to 20 in bucket 1, so each run comes out reversed while the buckets stay
// in order. Inserted in descending order, the same keys come out ascending.
TEST(PackMap, WritesBucketsInOrderAndEachBucketsNewestFirst) {
  std::vector<int> oneToTwenty;
  for (int k = 1; k <= 20; ++k) oneToTwenty.push_back(k);
  const OrderCase cases[] = {
      {oneToTwenty, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 20, 19, 18, 17, 16}},
      {{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      // 272-287 share bucket 0 with 0-15; 288 is bucket 1 with 16-31.
      {{1, 272, 16, 288, 287, 0}, {0, 287, 272, 1, 288, 16}},
      // Negative keys are sign-extended: -1 and -16 shift to 0x0FFFFFFF,
      // bucket 15; -17 to 0x0FFFFFFE, bucket 14; -32768 to 0x0FFFF800,
      // bucket 8; 32767 is bucket 7.
      {{-1, -17, -16, -32768, 5, 32767}, {5, 32767, -32768, -17, -16, -1}},
      {{}, {}},
  };
  for (const OrderCase& c : cases) EXPECT_EQ(WrittenKeys(PairsWithKeys(c.inserted)), c.written);
}

// The bucket is the key, sign-extended to 32 bits and taken as unsigned, shifted right by 4 and
// reduced modulo 17. Sixteen neighbouring keys thus share a bucket, and the buckets repeat after
// 272 keys: 271 gives 16, and 272 gives 17 % 17, or 0.
TEST(PackMap, BucketsFollowTheKeysHighBits) {
  const std::pair<int, std::uint32_t> cases[] = {
      {0, 0}, {15, 0}, {16, 1}, {31, 1}, {271, 16}, {272, 0}, {287, 0}, {288, 1},
      {32767, (32767u >> 4) % 17}, {-1, 0x0FFFFFFFu % 17}, {-17, 0x0FFFFFFEu % 17}, {-32768, 0x0FFFF800u % 17},
  };
  for (const auto& [key, bucket] : cases) EXPECT_EQ(PackBucketOf(static_cast<std::int16_t>(key)), bucket) << key;
  // The buckets the order table above relies on.
  EXPECT_EQ(PackBucketOf(-1), 15u);
  // Plain numbers, where the table above repeats the formula: 0x0FFFFFFE leaves 14 when divided by
  // 17, and 32767 >> 4 is 2047, which leaves 7.
  EXPECT_EQ(PackBucketOf(-17), 14u);
  EXPECT_EQ(PackBucketOf(-32768), 8u);
  EXPECT_EQ(PackBucketOf(32767), 7u);
}

TEST(PackMap, FindsEveryKeyOfAFullMap) {
  PackMap<PackPair> pairs;
  // The counter is an int because a 16-bit one could not pass 32767 to end the loop. Steps of 3
  // from -32768 land exactly on 32767 and store 21846 keys; the next loop checks that these are
  // found and the keys between them are not.
  for (int key = -32768; key <= 32767; key += 3) pairs.Set(static_cast<std::int16_t>(key), Pair("", "", ""));
  for (int key = -32768; key <= 32767; ++key)
    ASSERT_EQ(pairs.Find(static_cast<std::int16_t>(key)) != nullptr, (key + 32768) % 3 == 0) << key;
}

// Keys 1 and 2 share bucket 0, so the pairs come back in reverse and the written file differs from
// the one read, though it holds the same records.
TEST(WritePackMaps, RewritesTheTwoPairExampleInTableOrder) {
  Bytes file = PackBytes(kTwoPairPack);
  PackMap<PackHeader> headers;
  PackMap<PackPair> pairs;
  ASSERT_TRUE(ReadPackMaps(file, headers, pairs));
  EXPECT_EQ(WritePackMaps(headers, pairs),
            PackBytes("01 00  01 00  00  07 'English'  06 'French'  03 00  05 00  02 00  00 00  04 'true'  06 'inRunA'"
                      "  02 00  02 00  02 00 03 'dog' 03 'dog' 05 'chien'  01 00 00 03 'cat' 04 'chat'"));
}

TEST(WritePackMaps, RoundTripsTwentyPairsInTableOrder) {
  // A pack as its maker wrote it: pairs 1 to 20 in ascending order.
  Bytes file = PackBytes("01 00  01 00  00 00 00  01 00 01 00 01 00 01 00  04 'true' 06 'inRunA'  14 00  14 00");
  for (int k = 1; k <= 20; ++k) {
    Bytes entry = PackBytes("00 00 00 01 'x' 01 'y'");
    // Only the low byte of the key is set, which is enough up to 20. Byte 4 is the single
    // character of the first string, set to a letter derived from the key so that a record can be
    // traced to it after reordering.
    entry[0] = static_cast<unsigned char>(k);
    entry[4] = static_cast<unsigned char>('a' + k);
    file.insert(file.end(), entry.begin(), entry.end());
  }
  PackMap<PackHeader> headers;
  PackMap<PackPair> pairs;
  ASSERT_TRUE(ReadPackMaps(file, headers, pairs));
  Bytes written = WritePackMaps(headers, pairs);
  // The input already uses the shortest prefixes, so reordering cannot change the length of 31 +
  // 20 * 7 = 171 bytes. The loop below also needs this to stay on entry boundaries.
  ASSERT_EQ(written.size(), file.size());
  std::vector<int> order;
  // Pairs start at offset 31 and take 7 bytes each: 2 for the key, 1 for the empty image name and
  // 2 for each one-character string.
  for (std::size_t offset = 31; offset < written.size(); offset += 7) {
    order.push_back(written[offset]);
    EXPECT_EQ(written[offset + 4], 'a' + written[offset]);  // each record stays with its key
  }
  EXPECT_EQ(order, (std::vector<int>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 20, 19, 18, 17, 16}));
}

TEST(WritePackMaps, KeepsExtraKeysAndWideTextThroughARoundTrip) {
  PackMap<PackHeader> headers;
  PackMap<PackPair> pairs;
  PackHeader header;
  header.titleLine = PackText::Wide(u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439");
  // The literal is split because a hex escape takes in as many hex digits as follow it, and the a
  // of "ais" is one.
  header.label1 = "Fran\xE7" "ais";
  header.imageDisplay = "TRUE";
  header.pairCount = 1;
  headers.Set(2, header);  // not the header record: kept all the same
  headers.Set(1, header);
  headers.Set(-7, PackHeader{});
  pairs.Set(1, Pair("cat", "cat", "chat"));
  pairs.Set(0, Pair("", "zero", ""));
  pairs.Set(-300, Pair("", "negative", ""));
  // The header declares one pair, yet this key and the others must survive: the declared number
  // limits neither writing nor reading.
  pairs.Set(500, Pair("", "beyond the count", ""));
  PackPair wide;
  wide.imageName = PackText::Wide(u"\u043A\u043E\u0442");
  wide.string1 = PackText::Wide(u"\u043A\u043E\u0442");
  // 300 units are too many for a one-byte length, so this text goes through the wide marker
  // followed by FF and a two-byte length, 2C 01.
  wide.string2 = PackText::Wide(std::u16string(300, u'\u00E9'));
  pairs.Set(2, wide);

  Bytes written = WritePackMaps(headers, pairs);
  PackMap<PackHeader> headersBack;
  PackMap<PackPair> pairsBack;
  ASSERT_TRUE(ReadPackMaps(written, headersBack, pairsBack));
  // Compared by key, because the maps read back hold their entries in written order. The pairs
  // went in as 1, 0, -300, 500, 2 and return as 2, 0, 1, 500, -300.
  EXPECT_EQ(Contents(headersBack), Contents(headers));
  EXPECT_EQ(Contents(pairsBack), Contents(pairs));
  EXPECT_TRUE(pairsBack.Find(2)->string1.wide);
}

// A file with long prefixes everywhere, and the same file as written back.
constexpr const char* kLongPrefixes =
    "01 00  01 00  FF 02 00 'Hi'  FF FF FF 01 00 00 00 'a'  FF FE FF FF 01 00 42 00"
    "  01 00 02 00 03 00 04 00  FF 04 00 'true'  06 'always'  01 00"
    "  02 00  01 00  FF 03 00 'cat'  FF FE FF FF FF FF 02 00 00 00 41 00 42 00  00"
    "  02 00  00  00  FF FF FF 00 00 00 00";
// Besides the shorter prefixes, the two pairs change places here, since both keys lie in bucket 0
// and the later one is written first.
constexpr const char* kShortPrefixes =
    "01 00  01 00  02 'Hi'  01 'a'  FF FE FF 01 42 00"
    "  01 00 02 00 03 00 04 00  04 'true'  06 'always'  01 00"
    "  02 00  02 00  00  00  00  01 00  03 'cat'  FF FE FF 02 41 00 42 00  00";

// Output must not depend on whether a record was looked up before writing. Without a lookup the
// long prefixes of the input must still be shortened, not copied through.
TEST(WritePackMaps, WritesTheShortestPrefixesWhetherOrNotRecordsWereLookedUp) {
  for (bool lookUp : {false, true}) {
    PackMap<PackHeader> headers;
    PackMap<PackPair> pairs;
    // The bytes are a temporary that is gone after this statement, so the lookups and the writing
    // below need maps that keep hold of what they read.
    ASSERT_TRUE(ReadPackMaps(PackBytes(kLongPrefixes), headers, pairs));
    if (lookUp) {
      ASSERT_NE(headers.Find(1), nullptr);
      ASSERT_NE(pairs.Find(1), nullptr);
      ASSERT_NE(pairs.Find(2), nullptr);
    }
    EXPECT_EQ(WritePackMaps(headers, pairs), PackBytes(kShortPrefixes)) << (lookUp ? "looked up" : "not looked up");
  }
}

TEST(PackMap, ChangesToRecordsReadFromAFileAreWrittenBack) {
  PackMap<PackHeader> headers;
  PackMap<PackPair> pairs;
  ASSERT_TRUE(ReadPackMaps(PackBytes(kTwoPairPack), headers, pairs));
  // Find gives access to the stored record itself, so the change must reach the file. It shows in
  // the expected bytes as 09 00 where the example has 03 00.
  headers.Find(1)->minTime1 = 9;                 // changed in place
  pairs.Set(1, Pair("", "kitten", "chaton"));     // replaced, keeping its place
  // 20 >> 4 is 1, so this pair lands in bucket 1 and is written after both pairs of bucket 0.
  pairs.Set(20, Pair("", "new", "nouveau"));      // added
  EXPECT_EQ(WritePackMaps(headers, pairs),
            PackBytes("01 00  01 00  00  07 'English'  06 'French'  09 00  05 00  02 00  00 00  04 'true'  06 'inRunA'"
                      "  02 00  03 00  02 00 03 'dog' 03 'dog' 05 'chien'  01 00 00 06 'kitten' 06 'chaton'"
                      "  14 00 00 03 'new' 07 'nouveau'"));
}

TEST(PackMap, ACopyOutlivesTheMapItWasReadInto) {
  PackMap<PackPair> copy;
  {
    PackMap<PackHeader> headers;
    PackMap<PackPair> pairs;
    ASSERT_TRUE(ReadPackMaps(PackBytes(kTwoPairPack), headers, pairs));
    // The map that was read is destroyed at the end of this block, so the copy must own or share
    // the bytes its records come from. Looking up key 2 afterwards fails if it merely pointed into
    // the other map.
    copy = pairs;
  }
  ASSERT_NE(copy.Find(2), nullptr);
  EXPECT_EQ(copy.Find(2)->string2, PackText("chien"));
}

// A record given as spans is encoded into bytes of the map's own, beside the
// bytes a map was read from; the map it was copied from is left as it was.
TEST(PackMap, RecordsSetAsSpansJoinTheRecordsReadFromAFile) {
  const auto span = [](const char* text) {
    // The span refers to the characters without copying them. String literals last for the whole
    // program, so these spans stay valid however long they are used.
    return TextSpan{false, std::char_traits<char>::length(text), reinterpret_cast<const unsigned char*>(text)};
  };
  PackMap<PackHeader> headers;
  PackMap<PackPair> pairs;
  ASSERT_TRUE(ReadPackMaps(PackBytes(kTwoPairPack), headers, pairs));
  // Copied before the changes, so that the last checks can show that replacing key 1 in one map
  // leaves "cat" in the other.
  const PackMap<PackPair> before = pairs;
  pairs.SetEncoded(1, PairSpans{span(""), span("kitten"), span("chaton")});
  pairs.SetEncoded(20, PairSpans{span(""), span("new"), span("nouveau")});
  EXPECT_EQ(WritePackMaps(headers, pairs),
            PackBytes("01 00  01 00  00  07 'English'  06 'French'  03 00  05 00  02 00  00 00  04 'true'  06 'inRunA'"
                      "  02 00  03 00  02 00 03 'dog' 03 'dog' 05 'chien'  01 00 00 06 'kitten' 06 'chaton'"
                      "  14 00 00 03 'new' 07 'nouveau'"));
  // Record 2 still comes from the file's bytes, while 1 and 20 now lie in bytes that the map
  // added. Adding those must not disturb lookups in the first.
  ASSERT_NE(pairs.Find(2), nullptr);
  EXPECT_EQ(pairs.Find(2)->string2, PackText("chien"));
  EXPECT_EQ(before.size(), 2u);
  EXPECT_EQ(before.Find(1)->string1, PackText("cat"));
}


// --- A pack's header read in parts ---

// Bytes in memory as a file read in parts, counting the most asked at once.
class BytesInParts final : public FileInParts {
 public:
  // Keeps a reference, so the bytes must outlive this object. The tests pass named variables and
  // never a temporary.
  explicit BytesInParts(const Bytes& bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  FileCause ReadAt(std::uint64_t offset, void* into, std::size_t size, std::size_t& got) override {
    // Records the size asked for and not the size delivered, so a request for too large a window
    // counts even near the end of the file.
    most = std::max(most, size);
    // Near the end, fewer bytes are delivered: with 10 bytes, offset 8 and a request for 4, got is
    // 2. The offset is compared first because the unsigned subtraction would wrap for one past the
    // end. The result is still FileCause::none, so got is the only sign of a short read.
    got = offset >= bytes_.size() ? 0 : std::min<std::size_t>(size, bytes_.size() - offset);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), got, static_cast<unsigned char*>(into));
    return FileCause::none;
  }
  std::size_t most = 0;

 private:
  const Bytes& bytes_;
};

// The header comes from a whole pack only, as reading it whole would have
// it, through a window that grows past 64 KiB only for a larger record.
TEST(ReadPackHeaderInParts, ReadsTheHeaderOfAWholePackOnly) {
  PackHeader later = HeaderWithPairs(2);
  later.titleLine = PackText("the later one");
  std::vector<std::pair<int, PackPair>> many = NumberedPairs(1, 20000);
  std::vector<std::pair<int, PackPair>> large = NumberedPairs(1, 3);
  // The second of three pairs is the large one, so the window has to grow in the middle of the map
  // and reading must go on correctly after it. 200000 bytes exceed 128 KiB but fit in 256 KiB,
  // hence the limit of 1 << 18 for this case.
  large[1].second.string2 = PackText(std::string(200000, 'x'));
  struct Case {
    const char* name;
    Bytes pack;
    std::optional<std::string> title;  // the header's, or nothing when there is none
    std::size_t mostRead;              // the largest read
  } cases[] = {
      {"two pairs", BuildPack({{{1, HeaderWithPairs(2)}}, NumberedPairs(1, 2)}), "Title", 1 << 16},
      {"20 000 pairs", BuildPack({{{1, HeaderWithPairs(20000)}}, many}), "Title", 1 << 16},
      {"a pair larger than the window", BuildPack({{{1, HeaderWithPairs(3)}}, large}), "Title", 1 << 18},
      {"a header under key 2 only", BuildPack({{{2, HeaderWithPairs(2)}}, NumberedPairs(1, 2)}), std::nullopt,
       1 << 16},
      {"no pairs", BuildPack({{{1, HeaderWithPairs(0)}}, {}}), "Title", 1 << 16},
  };
  for (const Case& c : cases) {
    // A new object for each case, as the largest request adds up over its lifetime and would carry
    // over from the pack with the large pair.
    BytesInParts file(c.pack);
    std::optional<PackHeader> header;
    ASSERT_TRUE(ReadPackHeaderInParts(file, header)) << c.name;
    // Success and a header are separate results: a whole pack with a record under key 2 only is
    // read successfully and yields no header.
    ASSERT_EQ(header.has_value(), c.title.has_value()) << c.name;
    if (header) {
      EXPECT_EQ(header->titleLine, PackText(*c.title)) << c.name;
    }
    EXPECT_LE(file.most, c.mostRead) << c.name;
    // Cut anywhere, it is no pack.
    for (std::size_t cut : {std::size_t{1}, std::size_t{3}, c.pack.size() / 2, c.pack.size() - 1}) {
      // Even a cut of one byte, far behind the header, must fail, which means the pair map is
      // walked to its end before the header is accepted.
      const Bytes shorter(c.pack.begin(), c.pack.end() - static_cast<std::ptrdiff_t>(cut));
      BytesInParts cutFile(shorter);
      EXPECT_FALSE(ReadPackHeaderInParts(cutFile, header)) << c.name << " cut by " << cut;
    }
  }
  // The key read again takes the later record.
  Bytes twice = PackBytes("02 00");
  for (const PackHeader& header : {HeaderWithPairs(2), later}) {
    // Both entries get key 1, matching the count of 2 written at the start. The record is then
    // appended straight after its key.
    twice.insert(twice.end(), {0x01, 0x00});
    PackWriter(twice).WriteRecord(header);
  }
  const Bytes pairs = BuildPack({{}, NumberedPairs(1, 2)});
  // Skips the two-byte count of the empty header map, so that only the pair map follows the two
  // header entries built by hand.
  twice.insert(twice.end(), pairs.begin() + 2, pairs.end());
  BytesInParts file(twice);
  std::optional<PackHeader> header;
  ASSERT_TRUE(ReadPackHeaderInParts(file, header));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->titleLine, PackText("the later one"));
  const Bytes empty;
  BytesInParts none(empty);
  // An empty file is a failure, unlike a whole pack without a header record, because not even the
  // first count can be read.
  EXPECT_FALSE(ReadPackHeaderInParts(none, header));
}

}  // namespace
