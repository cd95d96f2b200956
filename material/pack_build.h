#pragma once
// A new pack from a word list: the header from the settings (the list's
// header lines, then the command line's values over them, then the defaults),
// pairs numbered 1 to N in the list's order, pairCount N. Each text that
// Windows-1252 can hold becomes an 8-bit pack string, any other a wide one.
#include <string>
#include <string_view>

#include "pack/pack_doc.h"
#include "pack/pack_stream.h"
#include "pack/pack_text.h"
#include "material/pack_settings.h"
#include "material/word_list.h"

// The pack string for UTF-8 text (which must be well-formed).
PackText PackTextFromUtf8(std::string_view utf8);
// UTF-8 of a pack string; 8-bit strings are taken as Windows-1252.
std::string Utf8FromPackText(const PackText& text);

// The preferences a pack's header holds (minimum times, iterations, images,
// placement), as settings; the title and labels are not among them.
PackSettings PreferencesOf(const PackHeader& header);

// The values of kept that neither the list nor the command line (overrides)
// give, as "min-time1 7, images off"; empty when there are none.
std::string PreferencesKept(const PackSettings& kept, const PackSettings& fromList, const PackSettings& overrides);

// The header the settings give, with the defaults for what they lack.
PackHeader HeaderFromSettings(const PackSettings& settings, std::int16_t pairCount);

// Fills an empty document pair by pair, in the order the rows come, then
// puts in the header. The pairs are kept in the document as a read pack
// keeps them, as their file bytes, which writing copies as they stand; a
// pair is turned into a record only when it is looked up. Or gives the pairs
// to a stream, which keeps them out of memory until the pack is written
// (MakePack), and the header to its caller.
//
// The one pair limit of every reader: a pack takes at most kMaxPairs of a
// file's pairs, from pair `from` (counted from 1) on; the others are left
// out with one warning that says how to have them.
class PackBuilder {
 public:
  // expectedPairs makes room for that many pairs at once, and expectedBytes
  // (when given) for that many bytes of them.
  PackBuilder(CPackDoc& doc, std::size_t expectedPairs, std::size_t from = 1, std::size_t expectedBytes = 0);
  explicit PackBuilder(PackStream& stream, std::size_t from = 1);
  // Counts the file's next pair: true when the pack takes it (Add it then).
  bool Takes();
  // The next pair (numbered from 1).
  void Add(const WordRowView& row);
  // The header: the word list's settings, the command line's over them;
  // put in the document, if any.
  PackHeader Finish(const PackSettings& fromList, const PackSettings& overrides);
  std::size_t pairs() const { return static_cast<std::size_t>(key_); }
  std::size_t pairsInFile() const { return offered_; }
  // What was left out and how to have it (packName: the pack's file name,
  // for the names --split gives); empty when the pack holds every pair.
  std::string LimitWarning(const std::string& packName) const;

 private:
  CPackDoc* doc_ = nullptr;
  PackStream* stream_ = nullptr;
  std::string buffers_[3];  // a row's texts that are not ASCII, converted
  std::int16_t key_ = 0;
  std::size_t from_ = 1, offered_ = 0;
};

// The most text a pair's string or picture name takes from any reader, in
// bytes of UTF-8: a longer one is cut, with a warning.
inline constexpr std::size_t kMostTextBytes = 64 * 1024;
// Cuts text to kMostTextBytes at the start of a character; then the warning
// for it (what: "String #1", ...), naming its size; empty when it fits.
std::string CutToBound(std::string_view& text, std::string_view what);

// The names --split gives the packs of pack: NAME-1.pac, NAME-2.pac, ...
std::string SplitPackName(const std::string& pack, std::size_t part);

// Fills an empty document from a collected list. overrides are the command
// line's values.
void BuildPack(const WordList& list, const PackSettings& overrides, CPackDoc& doc);
