#include "pack/pack_progress.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "display/pair_progress.h"
#include "display/shuffle_order.h"
#include "support/pack_bytes.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

namespace {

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
  entries.headers[0].second.minTime1 = 9;
  ASSERT_TRUE(changedTime.Read(BuildPack(entries)));
  entries.pairs[1].second.string2 = PackText("deux");
  ASSERT_TRUE(changedPair.Read(BuildPack(entries)));
  EXPECT_EQ(PackProgressKey(doc, 3), PackProgressKey(changedTime, 3));
  EXPECT_NE(PackProgressKey(doc, 3), PackProgressKey(changedPair, 3));
  EXPECT_NE(PackProgressKey(doc, 3), PackProgressKey(doc, 2));
}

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
  EXPECT_FALSE(store.Load(7, 4));
  EXPECT_TRUE(std::filesystem::exists(store.FileFor(7) + ".bad"));
  EXPECT_FALSE(std::filesystem::exists(store.FileFor(7)));
  EXPECT_TRUE(store.Save(7, Cycle({1, 2, 3, 4}, 1)));
  EXPECT_TRUE(store.Load(7, 4));
}

TEST_F(Store, AFolderThatTakesNoFileOnlyFailsTheWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  std::filesystem::create_directories(Folder());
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
    std::filesystem::last_write_time(store.FileFor(key), start + std::chrono::seconds(key));
  }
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
  EXPECT_EQ(ProgressFolderPosix("relative", "/home/a"), "/home/a/.local/state/tovik");
  EXPECT_EQ(ProgressFolderPosix(nullptr, "/home/a"), "/home/a/.local/state/tovik");
  EXPECT_EQ(ProgressFolderPosix(nullptr, nullptr), "");
}

// Short sessions over one pack, each showing a few pairs, as a screen saver
// runs: every pair comes once before any comes twice.
class Sessions : public testing::Test {
 protected:
  void SetUp() override {
    pack = dir.File("words.pac");
    TempDir::Write(pack, AsString(BuildPack({{{1, HeaderWithPairs(kPairs)}}, NumberedPairs(1, kPairs)})));
  }

  // One session: its own shuffle from the seed, then pairsShown pairs.
  std::vector<int> Run(int seed, int pairsShown, bool remember) {
    PackSession session;
    session.m_strPackPath = pack;
    RecordingMessages messages;
    EXPECT_TRUE(session.LoadPack(RealFileSystem(), messages));
    ShuffleOrder(session.m_order, kPairs, &seed);
    session.m_nPairPos = 0;
    ProgressStore store(remember ? dir.File("state") : std::string(), RealFileSystem(), RealFileRewriter());
    PairProgress progress(&store, [&](std::vector<int>& order, int count) { ShuffleOrder(order, count, &seed); });
    progress.Begin(session);
    std::vector<int> shown;
    for (int i = 0; i < pairsShown; ++i) {
      progress.BeforeNextPair(session);
      session.NextPair(messages, measurer);
      progress.AfterNextPair(session);
      shown.push_back(session.m_order[static_cast<std::size_t>(session.m_nPairPos)]);
    }
    return shown;
  }

  static std::vector<int> OrderFor(int seed) {
    std::vector<int> order;
    ShuffleOrder(order, kPairs, &seed);
    return {order.begin() + 1, order.end()};
  }

  class NoImages final : public ImageMeasurer {
   public:
    bool Measure(const PlatformPath&, int&, int&) override { return false; }
  } measurer;
  static constexpr int kPairs = 37;
  TempDir dir;
  std::string pack;
};

TEST_F(Sessions, ShowEveryPairOnceBeforeAnyTwice) {
  std::map<int, int> times;
  int round = 0;
  for (int session = 0; session < 200; ++session) {
    for (int number : Run(-(session % 60) - 1, 1 + session % 7, true)) {
      ++times[number];
      // Within a round no pair comes twice; a round ends when all came.
      ASSERT_EQ(times[number], round + 1) << "session " << session;
      if (times.size() == kPairs && std::all_of(times.begin(), times.end(), [&](auto& t) { return t.second == round + 1; }))
        ++round;
    }
  }
  EXPECT_GE(round, 2);
}

TEST_F(Sessions, TheFirstIsTheSeededOrderAndWithoutRememberingEachIs) {
  const std::vector<int> seeded = OrderFor(-5);
  std::vector<int> first = Run(-5, kPairs + 3, true);
  EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + kPairs), seeded);
  for (int session = 0; session < 3; ++session) {
    std::vector<int> shown = Run(-5, kPairs + 3, false);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + kPairs), seeded);
    EXPECT_EQ(std::vector<int>(shown.begin() + kPairs, shown.end()), std::vector<int>(seeded.begin(), seeded.begin() + 3))
        << "the same order repeats within a session";
  }
}

TEST_F(Sessions, ANewCycleIsTheSessionsOwnSeededShuffle) {
  Run(-5, kPairs, true);  // a whole cycle
  const std::vector<int> next = Run(-9, 5, true);
  const std::vector<int> seeded = OrderFor(-9);
  EXPECT_EQ(next, std::vector<int>(seeded.begin(), seeded.begin() + 5));
}

}  // namespace
