/*
 * Checks when a card counts as due, how due and lapsed pairs move to the front of a round, and how
 * a schedule survives being written as text and where its file lies. The moments are fixed numbers
 * handed to the functions under test, so the expected values don't shift with the day of the run.
 * Two small builders make the review and learning cards that the overdue, ordering and round-trip
 * checks share.
 */
#include "pack/pack_schedule.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kDay = 86400;
// A collection made 100 days and an hour ago: today is its day 100.
constexpr std::int64_t kNow = 1'700'000'000;
// The extra hour keeps kNow off a day boundary: day 100 lasts until kCreated + 101 * kDay, which
// is 82800 seconds after kNow.
constexpr std::int64_t kCreated = kNow - 100 * kDay - 3600;

// A review card is due on a day counted from the collection's creation, so Review(95) on day 100
// is 5 days overdue.
CardFacts Review(std::int64_t day, int lapses = 0, std::int64_t modified = 0) {
  return {2, 2, day, 10, lapses, modified};
}
// A learning card is due at a moment in seconds, not on a numbered day.
CardFacts Learning(std::int64_t moment) { return {1, 1, moment, 0, 0, 0}; }

TEST(CardFacts, DueTodayOrOverdueByTheCollectionsDays) {
  const struct {
    const char* name;
    CardFacts card;
    std::optional<double> overdue;
  } cases[] = {
      {"review due today", Review(100), 0.0},
      {"review five days overdue", Review(95), 5.0},
      {"review due tomorrow", Review(101), std::nullopt},
      {"day-learning due yesterday", {3, 1, 99, 0, 0, 0}, 1.0},
      {"learning due an hour ago", Learning(kNow - 3600), 3600.0 / kDay},
      {"learning due later today", Learning(kNow + 600), 0.0},
      {"learning due after the day's end", Learning(kCreated + 101 * kDay), std::nullopt},
      {"new", {0, 0, 7, 0, 0, 0}, std::nullopt},
      {"suspended", {-1, 2, 50, 0, 0, 0}, std::nullopt},
  };
  // Comparing optionals keeps 0.0 (due today) apart from nullopt (not due).
  for (const auto& c : cases) EXPECT_EQ(DaysOverdue(c.card, kCreated, kNow), c.overdue) << c.name;
}

TEST(PackSchedule, DueFirstMostOverdueThenLapsedMostRecentThenTheRound) {
  PackSchedule schedule{kCreated, {}};
  schedule.pairs[5] = Review(95);
  schedule.pairs[9] = Review(99);
  schedule.pairs[2] = Learning(kNow - 7200);
  schedule.pairs[12] = Review(130, 3, kNow - 1000);
  schedule.pairs[20] = Review(140, 1, kNow - 50000);
  schedule.pairs[7] = Review(120);  // neither due nor lapsed
  EXPECT_EQ(DueToday(schedule, kNow), 3);
  std::vector<int> order = {0, 1, 7, 20, 3, 12, 2, 9, 4, 5, 6};
  PutDueFirst(order, 1, schedule, kNow);
  // Pairs 5, 9 and 2 are overdue by 5, 1 and 1/12 days; 12 precedes 20 because it was modified
  // later. The others keep their relative order, and slot 0 stays put because the reordering
  // starts at 1.
  EXPECT_EQ(order, (std::vector<int>{0, 5, 9, 2, 12, 20, 1, 7, 3, 4, 6}));
  // What was shown already keeps its place.
  order = {0, 5, 1, 7, 9};
  PutDueFirst(order, 2, schedule, kNow);
  EXPECT_EQ(order, (std::vector<int>{0, 5, 9, 1, 7}));
}

TEST(PackSchedule, FileRoundTripsAndIsTheirPacksOnly) {
  PackSchedule schedule{kCreated, {{1, Review(95, 2, kNow)}, {3, Learning(kNow)}}};
  const std::string text = EncodeSchedule(0xabc, schedule);
  const auto decoded = DecodeSchedule(text, 0xabc);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->created, kCreated);
  ASSERT_EQ(decoded->pairs.size(), 2u);
  EXPECT_EQ(decoded->pairs.at(1).lapses, 2);
  EXPECT_EQ(decoded->pairs.at(3).due, kNow);
  EXPECT_FALSE(DecodeSchedule(text, 0xabd)) << "another pack's pairs";
  EXPECT_TRUE(decoded->source.path.empty());

  // A pack made from a learner's collection names it, blanks and all.
  schedule.source = {"/home/ann/.local/share/Anki2/User 1/collection.anki2", 4096, 1700000000, 1700000123};
  const auto named = DecodeSchedule(EncodeSchedule(0xabc, schedule), 0xabc);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->source.path, schedule.source.path);
  EXPECT_EQ(named->source.size, 4096);
  EXPECT_EQ(named->source.time, 1700000000);
  EXPECT_EQ(named->source.modified, 1700000123);
  EXPECT_EQ(named->pairs.size(), 2u);
  EXPECT_TRUE(named->source.deck.empty()) << "all decks";
  schedule.source.deck = "Spanish::Verbs of motion";
  const std::string oneDeck = EncodeSchedule(0xabc, schedule);
  const auto deck = DecodeSchedule(oneDeck, 0xabc);
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->source.deck, "Spanish::Verbs of motion");
  EXPECT_EQ(deck->pairs.size(), 2u);
  // The cuts leave from one byte up to all but two, so a deck name that lost its end must be
  // refused too.
  for (std::size_t cut = 2; cut < oneDeck.size(); ++cut)
    EXPECT_FALSE(DecodeSchedule(oneDeck.substr(0, oneDeck.size() - cut), 0xabc)) << "cut short by " << cut;
  EXPECT_FALSE(DecodeSchedule("", 0xabc));
  for (std::size_t cut = 2; cut < text.size(); ++cut)  // all but its last line break
    EXPECT_FALSE(DecodeSchedule(text.substr(0, text.size() - cut), 0xabc)) << "cut short by " << cut;
  EXPECT_FALSE(DecodeSchedule("something else\n" + text, 0xabc));
}

// A dot in a folder's name or at the start of the file's name begins no extension, so .due is then
// appended to the whole path.
TEST(PackSchedule, LiesBesideThePack) {
  EXPECT_EQ(ScheduleFileFor("/a/words.pac"), "/a/words.due");
  EXPECT_EQ(ScheduleFileFor("C:\\b.c\\deck"), "C:\\b.c\\deck.due");
  EXPECT_EQ(ScheduleFileFor("/a/.pac"), "/a/.pac.due");
}

}  // namespace
