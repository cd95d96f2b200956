/*
 * Reads the system time through the C library.
 */
#include "platform/clock.h"

#include <ctime>

namespace {

class RealClock final : public Clock {
 public:
  int LocalMinute() const override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // Both variants fill the local buffer, not a shared static one, but take their arguments in
    // opposite order.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local.tm_min;
  }
  std::int64_t CalendarSeconds() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

}  // namespace

const Clock& SystemClock() {
  static const RealClock clock;
  return clock;
}
