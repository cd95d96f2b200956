#pragma once
// Which input ends a screen-saving session: the first key press, button
// press, pointer move away from the first reported position, or
// deactivation. A pure decision on (message, parameters, first pointer
// position), so it runs apart from any window; the session window applies
// what it decides.
//
// The message numbers and parameter values are the windowing system's; the
// session window checks that they agree.
#include <cstdint>

namespace input_message {
inline constexpr unsigned kActivate = 0x0006;
inline constexpr unsigned kActivateApp = 0x001C;
inline constexpr unsigned kSetCursor = 0x0020;
inline constexpr unsigned kNcActivate = 0x0086;
inline constexpr unsigned kKeyDown = 0x0100;
inline constexpr unsigned kSysKeyDown = 0x0104;
inline constexpr unsigned kSysCommand = 0x0112;
inline constexpr unsigned kMouseMove = 0x0200;
inline constexpr unsigned kLButtonDown = 0x0201;
inline constexpr unsigned kRButtonDown = 0x0204;
inline constexpr unsigned kMButtonDown = 0x0207;

inline constexpr unsigned kInactive = 0;              // activation state: deactivated
inline constexpr std::uint64_t kScreenSave = 0xF140;  // system commands
inline constexpr std::uint64_t kClose = 0xF060;
}  // namespace input_message

struct MousePoint {
  int x = -1;
  int y = -1;
  friend bool operator==(const MousePoint&, const MousePoint&) = default;
};
inline constexpr MousePoint kNoMouseYet = {-1, -1};

struct InputDecision {
  bool handled = false;     // false: not a session input message; the window's base class has it
  bool close = false;       // post WM_CLOSE (both parameters 0) to the window, first
  bool callDefault = false; // then default processing, whose result is the handler's
  bool hideCursor = false;  // set no cursor
  std::int64_t result = 0;  // the handler's result when there is no default processing
  MousePoint firstMouse;    // m_ptFirstMouse after the message
};

// wParam and lParam as delivered; the pointer's position is the two signed
// 16-bit halves of lParam's low 32 bits, x low.
InputDecision DecideInput(unsigned message, std::uint64_t wParam, std::int64_t lParam, MousePoint firstMouse);
