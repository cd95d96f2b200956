#pragma once
// One conversion of a learner's file (a word list, a spreadsheet, a deck)
// into a pack, as the settings dialog and the Linux module ask for it: what
// came of it, and the interface they call it through (tests pass fakes).
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// What came of one conversion.
struct MaterialWarning {
  int line = 0;  // 0: the warning is about the whole file
  std::string what;
};
struct MaterialResult {
  enum class Outcome { made, failed, cancelled };
  Outcome outcome = Outcome::made;
  std::size_t pairs = 0;
  std::size_t pairsInFile = 0;  // all the file gives: more than pairs when a pack cannot hold them all
  std::size_t pictures = 0;
  std::vector<MaterialWarning> warnings;
  // A failure: the line it is on (0 for none) and its cause.
  int failedLine = 0;
  std::string failure;
  // Failed because the program that keeps the learner's collection holds it
  // exclusively now: the last pack made of it may stand in, saying nothing.
  bool sourceBusy = false;
};

// How far a conversion has come, written by the thread that converts and read
// by the one that shows it: the pictures converted of all it has to convert.
struct ConversionProgress {
  std::atomic<std::size_t> picturesDone{0};
  std::atomic<std::size_t> pictures{0};
};

// Makes the pack at `pack` from the learner's file `source` (both UTF-8
// paths, in any script), with its pictures beside it, keeping the
// preferences of a pack already there. `cancel` may be set from another
// thread; a conversion that sees it stops and leaves no pack and no
// pictures of its own behind (and reports cancelled). deck: of a flash-card
// collection, the deck whose cards are taken, with its subdecks, as
// `tovik-pack create --deck` takes it; empty: all decks.
class MaterialConverter {
 public:
  virtual ~MaterialConverter() = default;
  virtual MaterialResult Convert(const std::string& source, const std::string& pack, const std::atomic<bool>& cancel,
                                 const std::string& deck = {}) = 0;
  // Part `part` (from 1) of a file of more pairs than a pack holds, as
  // `tovik-pack create --split` makes it: the file's pairs from
  // (part - 1) * kMaxPairs + 1 on, without a warning of those left out.
  virtual MaterialResult ConvertPart(const std::string& source, const std::string& pack, std::size_t part,
                                     const std::atomic<bool>& cancel, const std::string& deck = {}) = 0;
  // The decks of a learner's own collection (source, UTF-8), by name, levels
  // joined by "::", in order; empty when it cannot be read now.
  virtual std::vector<std::string> DecksOf(const std::string& source) = 0;
};

// True for a name that ends in .pac (any case): a pack, taken as it is.
bool IsPackFileName(const std::string& path);
// True for a name that ends in .anki2 (any case): a learner's own
// collection (collection.anki2 in a profile folder), read through a copy.
bool IsCollectionFileName(const std::string& path);

// NAME.pac for the file `source` in `folder` (which ends with its separator,
// or is empty for the current folder).
std::string PackNameIn(const std::string& folder, const std::string& source);
