#pragma once
// Work spread over the processor's cores: each item of a list done once by
// one of a few threads, which take the next item as they come free. The
// caller keeps each item's result in its own slot, so what comes of the
// work is in the list's order however the threads were scheduled.
#include <atomic>
#include <cstddef>
#include <functional>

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
