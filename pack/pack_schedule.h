#pragma once
// The scheduling facts of a pack made from a flash-card collection: for each
// pair, the facts of the card it came from, as the collection kept them.
// They live in a small file beside the pack that only this program reads
// (NAME.due beside NAME.pac), so the pack itself stays as every reader
// knows it; the file names the pack's pairs by their key, so a pack whose
// pairs changed since leaves it unused.
//
// A session that remembers shows first the cards due today or overdue (the
// most overdue first), then those the learner forgot most recently, then
// the rest of the round in its order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

// One card's facts. queue: 0 new, 1 learning (due is a Unix time), 2 review
// and 3 day-learning (due is a day number counted from the collection's
// creation). ivl in days; mod: when the card last changed (Unix seconds).
struct CardFacts {
  int queue = 0;
  int type = 0;
  std::int64_t due = 0;
  int interval = 0;
  int lapses = 0;
  std::int64_t modified = 0;
};

// A learner's own collection a pack was made from, as it was then: the pack
// is made again once it changed.
struct CollectionSource {
  std::string path;           // UTF-8; empty: the pack came from a package
  std::int64_t size = 0;      // bytes
  std::int64_t time = 0;      // modification time, seconds
  std::int64_t modified = 0;  // the collection's own stamp (col.mod)
  std::string deck;           // the deck taken, with its subdecks; empty: all decks
};

struct PackSchedule {
  std::int64_t created = 0;            // the collection's creation (crt), Unix seconds
  std::map<int, CardFacts> pairs;      // by pair number; pairs left out have no facts (new cards)
  CollectionSource source;
};

// The schedule file of a pack: the pack's path with its extension (if any)
// replaced by .due.
std::string ScheduleFileFor(const std::string& packPath);

// The file's text, and back: nothing when it is not a schedule of the pack
// whose pairs have that key.
std::string EncodeSchedule(std::uint64_t pairsKey, const PackSchedule& schedule);
std::optional<PackSchedule> DecodeSchedule(const std::string& text, std::uint64_t pairsKey);

// Reads the schedule beside the pack (a path the file seam opens, as the
// pack's); nothing when there is none or it is not this pack's.
std::optional<PackSchedule> LoadSchedule(FileSystem& files, const std::string& packPath, std::uint64_t pairsKey);

// How many days overdue the card is at now (Unix seconds): 0 when due
// today, more when overdue; nothing when it is not due today (new cards,
// cards due later).
std::optional<double> DaysOverdue(const CardFacts& card, std::int64_t created, std::int64_t now);

// The cards due today or overdue.
int DueToday(const PackSchedule& schedule, std::int64_t now);

// Reorders positions from..n of order (pair numbers at 1..n): the pairs
// due (most overdue first), then those lapsed (most recently changed
// first), then the others in the order they had.
void PutDueFirst(std::vector<int>& order, std::size_t from, const PackSchedule& schedule, std::int64_t now);
