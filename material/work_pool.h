#pragma once
// Work spread over the processor's cores: each item of a list done once by
// one of a few threads, which take the next item as they come free. The
// caller keeps each item's result in its own slot, so what comes of the
// work is in the list's order however the threads were scheduled.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

// The number of threads for work on every core: the processor count (at
// least 1).
std::size_t ProcessorCount();

// Runs work(i) for every i below count on up to `threads` threads (the
// calling one among them) and returns when all are done. Items not yet begun
// when *cancel is set are skipped (cancel may be null). The first exception
// thrown by an item is thrown again here, once every thread has stopped; the
// items after it are skipped.
void ForEachInParallel(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work,
                       const std::atomic<bool>* cancel = nullptr);

// Bytes the work in flight may hold at once, whatever the number of
// threads. Take waits until what is asked fits beside what is taken, or
// until nothing is taken, so that an item larger than the whole budget still
// runs, alone. An item takes what it will hold once, before it holds it:
// waiting while holding a part could leave every thread waiting on another.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t bytes) : limit_(bytes) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  void Take(std::uint64_t bytes);
  // Takes bytes more at once when they fit; false (nothing taken) otherwise.
  bool TryTake(std::uint64_t bytes);
  void Give(std::uint64_t bytes);
  std::uint64_t limit() const { return limit_; }
  // The most taken at once so far.
  std::uint64_t peak() const;

 private:
  bool Fits(std::uint64_t bytes) const { return taken_ == 0 || bytes <= limit_ - std::min(taken_, limit_); }

  const std::uint64_t limit_;
  std::uint64_t taken_ = 0, peak_ = 0;
  mutable std::mutex lock_;
  std::condition_variable freed_;
};
