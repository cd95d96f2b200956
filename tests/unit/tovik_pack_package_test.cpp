// Reading flash-card packages: the zip (damaged, check sums, caps), zstd
// frames (cut short, damaged, bombs), the media maps of both forms, and the
// kinds of input create tells apart. The zips are put together here, byte
// by byte, as the format lays them out.
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "material/anki_package.h"
#include "material/input_kind.h"
#include "material/protobuf_fields.h"
#include "material/zip_archive.h"
#include "support/temp_dir.h"
#include "support/zip_bytes.h"

namespace {

// Packs data into one frame. The buffer starts at the largest size the library may need for this
// input and is then cut to what was written.
std::string Zstd(const std::string& data) {
  std::string out(ZSTD_compressBound(data.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
  return out;
}

// Gathers the pieces UnpackZstd hands out; the function given to it returns true to ask for more.
// On failure the partial output is dropped and problem is never left empty, so a caller can tell a
// failure from an empty text.
std::string Unpacked(const std::string& frame, std::uint64_t cap, std::string& problem) {
  std::string out;
  problem.clear();
  const bool good = UnpackZstd(frame, cap, [&](const char* d, std::size_t n) { return out.append(d, n), true; }, problem);
  if (!good && problem.empty()) problem = "(stopped)";
  return good ? out : "";
}

TEST(Zstd, FramesAreUnpackedWithinTheirCap) {
  // 300000 bytes lie between the two caps used below: 1 << 20 lets them through, 1 << 16 (65536)
  // does not.
  const std::string text(300000, 'a'), frame = Zstd(text);
  std::string problem;
  EXPECT_EQ(Unpacked(frame, 1 << 20, problem), text);
  EXPECT_EQ(Unpacked(frame + Zstd("b"), 1 << 20, problem), text + "b") << problem;  // two frames
  struct Bad {
    const char* name;
    std::string frame;
    std::uint64_t cap;
    std::string what;
  };
  // Input that ends too early is told apart from input that is no frame, and an empty input counts
  // as cut short, not as empty content. The last message says 0 MB because 65536 bytes are less
  // than one whole megabyte.
  const Bad bad[] = {
      {"cut_short", frame.substr(0, frame.size() - 5), 1 << 20, "is cut short"},
      {"only_its_start", frame.substr(0, 6), 1 << 20, "is cut short"},
      {"empty", "", 1 << 20, "is cut short"},
      {"not_zstd", "this is no frame at all", 1 << 20, "is damaged (zstd:"},
      {"over_the_cap", frame, 1 << 16, "unpacks to more than 0 MB (a zstd bomb?)"},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(Unpacked(b.frame, b.cap, problem), "") << b.name;
    EXPECT_NE(problem.find(b.what), std::string::npos) << b.name << ": " << problem;
  }
}

// The newest generation's collection unpacked into its file through a
// mapping, whose window is the file: the same bytes and the same problems as
// unpacking it in pieces, and a problem leaves no file. Frames larger than
// the pieces the input is given in, and than what is let go between them.
TEST(Zstd, ACollectionUnpackedThroughAMappingIsTheFrames) {
  TempDir dir;
  std::string text;
  // The numbers jump about (k = 13 gives 102947 % 100003 = 2944), so the text does not shrink to
  // almost nothing and its frame stays large. At three million bytes it is also over the 1 << 20
  // cap of the last case.
  for (std::uint64_t k = 0; text.size() < 3'000'000; ++k) text += "note " + std::to_string(k * 7919 % 100003) + " ";
  const std::string frame = Zstd(text);
  struct Case {
    const char* name;
    std::string collection;
    std::uint64_t cap;
    std::string what;  // empty when it unpacks to expected
    std::string expected;
  };
  const Case cases[] = {
      {"one frame", frame, 1 << 30, "", text},
      {"two frames", frame + Zstd("b"), 1 << 30, "", text + "b"},
      {"cut short", frame.substr(0, frame.size() - 5), 1 << 30, "is cut short", ""},
      {"only its start", frame.substr(0, 6), 1 << 30, "is cut short", ""},
      {"empty", "", 1 << 30, "is cut short", ""},
      {"not zstd", "this is no frame at all", 1 << 30, "is damaged (zstd:", ""},
      {"over the cap", frame, 1 << 20, "unpacks to more than 1 MB (a zstd bomb?)", ""},
  };
  for (const Case& c : cases) {
    // Both collections are in the zip, as in a package of the newest form; the stub must not be
    // the one that is unpacked.
    const std::string zip = Zip({{"collection.anki2", "stub"}, {"collection.anki21b", c.collection}});
    AnkiPackage package;
    std::string problem;
    PackageLimits limits;
    limits.collection = c.cap;
    ASSERT_TRUE(package.Open(zip, problem, limits)) << c.name << ": " << problem;
    const std::string path = dir.File("collection.db");
    // Starts at a value other than the expected one, so the check shows that the call itself sets
    // it.
    FileCause cause = FileCause::generic;
    const AnkiPackage::Mapped mapped = package.UnpackCollectionMapped(path, problem, cause);
    // Holds for the failing cases too: a damaged or oversized collection is told through problem,
    // not as a cause that lies with the file.
    EXPECT_EQ(cause, FileCause::none) << c.name;
    if (c.what.empty()) {
      ASSERT_EQ(mapped, AnkiPackage::Mapped::unpacked) << c.name << ": " << problem;
      // EXPECT_TRUE on the comparison, since EXPECT_EQ would print millions of characters on a
      // mismatch.
      EXPECT_TRUE(TempDir::Read(path) == c.expected) << c.name;
    } else {
      EXPECT_EQ(mapped, AnkiPackage::Mapped::failed) << c.name;
      EXPECT_NE(problem.find(c.what), std::string::npos) << c.name << ": " << problem;
      EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
    // All cases use the same path, so a file left here would spoil the next case's check that a
    // failure leaves none.
    std::filesystem::remove(path);
  }
  // Another generation is unpacked in pieces.
  AnkiPackage older;
  std::string problem;
  ASSERT_TRUE(older.Open(Zip({{"collection.anki21", "db"}}), problem));
  FileCause cause = FileCause::generic;
  // notMapped is an answer of its own, apart from failed: nothing was tried and no file was made,
  // so the caller can still read the collection in pieces.
  EXPECT_EQ(older.UnpackCollectionMapped(dir.File("older.db"), problem, cause), AnkiPackage::Mapped::notMapped);
  EXPECT_FALSE(std::filesystem::exists(dir.File("older.db")));
}

TEST(Zip, EntriesAreReadAndCheckedAsTheyUnpack) {
  const std::string text(100000, 'x');
  // The order counts, as entries are read by index below: 0 is "a.txt", 1 is "big", 2 is "liar".
  // The last holds the same bytes as "big", but its size is given as 10.
  const std::string zip = Zip({{"a.txt", "hello"}, {"big", text, true}, {"liar", text, true, 10}});
  ZipArchive archive;
  std::string problem, out;
  ASSERT_TRUE(archive.Open(zip, 100, problem)) << problem;
  ASSERT_EQ(archive.entries().size(), 3u);
  // Find gives the index of an entry, or -1, and takes upper and lower case as different.
  EXPECT_EQ(archive.Find("big"), 1);
  EXPECT_EQ(archive.Find("BIG"), -1);
  EXPECT_TRUE(archive.ReadAll(0, 100, out, problem));
  EXPECT_EQ(out, "hello");
  EXPECT_TRUE(archive.ReadAll(1, 1 << 20, out, problem));
  EXPECT_EQ(out, text);
  // The cap counts what comes out; a size the directory lies about fails
  // the check sum.
  EXPECT_FALSE(archive.ReadAll(1, 50000, out, problem));
  EXPECT_EQ(problem, "its entry \"big\" unpacks to more than 0 MB, more than a package of flash cards holds (a zip bomb?)");
  EXPECT_FALSE(archive.ReadAll(2, 1 << 20, out, problem));
  EXPECT_EQ(problem, "its entry \"liar\" is damaged (its check sum does not match)");
  // A changed byte fails the check sum.
  std::string damaged = zip;
  // An entry starts with a fixed header of 30 bytes and then its name, here the 5 letters of
  // "a.txt", so this is the first byte of "hello".
  damaged[30 + 5] = 'H';
  ZipArchive second;
  // Opening reads the directory and not the contents, so the changed byte is noticed only when the
  // entry is read.
  ASSERT_TRUE(second.Open(damaged, 100, problem));
  EXPECT_FALSE(second.ReadAll(0, 100, out, problem));
  EXPECT_EQ(problem, "its entry \"a.txt\" is damaged (its check sum does not match)");
  // Too many entries, and no directory.
  ZipArchive third;
  EXPECT_FALSE(third.Open(zip, 2, problem));
  EXPECT_EQ(problem, "is a zip archive of more than 2 files, more than a package holds");
  ZipArchive fourth;
  // A zip ends with the record that leads to its directory; without the last 10 bytes that record
  // is not whole.
  EXPECT_FALSE(fourth.Open(zip.substr(0, zip.size() - 10), 100, problem));
  EXPECT_NE(problem.find("damaged zip archive"), std::string::npos);
}

// Builds a protobuf field that holds bytes: the key (field number times 8, plus 2 for this kind),
// the length, then the bytes. Key and length are varints, seven bits to a byte with the lowest
// first, and the top bit set while more follow. Field 1 with "a.png" gives 0A 05 and the name.
std::string Proto(std::uint32_t field, const std::string& bytes) {
  std::string out;
  for (std::uint64_t v = field << 3 | 2;; v >>= 7) {
    out += static_cast<char>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
    if (v < 0x80) break;
  }
  for (std::uint64_t v = bytes.size();; v >>= 7) {
    out += static_cast<char>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
    if (v < 0x80) break;
  }
  return out + bytes;
}

// Builds a protobuf field that holds a number, whose kind is 0, so the key is just the field
// number times 8. For field 255 that is 2040, which needs two bytes, F8 0F.
std::string ProtoNumber(std::uint32_t field, std::uint64_t value) {
  std::string out;
  for (std::uint64_t v = field << 3;; v >>= 7) {
    out += static_cast<char>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
    if (v < 0x80) break;
  }
  for (std::uint64_t v = value;; v >>= 7) {
    out += static_cast<char>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
    if (v < 0x80) break;
  }
  return out;
}

TEST(Package, MediaMapsOfBothFormsNameTheNumberedFiles) {
  // The older form: JSON.
  std::string zip = Zip({{"collection.anki21", "db"}, {"media", "{\"0\": \"chat.jpg\", \"1\": \"x.png\", \"2\": 5}"},
                         {"0", "JPEG"}, {"1", "PNG"}});
  AnkiPackage older;
  std::string problem;
  Bytes out;
  ASSERT_TRUE(older.Open(zip, problem)) << problem;
  EXPECT_EQ(older.collectionName(), "collection.anki21");
  // Two and not three: the value 5 under "2" is no file name, so that entry is passed over without
  // failing the package.
  EXPECT_EQ(older.mediaCount(), 2u);
  EXPECT_TRUE(older.ReadMedia("chat.jpg", out, problem));
  EXPECT_EQ(std::string(out.begin(), out.end()), "JPEG");
  EXPECT_FALSE(older.ReadMedia("none.png", out, problem));
  // The newest: zstd-compressed protobuf; an entry may name its file.
  const std::string entries = Proto(1, Proto(1, "a.png") + ProtoNumber(2, 3)) +
                              Proto(1, Proto(1, "b.png") + ProtoNumber(255, 7)) + Proto(1, Proto(1, "c.png"));
  // In the newest map an entry's place gives the number of its file, unless field 255 gives
  // another: "a.png" is in "0", "b.png" is second but names "7", and "c.png" is third and so in
  // "2". Each file is compressed by itself as well. The older package is not read again once zip
  // holds new bytes, since a package reads from its caller's string.
  zip = Zip({{"collection.anki2", "stub"}, {"collection.anki21b", Zstd("db")}, {"media", Zstd(entries)},
             {"0", Zstd("A")}, {"7", Zstd("B")}, {"2", Zstd("C")}});
  AnkiPackage newest;
  ASSERT_TRUE(newest.Open(zip, problem)) << problem;
  EXPECT_EQ(newest.collectionName(), "collection.anki21b");
  for (const auto& [name, bytes] : {std::pair{"a.png", "A"}, {"b.png", "B"}, {"c.png", "C"}}) {
    EXPECT_TRUE(newest.ReadMedia(name, out, problem)) << name << ": " << problem;
    EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
  }
  std::string database;
  EXPECT_TRUE(newest.ReadCollection([&](const char* d, std::size_t n) { return database.append(d, n), true; }, problem));
  EXPECT_EQ(database, "db");
}

TEST(Package, ProblemsAreNamed) {
  struct Case {
    const char* name;
    std::string zip;
    std::string what;
  };
  // The JSON stops after a colon. The protobuf bytes announce a field of 127 bytes with none
  // behind it. The last map is not compressed, which the newest form requires.
  const Case cases[] = {
      {"no_collection", Zip({{"media", "{}"}}), "is a zip archive without a collection"},
      {"json_map_damaged", Zip({{"collection.anki2", "db"}, {"media", "{\"0\": "}}), "media map that is not the JSON"},
      {"proto_map_damaged", Zip({{"collection.anki21b", Zstd("db")}, {"media", Zstd("\x0a\x7f")}}),
       "media map that is damaged"},
      {"map_not_zstd", Zip({{"collection.anki21b", Zstd("db")}, {"media", "plain"}}), "is damaged (zstd:"},
  };
  for (const Case& c : cases) {
    AnkiPackage package;
    std::string problem;
    // Open reads the media map too, so a bad map is refused here and not at the first picture.
    EXPECT_FALSE(package.Open(c.zip, problem)) << c.name;
    EXPECT_NE(problem.find(c.what), std::string::npos) << c.name << ": " << problem;
  }
  // The total of all that a reading unpacks is capped too.
  PackageLimits small;
  // 1024 bytes for everything, against a collection of 4000. Opening succeeds, and the limit is
  // met while the collection is being read.
  small.total = 1 << 10;
  AnkiPackage package;
  std::string problem, out;
  const std::string zip = Zip({{"collection.anki21", std::string(4000, 'd')}});  // kept while read
  ASSERT_TRUE(package.Open(zip, problem, small));
  EXPECT_FALSE(package.ReadCollection([](const char*, std::size_t) { return true; }, problem));
  EXPECT_NE(problem.find("in all"), std::string::npos) << problem;
}

TEST(Protobuf, FieldsAndTheirEnds) {
  // 08 is field 1 as a number, and 96 01 is 22 + 1 * 128 = 150; 12 is field 2 as bytes, of length
  // 3. TakeField cuts each field off the front of data, so data is empty after the second.
  std::string_view data = "\x08\x96\x01\x12\x03" "abc";
  ProtoField field;
  ASSERT_TRUE(TakeField(data, field));
  EXPECT_EQ(field.number, 1u);
  EXPECT_EQ(field.varint, 150u);
  ASSERT_TRUE(TakeField(data, field));
  EXPECT_EQ(field.bytes, "abc");
  EXPECT_TRUE(data.empty());
  // In turn: a number that is missing, 5 bytes announced with 2 there, a kind of field that is not
  // taken (0B is kind 3), and a varint in which no byte ends the number.
  for (std::string_view bad : {std::string_view("\x08"), std::string_view("\x12\x05" "ab"),
                               std::string_view("\x0b"), std::string_view("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff")}) {
    std::string_view rest = bad;
    EXPECT_FALSE(TakeField(rest, field)) << testing::PrintToString(std::string(bad));
  }
}

TEST(InputKinds, AreToldByTheirBytes) {
  // Old Office files share these first 8 bytes, so the signature alone does not tell a workbook
  // from a document; the name "Workbook" in UTF-16 further on does. The lengths are written out
  // because the literals hold zero bytes.
  const std::string xls = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') +
                          std::string("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18);
  const std::string doc = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string("W\0o\0r\0d\0\0\0", 10);
  struct Case {
    const char* name;
    std::string bytes;
    InputKind kind;
  };
  // Zips are told apart by their entries, and ods from odt by what the mimetype entry says. Zero
  // bytes alone do not make a file binary, as the UTF-16 list shows. Bytes that start like a zip
  // but cannot be read as one have a kind of their own, apart from a good zip of other files.
  const Case cases[] = {
      {"word_list", "chat\tcat\n", InputKind::text},
      {"utf16_list", std::string("c\0h\0a\0t\0\t\0c\0a\0t\0\n\0", 16), InputKind::text},
      {"package", Zip({{"collection.anki2", "db"}}), InputKind::ankiPackage},
      {"xlsx", Zip({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}}), InputKind::workbook},
      {"ods", Zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", ""}}),
       InputKind::workbook},
      {"odt", Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}}), InputKind::otherZip},
      {"numbers", Zip({{"Index/Document.iwa", ""}}), InputKind::workbook},
      {"xls", xls, InputKind::workbook},
      {"doc", doc, InputKind::binary},
      {"zip", Zip({{"photo.jpg", "x"}}), InputKind::otherZip},
      {"damaged_zip", "PK\x03\x04 and nothing", InputKind::damagedZip},
      {"program", std::string("MZ\x90\0\3\0\0\0\4\0\0\0\xff\xff\0\0\xb8\0\0\0\0\0\0\0\x40\0", 26), InputKind::binary},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfInput(c.bytes), c.kind) << c.name;
}

}  // namespace
