#pragma once
// A clock stopped in a given minute of the hour, for the seed-from-minute tests.
#include <cstdint>

#include "platform/clock.h"

class FixedMinute final : public Clock {
 public:
  explicit FixedMinute(int minute) : minute_(minute) {}
  int LocalMinute() const override { return minute_; }
  std::int64_t CalendarSeconds() const override { return 0; }

 private:
  int minute_;
};
