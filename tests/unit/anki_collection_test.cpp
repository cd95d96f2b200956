// A learner's own collection, read through a private copy: the copy is
// whole, the collection is never written, and one its program holds
// exclusively is left alone at once.
#include "material/anki_collection.h"

#include <filesystem>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "material/collection_refresh.h"
#include "support/temp_dir.h"

namespace {

void Exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

class Collection : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(source.c_str(), &db), SQLITE_OK);
    Exec(db, "CREATE TABLE col (id integer primary key, crt integer, mod integer); INSERT INTO col VALUES (1, 1234, 7);"
             "CREATE TABLE cards (id integer primary key, due integer); INSERT INTO cards VALUES (1, 95), (2, 96);");
  }
  void TearDown() override { sqlite3_close(db); }

  std::int64_t CountIn(const std::string& path, const char* sql) {
    sqlite3* copy = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(copy, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
      value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(copy);
    return value;
  }

  TempDir dir;
  const std::string source = dir.File("collection.anki2");
  const std::string target = dir.File("copy.db");
  sqlite3* db = nullptr;  // the collection's own program
};

TEST_F(Collection, IsCopiedWholeAndLeftAsItWas) {
  const std::string before = TempDir::Read(source);
  std::string problem;
  ASSERT_EQ(CopyCollection(source, target, problem), CollectionCopy::copied) << problem;
  EXPECT_EQ(CountIn(target, "SELECT sum(due) FROM cards"), 191);
  EXPECT_EQ(CountIn(target, "SELECT crt FROM col"), 1234);
  EXPECT_EQ(TempDir::Read(source), before);
}

TEST_F(Collection, HeldExclusivelyIsBusyAtOnceAndUntouched) {
  Exec(db, "PRAGMA locking_mode = EXCLUSIVE; UPDATE cards SET due = due + 1;");  // the lock stays
  const std::string before = TempDir::Read(source);
  std::string problem;
  EXPECT_EQ(CopyCollection(source, target, problem), CollectionCopy::busy);
  EXPECT_EQ(TempDir::Read(source), before);
  // Once its program lets go, the copy has what it wrote.
  Exec(db, "PRAGMA locking_mode = NORMAL; SELECT 1;");
  sqlite3_close(db);
  db = nullptr;
  ASSERT_EQ(CopyCollection(source, target, problem), CollectionCopy::copied) << problem;
  EXPECT_EQ(CountIn(target, "SELECT sum(due) FROM cards"), 193);
}

TEST_F(Collection, WhatIsNoDatabaseFails) {
  TempDir::Write(dir.File("not.anki2"), "plain text, not a database at all, long enough to have a header");
  std::string problem;
  EXPECT_EQ(CopyCollection(dir.File("not.anki2"), target, problem), CollectionCopy::failed);
  EXPECT_FALSE(problem.empty());
  EXPECT_EQ(CopyCollection(dir.File("missing.anki2"), target, problem), CollectionCopy::failed);
}

// A pack is made again only when the collection changed: not for a new
// modification time alone, nor while its program holds it.
TEST_F(Collection, ChangesAreSeenBySizeAndTimeThenByTheStamp) {
  EXPECT_EQ(CollectionStamp(source), 7);
  const CollectionSource taken = CollectionSourceNow(source, 7);
  EXPECT_GT(taken.size, 0);
  EXPECT_FALSE(CollectionChanged(taken));

  std::filesystem::last_write_time(source, std::filesystem::last_write_time(source) + std::chrono::seconds(5));
  EXPECT_FALSE(CollectionChanged(taken)) << "touched, but its stamp is the same";

  Exec(db, "UPDATE col SET mod = 8");
  std::filesystem::last_write_time(source, std::filesystem::last_write_time(source) + std::chrono::seconds(10));
  EXPECT_TRUE(CollectionChanged(taken));
  EXPECT_FALSE(CollectionChanged(CollectionSourceNow(source, 8)));

  Exec(db, "PRAGMA locking_mode = EXCLUSIVE; UPDATE col SET mod = 9;");
  std::filesystem::last_write_time(source, std::filesystem::last_write_time(source) + std::chrono::seconds(20));
  EXPECT_FALSE(CollectionStamp(source)) << "held: not read, not waited for";
  EXPECT_FALSE(CollectionChanged(taken)) << "held: the last pack stays";

  CollectionSource gone = taken;
  gone.path = dir.File("gone.anki2");
  EXPECT_FALSE(CollectionChanged(gone));
}

}  // namespace
