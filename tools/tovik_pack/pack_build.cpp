/*
 * Turns word-list rows and settings into the records of a CPackDoc. Each UTF-8 text becomes a pack
 * string in the narrowest form that holds it: plain ASCII, then Windows-1252, then UTF-16.
 * PackBuilder numbers the pairs as they are added and writes the header last, because the last
 * number given is the header's pairCount; Finish therefore has to follow the final Add.
 */
#include "tools/tovik_pack/pack_build.h"

#include <algorithm>
#include <optional>

#include "pack/code_page.h"

namespace {

// ORs the bytes together and tests the high bit once at the end: "é" is C3 A9, so the result is at
// least 0x80. Empty text counts as ASCII.
bool IsAscii(std::string_view s) {
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace

// Makes to the pack string for the UTF-8 text, reusing its storage.
void AssignFromUtf8(PackText& to, std::string_view utf8) {
  to.wide = false;
  if (IsAscii(utf8)) {
    // ASCII bytes are the same in UTF-8 and Windows-1252, so they are copied unconverted.
    to.bytes.assign(utf8.data(), utf8.size());
  } else if (std::optional<std::string> bytes = Utf8ToWindows1252(utf8)) {
    to.bytes = std::move(*bytes);
  } else {
    to.wide = true;
    to.bytes.clear();
    // If the conversion yields nothing, the text becomes an empty wide string rather than an
    // error.
    to.units = Utf8ToUtf16(utf8).value_or(std::u16string());
  }
}

PackText PackTextFromUtf8(std::string_view utf8) {
  PackText text;
  AssignFromUtf8(text, utf8);
  return text;
}

std::string Utf8FromPackText(const PackText& text) {
  return text.wide ? Utf16ToUtf8(text.units) : Windows1252ToUtf8(text.bytes);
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

PackBuilder::PackBuilder(CPackDoc& doc, std::size_t expectedPairs) : doc_(doc) {
  doc_.m_pairMap.reserve(std::min(expectedPairs, kMaxPairs));
}

void PackBuilder::Add(const WordRowView& row) {
  PackPair pair;
  AssignFromUtf8(pair.imageName, row.imageName);
  AssignFromUtf8(pair.string1, row.string1);
  AssignFromUtf8(pair.string2, row.string2);
  doc_.m_pairMap.Set(++key_, std::move(pair));
}

void PackBuilder::Finish(const PackSettings& fromList, const PackSettings& overrides) {
  PackSettings settings = fromList;
  // The overrides are applied to a copy, on top of the list's own settings.
  settings.OverrideWith(overrides);
  doc_.m_headerMap.Set(1, HeaderFromSettings(settings, key_));
}

void BuildPack(const WordList& list, const PackSettings& overrides, CPackDoc& doc) {
  PackBuilder builder(doc, list.rows.size());
  for (const WordRow& row : list.rows) builder.Add({row.line, row.string1, row.string2, row.imageName});
  builder.Finish(list.settings, overrides);
}
