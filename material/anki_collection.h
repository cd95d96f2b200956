#pragma once
// The collection database of a flash-card program's package, read with
// SQLite: opened read-only (immutable, no extension loading, schema not
// trusted, queries bounded in rows and in work), in both of its schemas (the
// older one keeps note types and decks as JSON in the col table, the newer
// in tables of their own). It gives the decks, the note types and their
// fields, and the notes with the cards that are chosen.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pack/pack_schedule.h"

struct sqlite3;

struct AnkiNoteType {
  std::string name;
  bool cloze = false;
  std::vector<std::string> fields;  // in their order
  std::size_t notes = 0;  // once counted
};

struct AnkiDeck {
  std::string name;  // levels joined by "::"
  std::size_t cards = 0;  // once counted
};

struct AnkiTag {
  std::string name;  // as the first note that has it writes it
  std::size_t notes = 0;
};

struct AnkiSummary {
  std::int64_t created = 0;  // col.crt: the collection's creation, Unix seconds (its day numbers count from it)
  std::int64_t modified = 0;  // col.mod: when the collection last changed
  std::map<std::int64_t, AnkiDeck> decks;
  std::map<std::int64_t, AnkiNoteType> noteTypes;
  std::map<std::string, AnkiTag> tags;  // by their names in lower case (tags are case-blind); once counted
  std::size_t notes = 0, cards = 0, suspended = 0, buried = 0;
};

// Which cards are wanted: those of a deck (with its subdecks; empty for
// all), of notes with one of the tags (none: all), and not suspended or
// buried unless all.
struct AnkiChoice {
  std::string deck;
  std::vector<std::string> tags;
  bool all = false;
};

struct AnkiNote {
  std::int64_t id = 0;
  const AnkiNoteType* type = nullptr;
  std::vector<std::string> fields;  // the note's field texts (HTML)
  std::vector<int> cards;           // the chosen cards' numbers (template, or cloze number - 1), any order
  std::int64_t deck = 0;            // the deck of its first chosen card
  std::vector<CardFacts> facts;     // each chosen card's scheduling facts, as cards
};

// A learner's own collection (collection.anki2 in a profile folder) copied
// whole into target through SQLite's backup API: opened read-only, never
// written, nor the files beside it (in write-ahead-log mode its -wal is read
// through its -shm left as it is), and read only while no writer holds it. busy: the program that
// keeps it holds it exclusively now (the copy is not made, nothing waits).
enum class CollectionCopy { copied, busy, failed };
CollectionCopy CopyCollection(const std::string& sourceUtf8, const std::string& targetUtf8, std::string& problem);
// The same into an open database (a private one in memory).
CollectionCopy CopyCollection(const std::string& sourceUtf8, sqlite3* target, std::string& problem);
// The collection's own modification stamp (col.mod), read without a copy
// and without waiting; nothing when it cannot be read now.
std::optional<std::int64_t> CollectionStamp(const std::string& sourceUtf8);

class AnkiCollection {
 public:
  AnkiCollection() = default;
  ~AnkiCollection();
  AnkiCollection(const AnkiCollection&) = delete;
  AnkiCollection& operator=(const AnkiCollection&) = delete;

  // Opens the database file at utf8Path and reads its decks and note types;
  // false with what is wrong (not a database, not a collection's schema).
  bool Open(const std::string& utf8Path, std::string& problem);
  // Opens a private copy in memory of a learner's own collection
  // (CopyCollection); busy: held exclusively now (false, no problem).
  bool OpenCopyOf(const std::string& sourceUtf8, std::string& problem, bool& busy);
  const AnkiSummary& summary() const { return summary_; }
  // Counts the notes of each type, the cards of each deck, the suspended and
  // buried ones and the notes of each tag into summary() (a pass over the
  // notes and the cards).
  bool Count(std::string& problem);
  // Only the notes of each tag, into summary().tags.
  bool CountTags(std::string& problem);
  // Of tags, those that no note has (nor a tag below it).
  std::vector<std::string> TagsNoNoteHas(const std::vector<std::string>& tags) const;
  // The names of the decks that choice.deck takes in (empty when it names none).
  std::vector<std::string> DecksChosen(const AnkiChoice& choice) const;

  // Each note with at least one chosen card, in the order they were added.
  bool ForEachNote(const AnkiChoice& choice, const std::function<void(const AnkiNote&)>& take, std::string& problem);

 private:
  bool Prepare(std::string& problem);  // the limits on a stranger's database, then ReadSummary
  bool ReadSummary(std::string& problem);
  bool Query(const char* sql, const std::function<void(struct sqlite3_stmt*)>& row, std::string& problem);

  sqlite3* db_ = nullptr;
  bool newSchema_ = false;
  AnkiSummary summary_;
};
