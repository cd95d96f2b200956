/*
 * Answers Clock from the system's clocks through one shared object without state. Calendar
 * readings can jump when the system time is set; the monotonic one cannot, so intervals belong to
 * it.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace {

class RealClock final : public Clock {
 public:
  int LocalMinute() const override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The two variants take their arguments in opposite order.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local.tm_min;
  }
  std::int64_t CalendarSeconds() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
  std::int64_t CalendarMilliseconds() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  std::int64_t MonotonicMilliseconds() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

const Clock& SystemClock() {
  // Built on the first call and kept until exit, so callers may hold the reference.
  static const RealClock clock;
  return clock;
}
