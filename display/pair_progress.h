#pragma once
// A session's side of the learner's progress (pack/pack_progress.h): the
// session continues the cycle the last one stopped in, starts a fresh
// shuffled cycle once every pair has been shown, and hands its place to a
// writer thread every few pairs, so that no write ever delays a tick and a
// session killed at any moment loses at most those few pairs.
//
// Without a store every call leaves the session's order as it is: the same
// order repeats for the whole session.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "pack/pack_progress.h"
#include "pack/pack_schedule.h"
#include "pack/pack_session.h"

class PairProgress {
 public:
  // The place is written after this many pairs, and when the session ends.
  static constexpr int kPairsPerWrite = 4;

  // Fills order (positions 1..n) with a fresh seeded shuffle of n pairs.
  using Shuffle = std::function<void(std::vector<int>& order, int pairCount)>;

  // store: nullptr (or a store that is off) remembers nothing.
  PairProgress(ProgressStore* store, Shuffle shuffle);
  ~PairProgress();
  PairProgress(const PairProgress&) = delete;
  PairProgress& operator=(const PairProgress&) = delete;

  // After the session's own shuffle: the stored cycle of this pack, when
  // one is under way, takes its place. Where a schedule lies beside the
  // pack (pack/pack_schedule.h), the cards due at now (Unix seconds) come
  // first in what is left of the round, then those lapsed.
  void Begin(PackSession& pack, FileSystem& files, std::int64_t now);
  // Before the session moves to its next pair: at the end of a cycle the
  // next one is shuffled afresh (its due cards first).
  void BeforeNextPair(PackSession& pack);
  // After it moved: the first pair's place, then every kPairsPerWrite
  // pairs', is written; the last one when this object ends, which must be
  // before the pack Begin was given.
  void AfterNextPair(const PackSession& pack);

 private:
  void Post(const PackSession& pack);
  void WriteLoop();

  ProgressStore* m_store;
  Shuffle m_shuffle;
  std::uint64_t m_key = 0;
  std::optional<PackSchedule> m_schedule;  // the pack's cards' facts, when it has them
  std::int64_t m_now = 0;
  bool m_bActive = false;
  const PackSession* m_pPack = nullptr;  // the session's pack, for its last place
  int m_nSinceWrite = 0;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<PackProgress> m_pending;  // the latest place not yet written
  bool m_bStopping = false;
  std::thread m_writer;
};
