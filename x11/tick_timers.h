#pragma once
// The session's two timers for a poll loop: timer 1 every second, timer 2
// every 350 ms, as the pair scheduler counts them. The loop asks how long it
// may wait for the X connection, then which timers are due. Like window
// timers, a timer that fell behind ticks once and goes on a period from now
// rather than catching up.
//
// The timers start with the first paint, and timer 2's first tick is due at
// once: the title, which comes on the first tick after a paint, then follows
// the paint as promptly as it does on Windows, whose set-up before the first
// paint outlasts a period.
#include <cstdint>
#include <vector>

class TickTimers {
 public:
  // Times in milliseconds of a monotonic clock (Clock::MonotonicMilliseconds).
  void Start(std::int64_t now);
  bool Started() const { return m_bStarted; }
  // Milliseconds until the next tick (0 when one is due), -1 before Start.
  int TimeoutMs(std::int64_t now) const;
  // The ids of the timers due at `now`, the earlier deadline first, each
  // moved on to its next tick.
  std::vector<unsigned> TakeDue(std::int64_t now);

  // A one-shot wake-up at `due` (the end of a title phase); a later request
  // replaces an earlier one. TakeWake is true once, when it is due.
  void WakeAt(std::int64_t due) { m_wakeDue = due; }
  bool TakeWake(std::int64_t now);

 private:
  struct Timer {
    unsigned id;
    std::int64_t period;
    std::int64_t due;
  };
  bool m_bStarted = false;
  Timer m_timers[2]{};
  std::int64_t m_wakeDue = -1;  // none
};

