#include "tools/tovik_pack/pack_dump.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "pack/code_page.h"
#include "tools/tovik_pack/utf8.h"
#include "tools/tovik_pack/pack_build.h"
#include "tools/tovik_pack/pack_info.h"
#include "tools/tovik_pack/pack_settings.h"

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

// Whether a row's field must be quoted: it holds a tab, a line break or a
// quote, or it is in the first column and starts with '#' (it would read as
// a header line).
template <class String>
bool FieldNeedsQuotes(const String& s, bool first) {
  if (first && !s.empty() && s[0] == '#') return true;
  for (auto c : s)
    if (c == '\t' || c == '\n' || c == '\r' || c == '"') return true;
  return false;
}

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
  for (std::size_t i = 0; i < units.size(); ++i) {
    char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) ++i;
    else if (u >= 0xD800 && u <= 0xDFFF) return true;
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

  void Pair(std::int16_t key, const PackPair& pair, std::string& out) {
    Field(key, "String #1", pair.string1, true, out);
    out += '\t';
    Field(key, "String #2", pair.string2, false, out);
    if (!pair.imageName.empty()) {
      out += '\t';
      Field(key, "the image name", pair.imageName, false, out);
    }
    out += '\n';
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

  // A row's field, converted to UTF-8 straight into out: room for the
  // longest form is made first, then the characters are written through a
  // pointer and the room left over is given back.
  void Field(std::int16_t key, const char* which, const PackText& text, bool first, std::string& out) {
    if (!text.wide) {
      const std::string& bytes = text.bytes;
      bool quote = first && !bytes.empty() && bytes[0] == '#';
      unsigned char high = 0;
      for (char c : bytes) {
        quote = quote || c == '\t' || c == '\n' || c == '\r' || c == '"';
        high |= static_cast<unsigned char>(c);
      }
      if (!quote && high < 0x80) {  // plain ASCII: the bytes are the text
        out += bytes;
        return;
      }
      const std::size_t start = out.size();
      out.resize(start + 3 * bytes.size() + 2);  // a character of the code page takes at most 3 bytes
      char* at = out.data() + start;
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
      out.resize(static_cast<std::size_t>(at - out.data()));
      return;
    }
    const std::u16string& units = text.units;
    const bool quote = FieldNeedsQuotes(units, first);
    bool narrowable = true, lone = false;
    const std::size_t start = out.size();
    out.resize(start + 3 * units.size() + 2);  // a unit takes at most 3 bytes, a pair of them 4
    char* at = out.data() + start;
    if (quote) *at++ = '"';
    for (std::size_t i = 0; i < units.size(); ++i) {
      char32_t c = units[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        narrowable = false;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
        lone = true;
      } else if (narrowable && !UnicodeToWindows1252(c)) {
        narrowable = false;
      }
      if (c == '"') *at++ = '"';
      at = PutUtf8(at, c);
    }
    if (quote) *at++ = '"';
    out.resize(static_cast<std::size_t>(at - out.data()));
    if (lone || narrowable) {
      std::string where = "pair " + std::to_string(key) + ", " + which;
      (lone ? surrogates_ : narrowed_).Add(where);
    }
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
  // The pairs by number, found in one pass over the entries.
  std::vector<const PackPair*> byKey(static_cast<std::size_t>(std::max(last, 0)) + 1, nullptr);
  const auto& entries = doc.m_pairMap.entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].key >= 1 && entries[i].key <= last)
      byKey[static_cast<std::size_t>(entries[i].key)] = &doc.m_pairMap.RecordAt(i);
  std::vector<int> missing;
  std::size_t written = 0;
  for (int key = 1; key <= last; ++key) {
    if (const PackPair* pair = byKey[static_cast<std::size_t>(key)]) {
      dumper.Pair(static_cast<std::int16_t>(key), *pair, out);
      ++written;
    } else {
      missing.push_back(key);
    }
  }
  if (!missing.empty())
    notes.push_back("pair(s) " + NumberRanges(missing) + " are missing; the rows after a gap take the next numbers");
  if (written < doc.m_pairMap.size())
    notes.push_back(std::to_string(doc.m_pairMap.size() - written) +
                    " pair(s) under keys outside 1 to pairCount are left out");
  if (header && header->pairCount <= 0) notes.push_back("the pack contains no pairs");
  dumper.Finish();
  return out;
}
