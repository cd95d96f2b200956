/*
 * Reads note types, decks, tags, notes and cards out of an SQLite flash-card collection, either
 * from a file nobody else changes or from a private copy of one still in use. Open and OpenCopyOf
 * both end in Prepare, which restricts the connection and has ReadSummary fill summary_ from
 * whichever of two schemas the tables show. Count, CountTags, DecksChosen and ForEachNote work
 * against that summary, so an opening must have succeeded first. The class's reading queries go
 * through Query, which bounds rows and work and turns SQLite's errors into the problem text.
 * CopyCollection and CollectionStamp reach a learner's own file through OpenLive instead.
 */
#include "material/anki_collection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <set>

#include "material/ascii_case.h"
#include "pack/utf8.h"
#include "material/protobuf_fields.h"

namespace {

// Bounds on what one reading asks of the database.
constexpr int kMostRows = 4'000'000;            // rows of one query
constexpr int kWorkSteps = 1000;                // the work handler is asked every this many steps
constexpr long long kMostWork = 2'000'000'000;  // steps of one query, in all

// A text column as well-formed UTF-8: a stranger's database may hold any
// bytes, and what is not UTF-8 becomes U+FFFD.
std::string ColumnText(sqlite3_stmt* row, int column) {
  // The text is fetched before its byte count, because sqlite3_column_text may convert the value
  // to UTF-8 and the count must be that of the converted text. A NULL column gives an empty
  // string.
  const unsigned char* text = sqlite3_column_text(row, column);
  if (!text) return std::string();
  std::string_view bytes(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
  std::optional<std::size_t> bad = FirstInvalidUtf8(bytes);
  if (!bad) return std::string(bytes);
  std::string out(bytes.substr(0, *bad));
  // Copying resumes at the first bad byte. Each byte that starts no valid sequence costs one
  // U+FFFD and a step of one, so 'a', 0xFF, 'b' comes out as 'a', U+FFFD, 'b'.
  for (std::size_t i = *bad; i < bytes.size();) {
    char32_t c;
    if (TakeUtf8(bytes, i, c)) {
      AppendUtf8(out, c);
    } else {
      AppendUtf8(out, 0xFFFD);
      ++i;
    }
  }
  return out;
}

// A file name as an SQLite URI's path ('%', '?' and '#' escaped).
std::string UriPath(const std::string& path) {
  // An unescaped '?' or '#' in a folder name would end the path early, and callers append their
  // own "?immutable=1" to the result. Backslashes become slashes as URIs need: C:\a#1 gives
  // file:C:/a%231.
  std::string out = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[static_cast<unsigned char>(c) >> 4];
      out += kHex[c & 15];
    } else {
      out += c == '\\' ? '/' : c;
    }
  }
  return out;
}

// The newer schema's case-blind collation (for names), as far as order
// matters to reading: ASCII letters without case, the rest by bytes.
int CompareUnicase(void*, int lengthA, const void* a, int lengthB, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (int k = 0; k < lengthA && k < lengthB; ++k) {
    // The lowered bytes are compared masked to 0 to 255, since char may be signed and bytes from
    // 0x80 up would otherwise sort before ASCII. When one text is the start of the other, the
    // shorter comes first.
    const int cx = AsciiLower(static_cast<char>(x[k])), cy = AsciiLower(static_cast<char>(y[k]));
    if (cx != cy) return (cx & 0xFF) < (cy & 0xFF) ? -1 : 1;
  }
  return lengthA < lengthB ? -1 : lengthA > lengthB;
}

// SQLite calls this once per kWorkSteps steps, and a non-zero result stops the query with
// SQLITE_INTERRUPT. With 1000 steps a call and a bound of 2,000,000,000, call 2,000,001 is the
// first to stop it.
int CountWork(void* steps) { return ++*static_cast<long long*>(steps) * kWorkSteps > kMostWork; }

// Splits the note's fields at the unit separator.
std::vector<std::string> SplitFields(const std::string& fields) {
  // There is one more field than there are separators, so empty fields keep their place: an empty
  // text gives one empty field, and "a" followed by a separator gives "a" and "".
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = fields.find('\x1f', at);
    out.push_back(fields.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return out;
    at = end + 1;
  }
}

// True when the note has at least one of the wanted tags or a tag below one of them: "verb"
// matches "Verb" and "verb::irregular" but not "verbs". The wanted tags must already be in ASCII
// lower case, as only the note's side is lowered here.
bool HasTag(const std::string& tags, const std::vector<std::string>& wanted) {
  std::string lower = AsciiLowered(tags);
  for (std::size_t at = 0; at < lower.size();) {
    std::size_t end = lower.find_first_of(" \t", at);
    if (end == std::string::npos) end = lower.size();
    std::string_view tag(lower.data() + at, end - at);
    for (const std::string& w : wanted)
      if (!tag.empty() && (tag == w || (tag.starts_with(w) && tag.substr(w.size()).starts_with("::")))) return true;
    at = end + 1;
  }
  return false;
}

// The chosen deck takes itself and its subdecks: "japanese" takes "Japanese" and "Japanese::Verbs"
// but not "Japanese2". chosen must already be lowered and non-empty; callers treat an empty choice
// as every deck before asking.
bool DeckTakes(const std::string& chosen, const std::string& name) {
  const std::string lower = AsciiLowered(name);
  return lower == chosen || (lower.starts_with(chosen) && lower.substr(chosen.size()).starts_with("::"));
}

}  // namespace

// Also closes the handle of a failed opening, since sqlite3_open_v2 usually gives one even then,
// to carry the error message.
AnkiCollection::~AnkiCollection() {
  if (db_) sqlite3_close(db_);
}

// Runs one statement and calls row for each result row; true only when the statement ran to its
// end. Rows handed over before a failure are not taken back, so on false the caller may hold part
// of the result. Running out of memory is thrown as bad_alloc rather than reported as a problem
// with the collection.
bool AnkiCollection::Query(const char* sql, const std::function<void(sqlite3_stmt*)>& row, std::string& problem) {
  sqlite3_stmt* statement = nullptr;
  long long steps = 0;
  sqlite3_progress_handler(db_, kWorkSteps, CountWork, &steps);
  int status = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
  int rows = 0;
  while (status == SQLITE_OK || status == SQLITE_ROW) {
    status = sqlite3_step(statement);
    if (status != SQLITE_ROW) break;
    // The bound is checked before the callback, so row 4,000,001 is never handed over.
    if (++rows > kMostRows) {
      status = SQLITE_TOOBIG;
      break;
    }
    row(statement);
  }
  const bool done = status == SQLITE_DONE;
  if (!done) {
    if (status == SQLITE_NOMEM) {
      sqlite3_finalize(statement);
      throw std::bad_alloc();
    }
    // SQLITE_INTERRUPT comes from CountWork; SQLITE_TOOBIG comes from the row bound above or from
    // a value longer than the limit set in Prepare. The message is copied here, before finalizing,
    // because later calls on the connection may replace it.
    problem = status == SQLITE_INTERRUPT || status == SQLITE_TOOBIG
                  ? "holds a collection too large to read (more than " + std::to_string(kMostRows) + " rows, or too much work)"
              : status == SQLITE_CORRUPT || status == SQLITE_NOTADB
                  ? "holds a damaged collection (SQLite: " + std::string(sqlite3_errmsg(db_)) + ")"
                  : "holds a collection in a form tovik-pack does not know (SQLite: " + std::string(sqlite3_errmsg(db_)) +
                        ")";
  }
  sqlite3_finalize(statement);
  // The handler holds a pointer to the local steps, so it must not stay installed after the
  // return.
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  return done;
}

// How a learner's own collection is opened to be read while its program may
// be writing it, never writing a byte of it nor of the files beside it. In
// write-ahead-log mode (the program running: its -wal and -shm beside it)
// the log is read through a read-only index (readonly_shm), so that the
// changes not yet written back are seen and the -shm is not written. In
// that mode with no log beside it, the file holds everything and nothing
// holds it: it is read as it is (immutable), as a plain read-only opening
// would make a log and an index beside it. A log without its index is the
// program's alone (held exclusively, or left by a crash until it opens the
// collection again): busy.
enum class LiveOpening { plain, walIndexReadOnly, asItIs, busy };
LiveOpening HowToOpenLive(const std::string& sourceUtf8) {
  // Goes through u8string because a path made from a plain std::string would be read in the ANSI
  // code page on Windows.
  const auto path = [](const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); };
  char header[20] = {};
  std::ifstream file(path(sourceUtf8), std::ios::binary);
  // The 16 bytes compared include the string's closing zero, which is part of the file's
  // signature. A file too short to have a header, or with another signature, is opened plainly,
  // which leaves the error to SQLite.
  if (!file.read(header, sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0) return LiveOpening::plain;
  // Bytes 18 and 19 are the header's write and read versions; 2 in both means write-ahead-log
  // mode.
  if (header[18] != 2 || header[19] != 2) return LiveOpening::plain;  // a rollback journal
  std::error_code error;
  const bool log = std::filesystem::exists(path(sourceUtf8 + "-wal"), error);
  const bool index = std::filesystem::exists(path(sourceUtf8 + "-shm"), error);
  return !log ? LiveOpening::asItIs : index ? LiveOpening::walIndexReadOnly : LiveOpening::busy;
}

// Opens a learner's own collection read-only as HowToOpenLive says; false
// (and busy) when it cannot be read now.
bool OpenLive(const std::string& sourceUtf8, sqlite3** db, bool& busy) {
  // When busy, *db is left untouched. When the opening itself fails, *db may still hold a handle
  // with the error message, so callers close it in either case.
  const LiveOpening how = HowToOpenLive(sourceUtf8);
  busy = how == LiveOpening::busy;
  if (busy) return false;
  const std::string uri = UriPath(sourceUtf8) + (how == LiveOpening::walIndexReadOnly ? "?readonly_shm=1"
                                                 : how == LiveOpening::asItIs         ? "?immutable=1"
                                                                                      : "");
  return sqlite3_open_v2(uri.c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
}

// Copies into a file, which stays in place whatever the outcome. Only the opening of the target is
// dealt with here; the overload below does the copying and sets problem.
CollectionCopy CopyCollection(const std::string& sourceUtf8, const std::string& targetUtf8, std::string& problem) {
  sqlite3* target = nullptr;
  if (sqlite3_open_v2(UriPath(targetUtf8).c_str(), &target,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
    sqlite3_close(target);
    problem = "cannot be copied: its private copy cannot be written";
    return CollectionCopy::failed;
  }
  // A copy of the run's own, read once and removed: no journal, no flushes.
  sqlite3_exec(target, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  const CollectionCopy copied = CopyCollection(sourceUtf8, target, problem);
  sqlite3_close(target);
  return copied;
}

// Copies the whole database into an open target connection, which stays the caller's to close. A
// busy outcome leaves problem as it was, so callers must tell it apart by the returned value.
CollectionCopy CopyCollection(const std::string& sourceUtf8, sqlite3* target, std::string& problem) {
  sqlite3* source = nullptr;
  // Every return goes through here so that the source is closed once; closing a null handle does
  // nothing. The reason is passed as a finished string because closing frees the text
  // sqlite3_errmsg points to.
  const auto done = [&](CollectionCopy outcome, const std::string& why = {}) {
    if (!why.empty()) problem = why;
    sqlite3_close(source);
    return outcome;
  };
  // Read-only, and no waiting on a lock: a writer's lock makes the copy
  // busy at once, and the copy never keeps the writer waiting long.
  bool busy = false;
  if (!OpenLive(sourceUtf8, &source, busy)) {
    if (busy) return done(CollectionCopy::busy);
    return done(CollectionCopy::failed, "cannot be opened as a collection (SQLite: " +
                                            std::string(source ? sqlite3_errmsg(source) : "out of memory") + ")");
  }
  sqlite3_db_config(source, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(source, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_busy_timeout(source, 0);
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  if (!backup) return done(CollectionCopy::failed, "cannot be copied (SQLite: " + std::string(sqlite3_errmsg(target)) + ")");
  // -1 copies all pages in one step, so the source's read lock is taken once and the copy shows a
  // single state of the collection. The backup must be finished before done closes the source,
  // which SQLite refuses to close while a backup uses it.
  const int stepped = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  // Tested before the general failure, which a lock would match too, as stepped is not SQLITE_DONE
  // then.
  if (stepped == SQLITE_BUSY || stepped == SQLITE_LOCKED) return done(CollectionCopy::busy);
  if (stepped != SQLITE_DONE || finished != SQLITE_OK)
    return done(CollectionCopy::failed, stepped == SQLITE_NOTADB || stepped == SQLITE_CORRUPT
                                            ? "is not a collection of flash cards (SQLite cannot read it)"
                                            : "cannot be copied (SQLite: " + std::string(sqlite3_errstr(stepped)) + ")");
  return done(CollectionCopy::copied);
}

// Reads col.mod straight from the live file, without a copy. There is no value when the file is
// busy, cannot be opened, or gives no row.
std::optional<std::int64_t> CollectionStamp(const std::string& sourceUtf8) {
  sqlite3* db = nullptr;
  std::optional<std::int64_t> stamp;
  bool busy = false;
  if (OpenLive(sourceUtf8, &db, busy)) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db, 0);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT mod FROM col", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      stamp = sqlite3_column_int64(statement, 0);
    // Must come before the close, which fails while a statement is open; finalizing a null
    // statement, as after a failed prepare, does nothing.
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return stamp;
}

// For a file that does not change while it is open: immutable makes SQLite skip locks and ignore
// any log or journal beside it. An object is opened once, by this or by OpenCopyOf, as only the
// destructor closes db_.
bool AnkiCollection::Open(const std::string& utf8Path, std::string& problem) {
  const int opened = sqlite3_open_v2((UriPath(utf8Path) + "?immutable=1").c_str(), &db_,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (opened == SQLITE_NOMEM) throw std::bad_alloc();
  if (opened != SQLITE_OK) {
    problem = "holds a collection that SQLite cannot open (" + std::string(db_ ? sqlite3_errmsg(db_) : "") + ")";
    return false;
  }
  return Prepare(problem);
}

// Copies the live collection into memory and reads it there, so the learner's file is already
// released when Prepare starts. When this returns false with busy set, problem has not been filled
// in.
bool AnkiCollection::OpenCopyOf(const std::string& sourceUtf8, std::string& problem, bool& busy) {
  busy = false;
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    throw std::bad_alloc();
  switch (CopyCollection(sourceUtf8, db_, problem)) {
    case CollectionCopy::busy: busy = true; return false;
    case CollectionCopy::failed: return false;
    case CollectionCopy::copied: break;
  }
  return Prepare(problem);
}

bool AnkiCollection::Prepare(std::string& problem) {
  // A stranger's database: no extensions, no functions its schema would
  // call, nothing it could write, and no text or blob past 100 MB.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  // Reading a longer value makes SQLite return SQLITE_TOOBIG, which Query reports as a collection
  // too large to read.
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 100'000'000);
  sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
  // Has to be registered before ReadSummary runs, since SQLite refuses a statement that needs a
  // collation the connection does not know.
  sqlite3_create_collation(db_, "unicase", SQLITE_UTF8, nullptr, CompareUnicase);
  // Each page is read once, in order: a small cache does.
  sqlite3_exec(db_, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
  return ReadSummary(problem);
}

// Finds out which schema the collection has, then fills in the note types, their field names and
// the decks. The counts are left to Count.
bool AnkiCollection::ReadSummary(std::string& problem) {
  std::set<std::string> tables;
  if (!Query("SELECT name FROM sqlite_schema WHERE type = 'table'", [&](sqlite3_stmt* r) { tables.insert(ColumnText(r, 0)); },
             problem))
    return false;
  // The newer schema has its own tables for note types, fields and decks; all three must be there,
  // or the older one is assumed. Only the older one needs col, where it keeps these as JSON.
  newSchema_ = tables.count("notetypes") && tables.count("fields") && tables.count("decks");
  if (!tables.count("notes") || !tables.count("cards") || (!newSchema_ && !tables.count("col"))) {
    problem = "holds a database that is not a collection of flash cards (it lacks the notes, cards or col table)";
    return false;
  }
  AnkiSummary& s = summary_;
  if (tables.count("col")) {
    std::string ignored;  // a collection without it only has no day numbers
    Query("SELECT crt, mod FROM col", [&](sqlite3_stmt* r) {
      s.created = sqlite3_column_int64(r, 0);
      s.modified = sqlite3_column_int64(r, 1);
    }, ignored);
  }
  bool good;
  if (newSchema_) {
    // The queries run in this order because the second looks up the note types made by the first;
    // fields of an unknown type are dropped. Sorting by ord makes a name's index in type.fields
    // follow the field order, to match the values SplitFields gives.
    good = Query("SELECT id, name, config FROM notetypes",
                 [&](sqlite3_stmt* r) {
                   AnkiNoteType& type = s.noteTypes[sqlite3_column_int64(r, 0)];
                   type.name = ColumnText(r, 1);
                   // NotetypeConfig: kind = 1, where 1 is a cloze note type.
                   std::string_view config(static_cast<const char*>(sqlite3_column_blob(r, 2)),
                                           static_cast<std::size_t>(sqlite3_column_bytes(r, 2)));
                   // Reads fields until the config is used up or TakeField returns false, keeping
                   // what was found by then. The bytes 08 01 are field 1 with varint 1 and mark a
                   // cloze type; without a field 1, cloze keeps its default.
                   ProtoField field;
                   while (!config.empty() && TakeField(config, field))
                     if (field.number == 1 && !field.delimited) type.cloze = field.varint == 1;
                 },
                 problem) &&
           Query("SELECT ntid, name FROM fields ORDER BY ntid, ord",
                 [&](sqlite3_stmt* r) {
                   auto type = s.noteTypes.find(sqlite3_column_int64(r, 0));
                   if (type != s.noteTypes.end()) type->second.fields.push_back(ColumnText(r, 1));
                 },
                 problem) &&
           Query("SELECT id, name FROM decks", [&](sqlite3_stmt* r) {
             std::string name = ColumnText(r, 1);
             // This schema separates deck levels with the unit separator. Turning it into "::"
             // gives names the form DeckTakes tests for, whichever schema they came from.
             for (std::size_t at; (at = name.find('\x1f')) != std::string::npos;) name.replace(at, 1, "::");
             s.decks[sqlite3_column_int64(r, 0)].name = name;
           }, problem);
  } else {
    // The older schema holds JSON objects keyed by id. A key arrives as text, and
    // sqlite3_column_int64 turns it into the number that keys the maps.
    good = Query("SELECT m.key, json_extract(m.value, '$.name'), json_extract(m.value, '$.type') "
                 "FROM col, json_each(col.models) AS m",
                 [&](sqlite3_stmt* r) {
                   AnkiNoteType& type = s.noteTypes[sqlite3_column_int64(r, 0)];
                   type.name = ColumnText(r, 1);
                   type.cloze = sqlite3_column_int(r, 2) == 1;
                 },
                 problem) &&
           Query("SELECT m.key, json_extract(f.value, '$.name') FROM col, json_each(col.models) AS m, "
                 "json_each(json_extract(m.value, '$.flds')) AS f ORDER BY m.key, json_extract(f.value, '$.ord')",
                 [&](sqlite3_stmt* r) {
                   auto type = s.noteTypes.find(sqlite3_column_int64(r, 0));
                   if (type != s.noteTypes.end()) type->second.fields.push_back(ColumnText(r, 1));
                 },
                 problem) &&
           Query("SELECT d.key, json_extract(d.value, '$.name') FROM col, json_each(col.decks) AS d",
                 [&](sqlite3_stmt* r) { s.decks[sqlite3_column_int64(r, 0)].name = ColumnText(r, 1); }, problem);
  }
  // Recognised by the word JSON in SQLite's own message, which Query has put into problem, for
  // instance "malformed JSON".
  if (!good && problem.find("JSON") != std::string::npos)
    problem = "holds a collection whose note types or decks are not the JSON they should be";
  return good;
}

// Tallies tags without regard to ASCII case, showing each in the spelling met first: "Verb" and
// then "verb" give one entry, named "Verb", with a count of 2. Clearing first lets this run again
// without doubling the counts.
bool AnkiCollection::CountTags(std::string& problem) {
  summary_.tags.clear();
  return Query("SELECT tags FROM notes", [&](sqlite3_stmt* r) {
    const std::string tags = ColumnText(r, 0);
    for (std::size_t at = 0; at < tags.size();) {
      std::size_t end = tags.find_first_of(" \t", at);
      if (end == std::string::npos) end = tags.size();
      // Spaces at the start or end, or two in a row, give empty pieces, which are not tags.
      if (end > at) {
        AnkiTag& tag = summary_.tags[AsciiLowered(std::string_view(tags).substr(at, end - at))];
        if (tag.name.empty()) tag.name = tags.substr(at, end - at);
        ++tag.notes;
      }
      at = end + 1;
    }
  }, problem);
}

// Gives back, in the caller's spelling, the tags that would select nothing. As in HasTag, a tag
// counts as present when only a tag below it is, such as "verb" when notes have "verb::irregular".
// It relies on CountTags having run: before that, every tag is returned.
std::vector<std::string> AnkiCollection::TagsNoNoteHas(const std::vector<std::string>& tags) const {
  std::vector<std::string> none;
  for (const std::string& tag : tags) {
    const std::string lower = AsciiLowered(tag);
    if (std::none_of(summary_.tags.begin(), summary_.tags.end(), [&](const auto& known) {
          return known.first == lower || known.first.starts_with(lower + "::");
        }))
      none.push_back(tag);
  }
  return none;
}

// Fills in numbers for the types and decks ReadSummary found. Notes or cards of a type or deck it
// did not find still count in the totals, so the parts may add up to less than the whole.
bool AnkiCollection::Count(std::string& problem) {
  AnkiSummary& s = summary_;
  if (!CountTags(problem)) return false;
  return Query("SELECT mid, count(*) FROM notes GROUP BY mid",
               [&](sqlite3_stmt* r) {
                 auto type = s.noteTypes.find(sqlite3_column_int64(r, 0));
                 if (type != s.noteTypes.end()) type->second.notes = static_cast<std::size_t>(sqlite3_column_int64(r, 1));
                 s.notes += static_cast<std::size_t>(sqlite3_column_int64(r, 1));
               },
               problem) &&
         Query("SELECT CASE WHEN odid != 0 THEN odid ELSE did END, count(*), sum(queue = -1), sum(queue IN (-2, -3)) "
               "FROM cards GROUP BY 1",
               [&](sqlite3_stmt* r) {
                 // A card with a non-zero odid is counted under that deck instead of did, the same
                 // rule as in ForEachNote. The sums add comparisons worth 0 or 1: queues 0, -1 and
                 // -2 give 3 cards, 1 suspended and 1 buried.
                 auto deck = s.decks.find(sqlite3_column_int64(r, 0));
                 if (deck != s.decks.end()) deck->second.cards = static_cast<std::size_t>(sqlite3_column_int64(r, 1));
                 s.cards += static_cast<std::size_t>(sqlite3_column_int64(r, 1));
                 s.suspended += static_cast<std::size_t>(sqlite3_column_int64(r, 2));
                 s.buried += static_cast<std::size_t>(sqlite3_column_int64(r, 3));
               },
               problem);
}

// An empty choice.deck takes every deck. The names are sorted by bytes, as the map they come from
// is keyed by id.
std::vector<std::string> AnkiCollection::DecksChosen(const AnkiChoice& choice) const {
  std::vector<std::string> names;
  const std::string chosen = AsciiLowered(choice.deck);
  for (const auto& [id, deck] : summary_.decks)
    if (chosen.empty() || DeckTakes(chosen, deck.name)) names.push_back(deck.name);
  std::sort(names.begin(), names.end());
  return names;
}

bool AnkiCollection::ForEachNote(const AnkiChoice& choice, const std::function<void(const AnkiNote&)>& take,
                                 std::string& problem) {
  std::set<std::int64_t> decks;
  // The deck and tags are lowered once here, as DeckTakes and HasTag lower only the collection's
  // side.
  const std::string chosen = AsciiLowered(choice.deck);
  for (const auto& [id, deck] : summary_.decks)
    if (chosen.empty() || DeckTakes(chosen, deck.name)) decks.insert(id);
  std::vector<std::string> tags;
  for (const std::string& tag : choice.tags) tags.push_back(AsciiLowered(tag));
  AnkiNote note;
  std::string noteFields, noteTags;
  // Ends the note being gathered. Id 0 is the state before the first row, when there is nothing to
  // hand over. The card lists are cleared even if the note is refused, so its cards cannot pass to
  // the next one.
  const auto flush = [&] {
    if (note.id != 0 && !note.cards.empty() && note.type && (tags.empty() || HasTag(noteTags, tags))) {
      note.fields = SplitFields(noteFields);
      take(note);
    }
    note.cards.clear();
    note.facts.clear();
  };
  const bool good = Query(
      "SELECT n.id, n.mid, n.flds, n.tags, c.ord, CASE WHEN c.odid != 0 THEN c.odid ELSE c.did END, c.queue, "
      "c.type, c.due, c.ivl, c.lapses, c.mod "
      "FROM notes AS n JOIN cards AS c ON c.nid = n.id ORDER BY n.id",
      [&](sqlite3_stmt* r) {
        const std::int64_t id = sqlite3_column_int64(r, 0);
        // Sorting by n.id keeps a note's rows together, so a new id means the previous note is
        // complete. With rows for notes 1, 1 and 2, the third row hands over note 1 with up to two
        // cards, and the flush after the query hands over note 2.
        if (id != note.id) {
          flush();
          note.id = id;
          auto type = summary_.noteTypes.find(sqlite3_column_int64(r, 1));
          note.type = type == summary_.noteTypes.end() ? nullptr : &type->second;
          noteFields = ColumnText(r, 2);
          noteTags = ColumnText(r, 3);
        }
        // Cards in a deck that summary_ does not list are left out even when no deck was chosen,
        // since the set is built from the known decks.
        const bool inDeck = decks.count(sqlite3_column_int64(r, 5)) != 0;
        // Negative queues are the suspended and buried cards, which are taken only when choice.all
        // is set.
        const bool shown = choice.all || sqlite3_column_int(r, 6) >= 0;
        if (inDeck && shown) {
          // The note's deck is that of its first card taken, which matters when its cards lie in
          // different decks.
          if (note.cards.empty()) note.deck = sqlite3_column_int64(r, 5);
          // cards and facts grow together, so the same index in both means the same card.
          note.cards.push_back(sqlite3_column_int(r, 4));
          note.facts.push_back({sqlite3_column_int(r, 6), sqlite3_column_int(r, 7), sqlite3_column_int64(r, 8),
                                sqlite3_column_int(r, 9), sqlite3_column_int(r, 10), sqlite3_column_int64(r, 11)});
        }
      },
      problem);
  // No new id follows the last note, so it is handed over here, but not after a failure, when some
  // of its cards may not have been read.
  if (good) flush();
  return good;
}
