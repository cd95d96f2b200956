#include "tools/tovik_pack/pack_dump.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "pack/code_page.h"
#include "pack/pack_format.h"
#include "pack/utf16.h"
#include "pack/utf8.h"
#include "material/pack_build.h"
#include "tools/tovik_pack/pack_info.h"
#include "material/pack_settings.h"
#include "material/text_encoding.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Whether 8-bit text goes into a row as it stands: every byte is ASCII and
// none is a tab, a line break or a quote. Eight bytes at a time; a byte of x
// is zero where the text holds the byte looked for.
bool IsPlainAscii(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const auto hasZeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  const auto plain = [&](std::uint64_t eight) {
    return ((eight & kHighs) | hasZeroByte(eight ^ (kOnes * '\t')) | hasZeroByte(eight ^ (kOnes * '\n')) |
            hasZeroByte(eight ^ (kOnes * '\r')) | hasZeroByte(eight ^ (kOnes * '"'))) == 0;
  };
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t eight = 0;
  if (n < 8) {  // what is short is put together in one word; the zeros that fill it are plain
    if (n >= 4) {
      std::uint32_t first, last;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      eight = first | static_cast<std::uint64_t>(last) << 32;
    } else {
      for (std::size_t i = 0; i < n; ++i) eight |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return plain(eight);
  }
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&eight, p + i, 8);
    if (!plain(eight)) return false;
  }
  std::memcpy(&eight, p + n - 8, 8);  // the last eight, overlapping
  return plain(eight);
}

// A pack string on its way into a row: 8-bit bytes, or UTF-16 units, from a
// record or little-endian where they lie in the file's bytes.
struct RowText {
  bool wide = false;
  std::size_t length = 0;                         // bytes, or units when wide
  const char* bytes = nullptr;                    // 8-bit text
  const char16_t* units = nullptr;                // wide text of a record
  const unsigned char* littleEndian = nullptr;    // wide text in the file

  explicit RowText(const PackText& text)
      : wide(text.wide), length(text.size()), bytes(text.bytes.data()), units(text.units.data()) {}
  explicit RowText(const TextSpan& span)
      : wide(span.wide), length(static_cast<std::size_t>(span.length)),
        bytes(reinterpret_cast<const char*>(span.body)), littleEndian(span.wide ? span.body : nullptr) {}

  char16_t Unit(std::size_t i) const {
    return littleEndian ? static_cast<char16_t>(littleEndian[2 * i] | (littleEndian[2 * i + 1] << 8)) : units[i];
  }
};

// A header line's text value: quoted when blanks at its ends or a line break
// would not survive, or when it starts with a quote.
void AppendHeaderText(std::string& out, const char* name, std::string_view text) {
  out += '#';
  out += name;
  out += ':';
  bool quote = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) || text.front() == '"');
  for (char c : text) quote = quote || c == '\n' || c == '\r';
  if (quote) AppendQuoted(out, text);
  else out += text;
  out += '\n';
}

void AppendHeaderWord(std::string& out, const char* name, std::string_view word) {
  out += '#';
  out += name;
  out += ':';
  out += word;
  out += '\n';
}

// Counts texts that a new pack would hold differently, keeping the first place.
struct TextChanges {
  std::size_t count = 0;
  std::string first;
  void Add(const std::string& where) {
    if (count++ == 0) first = where;
  }
};

bool HasLoneSurrogate(const std::u16string& units) {
  for (std::size_t i = 0; i < units.size();) {
    const Utf16Char c = DecodeUtf16(units[i], i + 1 < units.size() ? units[i + 1] : 0);
    if (c.unpaired) return true;
    i += c.units;
  }
  return false;
}

class Dumper {
 public:
  explicit Dumper(std::vector<std::string>& notes) : notes_(notes) {}

  // UTF-8 of a pack string, noting when a new pack would not hold it the same way.
  std::string Text(const PackText& text, const std::string& where) {
    std::string utf8 = Utf8FromPackText(text);
    if (text.wide) {
      if (HasLoneSurrogate(text.units)) surrogates_.Add(where);
      else if (!(PackTextFromUtf8(utf8) == text)) narrowed_.Add(where);
    }
    return utf8;
  }

  void Header(const PackHeader& header, std::string& out) {
    AppendHeaderText(out, "title", Text(header.titleLine, "the title"));
    AppendHeaderText(out, "label1", Text(header.label1, "label1"));
    AppendHeaderText(out, "label2", Text(header.label2, "label2"));
    Number(out, "min-time1", header.minTime1);
    Number(out, "min-time2", header.minTime2);
    Number(out, "iterations-a", header.iterationsA);
    Number(out, "iterations-b", header.iterationsB);
    bool on = header.imageDisplay.Equals("true");
    if (!on && !header.imageDisplay.Equals("false"))
      notes_.push_back("imageDisplay is \"" + Utf8FromPackText(header.imageDisplay) +
                       "\", which shows no images; the text says off, which a new pack holds as \"false\"");
    AppendHeaderWord(out, "images", on ? "on" : "off");
    const PackText& placement = header.imagePlacement;
    if (placement.Equals("inRunA") || placement.Equals("inRunB") || placement.Equals("always")) {
      AppendHeaderWord(out, "placement", Utf8FromPackText(placement));
    } else {
      notes_.push_back("imagePlacement is \"" + Utf8FromPackText(placement) +
                       "\", none of inRunA, inRunB and always; the text says inRunA");
      AppendHeaderWord(out, "placement", "inRunA");
    }
  }

  // A row, converted to UTF-8 straight into out: room for its longest form
  // is made first, the characters are written through a pointer, and the
  // room left over is given back.
  void Pair(std::int16_t key, const RowText& imageName, const RowText& string1, const RowText& string2,
            std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + Room(string1) + Room(string2) + Room(imageName) + 3);
    char* at = out.data() + start;
    at = Field(key, "String #1", string1, true, at);
    *at++ = '\t';
    at = Field(key, "String #2", string2, false, at);
    if (imageName.length != 0) {
      *at++ = '\t';
      at = Field(key, "the image name", imageName, false, at);
    }
    *at++ = '\n';
    out.resize(static_cast<std::size_t>(at - out.data()));
  }

  void Finish() {
    if (narrowed_.count)
      notes_.push_back(std::to_string(narrowed_.count) +
                       " wide text(s) that Windows-1252 can hold (the first: " + narrowed_.first +
                       ") come back as 8-bit text");
    if (surrogates_.count)
      notes_.push_back(std::to_string(surrogates_.count) + " wide text(s) with unpaired surrogates (the first: " +
                       surrogates_.first + ") are written with U+FFFD in their place");
  }

 private:
  void Number(std::string& out, const char* name, std::int16_t value) {
    if (value < 0 || value > kMaxPreference)
      notes_.push_back(std::string(name) + " is " + std::to_string(value) +
                       "; a new pack takes 0 to 999, so change it before making one from the text");
    AppendHeaderWord(out, name, std::to_string(value));
  }

  // The most a field's UTF-8 takes: a character of the code page takes at
  // most 3 bytes, so does a unit (a pair of them 4), a quote doubled 2, and
  // the field may be quoted.
  static std::size_t Room(const RowText& text) { return 3 * text.length + 2; }

  // A row's field, written at `at` (with Room for it); returns the end. A
  // field must be quoted when it holds a tab, a line break or a quote, or
  // when it is in the first column and starts with '#' (it would read as a
  // header line).
  char* Field(std::int16_t key, const char* which, const RowText& text, bool first, char* at) {
    if (!text.wide) {
      const std::string_view bytes(text.bytes, text.length);
      bool quote = first && !bytes.empty() && bytes[0] == '#';
      if (!quote && IsPlainAscii(bytes)) {  // the bytes are the text
        if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        return at + bytes.size();
      }
      for (char c : bytes) quote = quote || c == '\t' || c == '\n' || c == '\r' || c == '"';
      if (quote) *at++ = '"';
      for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
          if (c == '"') *at++ = '"';
          *at++ = c;
        } else {
          at = PutUtf8(at, Windows1252ToUnicode(byte));
        }
      }
      if (quote) *at++ = '"';
      return at;
    }
    const std::size_t units = text.length;
    bool quote = first && units != 0 && text.Unit(0) == '#';
    for (std::size_t i = 0; i < units && !quote; ++i) {
      char16_t c = text.Unit(i);
      quote = c == '\t' || c == '\n' || c == '\r' || c == '"';
    }
    bool narrowable = true, lone = false;
    if (quote) *at++ = '"';
    for (std::size_t i = 0; i < units;) {
      const Utf16Char c = DecodeUtf16(text.Unit(i), i + 1 < units ? text.Unit(i + 1) : 0);
      i += c.units;
      if (c.unpaired) lone = true;
      else if (narrowable && !UnicodeToWindows1252(c.value)) narrowable = false;  // as a pair never is
      if (c.value == '"') *at++ = '"';
      at = PutUtf8(at, c.value);
    }
    if (quote) *at++ = '"';
    if (lone || narrowable) {
      std::string where = "pair " + std::to_string(key) + ", " + which;
      (lone ? surrogates_ : narrowed_).Add(where);
    }
    return at;
  }

  std::vector<std::string>& notes_;
  TextChanges narrowed_;
  TextChanges surrogates_;
};

}  // namespace

std::string DumpPack(const CPackDoc& doc, std::vector<std::string>& notes) {
  notes.clear();
  Dumper dumper(notes);
  std::string out;
  out.reserve(64 + doc.m_pairMap.size() * 32);
  out += "#separator:tab\n#html:false\n";

  const PackHeader* header = doc.FindHeader();
  if (doc.m_headerMap.size() > (header ? 1u : 0u))
    notes.push_back(std::to_string(doc.m_headerMap.size() - (header ? 1 : 0)) +
                    " header entries under keys other than 1 are left out");
  if (header) dumper.Header(*header, out);
  else notes.push_back("the pack has no header (it is defective); a pack made from the text takes the defaults");

  // The pairs 1 to pairCount, or without a header every pair of a positive key.
  int last = header ? header->pairCount : 0;
  if (!header)
    for (const auto& entry : doc.m_pairMap.entries()) last = std::max<int>(last, entry.key);
  // The pairs by number, found in one pass over the entries. Pairs that were
  // never looked up are written from the file's bytes, without making records.
  const auto& pairs = doc.m_pairMap;
  const auto& entries = pairs.entries();
  const std::vector<std::int32_t> byKey = PairEntries(doc, last);
  std::vector<int> missing;
  std::size_t written = 0;
  for (int key = 1; key <= last; ++key) {
    const std::int32_t index = byKey[static_cast<std::size_t>(key)];
    if (index < 0) {
      missing.push_back(key);
      continue;
    }
    const auto& entry = entries[static_cast<std::size_t>(index)];
    if (entry.record >= 0) {
      const PackPair& pair = pairs.RecordAt(static_cast<std::size_t>(index));
      dumper.Pair(entry.key, RowText(pair.imageName), RowText(pair.string1), RowText(pair.string2), out);
    } else {
      PackReader reader(pairs.source().subspan(entry.offset));
      PairSpans pair;
      if (!reader.ReadRecord(pair)) std::abort();  // checked whole when it was read
      dumper.Pair(entry.key, RowText(pair.imageName), RowText(pair.string1), RowText(pair.string2), out);
    }
    ++written;
  }
  if (!missing.empty())
    notes.push_back("pair(s) " + NumberRanges(missing) + " are missing; the rows after a gap take the next numbers");
  if (written < doc.m_pairMap.size())
    notes.push_back(std::to_string(doc.m_pairMap.size() - written) +
                    " pair(s) under keys outside 1 to pairCount are left out");
  if (header && header->pairCount <= 0) notes.push_back("the pack contains no pairs");
  dumper.Finish();
  // 8-bit text may hold any byte: with many NULs the list would read back as
  // UTF-16 without a byte order mark.
  if (out.find('\0') != std::string::npos) {
    DecodedText decoded;
    DecodeText(out, decoded);
    if (decoded.encoding != TextEncoding::utf8)
      notes.push_back("the texts hold so many NUL characters that the list reads back as " + EncodingName(decoded) +
                      ", not as this pack");
  }
  return out;
}
