#pragma once
// What `info` tells about a pack: its header's values and number of pairs,
// and every problem a session or the settings dialog would meet with it.
// Errors are the problems that keep a session from running through (it does
// not start, or stops with a message when a missing pair comes up); warnings
// are the rest (images that are not shown, values the dialog refuses, pairs
// that are never shown).
#include <cstdint>
#include <string>
#include <vector>

#include "pack/pack_doc.h"

struct PackReport {
  std::vector<std::string> values;  // "name: value" lines
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Inspects a document read from a pack whose folder (with its separator, as
// the session joins image names to it) is packDir.
void InspectPack(const CPackDoc& doc, const std::string& packDir, PackReport& report);

// Where each pair 1 to pairCount lies among the pair map's entries: index k
// holds pair k's place in entries(), or -1 when the pack lacks it (index 0 is
// unused). Found in one pass, without decoding a record.
std::vector<std::int32_t> PairEntries(const CPackDoc& doc, int pairCount);

// "2, 5-9, 12" for the sorted numbers 2, 5, 6, 7, 8, 9, 12.
std::string NumberRanges(const std::vector<int>& numbers);

// Text for a pack string in a report: in double quotes, with line breaks,
// tabs, quotes and backslashes escaped, and "(wide)" after UTF-16 text.
std::string ReportText(const PackText& text);
