#include "pack/pack_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint16_t kLongerLength = 0xFFFF;  // a 4-byte length follows
constexpr std::uint16_t kWideMarker = 0xFFFE;    // UTF-16 text follows

std::uint16_t Little16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Little32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The fields of the two records, in file order.
enum class Field { text, int16 };
constexpr Field kHeaderFields[] = {Field::text,  Field::text,  Field::text, Field::int16, Field::int16,
                                   Field::int16, Field::int16, Field::text, Field::text,  Field::int16};
constexpr Field kPairFields[] = {Field::text, Field::text, Field::text};

bool SkipFields(PackReader& reader, std::span<const Field> fields) {
  for (Field field : fields) {
    TextSpan text;
    std::int16_t value;
    if (field == Field::text ? !reader.ReadTextSpan(text) : !reader.ReadInt16(value)) return false;
  }
  return true;
}

// Bytes of the shortest length prefix for a text, the wide marker included.
std::size_t ShortestPrefix(const TextSpan& text) {
  std::size_t bytes = text.length < 0xFF ? 1 : text.length < kWideMarker ? 3 : 7;
  return text.wide ? bytes + 3 : bytes;
}

std::uint64_t BodyBytes(const TextSpan& text) { return text.wide ? text.length * 2 : text.length; }

// The size of a record whose every text has a one-byte prefix (the shortest
// there is for it), or 0 for any other.
std::size_t SizeWithShortPrefixes(std::span<const unsigned char> bytes, std::span<const Field> fields) {
  std::size_t at = 0;
  for (Field field : fields) {
    if (field == Field::int16) {
      at += 2;
    } else {
      if (at >= bytes.size() || bytes[at] == 0xFF) return 0;
      at += 1 + bytes[at];
    }
  }
  return at <= bytes.size() ? at : 0;
}

// An entry whose record lies in bytes that were checked to hold it whole:
// in one piece when its prefixes are the shortest already, as most are,
// otherwise field by field.
void CopyEntry(std::int16_t key, std::span<const unsigned char> record, PackWriter& to, std::span<const Field> fields) {
  if (std::size_t size = SizeWithShortPrefixes(record, fields)) {
    to.WriteEntry(key, record.first(size));
    return;
  }
  PackReader probe(record);
  bool shortest = true;
  for (Field field : fields) {
    std::size_t start = probe.offset();
    TextSpan text;
    std::int16_t value = 0;
    if (field == Field::text ? !probe.ReadTextSpan(text) : !probe.ReadInt16(value)) std::abort();
    if (field == Field::text) shortest = shortest && probe.offset() - start == ShortestPrefix(text) + BodyBytes(text);
  }
  if (shortest) {
    to.WriteEntry(key, record.first(probe.offset()));
    return;
  }
  to.WriteInt16(key);
  PackReader from(record);
  for (Field field : fields) {
    TextSpan text;
    std::int16_t value = 0;
    if (field == Field::text ? !from.ReadTextSpan(text) : !from.ReadInt16(value)) std::abort();
    if (field == Field::text)
      to.WriteTextSpan(text);
    else
      to.WriteInt16(value);
  }
}

// Checks a map's entries and records where each lies. The declared count is
// trusted only as far as the bytes left could hold that many entries.
template <class Record>
bool ReadMap(PackReader& reader, PackMap<Record>& map, std::size_t smallestEntry, bool (PackReader::*skip)()) {
  std::uint32_t count = 0;
  if (!reader.ReadCount(count)) return false;
  map.reserve(std::min<std::size_t>(count, reader.remaining() / smallestEntry));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int16_t key = 0;
    if (!reader.ReadInt16(key)) return false;
    std::size_t at = reader.offset();
    if (!(reader.*skip)()) return false;
    map.SetFromSource(key, at);
  }
  return true;
}

// Records that were never decoded are copied from the bytes they lie in.
template <class Record, class WriteRecord>
void WriteMap(PackWriter& writer, const PackMap<Record>& map, std::span<const Field> fields, WriteRecord writeRecord) {
  writer.WriteCount(static_cast<std::uint32_t>(map.size()));
  const std::span<const unsigned char> source = map.source();
  for (std::size_t index : map.WriteOrder()) {
    const auto& entry = map.entries()[index];
    if (entry.record >= 0) {
      writer.WriteInt16(entry.key);
      writeRecord(writer, map.RecordAt(index));
      continue;
    }
    CopyEntry(entry.key, source.subspan(entry.offset), writer, fields);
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
  auto length = static_cast<std::size_t>(span.length);
  text.wide = span.wide;
  if (!span.wide) {
    text.units.clear();
    text.bytes.assign(reinterpret_cast<const char*>(span.body), length);
    return true;
  }
  text.bytes.clear();
  text.units.resize(length);
  for (std::size_t i = 0; i < length; ++i) text.units[i] = static_cast<char16_t>(Little16(span.body + 2 * i));
  return true;
}

bool PackReader::ReadHeader(PackHeader& h) {
  return ReadText(h.titleLine) && ReadText(h.label1) && ReadText(h.label2) && ReadInt16(h.minTime1) &&
         ReadInt16(h.minTime2) && ReadInt16(h.iterationsA) && ReadInt16(h.iterationsB) &&
         ReadText(h.imageDisplay) && ReadText(h.imagePlacement) && ReadInt16(h.pairCount);
}

bool PackReader::ReadPair(PackPair& pair) {
  return ReadText(pair.imageName) && ReadText(pair.string1) && ReadText(pair.string2);
}

bool PackReader::ReadPairSpans(PairSpans& pair) {
  return ReadTextSpan(pair.imageName) && ReadTextSpan(pair.string1) && ReadTextSpan(pair.string2);
}

bool PackReader::SkipHeader() { return SkipFields(*this, kHeaderFields); }
bool PackReader::SkipPair() { return SkipFields(*this, kPairFields); }

void PackWriter::WriteInt16(std::int16_t value) {
  auto v = static_cast<std::uint16_t>(value);
  out_.push_back(static_cast<unsigned char>(v & 0xFF));
  out_.push_back(static_cast<unsigned char>(v >> 8));
}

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

void PackWriter::WriteTextSpan(const TextSpan& text) { WriteTextSpans({text}); }

void PackWriter::WriteTextSpans(std::initializer_list<TextSpan> texts) {
  std::size_t size = 0;
  for (const TextSpan& text : texts) size += ShortestPrefix(text) + static_cast<std::size_t>(BodyBytes(text));
  unsigned char* at = Grow(size);
  for (const TextSpan& text : texts) {
    const auto body = static_cast<std::size_t>(BodyBytes(text));
    at = PutPrefix(at, text);
    if (body != 0) std::memcpy(at, text.body, body);
    at += body;
  }
}

void PackWriter::WriteText(const PackText& text) {
  if (!text.wide) {
    WriteTextSpan({false, text.bytes.size(), reinterpret_cast<const unsigned char*>(text.bytes.data())});
    return;
  }
  const TextSpan span{true, text.units.size(), nullptr};
  unsigned char* at = PutPrefix(Grow(ShortestPrefix(span) + 2 * text.units.size()), span);
  for (char16_t unit : text.units) {
    *at++ = static_cast<unsigned char>(unit & 0xFF);
    *at++ = static_cast<unsigned char>(unit >> 8);
  }
}

void PackWriter::WriteHeader(const PackHeader& h) {
  WriteText(h.titleLine);
  WriteText(h.label1);
  WriteText(h.label2);
  WriteInt16(h.minTime1);
  WriteInt16(h.minTime2);
  WriteInt16(h.iterationsA);
  WriteInt16(h.iterationsB);
  WriteText(h.imageDisplay);
  WriteText(h.imagePlacement);
  WriteInt16(h.pairCount);
}

void PackWriter::WritePair(const PackPair& pair) {
  WriteText(pair.imageName);
  WriteText(pair.string1);
  WriteText(pair.string2);
}

void DecodePackRecord(std::span<const unsigned char> bytes, PackHeader& header) {
  PackReader reader(bytes);
  if (!reader.ReadHeader(header)) std::abort();  // checked whole when it was read
}

void DecodePackRecord(std::span<const unsigned char> bytes, PackPair& pair) {
  PackReader reader(bytes);
  if (!reader.ReadPair(pair)) std::abort();  // checked whole when it was read
}

bool ReadPackMaps(std::shared_ptr<const Bytes> file, PackMap<PackHeader>& headers, PackMap<PackPair>& pairs) {
  PackReader reader(*file);
  PackMap<PackHeader> readHeaders;
  PackMap<PackPair> readPairs;
  readHeaders.SetSource(file);
  readPairs.SetSource(file);
  if (!ReadMap(reader, readHeaders, kSmallestHeaderEntry, &PackReader::SkipHeader)) return false;
  if (!ReadMap(reader, readPairs, kSmallestPairEntry, &PackReader::SkipPair)) return false;
  headers = std::move(readHeaders);
  pairs = std::move(readPairs);
  return true;
}

bool ReadPackMaps(std::span<const unsigned char> bytes, PackMap<PackHeader>& headers, PackMap<PackPair>& pairs) {
  return ReadPackMaps(std::make_shared<const Bytes>(bytes.begin(), bytes.end()), headers, pairs);
}

Bytes WritePackMaps(const PackMap<PackHeader>& headers, const PackMap<PackPair>& pairs) {
  Bytes out;
  PackWriter writer(out);
  WriteMap(writer, headers, kHeaderFields, [](PackWriter& w, const PackHeader& h) { w.WriteHeader(h); });
  // Records that lie in bytes write back in no more than those bytes: a read
  // file's bytes hold both maps whole, other bytes the pair records alone.
  const std::span<const unsigned char> source = pairs.source();
  const bool wholeFile = !source.empty() && source.data() == headers.source().data();
  out.reserve(wholeFile ? source.size() : out.size() + 6 + 2 * pairs.size() + source.size());
  WriteMap(writer, pairs, kPairFields, [](PackWriter& w, const PackPair& p) { w.WritePair(p); });
  return out;
}
