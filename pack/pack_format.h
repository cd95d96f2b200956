#pragma once
// The byte layout of a pack file: a header map, then a pair map, then
// anything (ignored). A map is a count and that many entries, each a 16-bit
// key and a record. Integers are little-endian; counts below FFFF take 2
// bytes, larger ones FF FF and 4 bytes. A string is a length prefix (1, 3 or
// 7 bytes) and its bytes; the prefix FF FE FF marks UTF-16 text, which is kept
// as UTF-16 and written back the same way. Writing always uses the shortest
// prefix.
//
// Reading works on the file's bytes in memory. Any field the bytes left cannot
// complete is the end-of-file error; so is a length larger than the bytes
// left (checked before anything is allocated) and a wide marker followed by a
// second one.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "pack/pack_map.h"
#include "pack/pack_records.h"
#include "platform/files.h"

// Reads fields from the front of a byte buffer. Every read returns false when
// the bytes left cannot complete the field.
class PackReader {
 public:
  explicit PackReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  bool ReadInt16(std::int16_t& value);
  bool ReadCount(std::uint32_t& count);
  bool ReadText(PackText& text);
  bool ReadTextSpan(TextSpan& text);
  // A whole record, its fields in the order PackFields lists: PackHeader,
  // PackPair, or their spans (HeaderSpans, PairSpans), which leave the texts
  // where they lie in the bytes.
  template <class Record>
  bool ReadRecord(Record& record);
  // Steps over a whole record, checking that every field is complete.
  template <class Record>
  bool SkipRecord() {
    SpansOf<Record> spans;
    return ReadRecord(spans);
  }

  std::size_t remaining() const { return bytes_.size() - offset_; }
  std::size_t offset() const { return offset_; }

 private:
  bool Take(std::size_t n, const unsigned char*& at);
  bool ReadLength(std::uint64_t& length, bool& wide);

  std::span<const unsigned char> bytes_;
  std::size_t offset_ = 0;
};

// The text a span holds, copied out of the bytes it lies in.
void CopyText(const TextSpan& span, PackText& text);

// Appends fields to a byte buffer.
class PackWriter {
 public:
  explicit PackWriter(Bytes& out) : out_(out) {}

  void WriteInt16(std::int16_t value);
  void WriteCount(std::uint32_t count);
  void WriteText(const PackText& text);
  // A whole record, its fields in the order PackFields lists, each text with
  // its shortest prefix: PackHeader, PackPair, HeaderSpans or PairSpans.
  template <class Record>
  void WriteRecord(const Record& record);
  // A key and its record, which is in the form it is written in already.
  void WriteEntry(std::int16_t key, std::span<const unsigned char> record);

 private:
  unsigned char* Grow(std::size_t n);  // n more bytes at the end, to be written
  Bytes& out_;
};

// Reads both maps from the file's bytes, which the maps keep. On the
// end-of-file error returns false and leaves the maps as they were.
bool ReadPackMaps(std::shared_ptr<const Bytes> file, PackMap<PackHeader>& headers, PackMap<PackPair>& pairs);
// The same from bytes the maps copy.
bool ReadPackMaps(std::span<const unsigned char> bytes, PackMap<PackHeader>& headers, PackMap<PackPair>& pairs);

// The header under key 1 of the pack in file, read in parts (a window that
// grows only to hold the largest record): true only when the file holds both
// maps whole, as ReadPackMaps would read them; header is then the header,
// or nothing when the pack has none.
bool ReadPackHeaderInParts(FileInParts& file, std::optional<PackHeader>& header);

// The file's bytes for both maps, each in its write order.
Bytes WritePackMaps(const PackMap<PackHeader>& headers, const PackMap<PackPair>& pairs);
