#pragma once
// Clock: the one place the program reads the time. The local minute seeds the
// random source; the calendar seconds time the title sequence. Tests pass a
// clock of their own.
#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int LocalMinute() const = 0;               // 0..59
  virtual std::int64_t CalendarSeconds() const = 0;  // whole seconds since the epoch
};

// The system's clock.
const Clock& SystemClock();
