#pragma once
// Clock: the one place the program reads the time. The local minute seeds the
// random source; the calendar clock times the title sequence; the monotonic
// clock times a poll loop's timers. Tests pass a clock of their own.
#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int LocalMinute() const = 0;               // 0..59
  virtual std::int64_t CalendarSeconds() const = 0;  // whole seconds since the epoch
  // Milliseconds since the epoch of the same calendar clock.
  virtual std::int64_t CalendarMilliseconds() const { return CalendarSeconds() * 1000; }
  // Milliseconds of a clock that never goes back (its start is arbitrary).
  virtual std::int64_t MonotonicMilliseconds() const { return CalendarMilliseconds(); }
};

// The system's clock.
const Clock& SystemClock();
