#include "material/work_pool.h"

#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(WorkPool, EveryItemOnceInItsOwnSlot) {
  for (std::size_t threads : {1u, 3u, 8u, 64u}) {
    std::vector<int> slots(1000, 0);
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
    if (i == 5) throw std::runtime_error("picture 5");
    --running;
  }), std::runtime_error);
  EXPECT_EQ(running.load(), 1) << "the failing item only; every other one ran to its end";
}

}  // namespace
