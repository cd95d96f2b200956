/*
 * Keeps the pack's order and place current around each pair, and saves them on a second thread.
 * Begin has to run first, since the other calls do nothing until it has found a store and a usable
 * pack. Places pass to the writer through m_pending, which m_mutex guards, and the destructor
 * waits for the last write.
 */
#include "display/pair_progress.h"

#include <utility>

PairProgress::PairProgress(ProgressStore* store, Shuffle shuffle)
    : m_store(store && store->Enabled() ? store : nullptr), m_shuffle(std::move(shuffle)) {}

PairProgress::~PairProgress() {
  if (m_pPack && m_nSinceWrite > 0) Post(*m_pPack);  // the session's last place
  if (!m_writer.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopping = true;
  }
  m_wake.notify_one();
  m_writer.join();
}

void PairProgress::Begin(PackSession& pack, FileSystem& files, std::int64_t now) {
  const int count = pack.m_header.pairCount;
  if (!m_store || !pack.m_pPackDoc || count <= 0) return;
  m_key = PackProgressKey(*pack.m_pPackDoc, count);
  m_bActive = true;
  m_pPack = &pack;
  if (std::optional<PackProgress> stored = m_store->Load(m_key, count); stored && stored->position < count) {
    pack.m_order = std::move(stored->order);
    pack.m_nPairPos = static_cast<std::int16_t>(stored->position);
  }
  m_now = now;
  m_schedule = LoadSchedule(files, pack.m_strPackPath, m_key);
  // Entry 0 of the order is unused, so with 6 pairs shown the reordering starts at entry 7.
  if (m_schedule) PutDueFirst(pack.m_order, static_cast<std::size_t>(pack.m_nPairPos) + 1, *m_schedule, m_now);
}

void PairProgress::BeforeNextPair(PackSession& pack) {
  if (!m_bActive || pack.m_nPairPos < pack.m_header.pairCount) return;
  m_shuffle(pack.m_order, pack.m_header.pairCount);
  pack.m_nPairPos = 0;
  if (m_schedule) PutDueFirst(pack.m_order, 1, *m_schedule, m_now);
}

void PairProgress::AfterNextPair(const PackSession& pack) {
  if (!m_bActive) return;
  // The first write comes early, so that even a session cut short soon
  // after it began moves the cycle on.
  if (++m_nSinceWrite < kPairsPerWrite && m_writer.joinable()) return;
  // Pairs 1, 5, 9 and so on get here.
  m_nSinceWrite = 0;
  Post(pack);
}

void PairProgress::Post(const PackSession& pack) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A place still waiting is overwritten, so a slow disk skips places instead of queuing them.
    m_pending = PackProgress{pack.m_order, pack.m_nPairPos};
  }
  if (!m_writer.joinable()) m_writer = std::thread([this] { WriteLoop(); });
  m_wake.notify_one();
}

void PairProgress::WriteLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_pending || m_bStopping; });
    if (m_pending) {
      PackProgress progress = std::move(*m_pending);
      m_pending.reset();
      // Saving without the lock keeps Post from waiting on the disk.
      lock.unlock();
      m_store->Save(m_key, progress);  // a failed write is tried again with the next place
      lock.lock();
    }
    // A place posted just before the stop is still saved.
    if (m_bStopping && !m_pending) return;
  }
}
