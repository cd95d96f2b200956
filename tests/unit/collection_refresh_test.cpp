// A pack made from one deck of a learner's own collection: the decks offered
// are those with cards, the pack keeps which deck it took, and the refresh
// of a session makes it again from that deck once the collection changed.
#include "material/collection_refresh.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "material/pack_making.h"
#include "pack/pack_doc.h"
#include "support/temp_dir.h"

namespace {

const std::atomic<bool> never{false};

// A failed ASSERT leaves this function but not its caller, so a test goes on after a statement
// that did not run, with the failure recorded.
void Exec(sqlite3* db, const std::string& sql) {
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

// A collection of the older schema: Default (empty), Spanish,
// Spanish::Verbs and German, a basic note or two in each but Default.
class DeckCollection : public testing::Test {
 protected:
  // The connection stays open for the whole test while the code under test reads the same file. No
  // transaction is begun, so each statement commits by itself and its rows are visible to other
  // readers at once.
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(collection.c_str(), &db), SQLITE_OK);
    Exec(db,
         "CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null, scm integer not null,"
         "  ver integer not null, dty integer not null, usn integer not null, ls integer not null, conf text not null,"
         "  models text not null, decks text not null, dconf text not null, tags text not null);"
         "CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null, mod integer not null,"
         "  usn integer not null, tags text not null, flds text not null, sfld integer not null,"
         "  csum integer not null, flags integer not null, data text not null);"
         "CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null, ord integer not null,"
         "  mod integer not null, usn integer not null, type integer not null, queue integer not null,"
         "  due integer not null, ivl integer not null, factor integer not null, reps integer not null,"
         "  lapses integer not null, left integer not null, odue integer not null, odid integer not null,"
         "  flags integer not null, data text not null);"
         "INSERT INTO col VALUES (1, 0, 1, 0, 11, 0, 0, 0, '{}', '{\"1001\": {\"id\": 1001, \"name\": \"Basic\","
         "  \"type\": 0, \"flds\": [{\"name\": \"Front\", \"ord\": 0}, {\"name\": \"Back\", \"ord\": 1}]}}',"
         "  '{\"1\": {\"id\": 1, \"name\": \"Default\"}, \"10\": {\"id\": 10, \"name\": \"Spanish\"},"
         "  \"11\": {\"id\": 11, \"name\": \"Spanish::Verbs\"}, \"12\": {\"id\": 12, \"name\": \"German\"}}',"
         "  '{}', '{}');");
    AddNote("uno", "one", 10);
    AddNote("correr", "to run", 11);
    AddNote("Hund", "dog", 12);
  }
  // Runs before the fixture's members are destroyed, so the database is closed while dir still
  // exists.
  void TearDown() override { sqlite3_close(db); }

  // The counter gives the note and its one card the same id, starting at 1. The two fields are
  // joined by the byte 0x1F. The texts go into the SQL as they are, so they must hold no
  // apostrophe.
  void AddNote(const std::string& front, const std::string& back, int deck) {
    const std::string id = std::to_string(++notes);
    Exec(db, "INSERT INTO notes VALUES (" + id + ", 'g" + id + "', 1001, 0, 0, '', '" + front + "\x1f" + back +
                 "', 0, 0, 0, '');"
                 "INSERT INTO cards VALUES (" + id + ", " + id + ", " + std::to_string(deck) +
                 ", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '');");
  }

  // Gives -1 for a pack that cannot be read or has no header, a value that matches none of the
  // counts expected here.
  int PairsOf(const std::string& pack) {
    CPackDoc doc;
    if (ReadPackFile(RealFileSystem(), pack, doc) != PackReadOutcome::read || !doc.FindHeader()) return -1;
    return doc.FindHeader()->pairCount;
  }

  // Must be declared before collection and pack, whose initialisers call it: members are
  // initialised in the order of declaration.
  TempDir dir;
  const std::string collection = dir.File("collection.anki2");
  const std::string pack = dir.File("User 1.pac");
  sqlite3* db = nullptr;  // the collection's own program
  int notes = 0;
};

TEST_F(DeckCollection, OffersTheDecksThatHaveCards) {
  PackMaker maker(RealFileSystem());
  // The order is by name, not by id: German has id 12 and Spanish 10.
  EXPECT_EQ(maker.DecksOf(collection), (std::vector<std::string>{"German", "Spanish", "Spanish::Verbs"}))
      << "Default has no card";
  EXPECT_TRUE(maker.DecksOf(dir.File("missing.anki2")).empty());
}

TEST_F(DeckCollection, APackOfOneDeckIsMadeAgainFromThatDeck) {
  PackMaker maker(RealFileSystem());
  ASSERT_EQ(maker.Convert(collection, pack, never, "Spanish").outcome, MaterialResult::Outcome::made);
  // The pairs are uno from deck 10 and correr from deck 11; Hund in deck 12 stays out.
  EXPECT_EQ(PairsOf(pack), 2) << "Spanish and its subdeck";
  const std::optional<CollectionSource> source = PackCollectionSource(RealFileSystem(), pack);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->deck, "Spanish");
  EXPECT_FALSE(RefreshPackFromCollection(RealFileSystem(), pack, never)) << "unchanged";

  AddNote("dos", "two", 10);
  AddNote("Katze", "cat", 12);
  // The inserts leave col.mod at 1. Raising it marks the collection as modified, besides the new
  // rows.
  Exec(db, "UPDATE col SET mod = 2");
  ASSERT_TRUE(RefreshPackFromCollection(RealFileSystem(), pack, never));
  EXPECT_EQ(PairsOf(pack), 3) << "the new Spanish card, not the German one";
  EXPECT_EQ(PackCollectionSource(RealFileSystem(), pack)->deck, "Spanish");

  // All decks, as chosen then.
  ASSERT_EQ(maker.Convert(collection, pack, never).outcome, MaterialResult::Outcome::made);
  // All five notes: uno, correr, Hund, dos and Katze. The same pack file is written over, and the
  // deck kept in it is replaced too.
  EXPECT_EQ(PairsOf(pack), 5);
  EXPECT_EQ(PackCollectionSource(RealFileSystem(), pack)->deck, "");
  // Only the modification mark changes here, no note is added. The refresh must still report that
  // it made the pack again, with the same five pairs.
  Exec(db, "UPDATE col SET mod = 3");
  ASSERT_TRUE(RefreshPackFromCollection(RealFileSystem(), pack, never));
  EXPECT_EQ(PairsOf(pack), 5);
}

}  // namespace
