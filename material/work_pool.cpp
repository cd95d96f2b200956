/*
 * The calling thread and its helpers draw item numbers from one shared atomic counter, so the work
 * gets done even if no helper can be started. The memory budget is a count under a mutex: Take and
 * TryTake raise it, and Give lowers it and wakes the waiters.
 */
#include "material/work_pool.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

std::size_t ProcessorCount() { return std::max(1u, std::thread::hardware_concurrency()); }

void ForEachInParallel(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work,
                       const std::atomic<bool>* cancel) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto run = [&] {
    for (;;) {
      if (failed || (cancel && *cancel)) return;
      // The atomic increment gives each item to one thread.
      const std::size_t item = next++;
      if (item >= count) return;
      try {
        work(item);
      } catch (...) {
        std::lock_guard<std::mutex> hold(failureLock);
        if (!failure) failure = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> helpers;
  // With 8 threads and 3 items two helpers start, the caller being the third.
  const std::size_t wanted = std::min(threads, count);
  for (std::size_t k = 1; k < wanted; ++k) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those there are do the work
    }
  }
  run();
  // The helpers use this frame's locals by reference, so they must end before it does.
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

void MemoryBudget::Take(std::uint64_t bytes) {
  std::unique_lock<std::mutex> hold(lock_);
  // With 130 taken of 100, Fits counts 0 as free instead of wrapping round.
  freed_.wait(hold, [&] { return Fits(bytes); });
  taken_ += bytes;
  peak_ = std::max(peak_, taken_);
}

bool MemoryBudget::TryTake(std::uint64_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  // Unlike Take, this refuses an item above the limit even when nothing is taken.
  if (taken_ + bytes > limit_) return false;
  taken_ += bytes;
  peak_ = std::max(peak_, taken_);
  return true;
}

void MemoryBudget::Give(std::uint64_t bytes) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    taken_ -= std::min(bytes, taken_);
  }
  // Waiters ask for different sizes, so all of them check again.
  freed_.notify_all();
}

std::uint64_t MemoryBudget::peak() const {
  std::lock_guard<std::mutex> hold(lock_);
  return peak_;
}
