/*
 * Holds two repeating deadlines and one optional single one; the loop sleeps for TimeoutMs, then
 * calls TakeDue and TakeWake with the current time to consume what came due.
 */
#include "x11/tick_timers.h"

#include <algorithm>
#include <climits>

#include "display/scheduler.h"

void TickTimers::Start(std::int64_t now) {
  m_timers[0] = {kSecondTimer, kSecondTimerPeriodMs, now + kSecondTimerPeriodMs};
  m_timers[1] = {kFastTimer, kFastTimerPeriodMs, now};
  m_bStarted = true;
}

int TickTimers::TimeoutMs(std::int64_t now) const {
  if (!m_bStarted) return -1;
  std::int64_t due = std::min(m_timers[0].due, m_timers[1].due);
  if (m_wakeDue >= 0) due = std::min(due, m_wakeDue);
  return static_cast<int>(std::clamp<std::int64_t>(due - now, 0, INT_MAX));
}

std::vector<unsigned> TickTimers::TakeDue(std::int64_t now) {
  std::vector<unsigned> due;
  if (!m_bStarted) return due;
  Timer* order[2] = {&m_timers[0], &m_timers[1]};
  if (order[1]->due < order[0]->due) std::swap(order[0], order[1]);
  for (Timer* timer : order) {
    if (timer->due > now) continue;
    due.push_back(timer->id);
    timer->due += timer->period;
    // With period 350 and a deadline of 1000, a call at 1200 moves it to 1350, but a call at 1400
    // finds 1350 past and sets 1750.
    if (timer->due <= now) timer->due = now + timer->period;
  }
  return due;
}

bool TickTimers::TakeWake(std::int64_t now) {
  if (m_wakeDue < 0 || m_wakeDue > now) return false;
  m_wakeDue = -1;
  return true;
}
