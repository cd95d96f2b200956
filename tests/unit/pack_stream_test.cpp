#include "pack/pack_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "pack/pack_format.h"
#include "pack/pack_progress.h"
#include "support/temp_dir.h"

namespace {

// Pair k of a pack of every kind of text: 8-bit, wide, longer than a
// one-byte prefix holds, empty, and now and then a picture.
PackPair PairNumber(int k) {
  PackPair pair;
  pair.string1 = k % 5 == 0 ? PackText::Wide(u"\u043A\u043E\u0442 " + std::u16string(static_cast<std::size_t>(k % 3), u'x'))
                            : PackText("word " + std::to_string(k));
  pair.string2 = k % 7 == 0 ? PackText(std::string(300 + static_cast<std::size_t>(k % 5), 'l'))
                 : k % 13 == 0 ? PackText("") : PackText("mot " + std::to_string(k));
  if (k % 11 == 0) pair.imageName = PackText("picture" + std::to_string(k) + ".bmp");
  return pair;
}

// The header as the stream writes it and a document holds it.
PackHeader HeaderFor(int pairs) {
  PackHeader header;
  header.titleLine = PackText("a title");
  header.label1 = PackText::Wide(u"\u0420\u0443\u0441");
  header.label2 = PackText("French");
  header.minTime1 = 5;
  header.imageDisplay = PackText("true");
  header.imagePlacement = PackText("inRunA");
  header.pairCount = static_cast<std::int16_t>(pairs);
  return header;
}

// The pack's bytes made by a stream, given in pieces, and through a
// document, for the same pairs: the same, for counts around the blocks of
// sixteen keys and the seventeen buckets, up to the most a pack holds; and
// the pairs it gives back give the progress key the document's pairs give.
// Pictures renamed after their pairs were added are written renamed.
// The same whether the pairs go to disk from the first, once they pass
// 64 KiB, or never.
TEST(PackStream, WritesThePackADocumentWritesWhereverItKeepsThePairs) {
  TempDir dir;
  for (std::size_t keep : {std::size_t{0}, std::size_t{64} << 10, SIZE_MAX})
  for (int count : {1, 15, 16, 17, 31, 32, 271, 272, 273, 289, 4000, 32767}) {
    const std::string spool = dir.File("spool " + std::to_string(keep) + " " + std::to_string(count));
    PackStream stream(RealFileSystem(), spool, keep);
    CPackDoc doc;
    for (int k = 1; k <= count; ++k) {
      const PackPair pair = PairNumber(k);
      Bytes record;
      PackWriter(record).WriteRecord(pair);
      PairSpans spans;
      PackReader reader(record);
      ASSERT_TRUE(reader.ReadRecord(spans));
      stream.Add(spans);
    }
    ASSERT_EQ(stream.pairs(), static_cast<std::size_t>(count));
    // A picture moved to a free name, and one that failed (its pair shows none).
    for (int k = 1; k <= count; ++k) {
      PackPair pair = PairNumber(k);
      if (PackPair* pictured = stream.pictured().m_pairMap.Find(static_cast<std::int16_t>(k))) {
        if (k % 22 == 0) pictured->imageName = PackText("");
        else if (k % 33 == 0) pictured->imageName = PackText("picture" + std::to_string(k) + "-2.bmp");
        pair.imageName = pictured->imageName;
      }
      doc.m_pairMap.Set(static_cast<std::int16_t>(k), pair);
    }
    doc.m_headerMap.Set(1, HeaderFor(count));
    ASSERT_EQ(stream.Finish(), FileCause::none) << count;
    EXPECT_EQ(std::filesystem::exists(spool), keep == 0 || (keep != SIZE_MAX && count >= 4000)) << keep << " " << count;

    Bytes written;
    std::size_t pieces = 0;
    ASSERT_EQ(stream.Write(HeaderFor(count),
                           [&](const unsigned char* data, std::size_t size) {
                             written.insert(written.end(), data, data + size);
                             ++pieces;
                             return true;
                           }),
              FileCause::none);
    EXPECT_TRUE(written == doc.Write()) << count << " pairs, " << keep << " bytes in memory";
    EXPECT_GE(pieces, written.size() / (1 << 17) + 1) << "written in pieces of about 64 KiB";

    PackProgressKeyMaker key(count);
    int visited = 0;
    ASSERT_EQ(stream.ForEachPair([&](const PairSpans& pair) {
      key.Add(pair);
      ++visited;
    }),
              FileCause::none);
    EXPECT_EQ(visited, count);
    EXPECT_EQ(key.Value(), PackProgressKey(doc, count)) << count;
  }
}

// A writer that takes no more stops the pack's write, which then fails.
TEST(PackStream, AWriterThatRefusesStopsTheWrite) {
  TempDir dir;
  PackStream stream(RealFileSystem(), dir.File("spool"));
  const std::string text(1000, 't');
  const TextSpan span{false, text.size(), reinterpret_cast<const unsigned char*>(text.data())};
  for (int k = 0; k < 500; ++k) stream.Add(PairSpans{{}, span, span});
  ASSERT_EQ(stream.Finish(), FileCause::none);
  int calls = 0;
  EXPECT_NE(stream.Write(HeaderFor(500), [&](const unsigned char*, std::size_t) { return ++calls < 2; }),
            FileCause::none);
  EXPECT_EQ(calls, 2);
}

}  // namespace
