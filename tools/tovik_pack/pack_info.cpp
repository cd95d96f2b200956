/*
 * Inspects a pack and sorts what it finds into a report's values, warnings and errors. InspectPack
 * reads the header first and stops if there is none, since the later checks depend on its
 * pairCount. It then has PairEntries index the pairs by number, and both the search for gaps and
 * the image checks work from that index. DumpPack uses the same index and the same NumberRanges
 * wording.
 */
#include "tools/tovik_pack/pack_info.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "pack/image_name.h"
#include "pack/pack_format.h"
#include "material/pack_build.h"
#include "material/picture.h"
#include "material/pack_settings.h"
#include "material/material_files.h"
#include "settings/number_field.h"

namespace {

// Missing or refused images listed one by one before the rest are counted.
constexpr std::size_t kImagesListed = 10;

// The value is listed even when it is out of range: -1 gives both a line among the values and a
// warning.
void CheckNumber(PackReport& report, const char* name, std::int16_t value) {
  report.values.push_back(std::string(name) + ": " + std::to_string(value));
  if (value < 0 || value > kMaxPreference)
    report.warnings.push_back(std::string(name) + " is " + std::to_string(value) +
                              "; the settings dialog's OK refuses it until it is changed to 0 to 999");
}

// The image name of the pair at entries()[index] into `name`, read from the
// file's bytes when the record was never decoded, so that a pack of pairs
// without images makes no copies.
void ImageNameAt(const CPackDoc& doc, std::size_t index, PackText& name) {
  const auto& entry = doc.m_pairMap.entries()[index];
  // A negative record index marks a pair that was never decoded; such a pair is read from the
  // source bytes at its offset instead.
  if (entry.record >= 0) {
    name = doc.m_pairMap.RecordAt(index).imageName;
    return;
  }
  PackReader reader(doc.m_pairMap.source().subspan(entry.offset));
  PairSpans spans;
  if (!reader.ReadRecord(spans)) std::abort();  // checked whole when it was read
  // Only the image name is copied out of the spans; the two strings stay where they lie.
  CopyText(spans.imageName, name);
}

void ImageProblems(const CPackDoc& doc, const std::vector<std::int32_t>& byKey, const std::string& packDir,
                   PackReport& report) {
  std::size_t missing = 0, refused = 0, leftOut = 0;
  PackText imageName;
  // Slot 0 of byKey stands for no pair, so the walk starts at 1.
  for (std::size_t key = 1; key < byKey.size(); ++key) {
    if (byKey[key] < 0) continue;
    ImageNameAt(doc, static_cast<std::size_t>(byKey[key]), imageName);
    if (NamesNoImage(imageName)) continue;
    PackText name = NormaliseImageName(imageName);
    // The normalised name is added in brackets only when it differs from the one stored, so the
    // reader sees both what the pack says and what is looked for.
    const std::string what = "pair " + std::to_string(key) + " names the image " + ReportText(imageName) +
                             (name == imageName ? "" : " (" + ReportText(name) + ")");
    // Comes before the path is built, so a refused name is never looked up on disk.
    if (!ImageNameParts(name)) {
      // The counter goes up for every refused name, but only the first kImagesListed get a line.
      // With 13 refused, ten are listed and the summary after the loop says "and 3 more".
      if (refused++ < kImagesListed)
        report.warnings.push_back(what + ", which lies outside the pack's folder or names a device; "
                                         "a session never shows it");
      continue;
    }
    std::optional<PlatformPath> path = ImageFilePath(packDir, name);
    if (!path || !IsRegularFile(*path)) {
      if (missing++ < kImagesListed)
        report.warnings.push_back(what + ", which is not in the pack's folder; a session shows no image for it");
    } else if (const std::string problem = BitmapLeftOut(*path); !problem.empty()) {
      if (leftOut++ < kImagesListed)
        report.warnings.push_back(what + ", which a session leaves out: " + problem);
    }
  }
  if (missing > kImagesListed)
    report.warnings.push_back("and " + std::to_string(missing - kImagesListed) + " more pairs name missing images");
  if (leftOut > kImagesListed)
    report.warnings.push_back("and " + std::to_string(leftOut - kImagesListed) +
                              " more pairs name bitmaps a session leaves out");
  if (refused > kImagesListed)
    report.warnings.push_back("and " + std::to_string(refused - kImagesListed) +
                              " more pairs name images outside the pack's folder");
}

}  // namespace

// Maps each pair number to its index in entries(), or -1 where there is none, in one pass. Entries
// with keys 3 and 1 and a pairCount of 3 give {-1, 1, -1, 0}. Keys outside 1 to pairCount are
// skipped, and a zero or negative pairCount leaves just the unused slot 0.
std::vector<std::int32_t> PairEntries(const CPackDoc& doc, int pairCount) {
  std::vector<std::int32_t> byKey(static_cast<std::size_t>(std::max(pairCount, 0)) + 1, -1);
  const auto& entries = doc.m_pairMap.entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].key >= 1 && entries[i].key <= pairCount)
      byKey[static_cast<std::size_t>(entries[i].key)] = static_cast<std::int32_t>(i);
  return byKey;
}

// Expects ascending numbers and joins each run of consecutive ones: for {2, 3, 4, 7}, j moves from
// the 2 to the 4, giving "2-4", then 7 stands alone, so the result is "2-4, 7".
std::string NumberRanges(const std::vector<int>& numbers) {
  std::string out;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(numbers[i]);
    if (j > i) {
      out += '-';
      out += std::to_string(numbers[j]);
    }
    i = j + 1;
  }
  return out;
}

// Escapes line breaks, tabs, quotes and backslashes so that a text stays on one report line and
// its end is clear. The wide mark goes after the closing quote, where it can't be taken for part
// of the text.
std::string ReportText(const PackText& text) {
  std::string out = "\"";
  for (char c : Utf8FromPackText(text)) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  out += '"';
  if (text.wide) out += " (wide)";
  return out;
}

void InspectPack(const CPackDoc& doc, const std::string& packDir, PackReport& report) {
  // Clears whatever an earlier inspection left in the report.
  report = PackReport{};
  const PackHeader* header = doc.FindHeader();
  if (!header) {
    report.errors.push_back("the pack has no header record: a session and the settings dialog say it \"is defective!\"");
    report.values.push_back("pair entries: " + std::to_string(doc.m_pairMap.size()));
    return;
  }
  report.values.push_back("title: " + ReportText(header->titleLine));
  report.values.push_back("label1: " + ReportText(header->label1));
  report.values.push_back("label2: " + ReportText(header->label2));
  CheckNumber(report, "min-time1", header->minTime1);
  CheckNumber(report, "min-time2", header->minTime2);
  CheckNumber(report, "iterations-a", header->iterationsA);
  CheckNumber(report, "iterations-b", header->iterationsB);
  if (NoRunShowsAPair(header->iterationsA, header->iterationsB))
    report.errors.push_back("iterations-a and iterations-b are both 0: a session shows only the logo, never a pair");
  // Anything but "true" counts as off; a value that is neither "true" nor "false" is also shown as
  // stored.
  bool on = header->imageDisplay.Equals("true");
  report.values.push_back(std::string("images: ") + (on ? "on" : "off") +
                          (on || header->imageDisplay.Equals("false") ? "" : " (" + ReportText(header->imageDisplay) + ")"));
  report.values.push_back("placement: " + ReportText(header->imagePlacement));

  const int pairCount = header->pairCount;
  const std::vector<std::int32_t> byKey = PairEntries(doc, pairCount);
  std::size_t present = 0;
  std::vector<int> gaps;
  // Stops short of the last pair, whose absence is reported as a different error from a gap before
  // it.
  for (int key = 1; key < pairCount; ++key) {
    if (byKey[static_cast<std::size_t>(key)] >= 0) ++present;
    else gaps.push_back(key);
  }
  // The test for a positive pairCount must come first: a negative one cast to size_t would index
  // far outside byKey.
  const bool lastPresent = pairCount > 0 && byKey[static_cast<std::size_t>(pairCount)] >= 0;
  present += lastPresent;
  report.values.push_back("pairCount: " + std::to_string(pairCount));
  report.values.push_back("pairs present: " + std::to_string(present));

  if (pairCount <= 0) {
    report.errors.push_back("pairCount is " + std::to_string(pairCount) +
                            ": a session and the settings dialog say the pack \"contains no pairs!\"");
  } else {
    if (!lastPresent)
      report.errors.push_back("pair " + std::to_string(pairCount) +
                              ", the last, is missing: a session says the pack \"is incomplete!\"");
    if (!gaps.empty())
      report.errors.push_back("pair(s) " + NumberRanges(gaps) +
                              " missing: a session stops, saying the pack \"is defective!\", when one of them "
                              "comes up, and the settings dialog says so when it picks one as its example");
  }
  // What the map holds beyond the pairs found must lie under other keys. With pairCount 5 and keys
  // 1, 2, 4, 5 and 9, four are present, 3 is a gap and one entry is reported here.
  if (doc.m_pairMap.size() > present)
    report.warnings.push_back(std::to_string(doc.m_pairMap.size() - present) +
                              " pair(s) under keys outside 1 to pairCount, never shown");
  if (doc.m_headerMap.size() > 1)
    report.warnings.push_back(std::to_string(doc.m_headerMap.size() - 1) +
                              " header entries under keys other than 1, never used");
  // With no positive pairCount, byKey has only slot 0 and this adds nothing.
  ImageProblems(doc, byKey, packDir, report);
}
