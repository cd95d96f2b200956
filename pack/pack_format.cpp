#include "pack/pack_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

constexpr std::uint16_t kLongerLength = 0xFFFF;  // a 4-byte length follows
constexpr std::uint16_t kWideMarker = 0xFFFE;    // UTF-16 text follows

std::uint16_t Little16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Little32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

template <class Field>
constexpr bool kIsNumber = std::is_same_v<std::remove_cvref_t<Field>, std::int16_t>;

// Bytes of the shortest length prefix for a text, the wide marker included.
std::size_t ShortestPrefix(const TextSpan& text) {
  std::size_t bytes = text.length < 0xFF ? 1 : text.length < kWideMarker ? 3 : 7;
  return text.wide ? bytes + 3 : bytes;
}

std::uint64_t BodyBytes(const TextSpan& text) { return text.wide ? text.length * 2 : text.length; }

// A text's length as a span of it (without a body when wide: the units are
// written one by one, little-endian).
TextSpan LengthOf(const PackText& text) {
  if (text.wide) return {true, text.units.size(), nullptr};
  return {false, text.bytes.size(), reinterpret_cast<const unsigned char*>(text.bytes.data())};
}

// The bytes a field takes when written.
template <class Field>
std::size_t WrittenSize(const Field& field) {
  if constexpr (kIsNumber<Field>) {
    return 2;
  } else if constexpr (std::is_same_v<Field, TextSpan>) {
    return ShortestPrefix(field) + static_cast<std::size_t>(BodyBytes(field));
  } else {
    const TextSpan span = LengthOf(field);
    return ShortestPrefix(span) + static_cast<std::size_t>(BodyBytes(span));
  }
}

template <class Record>
std::size_t WrittenRecordSize(const Record& record) {
  std::size_t size = 0;
  ForEachPackField(record, [&](const auto& field) {
    size += WrittenSize(field);
    return true;
  });
  return size;
}

// The smallest number of bytes an entry can take (its key and the record
// with every text empty), which bounds how many entries the bytes left can
// hold.
template <class Record>
constexpr std::size_t SmallestEntry() {
  std::size_t bytes = 2;
  SpansOf<Record> empty{};
  ForEachPackField(empty, [&](const auto& field) {
    bytes += kIsNumber<decltype(field)> ? 2 : 1;
    return true;
  });
  return bytes;
}
static_assert(SmallestEntry<PackHeader>() == 2 + 5 * 1 + 5 * 2);
static_assert(SmallestEntry<PackPair>() == 2 + 3 * 1);

// The size of a record whose every text has a one-byte prefix (the shortest
// there is for it), or 0 for any other.
template <class Record>
std::size_t SizeWithShortPrefixes(std::span<const unsigned char> bytes) {
  std::size_t at = 0;
  SpansOf<Record> kinds;  // only the kinds of its fields are used
  const bool short_ = ForEachPackField(kinds, [&](const auto& field) {
    if constexpr (kIsNumber<decltype(field)>) {
      at += 2;
      return true;
    } else {
      if (at >= bytes.size() || bytes[at] == 0xFF) return false;
      at += 1 + bytes[at];
      return true;
    }
  });
  return short_ && at <= bytes.size() ? at : 0;
}

// An entry whose record lies in bytes that were checked to hold it whole:
// in one piece when its prefixes are the shortest already, as most are,
// otherwise field by field.
template <class Record>
void CopyEntry(std::int16_t key, std::span<const unsigned char> record, PackWriter& to) {
  if (std::size_t size = SizeWithShortPrefixes<Record>(record)) {
    to.WriteEntry(key, record.first(size));
    return;
  }
  PackReader from(record);
  SpansOf<Record> spans;
  if (!from.ReadRecord(spans)) std::abort();
  if (from.offset() == WrittenRecordSize(spans)) {
    to.WriteEntry(key, record.first(from.offset()));
    return;
  }
  to.WriteInt16(key);
  to.WriteRecord(spans);
}

// Checks a map's entries and records where each lies. The declared count is
// trusted only as far as the bytes left could hold that many entries.
template <class Record>
bool ReadMap(PackReader& reader, PackMap<Record>& map) {
  std::uint32_t count = 0;
  if (!reader.ReadCount(count)) return false;
  map.reserve(std::min<std::size_t>(count, reader.remaining() / SmallestEntry<Record>()));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int16_t key = 0;
    if (!reader.ReadInt16(key)) return false;
    std::size_t at = reader.offset();
    if (!reader.SkipRecord<Record>()) return false;
    map.SetFromSource(key, at);
  }
  return true;
}

// Records that were never decoded are copied from the bytes they lie in.
template <class Record>
void WriteMap(PackWriter& writer, const PackMap<Record>& map) {
  writer.WriteCount(static_cast<std::uint32_t>(map.size()));
  const std::span<const unsigned char> source = map.source();
  for (std::size_t index : map.WriteOrder()) {
    const auto& entry = map.entries()[index];
    if (entry.record >= 0) {
      writer.WriteInt16(entry.key);
      writer.WriteRecord(map.RecordAt(index));
      continue;
    }
    CopyEntry<Record>(entry.key, source.subspan(entry.offset), writer);
  }
}

// The shortest prefix for the length, after the wide marker when wide:
// 0-254 one byte, 255-65533 FF and two bytes, longer FF FF FF and four bytes
// (FF FE would read as the wide marker). Returns the end.
unsigned char* PutPrefix(unsigned char* at, const TextSpan& text) {
  if (text.wide) *at++ = 0xFF, *at++ = 0xFE, *at++ = 0xFF;
  const std::uint64_t length = text.length;
  if (length < 0xFF) {
    *at++ = static_cast<unsigned char>(length);
  } else if (length < kWideMarker) {
    *at++ = 0xFF;
    *at++ = static_cast<unsigned char>(length);
    *at++ = static_cast<unsigned char>(length >> 8);
  } else {
    *at++ = 0xFF, *at++ = 0xFF, *at++ = 0xFF;
    for (int shift = 0; shift < 32; shift += 8) *at++ = static_cast<unsigned char>(length >> shift);
  }
  return at;
}

// One field written at `at`, where WrittenSize(field) bytes are free.
// Returns the end.
template <class Field>
unsigned char* PutField(unsigned char* at, const Field& field) {
  if constexpr (kIsNumber<Field>) {
    const auto v = static_cast<std::uint16_t>(field);
    *at++ = static_cast<unsigned char>(v & 0xFF);
    *at++ = static_cast<unsigned char>(v >> 8);
  } else if constexpr (std::is_same_v<Field, TextSpan>) {
    const auto body = static_cast<std::size_t>(BodyBytes(field));
    at = PutPrefix(at, field);
    if (body != 0) std::memcpy(at, field.body, body);
    at += body;
  } else if (!field.wide) {
    at = PutField(at, LengthOf(field));
  } else {
    at = PutPrefix(at, LengthOf(field));
    for (char16_t unit : field.units) {
      *at++ = static_cast<unsigned char>(unit & 0xFF);
      *at++ = static_cast<unsigned char>(unit >> 8);
    }
  }
  return at;
}

}  // namespace

bool PackReader::Take(std::size_t n, const unsigned char*& at) {
  if (n > remaining()) return false;
  at = bytes_.data() + offset_;
  offset_ += n;
  return true;
}

bool PackReader::ReadInt16(std::int16_t& value) {
  const unsigned char* p = nullptr;
  if (!Take(2, p)) return false;
  value = static_cast<std::int16_t>(Little16(p));
  return true;
}

bool PackReader::ReadCount(std::uint32_t& count) {
  const unsigned char* p = nullptr;
  if (!Take(2, p)) return false;
  count = Little16(p);
  if (count != 0xFFFF) return true;
  if (!Take(4, p)) return false;
  count = Little32(p);
  return true;
}

// One length prefix: a byte below FF; FF and a 16-bit length; FF FF FF and a
// 32-bit length; or FF FE FF, the wide marker (wide is then set).
bool PackReader::ReadLength(std::uint64_t& length, bool& wide) {
  const unsigned char* p = nullptr;
  wide = false;
  if (!Take(1, p)) return false;
  if (*p != 0xFF) {
    length = *p;
    return true;
  }
  if (!Take(2, p)) return false;
  std::uint16_t w = Little16(p);
  if (w == kWideMarker) {
    wide = true;
    return true;
  }
  if (w != kLongerLength) {
    length = w;
    return true;
  }
  if (!Take(4, p)) return false;
  length = Little32(p);
  return true;
}

bool PackReader::ReadTextSpan(TextSpan& text) {
  if (!ReadLength(text.length, text.wide)) return false;
  if (text.wide) {
    bool secondMarker = false;
    if (!ReadLength(text.length, secondMarker) || secondMarker) return false;
    text.wide = true;
  }
  std::uint64_t bytes = text.wide ? text.length * 2 : text.length;  // at most 2 * (2^32 - 1)
  if (bytes > remaining()) return false;
  return Take(static_cast<std::size_t>(bytes), text.body);
}

bool PackReader::ReadText(PackText& text) {
  TextSpan span;
  if (!ReadTextSpan(span)) return false;
  CopyText(span, text);
  return true;
}

void CopyText(const TextSpan& span, PackText& text) {
  auto length = static_cast<std::size_t>(span.length);
  text.wide = span.wide;
  if (!span.wide) {
    text.units.clear();
    text.bytes.assign(reinterpret_cast<const char*>(span.body), length);
    return;
  }
  text.bytes.clear();
  text.units.resize(length);
  for (std::size_t i = 0; i < length; ++i) text.units[i] = static_cast<char16_t>(Little16(span.body + 2 * i));
}

// Flattened: the field reads are small, and a pack reads three to ten of them
// for every record.
template <class Record>
[[gnu::flatten]] bool PackReader::ReadRecord(Record& record) {
  return ForEachPackField(record, [this](auto& field) {
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (kIsNumber<Field>) return ReadInt16(field);
    else if constexpr (std::is_same_v<Field, TextSpan>) return ReadTextSpan(field);
    else return ReadText(field);
  });
}

void PackWriter::WriteInt16(std::int16_t value) { PutField(Grow(2), value); }

void PackWriter::WriteCount(std::uint32_t count) {
  if (count < 0xFFFF) {
    WriteInt16(static_cast<std::int16_t>(count));
    return;
  }
  out_.insert(out_.end(), {0xFF, 0xFF});
  for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<unsigned char>(count >> shift));
}

unsigned char* PackWriter::Grow(std::size_t n) {
  const std::size_t start = out_.size();
  out_.resize(start + n);
  return out_.data() + start;
}

void PackWriter::WriteEntry(std::int16_t key, std::span<const unsigned char> record) {
  const unsigned char bytes[] = {static_cast<unsigned char>(static_cast<std::uint16_t>(key) & 0xFF),
                                 static_cast<unsigned char>(static_cast<std::uint16_t>(key) >> 8)};
  out_.insert(out_.end(), bytes, bytes + 2);
  out_.insert(out_.end(), record.begin(), record.end());
}

void PackWriter::WriteText(const PackText& text) { PutField(Grow(WrittenSize(text)), text); }

// The size first, so that a record grows the bytes once.
template <class Record>
void PackWriter::WriteRecord(const Record& record) {
  unsigned char* at = Grow(WrittenRecordSize(record));
  ForEachPackField(record, [&at](const auto& field) {
    at = PutField(at, field);
    return true;
  });
}

template <class Record>
void DecodePackRecord(std::span<const unsigned char> bytes, Record& record) {
  PackReader reader(bytes);
  if (!reader.ReadRecord(record)) std::abort();  // checked whole when it was read
}

template <class Spans>
void EncodePackRecord(const Spans& record, std::vector<unsigned char>& out) {
  PackWriter(out).WriteRecord(record);
}

template bool PackReader::ReadRecord(PackHeader&);
template bool PackReader::ReadRecord(PackPair&);
template bool PackReader::ReadRecord(HeaderSpans&);
template bool PackReader::ReadRecord(PairSpans&);
template void PackWriter::WriteRecord(const PackHeader&);
template void PackWriter::WriteRecord(const PackPair&);
template void PackWriter::WriteRecord(const HeaderSpans&);
template void PackWriter::WriteRecord(const PairSpans&);
template void DecodePackRecord(std::span<const unsigned char>, PackHeader&);
template void DecodePackRecord(std::span<const unsigned char>, PackPair&);
template void EncodePackRecord(const HeaderSpans&, std::vector<unsigned char>&);
template void EncodePackRecord(const PairSpans&, std::vector<unsigned char>&);

bool ReadPackMaps(std::shared_ptr<const Bytes> file, PackMap<PackHeader>& headers, PackMap<PackPair>& pairs) {
  PackReader reader(*file);
  PackMap<PackHeader> readHeaders;
  PackMap<PackPair> readPairs;
  readHeaders.SetSource(file);
  readPairs.SetSource(file);
  if (!ReadMap(reader, readHeaders)) return false;
  if (!ReadMap(reader, readPairs)) return false;
  headers = std::move(readHeaders);
  pairs = std::move(readPairs);
  return true;
}

bool ReadPackMaps(std::span<const unsigned char> bytes, PackMap<PackHeader>& headers, PackMap<PackPair>& pairs) {
  return ReadPackMaps(std::make_shared<const Bytes>(bytes.begin(), bytes.end()), headers, pairs);
}

namespace {

// A file's bytes from offset on, read a window at a time.
class FileWindow {
 public:
  explicit FileWindow(FileInParts& file) : file_(file) {}

  // Runs read over the bytes from the current place; when it finds them cut
  // short by the window's end rather than the file's, the window is read
  // again from there, twice as large. True when read succeeded; the place
  // then moves past what it read.
  template <class Read>
  bool Take(Read read) {
    for (;;) {
      PackReader reader(std::span<const unsigned char>(window_).subspan(static_cast<std::size_t>(at_ - start_)));
      if (read(reader)) {
        at_ += reader.offset();
        return true;
      }
      // Cut short by the file's end: not a pack. By the window's: read on,
      // from here, and more when the window began here already.
      if (start_ + window_.size() >= file_.Size()) return false;
      if (!Refill(at_ == start_ ? 2 * window_.size() : window_.size())) return false;
    }
  }

 private:
  // The window from the current place, of up to size bytes (at least 64 KiB).
  bool Refill(std::size_t size) {
    const std::uint64_t left = file_.Size() - at_;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(size, 1 << 16), left));
    window_.resize(size);
    for (std::size_t done = 0; done < size;) {
      std::size_t got = 0;
      if (file_.ReadAt(at_ + done, window_.data() + done, size - done, got) != FileCause::none || got == 0)
        return false;
      done += got;
    }
    start_ = at_;
    return true;
  }

  FileInParts& file_;
  Bytes window_;
  std::uint64_t start_ = 0, at_ = 0;
};

}  // namespace

bool ReadPackHeaderInParts(FileInParts& file, std::optional<PackHeader>& header) {
  header.reset();
  FileWindow bytes(file);
  std::uint32_t count = 0;
  if (!bytes.Take([&](PackReader& r) { return r.ReadCount(count); })) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int16_t key = 0;
    PackHeader record;
    // A key read again takes the later record.
    if (!bytes.Take([&](PackReader& r) { return r.ReadInt16(key) && r.ReadRecord(record); })) return false;
    if (key == 1) header = std::move(record);
  }
  if (!bytes.Take([&](PackReader& r) { return r.ReadCount(count); })) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int16_t key = 0;
    if (!bytes.Take([&](PackReader& r) { return r.ReadInt16(key) && r.SkipRecord<PackPair>(); })) return false;
  }
  return true;
}

Bytes WritePackMaps(const PackMap<PackHeader>& headers, const PackMap<PackPair>& pairs) {
  Bytes out;
  PackWriter writer(out);
  WriteMap(writer, headers);
  // Records that lie in bytes write back in no more than those bytes: a read
  // file's bytes hold both maps whole, other bytes the pair records alone.
  const std::span<const unsigned char> source = pairs.source();
  const bool wholeFile = !source.empty() && source.data() == headers.source().data();
  out.reserve(wholeFile ? source.size() : out.size() + 6 + 2 * pairs.size() + source.size());
  WriteMap(writer, pairs);
  return out;
}
