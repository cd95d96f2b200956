#include "x11/pack_cache.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <new>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

const std::atomic<bool> never{false};

// Writes a pack of one byte per call, or fails as told.
class FakeConverter final : public MaterialConverter {
 public:
  MaterialResult Convert(const std::string& source, const std::string& pack, const std::atomic<bool>& cancel,
                         const std::string& deck) override {
    ++calls;
    decks.push_back(deck);
    if (cancel) {
      TempDir::Write(pack, "half a pack");
      MaterialResult cancelled;
      cancelled.outcome = MaterialResult::Outcome::cancelled;
      return cancelled;
    }
    sources.push_back(source);
    if (runsOutOfMemory) {
      TempDir::Write(pack, "half a pack");
      throw std::bad_alloc();
    }
    MaterialResult result;
    if (!failure.empty()) {
      result.outcome = MaterialResult::Outcome::failed;
      result.sourceBusy = busy;
      result.failedLine = 3;
      result.failure = failure;
      TempDir::Write(pack, "half a pack");  // what a failed conversion might leave
      return result;
    }
    TempDir::Write(pack, "pack " + std::to_string(calls));
    TempDir::Write(std::filesystem::path(pack).parent_path() / "picture.bmp", "BM");
    return result;
  }
  // The module makes whole packs only.
  MaterialResult ConvertPart(const std::string&, const std::string&, std::size_t, const std::atomic<bool>&,
                             const std::string&) override {
    ADD_FAILURE() << "the module asks for no part";
    return {};
  }
  std::vector<std::string> DecksOf(const std::string&) override {
    ADD_FAILURE() << "the module offers no choice of decks";
    return {};
  }
  int calls = 0;
  std::vector<std::string> decks;
  std::vector<std::string> sources;
  std::string failure;
  bool busy = false;
  bool runsOutOfMemory = false;
};

std::size_t Entries(const std::string& folder) {
  std::size_t count = 0;
  for (auto& entry : std::filesystem::directory_iterator(folder)) count += entry.is_directory();
  return count;
}

TEST(PackCache, FolderFromTheEnvironment) {
  EXPECT_EQ(PackCacheFolder("/var/cache/ann", "/home/ann"), "/var/cache/ann/tovik/");
  EXPECT_EQ(PackCacheFolder(nullptr, "/home/ann"), "/home/ann/.cache/tovik/");
  EXPECT_EQ(PackCacheFolder("relative", "/home/ann"), "/home/ann/.cache/tovik/");
  EXPECT_EQ(PackCacheFolder("", nullptr), "");
}

TEST(PackCache, PackIsShownAsItIs) {
  FakeConverter converter;
  ModulePack pack = PackForModule("/home/ann/words.PAC", "/nowhere/", converter, never);
  EXPECT_EQ(pack.path, "/home/ann/words.PAC");
  EXPECT_EQ(converter.calls, 0);
}

TEST(PackCache, ListIsMadeOnceAndFoundAgain) {
  TempDir dir;
  const std::string list = dir.File("Vocabulaire.csv"), cache = dir.File("cache") + "/";
  TempDir::Write(list, "chat,cat\n");
  FakeConverter converter;
  ModulePack first = PackForModule(list, cache, converter, never);
  ASSERT_EQ(first.problem, "");
  EXPECT_TRUE(first.path.starts_with(cache));
  EXPECT_TRUE(first.path.ends_with("/Vocabulaire.pac"));
  EXPECT_EQ(TempDir::Read(first.path), "pack 1");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(first.path).parent_path() / "picture.bmp"));
  EXPECT_EQ(PackForModule(list, cache, converter, never).path, first.path);
  EXPECT_EQ(converter.calls, 1) << "found in the cache the second time";

  // A changed list is made again; the old version's folder goes.
  TempDir::Write(list, "chat,cat\nchien,dog\n");
  ModulePack changed = PackForModule(list, cache, converter, never);
  EXPECT_NE(changed.path, first.path);
  EXPECT_EQ(TempDir::Read(changed.path), "pack 2");
  EXPECT_FALSE(std::filesystem::exists(first.path));
  EXPECT_EQ(Entries(cache), 1u);

  // Another list of the same name elsewhere has a pack of its own.
  std::filesystem::create_directory(dir.File("other"));
  TempDir::Write(dir.File("other/Vocabulaire.csv"), "chat,cat\n");
  ModulePack other = PackForModule(dir.File("other/Vocabulaire.csv"), cache, converter, never);
  EXPECT_NE(other.path, changed.path);
  EXPECT_EQ(Entries(cache), 2u);

  // A pack taken away from the cache is made again.
  std::filesystem::remove(other.path);
  EXPECT_EQ(PackForModule(dir.File("other/Vocabulaire.csv"), cache, converter, never).path, other.path);
  EXPECT_EQ(converter.calls, 4);
}

TEST(PackCache, FailuresSayWhyAndLeaveNothing) {
  TempDir dir;
  const std::string list = dir.File("words.txt"), cache = dir.File("cache") + "/";
  TempDir::Write(list, "\"open quote\n");
  FakeConverter converter;
  converter.failure = "a quoted field is not closed";
  ModulePack failed = PackForModule(list, cache, converter, never);
  EXPECT_EQ(failed.path, "");
  EXPECT_EQ(failed.problem, list + "\ncannot be shown: line 3: a quoted field is not closed");
  EXPECT_EQ(Entries(cache), 0u) << "nothing half made is kept";
  // The tool's note that no pack was written is not the module's to make.
  converter.failure = "cannot be read (an input or output error); no pack was written";
  EXPECT_EQ(PackForModule(list, cache, converter, never).problem,
            list + "\ncannot be shown: line 3: cannot be read (an input or output error)");

  // Running out of memory is a failure like the others.
  converter.failure.clear();
  converter.runsOutOfMemory = true;
  failed = PackForModule(list, cache, converter, never);
  EXPECT_EQ(failed.path, "");
  EXPECT_EQ(failed.problem, list + "\ncannot be shown: there was not enough memory to make the pack");
  EXPECT_EQ(Entries(cache), 0u);

  // What is not a plain file goes to the pack's reader, which names the fault.
  EXPECT_EQ(PackForModule(dir.File("missing.csv"), cache, converter, never).path, dir.File("missing.csv"));
  EXPECT_EQ(PackForModule(dir.path().string(), cache, converter, never).path, dir.path().string());
  EXPECT_NE(PackForModule(list, "", converter, never).problem.find("no cache folder"), std::string::npos);
}

// A learner's collection that its program holds now: the last pack made of
// it is shown, with nothing said; with none made yet, the failure is.
TEST(PackCache, ACollectionHeldByItsProgramShowsItsLastPack) {
  TempDir dir;
  const std::string collection = dir.File("collection.anki2"), cache = dir.File("cache") + "/";
  TempDir::Write(collection, "version 1");
  FakeConverter converter;
  const ModulePack made = PackForModule(collection, cache, converter, never);
  ASSERT_EQ(made.problem, "");
  TempDir::Write(collection, "version 2, being written");
  converter.failure = "is held";
  converter.busy = true;
  const ModulePack held = PackForModule(collection, cache, converter, never);
  EXPECT_EQ(held.problem, "");
  EXPECT_EQ(held.path, made.path);
  EXPECT_EQ(TempDir::Read(held.path), "pack 1");

  TempDir::Write(dir.File("other.anki2"), "never made");
  EXPECT_NE(PackForModule(dir.File("other.anki2"), cache, converter, never).problem, "");
  converter.busy = false;
  EXPECT_NE(PackForModule(collection, cache, converter, never).problem, "") << "another failure is said";
}

// A collection that changed: its last pack is shown at once, stale, and
// the new one is made beside it afterwards, the one on the screen kept.
TEST(PackCache, AChangedCollectionShowsItsLastPackWhileTheNewOneIsMade) {
  TempDir dir;
  const std::string collection = dir.File("collection.anki2"), cache = dir.File("cache") + "/";
  TempDir::Write(collection, "version 1");
  FakeConverter converter;
  const ModulePack first = PackForModule(collection, cache, converter, never, ChangedCollection::lastFirst);
  ASSERT_EQ(first.problem, "");
  EXPECT_FALSE(first.stale) << "none made yet: made before it is shown";
  EXPECT_EQ(converter.calls, 1);

  TempDir::Write(collection, "version 2, longer");
  const ModulePack shown = PackForModule(collection, cache, converter, never, ChangedCollection::lastFirst);
  EXPECT_EQ(shown.path, first.path);
  EXPECT_TRUE(shown.stale);
  EXPECT_EQ(converter.calls, 1) << "nothing made before the session";

  const ModulePack remade = PackForModule(collection, cache, converter, never, ChangedCollection::remadeBeside);
  EXPECT_NE(remade.path, first.path);
  EXPECT_EQ(TempDir::Read(remade.path), "pack 2");
  EXPECT_TRUE(std::filesystem::exists(first.path)) << "the pack on the screen stays";
  const ModulePack next = PackForModule(collection, cache, converter, never, ChangedCollection::lastFirst);
  EXPECT_EQ(next.path, remade.path);
  EXPECT_FALSE(next.stale);

  // A word list is made again before it is shown, as always.
  TempDir::Write(dir.File("words.csv"), "a,b\n");
  PackForModule(dir.File("words.csv"), cache, converter, never, ChangedCollection::lastFirst);
  TempDir::Write(dir.File("words.csv"), "a,b\nc,d\n");
  EXPECT_FALSE(PackForModule(dir.File("words.csv"), cache, converter, never, ChangedCollection::lastFirst).stale);
}

// Each deck of a collection has its pack, made of that deck; a word list
// is made as it is.
TEST(PackCache, EachDeckOfACollectionHasAPackOfItsOwn) {
  TempDir dir;
  const std::string collection = dir.File("collection.anki2"), cache = dir.File("cache") + "/";
  TempDir::Write(collection, "version 1");
  FakeConverter converter;
  const ModulePack all = PackForModule(collection, cache, converter, never, ChangedCollection::lastFirst);
  const ModulePack spanish =
      PackForModule(collection, cache, converter, never, ChangedCollection::lastFirst, "Spanish");
  const ModulePack again = PackForModule(collection, cache, converter, never, ChangedCollection::lastFirst, "Spanish");
  EXPECT_EQ(converter.decks, (std::vector<std::string>{"", "Spanish"}));
  EXPECT_NE(all.path, spanish.path);
  EXPECT_EQ(again.path, spanish.path);
  EXPECT_FALSE(spanish.stale) << "another deck's pack does not stand in";
  EXPECT_EQ(TempDir::Read(all.path), "pack 1");
  EXPECT_EQ(TempDir::Read(spanish.path), "pack 2");
}

TEST(PackCache, ACancelledMakingLeavesNothing) {
  TempDir dir;
  const std::string list = dir.File("words.txt"), cache = dir.File("cache") + "/";
  TempDir::Write(list, "chat,cat\n");
  FakeConverter converter;
  const std::atomic<bool> cancelled{true};
  EXPECT_EQ(PackForModule(list, cache, converter, cancelled).path, "");
  EXPECT_EQ(Entries(cache), 0u);
}

// A module ended by a signal half-way leaves its making folder behind; the
// next module to use the cache removes it, and leaves those of modules still
// at work.
TEST(PackCache, MakingsOfProcessesThatHaveGoneAreRemoved) {
  TempDir dir;
  const std::string list = dir.File("words.txt"), cache = dir.File("cache") + "/";
  TempDir::Write(list, "chat,cat\n");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = cache + "0123456789abcdef-12-1.5.making-" + std::to_string(gone);
  const std::string alive = cache + "0123456789abcdef-12-1.5.making-" + std::to_string(::getppid());
  const std::string other = cache + "notes.making-old";
  for (const std::string& folder : {dead, alive, other}) {
    std::filesystem::create_directories(folder);
    TempDir::Write(folder + "/picture.bmp", "BM");
  }
  FakeConverter converter;
  ASSERT_EQ(PackForModule(list, cache, converter, never).problem, "");
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(alive)) << "its module is still making it";
  EXPECT_TRUE(std::filesystem::exists(other)) << "no process id: not a making of ours";
}

}  // namespace
