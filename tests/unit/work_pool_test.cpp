/*
 * Checks ForEachInParallel and MemoryBudget by counting what goes on inside the work function. The
 * pool's tests look at how often each index runs, on how many threads, and what a cancel flag or
 * an exception does to the other items. The budget's tests pair Take or TryTake with Give and
 * compare the peak with a bound worked out by hand. They check totals and bounds, since the order
 * in which threads take items is not fixed.
 */
#include "material/work_pool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(WorkPool, EveryItemOnceInItsOwnSlot) {
  for (std::size_t threads : {1u, 3u, 8u, 64u}) {
    std::vector<int> slots(1000, 0);
    // The slots are plain ints without a lock, which works only while each index goes to one call.
    // The + 1 tells item 0 run once (1) from never run (0), and += would show a second run.
    ForEachInParallel(slots.size(), threads, [&](std::size_t i) { slots[i] += static_cast<int>(i) + 1; });
    for (std::size_t i = 0; i < slots.size(); ++i) ASSERT_EQ(slots[i], static_cast<int>(i) + 1) << threads;
  }
  ForEachInParallel(0, 4, [](std::size_t) { FAIL() << "no items, no work"; });
}

TEST(WorkPool, UsesSeveralThreads) {
  std::mutex lock;
  std::set<std::thread::id> seen;
  ForEachInParallel(64, 4, [&](std::size_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard<std::mutex> hold(lock);
    seen.insert(std::this_thread::get_id());
  });
  EXPECT_GT(seen.size(), 1u);
  EXPECT_LE(seen.size(), 4u);
  EXPECT_GE(ProcessorCount(), 1u);
}

TEST(WorkPool, CancelSkipsWhatIsNotBegun) {
  std::atomic<bool> cancel{false};
  std::atomic<int> done{0};
  ForEachInParallel(1000, 4, [&](std::size_t i) {
    if (i == 10) cancel = true;
    ++done;
  }, &cancel);
  EXPECT_LT(done.load(), 1000);
}

TEST(WorkPool, FirstFailureIsThrownAfterAllStop) {
  std::atomic<int> running{0};
  EXPECT_THROW(ForEachInParallel(100, 4, [&](std::size_t i) {
    ++running;
    // The throw skips --running, so item 5 leaves the count at 1.
    if (i == 5) throw std::runtime_error("picture 5");
    --running;
  }), std::runtime_error);
  EXPECT_EQ(running.load(), 1) << "the failing item only; every other one ran to its end";
}

TEST(MemoryBudget, WorkInFlightNeverHoldsMoreThanTheBudgetWhateverTheThreads) {
  struct Case {
    std::uint64_t limit;
    std::vector<std::uint64_t> items;
    std::uint64_t peak;  // the most held at once
  } cases[] = {
      {100, std::vector<std::uint64_t>(64, 30), 90},           // three at a time
      {100, {30, 250, 30, 30, 250, 30}, 250},                  // one larger than the budget, alone
      {100, std::vector<std::uint64_t>(64, 100), 100},         // one at a time
  };
  for (const Case& c : cases) {
    for (std::size_t threads : {2u, 8u, 32u}) {
      MemoryBudget budget(c.limit);
      std::atomic<std::uint64_t> held{0}, most{0};
      std::atomic<bool> overLimit{false};
      ForEachInParallel(c.items.size(), threads, [&](std::size_t i) {
        budget.Take(c.items[i]);
        // held rises after Take and falls before Give, so it never counts more than the budget has
        // granted.
        const std::uint64_t now = held += c.items[i];
        if (now > c.limit && now != c.items[i]) overLimit = true;  // only an item alone may pass the limit
        // Raises most to now unless another thread has set it higher; a failed exchange reloads
        // seen for the next test.
        for (std::uint64_t seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {}
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        held -= c.items[i];
        budget.Give(c.items[i]);
      });
      EXPECT_FALSE(overLimit) << threads;
      EXPECT_LE(most.load(), c.peak) << threads;
      EXPECT_LE(budget.peak(), c.peak) << threads;
    }
  }
}

TEST(MemoryBudget, TryTakeTakesOnlyWhatFits) {
  MemoryBudget budget(100);
  EXPECT_FALSE(budget.TryTake(101));  // not even alone: Take is the way for that
  EXPECT_TRUE(budget.TryTake(60));
  EXPECT_FALSE(budget.TryTake(41));
  EXPECT_TRUE(budget.TryTake(40));
  budget.Give(100);
  EXPECT_EQ(budget.peak(), 100u);
}

}  // namespace
