/*
 * Maps one window message to an InputDecision without touching any window. DecideInput picks the
 * case, and the small helpers fill in the three usual outcomes: close, pass to default processing,
 * or return a fixed result. The only state is the first pointer position, which the caller passes
 * in and must store again from each handled decision.
 */
#include "app/input_rule.h"

namespace {

InputDecision Closing(MousePoint firstMouse) {
  InputDecision d;
  d.handled = d.close = d.callDefault = true;
  d.firstMouse = firstMouse;
  return d;
}

InputDecision Passing(MousePoint firstMouse) {
  InputDecision d;
  d.handled = d.callDefault = true;
  d.firstMouse = firstMouse;
  return d;
}

InputDecision Returning(std::int64_t result, MousePoint firstMouse) {
  InputDecision d;
  d.handled = true;
  d.result = result;
  d.firstMouse = firstMouse;
  return d;
}

// The casts to 16 signed bits keep negative coordinates: low bits 0xFFFF0005 give x = 5, y = -1.
MousePoint PointOf(std::int64_t lParam) {
  const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(lParam));
  return {static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>(bits >> 16)};
}

}  // namespace

InputDecision DecideInput(unsigned message, std::uint64_t wParam, std::int64_t lParam, MousePoint firstMouse) {
  using namespace input_message;
  switch (message) {
    case kKeyDown:
    case kSysKeyDown:
    case kLButtonDown:
    case kMButtonDown:
    case kRButtonDown:
      return Closing(firstMouse);

    case kMouseMove: {
      const MousePoint at = PointOf(lParam);
      if (firstMouse == kNoMouseYet) return Passing(at);  // the first report only records
      // Windows can report a move when the pointer has not moved, so an equal position must not
      // close the session.
      return at == firstMouse ? Passing(firstMouse) : Closing(firstMouse);
    }

    case kActivate:
      // Only the low word holds the activation state; the high word tells whether the window is
      // minimized.
      return (wParam & 0xFFFF) == kInactive ? Closing(firstMouse) : Passing(firstMouse);
    case kActivateApp:
      return wParam == 0 ? Closing(firstMouse) : Passing(firstMouse);
    case kNcActivate:
      // Refuse to look inactive; becoming active goes on as usual.
      return wParam == 0 ? Returning(0, firstMouse) : Passing(firstMouse);

    case kSetCursor: {
      // A result of 1 tells Windows the cursor has been dealt with.
      InputDecision d = Returning(1, firstMouse);
      d.hideCursor = true;
      return d;
    }

    case kSysCommand:
      // Compared as delivered: the low four bits are part of the command.
      if (wParam == kScreenSave || wParam == kClose) return Returning(0, firstMouse);
      return Passing(firstMouse);

    default: {
      InputDecision d;
      d.firstMouse = firstMouse;
      return d;
    }
  }
}
