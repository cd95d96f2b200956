#include "x11/tick_timers.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "display/scheduler.h"

namespace {

using Ids = std::vector<unsigned>;

TEST(TickTimers, NothingBeforeStart) {
  TickTimers timers;
  EXPECT_EQ(timers.TimeoutMs(0), -1);
  EXPECT_TRUE(timers.TakeDue(100000).empty());
}

// Ticks of a loop that wakes exactly when told: timer 2 at once and every
// 350 ms, timer 1 every 1000 ms, the earlier deadline first.
TEST(TickTimers, TicksOnTheirPeriodsInDeadlineOrder) {
  TickTimers timers;
  timers.Start(5000);
  std::vector<std::pair<std::int64_t, unsigned>> ticks;
  std::int64_t now = 5000;
  while (now <= 7100) {
    for (unsigned id : timers.TakeDue(now)) ticks.emplace_back(now - 5000, id);
    now += timers.TimeoutMs(now);
  }
  const std::vector<std::pair<std::int64_t, unsigned>> expected = {
      {0, kFastTimer},    {350, kFastTimer},  {700, kFastTimer},  {1000, kSecondTimer}, {1050, kFastTimer},
      {1400, kFastTimer}, {1750, kFastTimer}, {2000, kSecondTimer}, {2100, kFastTimer}};
  EXPECT_EQ(ticks, expected);
}

TEST(TickTimers, TimeoutCountsDownToTheNextTick) {
  TickTimers timers;
  timers.Start(0);
  EXPECT_EQ(timers.TimeoutMs(0), 0);
  EXPECT_EQ(timers.TakeDue(0), Ids{kFastTimer});
  EXPECT_EQ(timers.TimeoutMs(0), 350);
  EXPECT_EQ(timers.TimeoutMs(100), 250);
  EXPECT_EQ(timers.TimeoutMs(400), 0);  // overdue: no negative wait
  EXPECT_TRUE(timers.TakeDue(349).empty());
}

// A loop held up for seconds gets one tick of each timer, not a burst, and
// the timers go on a period from then.
TEST(TickTimers, ALateLoopGetsOneTickOfEach) {
  TickTimers timers;
  timers.Start(0);
  EXPECT_EQ(timers.TakeDue(0), Ids{kFastTimer});
  EXPECT_EQ(timers.TakeDue(5000), (Ids{kFastTimer, kSecondTimer}));
  EXPECT_TRUE(timers.TakeDue(5000).empty());
  EXPECT_EQ(timers.TimeoutMs(5000), 350);
  EXPECT_EQ(timers.TakeDue(5350), Ids{kFastTimer});
  EXPECT_EQ(timers.TakeDue(6000), (Ids{kFastTimer, kSecondTimer}));
}

}  // namespace
