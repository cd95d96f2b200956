#include "material/pack_build.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "pack/code_page.h"
#include "pack/pack_format.h"
#include "pack/utf8.h"

namespace {

// Eight bytes at a time (the last eight overlapping the ones before), as
// the texts are short and most are ASCII.
bool IsAscii(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::uint64_t any = 0;
  if (n >= 8) {
    std::uint64_t eight;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&eight, p + i, 8);
      any |= eight;
    }
    std::memcpy(&eight, p + n - 8, 8);
    any |= eight;
  } else if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    any = first | last;
  } else {
    for (std::size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  }
  return (any & 0x8080808080808080ull) == 0;
}

const unsigned char* BytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// UTF-8 text that is not ASCII converted into buffer: to Windows-1252 when
// the code page holds every character, to UTF-16 (little-endian) when not.
// Text that is not UTF-8 becomes an empty wide string. buffer only grows:
// either form takes at most two bytes for each byte of UTF-8. Kept out of
// line, so that the ASCII texts, the most, pay nothing for it.
[[gnu::noinline]] TextSpan EncodeConverted(std::string_view utf8, std::string& buffer) {
  if (buffer.size() < 2 * utf8.size()) buffer.resize(2 * utf8.size());
  auto* const start = reinterpret_cast<unsigned char*>(buffer.data());
  unsigned char* at = start;
  char32_t c = 0;
  bool eightBit = true;
  for (std::size_t i = 0; i < utf8.size() && eightBit;) {
    if (!TakeUtf8(utf8, i, c)) return {true, 0, nullptr};
    std::optional<unsigned char> byte;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) byte = static_cast<unsigned char>(c);  // Latin-1 as it stands
    else byte = UnicodeToWindows1252(c);
    if (byte) *at++ = *byte;
    else eightBit = false;
  }
  if (eightBit) return {false, static_cast<std::size_t>(at - start), start};
  at = start;
  const auto putUnit = [&](char32_t unit) {
    *at++ = static_cast<unsigned char>(unit & 0xFF);
    *at++ = static_cast<unsigned char>(unit >> 8);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    if (!TakeUtf8(utf8, i, c)) return {true, 0, nullptr};
    if (c < 0x10000) {
      putUnit(c);
    } else {
      putUnit(0xD800 + ((c - 0x10000) >> 10));
      putUnit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return {true, static_cast<std::size_t>(at - start) / 2, start};
}

// The pack string for UTF-8 text, as it is written: the text itself when it
// is ASCII, otherwise as EncodeConverted makes it.
TextSpan EncodeUtf8(std::string_view utf8, std::string& buffer) {
  return IsAscii(utf8) ? TextSpan{false, utf8.size(), BytesOf(utf8)} : EncodeConverted(utf8, buffer);
}

}  // namespace

PackText PackTextFromUtf8(std::string_view utf8) {
  std::string buffer;
  const TextSpan span = EncodeUtf8(utf8, buffer);
  const auto length = static_cast<std::size_t>(span.length);
  if (!span.wide) return PackText(std::string_view(reinterpret_cast<const char*>(span.body), length));
  std::u16string units(length, u'\0');
  for (std::size_t i = 0; i < length; ++i)
    units[i] = static_cast<char16_t>(span.body[2 * i] | (span.body[2 * i + 1] << 8));
  return PackText::Wide(units);
}

std::string Utf8FromPackText(const PackText& text) {
  return text.wide ? Utf16ToUtf8(text.units) : Windows1252ToUtf8(text.bytes);
}

PackSettings PreferencesOf(const PackHeader& header) {
  PackSettings kept;
  kept.minTime1 = header.minTime1;
  kept.minTime2 = header.minTime2;
  kept.iterationsA = header.iterationsA;
  kept.iterationsB = header.iterationsB;
  kept.images = header.imageDisplay == PackText("true");
  for (const char* placement : {"inRunA", "inRunB", "always"})
    if (header.imagePlacement == PackText(placement)) kept.placement = placement;
  return kept;
}

std::string PreferencesKept(const PackSettings& kept, const PackSettings& fromList, const PackSettings& overrides) {
  std::string text;
  const auto add = [&](const char* name, const auto& value, const auto& list, const auto& given, auto show) {
    if (!value || list || given) return;
    text += (text.empty() ? "" : ", ") + std::string(name) + " " + show(*value);
  };
  const auto number = [](int n) { return std::to_string(n); };
  add("min-time1", kept.minTime1, fromList.minTime1, overrides.minTime1, number);
  add("min-time2", kept.minTime2, fromList.minTime2, overrides.minTime2, number);
  add("iterations-a", kept.iterationsA, fromList.iterationsA, overrides.iterationsA, number);
  add("iterations-b", kept.iterationsB, fromList.iterationsB, overrides.iterationsB, number);
  add("images", kept.images, fromList.images, overrides.images, [](bool on) { return std::string(on ? "on" : "off"); });
  add("placement", kept.placement, fromList.placement, overrides.placement, [](const std::string& p) { return p; });
  return text;
}

PackHeader HeaderFromSettings(const PackSettings& settings, std::int16_t pairCount) {
  PackHeader header;
  header.titleLine = PackTextFromUtf8(settings.title.value_or(""));
  header.label1 = PackTextFromUtf8(settings.label1.value_or(""));
  header.label2 = PackTextFromUtf8(settings.label2.value_or(""));
  header.minTime1 = static_cast<std::int16_t>(settings.minTime1.value_or(kDefaultMinTime1));
  header.minTime2 = static_cast<std::int16_t>(settings.minTime2.value_or(kDefaultMinTime2));
  header.iterationsA = static_cast<std::int16_t>(settings.iterationsA.value_or(kDefaultIterationsA));
  header.iterationsB = static_cast<std::int16_t>(settings.iterationsB.value_or(kDefaultIterationsB));
  header.imageDisplay = settings.images.value_or(kDefaultImages) ? "true" : "false";
  header.imagePlacement = PackText(settings.placement.value_or(kDefaultPlacement));
  header.pairCount = pairCount;
  return header;
}

PackBuilder::PackBuilder(CPackDoc& doc, std::size_t expectedPairs, std::size_t from, std::size_t expectedBytes)
    : doc_(&doc), from_(std::max<std::size_t>(from, 1)) {
  const std::size_t pairs = std::min(expectedPairs, kMaxPairs);
  // Room for the most the pairs can take, so that the bytes never grow by a
  // copy: a pack string takes at most two bytes for each byte of UTF-8
  // (ASCII in UTF-16 text), a pair's key and prefixes at most 32. Only what
  // the pairs fill is taken up; without a size, what a short pair takes.
  doc_->m_pairMap.reserve(pairs, expectedBytes != 0 ? 2 * expectedBytes + pairs * 32 : pairs * 32);
}

PackBuilder::PackBuilder(PackStream& stream, std::size_t from) : stream_(&stream), from_(std::max<std::size_t>(from, 1)) {}

bool PackBuilder::Takes() {
  ++offered_;
  return offered_ >= from_ && offered_ - from_ < kMaxPairs;
}

std::string PackBuilder::LimitWarning(const std::string& packName) const {
  const std::size_t before = std::min(offered_, from_ - 1), after = offered_ - before - pairs();
  if (after == 0 && before == 0) return "";
  const std::string last = std::to_string(before + pairs());
  std::string text = "the file gives " + std::to_string(offered_) + " pairs";
  if (after > 0) text += " and a pack holds at most " + std::to_string(kMaxPairs);
  text += ": this pack holds pairs " + std::to_string(from_) + " to " + last + ", and " +
          std::to_string(before + after) + (before + after == 1 ? " is" : " are") + " left out";
  if (after > 0) text += "; --from " + std::to_string(before + pairs() + 1) + " makes a pack of the pairs after them,";
  else text += ";";
  text += " --split makes packs of them all (" + SplitPackName(packName, 1) + ", " + SplitPackName(packName, 2) +
          ", \u2026)";
  return text;
}

std::string CutToBound(std::string_view& text, std::string_view what) {
  if (text.size() <= kMostTextBytes) return "";
  const std::size_t size = text.size();
  std::size_t end = kMostTextBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
  text = text.substr(0, end);
  const std::string shown = size < (1u << 20) ? std::to_string(size / 1024) + " KiB"
                                              : std::to_string(size >> 20) + " MiB";
  return std::string(what) + " holds " + shown + " of text (" + std::to_string(size) +
         " bytes); it is cut to its first 64 KiB";
}

std::string SplitPackName(const std::string& pack, std::size_t part) {
  const std::size_t name = pack.find_last_of("/\\:");
  const std::size_t dot = pack.rfind('.');
  const bool extension = dot != std::string::npos && (name == std::string::npos || dot > name + 1);
  return pack.substr(0, extension ? dot : pack.size()) + "-" + std::to_string(part) +
         (extension ? pack.substr(dot) : std::string(".pac"));
}

void PackBuilder::Add(const WordRowView& row) {
  const PairSpans pair{EncodeUtf8(row.imageName, buffers_[0]), EncodeUtf8(row.string1, buffers_[1]),
                       EncodeUtf8(row.string2, buffers_[2])};
  ++key_;
  if (stream_) stream_->Add(pair);
  else doc_->m_pairMap.SetEncoded(key_, pair);
}

PackHeader PackBuilder::Finish(const PackSettings& fromList, const PackSettings& overrides) {
  PackSettings settings = fromList;
  settings.OverrideWith(overrides);
  PackHeader header = HeaderFromSettings(settings, key_);
  if (doc_) doc_->m_headerMap.Set(1, header);
  return header;
}

void BuildPack(const WordList& list, const PackSettings& overrides, CPackDoc& doc) {
  PackBuilder builder(doc, list.rows.size());
  for (const WordRow& row : list.rows)
    if (builder.Takes()) builder.Add({row.line, row.string1, row.string2, row.imageName});
  builder.Finish(list.settings, overrides);
}
