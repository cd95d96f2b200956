/*
 * Tests how a learner's place in a pack's round is kept between sessions. A place is an order of
 * pair numbers and a position in it; it is encoded with the pack's key, written to a file per key
 * in a state folder, and taken back only when key, pair count and content all agree. The store
 * tests share a fixture whose folder is the only state between stores, so a second store on it
 * sees what the first one saved. They cover damaged files, pruning, missing permissions and a
 * process killed during a write. The last ones check the on/off setting and the line shown to the
 * learner.
 */
#include "pack/pack_progress.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "support/pack_bytes.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace {

// Puts a 0 in front so that the pair numbers start at index 1: Cycle({3, 1, 4, 2}, 2) has the
// order {0, 3, 1, 4, 2} and position 2.
PackProgress Cycle(std::vector<int> numbers, int position) {
  numbers.insert(numbers.begin(), 0);
  return {numbers, position};
}

TEST(ProgressFile, RoundTrips) {
  const PackProgress progress = Cycle({3, 1, 4, 2}, 2);
  const auto decoded = DecodeProgress(EncodeProgress(42, progress), 42, 4);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->order, progress.order);
  EXPECT_EQ(decoded->position, 2);
}

// Every way a file can be other than the one the session wrote: it is not
// taken, whatever it says.
TEST(ProgressFile, TakesNothingDamagedForeignOrOfAnotherPack) {
  const std::vector<unsigned char> good = EncodeProgress(42, Cycle({3, 1, 4, 2}, 2));
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> change;
    // The defaults are the key and count that the good bytes were made with, so a case that names
    // neither can be refused only for its changed bytes, and the last three only for what they
    // ask.
    std::uint64_t key = 42;
    int count = 4;
  };
  const Case cases[] = {
      {"cut short", [](auto& b) { b.resize(b.size() - 3); }},
      {"empty", [](auto& b) { b.clear(); }},
      {"one byte changed", [](auto& b) { b[30] ^= 1; }},
      {"another program's file", [](auto& b) { b[0] = 'X'; }},
      {"another pack's key", [](auto&) {}, 43},
      {"another pair count", [](auto&) {}, 42, 5},
      {"no pairs", [](auto&) {}, 42, 0},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = good;
    c.change(bytes);
    EXPECT_FALSE(DecodeProgress(bytes, c.key, c.count)) << c.name;
  }
  // Consistent checksums over an order that is not one: a pair twice, a
  // number out of range, a place past the end.
  for (const PackProgress& bad : {Cycle({3, 3, 4, 2}, 1), Cycle({5, 1, 4, 2}, 1), Cycle({3, 1, 4, 2}, 5)})
    EXPECT_FALSE(DecodeProgress(EncodeProgress(42, bad), 42, 4));
}

TEST(ProgressKey, FollowsThePairsNotThePreferences) {
  PackEntries entries{{{1, HeaderWithPairs(3)}}, NumberedPairs(1, 3)};
  CPackDoc doc, changedTime, changedPair;
  ASSERT_TRUE(doc.Read(BuildPack(entries)));
  // The changes add up: changedPair carries the new time as well as the new text. As the time
  // alone must leave the key equal, the text must be what makes it differ.
  entries.headers[0].second.minTime1 = 9;
  ASSERT_TRUE(changedTime.Read(BuildPack(entries)));
  entries.pairs[1].second.string2 = PackText("deux");
  ASSERT_TRUE(changedPair.Read(BuildPack(entries)));
  EXPECT_EQ(PackProgressKey(doc, 3), PackProgressKey(changedTime, 3));
  EXPECT_NE(PackProgressKey(doc, 3), PackProgressKey(changedPair, 3));
  // The number of pairs asked for counts too: the same pack keyed over 2 pairs instead of 3 gives
  // another key.
  EXPECT_NE(PackProgressKey(doc, 3), PackProgressKey(doc, 2));
}

// A pack read from its file is keyed from its bytes, without decoding its
// pairs; the key is the one of the same pairs decoded, or made in memory.
TEST(ProgressKey, IsTheSameFromTheFilesBytesAsFromThePairs) {
  PackEntries entries{{{1, HeaderWithPairs(4)}}, NumberedPairs(1, 4)};
  entries.pairs[1].second.string1 = PackText::Wide(u"\u03ba\u03b1\u03bb\u03ae");
  entries.pairs[2].second.imageName = PackText("cat.bmp");
  // Keys 1, 2 and 4 remain while the header still counts 4, so all three ways of making the key
  // have to pass over the gap alike.
  entries.pairs.erase(entries.pairs.begin() + 2);  // pair 3 missing
  CPackDoc read, decoded, made;
  ASSERT_TRUE(read.Read(BuildPack(entries)));
  ASSERT_TRUE(decoded.Read(BuildPack(entries)));
  // Called for its effect only: asking for each pair makes this document hold them decoded before
  // its key is made.
  for (std::int16_t k = 1; k <= 4; ++k) decoded.FindPair(k);
  // Filled straight into the map, so this document has no file bytes that a key could be made
  // from.
  for (const auto& [key, pair] : entries.pairs) made.m_pairMap.Set(static_cast<std::int16_t>(key), pair);
  const std::uint64_t key = PackProgressKey(read, 4);
  EXPECT_EQ(PackProgressKey(decoded, 4), key);
  EXPECT_EQ(PackProgressKey(made, 4), key);
  // Holds only because nothing has called FindPair on this document; such a call before this line
  // would decode the pair and spoil the check.
  EXPECT_EQ(read.m_pairMap.entries()[0].record, -1) << "no pair was decoded for the key";
}

// The folder lies two levels down and is not made here, so a first Save has to create it. Each
// MakeStore gives a new store over the same folder, with the disk as the only link between them.
class Store : public testing::Test {
 protected:
  std::string Folder() const { return dir.File("state/tovik"); }
  ProgressStore MakeStore() { return ProgressStore(Folder(), RealFileSystem(), RealFileRewriter()); }
  TempDir dir;
};

TEST_F(Store, KeepsAPackUntilItChanges) {
  ProgressStore store = MakeStore();
  EXPECT_FALSE(store.Load(7, 4));
  ASSERT_TRUE(store.Save(7, Cycle({2, 4, 1, 3}, 3)));
  const auto loaded = store.Load(7, 4);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->position, 3);
  EXPECT_FALSE(store.Load(8, 4));
}

TEST_F(Store, SetsADamagedFileAsideAndStartsAfresh) {
  ProgressStore store = MakeStore();
  ASSERT_TRUE(store.Save(7, Cycle({2, 4, 1, 3}, 3)));
  TempDir::Write(store.FileFor(7), "not a progress file");
  // The load itself moves the damaged file to its .bad name, which leaves the way free for the
  // next save.
  EXPECT_FALSE(store.Load(7, 4));
  EXPECT_TRUE(std::filesystem::exists(store.FileFor(7) + ".bad"));
  EXPECT_FALSE(std::filesystem::exists(store.FileFor(7)));
  EXPECT_TRUE(store.Save(7, Cycle({1, 2, 3, 4}, 1)));
  EXPECT_TRUE(store.Load(7, 4));
}

// Files set aside are kept to look into, the newest few only: setting one
// more aside, or saving, removes the oldest; the progress files stay.
TEST_F(Store, KeepsOnlyTheNewestFilesSetAside) {
  ProgressStore store = MakeStore();
  // An hour back, so that a file set aside during the test, bearing the present time, is newer
  // than the ones stamped below and is not the one pruned.
  const auto start = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  const std::uint64_t damaged = ProgressStore::kKeptSetAside + 3;
  for (std::uint64_t key = 1; key <= damaged; ++key) {
    ASSERT_TRUE(store.Save(key, Cycle({1, 2}, 1)));
    TempDir::Write(store.FileFor(key), "damaged");
    EXPECT_FALSE(store.Load(key, 2));
    // Times one second apart make the order of age certain; files written in quick succession
    // could otherwise share a time. The lowest key is the oldest.
    std::filesystem::last_write_time(store.FileFor(key) + ".bad", start + std::chrono::seconds(key));
  }
  const auto setAside = [&] {
    std::vector<std::uint64_t> keys;
    // Looks one key past the damaged ones, to see the extra file that is planted further down.
    for (std::uint64_t key = 1; key <= damaged + 1; ++key)
      if (std::filesystem::exists(store.FileFor(key) + ".bad")) keys.push_back(key);
    return keys;
  };
  std::vector<std::uint64_t> newest;
  // With three more set aside than are kept, keys 1 to 3 are gone and the first one left is 4.
  for (std::uint64_t key = damaged - ProgressStore::kKeptSetAside + 1; key <= damaged; ++key) newest.push_back(key);
  EXPECT_EQ(setAside(), newest);

  // A save prunes them too, and a file set aside again replaces its own.
  TempDir::Write(store.FileFor(damaged + 1) + ".bad", "left by an older program");
  // Older than key 4, stamped four seconds after the start, so this is the one file the next save
  // has to remove.
  std::filesystem::last_write_time(store.FileFor(damaged + 1) + ".bad", start);
  ASSERT_TRUE(store.Save(100, Cycle({1, 2}, 1)));
  EXPECT_EQ(setAside(), newest);
  ASSERT_TRUE(store.Save(damaged, Cycle({1, 2}, 1)));
  TempDir::Write(store.FileFor(damaged), "damaged again");
  // This key already has a .bad file. Replacing it keeps the number the same, so no other file is
  // pruned; a second file beside it would push out the oldest.
  EXPECT_FALSE(store.Load(damaged, 2));
  EXPECT_EQ(setAside(), newest);
  EXPECT_TRUE(store.Load(100, 2)) << "progress files are no set-aside ones";
}

TEST_F(Store, AFolderThatTakesNoFileOnlyFailsTheWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  std::filesystem::create_directories(Folder());
  // Mode 0500 lets the owner list and enter the folder but create nothing in it. Root is not held
  // by such modes, hence the skip above.
  chmod(Folder().c_str(), 0500);
  ProgressStore store = MakeStore();
  EXPECT_FALSE(store.Save(7, Cycle({1, 2}, 1)));
  EXPECT_FALSE(store.Load(7, 2));
}

TEST_F(Store, StaysBoundedByDroppingThePacksShownLongestAgo) {
  ProgressStore store = MakeStore();
  const auto start = std::filesystem::file_time_type::clock::now();
  for (std::uint64_t key = 1; key <= ProgressStore::kKeptPacks + 5; ++key) {
    ASSERT_TRUE(store.Save(key, Cycle({1, 2}, 1)));
    // These times lie ahead of the clock, so a file just saved can look older than the stamped
    // ones. The store must keep it all the same, or this call would find no file at the next key.
    std::filesystem::last_write_time(store.FileFor(key), start + std::chrono::seconds(key));
  }
  // One more save after five too many: six files have been dropped by now, keys 1 to 6.
  ASSERT_TRUE(store.Save(1000, Cycle({1, 2}, 1)));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) files += entry.is_regular_file();
  EXPECT_EQ(files, ProgressStore::kKeptPacks);
  EXPECT_FALSE(store.Load(1, 2));
  EXPECT_TRUE(store.Load(ProgressStore::kKeptPacks + 5, 2));
  EXPECT_TRUE(store.Load(1000, 2));
}

TEST(ProgressFolder, FollowsTheBaseDirectoryRules) {
  EXPECT_EQ(ProgressFolderPosix("/x/state", "/home/a"), "/x/state/tovik");
  // A relative base folder is passed over as if it were not set, and the home folder's default is
  // used.
  EXPECT_EQ(ProgressFolderPosix("relative", "/home/a"), "/home/a/.local/state/tovik");
  EXPECT_EQ(ProgressFolderPosix(nullptr, "/home/a"), "/home/a/.local/state/tovik");
  EXPECT_EQ(ProgressFolderPosix(nullptr, nullptr), "");
}

// The platform's rewrite with a fault consulted at each of its steps.
class FaultyRewriter final : public FileRewriter {
 public:
  explicit FaultyRewriter(RewriteFault fault) : fault_(std::move(fault)) {}
  WriteOutcome Rewrite(const std::string& path, const Bytes& content) override {
    return RewriteFileUtf8(path, content, fault_);
  }
  WriteOutcome WriteWholeUtf8(const std::string& path, const Bytes& content) override {
    return RewriteFileUtf8(path, content, fault_, RewriteMode::wholeFile);
  }

 private:
  RewriteFault fault_;
};

// A session killed (kill -9, a power cut) at any step of a write leaves the
// place before that write or the new one, never a store that does not load.
TEST_F(Store, AWriteKilledAtAnyStepLeavesTheOldPlaceOrTheNew) {
  int steps = 0;
  {
    // A place is stored first so that the counted write goes over an existing file, as each write
    // in the loop below does.
    ASSERT_TRUE(MakeStore().Save(7, Cycle({2, 4, 1, 3}, 1)));
    // Counts the step and lets it go ahead: returning true would make it fail.
    FaultyRewriter counting([&](RewriteStep) { return ++steps, false; });
    ProgressStore store(Folder(), RealFileSystem(), counting);
    ASSERT_TRUE(store.Save(7, Cycle({2, 4, 1, 3}, 3)));
  }
  ASSERT_GT(steps, 3);
  // The round past the last step kills nothing, which shows that an undisturbed child does store
  // position 3.
  for (int killAt = 1; killAt <= steps + 1; ++killAt) {
    SCOPED_TRACE(killAt);
    ProgressStore store = MakeStore();
    // Puts the old place back, in a folder where the child killed in the round before may have
    // left its unfinished work.
    ASSERT_TRUE(store.Save(7, Cycle({2, 4, 1, 3}, 1)));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int step = 0;
      FaultyRewriter killing([&](RewriteStep) {
        // SIGKILL cannot be caught, so no destructor or cleanup of the writer runs, just as in a
        // real kill.
        if (++step == killAt) raise(SIGKILL);
        return false;
      });
      ProgressStore writer(Folder(), RealFileSystem(), killing);
      writer.Save(7, Cycle({2, 4, 1, 3}, 3));
      // Leaves without destructors or exit handlers. A child that returned instead would delete
      // the test folder it shares with the parent and go on running the other tests.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFSIGNALED(status), killAt <= steps);
    const auto loaded = store.Load(7, 4);
    ASSERT_TRUE(loaded) << "the store still loads";
    EXPECT_TRUE(loaded->position == 1 || loaded->position == 3) << loaded->position;
    if (killAt > steps) EXPECT_EQ(loaded->position, 3);
    // Load sets a damaged file aside, so the absence of a .bad file shows that the parent never
    // met a half-written one.
    EXPECT_FALSE(std::filesystem::exists(store.FileFor(7) + ".bad"));
  }
}

// A store nobody may write (a read-only folder or file): the stored place
// is still read, and the session's writes only fail.
TEST_F(Store, AReadOnlyStoreIsReadAndOnlyItsWritesFail) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  ProgressStore store = MakeStore();
  ASSERT_TRUE(store.Save(7, Cycle({2, 4, 1, 3}, 2)));
  chmod(store.FileFor(7).c_str(), 0400);
  chmod(Folder().c_str(), 0500);
  EXPECT_FALSE(store.Save(7, Cycle({2, 4, 1, 3}, 3)));
  const auto loaded = store.Load(7, 4);
  // Given back before the assert, which returns at once when it fails: a file in a folder without
  // write permission cannot be deleted afterwards.
  chmod(Folder().c_str(), 0700);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->position, 2);
}

TEST_F(Store, RemembersUnlessTheLearnerTurnedItOff) {
  EXPECT_TRUE(RememberingOn(Folder(), RealFileSystem())) << "on before anything is written";
  EXPECT_FALSE(RememberingOn("", RealFileSystem())) << "no folder, nothing to remember in";
  ASSERT_TRUE(SetRemembering(Folder(), false, RealFileRewriter()));
  EXPECT_FALSE(RememberingOn(Folder(), RealFileSystem()));
  ASSERT_TRUE(SetRemembering(Folder(), true, RealFileRewriter()));
  EXPECT_TRUE(RememberingOn(Folder(), RealFileSystem()));
  // Content that is neither setting counts as on, so a spoiled file does not stop the remembering.
  TempDir::Write(Folder() + "/remember", "something else\n");
  EXPECT_TRUE(RememberingOn(Folder(), RealFileSystem()));
}

// Digits are grouped in threes from the right by a space, so 999 stays whole and 1000000 becomes 1
// 000 000. Without a third argument the part about due pairs is left out.
TEST(ProgressLine, SaysHowFarTheRoundHasComeAndWhatIsDue) {
  EXPECT_EQ(ProgressLine(1234, 5000), "1 234 of 5 000 pairs shown in this round");
  EXPECT_EQ(ProgressLine(1234, 5000, 37), "1 234 of 5 000 pairs shown in this round; 37 due today");
  EXPECT_EQ(ProgressLine(0, 7), "0 of 7 pairs shown in this round");
  EXPECT_EQ(ProgressLine(999, 32767, 1000000), "999 of 32 767 pairs shown in this round; 1 000 000 due today");
}

TEST_F(Store, ShownInRoundIsTheStoredPlace) {
  PackEntries entries{{{1, HeaderWithPairs(4)}}, NumberedPairs(1, 4)};
  CPackDoc doc;
  ASSERT_TRUE(doc.Read(BuildPack(entries)));
  ProgressStore store = MakeStore();
  EXPECT_EQ(ShownInRound(store, doc, 4), 0);
  // Saved under the key made from the document's own pairs, the one ShownInRound has to arrive at
  // by itself to find position 3.
  ASSERT_TRUE(store.Save(PackProgressKey(doc, 4), Cycle({2, 4, 1, 3}, 3)));
  EXPECT_EQ(ShownInRound(store, doc, 4), 3);
  ProgressStore off(std::string(), RealFileSystem(), RealFileRewriter());
  EXPECT_EQ(ShownInRound(off, doc, 4), 0);
}

}  // namespace
