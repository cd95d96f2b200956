// A learner's own collection, read through a private copy: the copy is
// whole, the collection is never written, and one its program holds
// exclusively is left alone at once.
#include "material/anki_collection.h"

#include <filesystem>
#include <map>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// The files of a collection in write-ahead-log mode, as bytes by name.
std::map<std::string, std::string> FilesOf(const std::string& collection) {
  std::map<std::string, std::string> files;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    if (std::filesystem::exists(collection + suffix)) files[suffix] = TempDir::Read(collection + suffix);
  return files;
}

// The collection's program in a process of its own (as it is: SQLite shares
// a file's index between the connections of one process): it runs sql and
// keeps the collection open until Stop.
#if !defined(_WIN32)
class OtherProgram {
 public:
  OtherProgram(const std::string& path, const char* sql) {
    int ready[2], stop[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(stop), 0);
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(stop[1]);
      sqlite3* db = nullptr;
      const bool ran = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                       sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
      char done = ran ? 'y' : 'n';
      (void)!::write(ready[1], &done, 1);
      (void)!::read(stop[0], &done, 1);
      sqlite3_close(db);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char done = 0;
    EXPECT_EQ(::read(ready[0], &done, 1), 1);
    EXPECT_EQ(done, 'y') << sql;
    ::close(ready[0]);
  }
  ~OtherProgram() { Stop(); }
  void Stop() {
    if (child_ <= 0) return;
    ::close(stop_);
    ::waitpid(child_, nullptr, 0);
    child_ = 0;
  }

 private:
  pid_t child_ = 0;
  int stop_ = -1;
};
#else
// This test program run again, told by its environment to be the other
// program: it runs the sql, says so in PATH.ready, and keeps the collection
// open until PATH.stop is there.
constexpr const char* kOtherProgram = "TOVIK_TEST_OTHER_PROGRAM";  // PATH, a line break, the sql
const bool kRunsAsOtherProgram = [] {
  const char* job = std::getenv(kOtherProgram);
  if (!job) return false;
  const std::string text(job);
  const std::string path = text.substr(0, text.find('\n')), sql = text.substr(text.find('\n') + 1);
  sqlite3* db = nullptr;
  const bool ran = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                   sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  TempDir::Write(path + ".ready", ran ? "y" : "n");
  while (!std::filesystem::exists(path + ".stop")) Sleep(10);
  sqlite3_close(db);
  ExitProcess(0);
}();

class OtherProgram {
 public:
  OtherProgram(const std::string& path, const char* sql) : path_(path) {
    SetEnvironmentVariableA(kOtherProgram, (path + "\n" + sql).c_str());
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=-*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const bool ok = CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &started) != FALSE;
    SetEnvironmentVariableA(kOtherProgram, nullptr);
    EXPECT_TRUE(ok);
    if (!ok) return;
    process_ = started.hProcess;
    CloseHandle(started.hThread);
    for (int k = 0; k < 3000 && !std::filesystem::exists(path + ".ready"); ++k) Sleep(10);
    EXPECT_EQ(TempDir::Read(path + ".ready"), "y") << sql;
  }
  ~OtherProgram() { Stop(); }
  void Stop() {
    if (!process_) return;
    TempDir::Write(path_ + ".stop", "");
    WaitForSingleObject(process_, 30000);
    CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  std::string path_;
  HANDLE process_ = nullptr;
};
#endif

// Its program running keeps the collection in write-ahead-log mode: what it
// wrote since its last checkpoint lies in the -wal only. The copy and the
// stamp see it, and leave the collection, its -wal and its -shm byte for
// byte as they were; closed, it leaves no -wal, and none is made beside it.
TEST_F(Collection, InWriteAheadLogModeIsReadWithWhatTheLogHoldsAndLeftAsItWas) {
  sqlite3_close(db);
  db = nullptr;
  OtherProgram program(source, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                               "PRAGMA wal_checkpoint(TRUNCATE); UPDATE cards SET due = due + 10;"
                               "UPDATE col SET mod = 8;");
  const auto before = FilesOf(source);
  ASSERT_EQ(before.size(), 3u) << "the collection, its -wal and its -shm";
  std::string problem;
  ASSERT_EQ(CopyCollection(source, target, problem), CollectionCopy::copied) << problem;
  EXPECT_EQ(CountIn(target, "SELECT sum(due) FROM cards"), 211) << "the changes still in the -wal";
  EXPECT_EQ(CollectionStamp(source), 8);
  EXPECT_TRUE(FilesOf(source) == before) << "the collection, its -wal and its -shm as they were";
  // The same size and time as before the change: its stamp tells it.
  EXPECT_TRUE(CollectionChanged(CollectionSourceNow(source, 7)));

  program.Stop();  // all written back, no -wal left
  const auto closed = FilesOf(source);
  ASSERT_EQ(closed.size(), 1u);
  ASSERT_EQ(CopyCollection(source, target, problem), CollectionCopy::copied) << problem;
  EXPECT_EQ(CountIn(target, "SELECT sum(due) FROM cards"), 211);
  EXPECT_EQ(CollectionStamp(source), 8);
  EXPECT_TRUE(FilesOf(source) == closed) << "no -wal nor -shm made beside it";

  // A -wal without its -shm is its program's alone: busy, nothing made.
  TempDir::Write(source + "-wal", "");
  EXPECT_EQ(CopyCollection(source, target, problem), CollectionCopy::busy);
  EXPECT_FALSE(CollectionStamp(source));
  EXPECT_FALSE(std::filesystem::exists(source + "-shm"));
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
TEST_F(Collection, ChangesAreSeenByItsOwnStamp) {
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
