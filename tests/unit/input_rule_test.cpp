/*
 * Checks the rule that decides, for one window message, whether the session closes, whether
 * default handling follows, and whether the cursor is hidden. DecideInput is handed the first
 * recorded pointer position and returns the one to keep, so the caller carries that state from
 * message to message. A table covers single messages, and a second test feeds the returned
 * position back in to cover a run of moves.
 */
#include "app/input_rule.h"

#include <gtest/gtest.h>

namespace {

using namespace input_message;

// Packs a position as mouse messages carry it, x in the low 16 bits and y in the next 16. Going
// through unsigned types keeps a negative x from spilling into y and the sign out of the upper
// half: At(-3, -7) is 0xFFF9FFFD, from which the rule must get both signs back.
constexpr std::int64_t At(int x, int y) {
  return static_cast<std::int64_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                                   static_cast<std::uint16_t>(x));
}

// Each value stands for one full set of decision flags, spelled out in the test's switch. A
// message can be handled and still go on to default handling, as with "close" and "pass";
// "notMine" leaves every flag clear.
enum class Does { close, pass, refuse, hideCursor, swallow, notMine };

struct InputCase {
  const char* name;
  unsigned message;
  std::uint64_t wParam;
  std::int64_t lParam;
  MousePoint first;
  Does does;
  MousePoint firstAfter;
};

constexpr MousePoint kSeen = {100, 200};

// For activation only the low 16 bits count: 0x00010000 is a deactivation of a minimised window
// although the whole value is not zero. System commands are compared as whole values, so 0xF060 is
// swallowed while 0xF062 passes.
const InputCase kCases[] = {
    {"a key", kKeyDown, 0x41, 0, kSeen, Does::close, kSeen},
    {"shift alone", kKeyDown, 0x10, 0, kNoMouseYet, Does::close, kNoMouseYet},
    {"alt (system key)", kSysKeyDown, 0x12, 0, kSeen, Does::close, kSeen},
    {"alt+F4 by its key press", kSysKeyDown, 0x73, 0x20000000, kSeen, Does::close, kSeen},
    {"left button", kLButtonDown, 1, At(5, 5), kSeen, Does::close, kSeen},
    {"middle button", kMButtonDown, 0x10, At(5, 5), kSeen, Does::close, kSeen},
    {"right button", kRButtonDown, 2, At(5, 5), kSeen, Does::close, kSeen},
    {"first pointer report only records", kMouseMove, 0, At(300, 400), kNoMouseYet, Does::pass, {300, 400}},
    {"first report at the origin", kMouseMove, 0, At(0, 0), kNoMouseYet, Does::pass, {0, 0}},
    {"a report at the first position", kMouseMove, 0, At(100, 200), kSeen, Does::pass, kSeen},
    {"one pixel in x", kMouseMove, 0, At(101, 200), kSeen, Does::close, kSeen},
    {"one pixel in y", kMouseMove, 0, At(100, 199), kSeen, Does::close, kSeen},
    {"far away", kMouseMove, 0, At(1000, 700), kSeen, Does::close, kSeen},
    {"negative client coordinates", kMouseMove, 0, At(-3, -7), kNoMouseYet, Does::pass, {-3, -7}},
    {"the position's upper bits are ignored", kMouseMove, 0, At(100, 200) | (std::int64_t{0x7} << 32), kSeen,
     Does::pass, kSeen},
    {"deactivated", kActivate, 0, 0, kSeen, Does::close, kSeen},
    {"deactivated while minimised", kActivate, 0x00010000, 0, kSeen, Does::close, kSeen},
    {"activated", kActivate, 1, 0, kSeen, Does::pass, kSeen},
    {"click-activated", kActivate, 2, 0, kSeen, Does::pass, kSeen},
    {"application deactivated", kActivateApp, 0, 1234, kSeen, Does::close, kSeen},
    {"application activated", kActivateApp, 1, 1234, kSeen, Does::pass, kSeen},
    {"frame to turn inactive: refused", kNcActivate, 0, 0, kSeen, Does::refuse, kSeen},
    {"frame to turn active", kNcActivate, 1, 0, kSeen, Does::pass, kSeen},
    {"every cursor request", kSetCursor, 0x1234, 0x02000001, kSeen, Does::hideCursor, kSeen},
    {"start the screen saver", kSysCommand, 0xF140, 0, kSeen, Does::swallow, kSeen},
    {"close command", kSysCommand, 0xF060, 0, kSeen, Does::swallow, kSeen},
    {"close command with low bits set", kSysCommand, 0xF062, 0, kSeen, Does::pass, kSeen},
    {"screen saver command with low bits set", kSysCommand, 0xF141, 0, kSeen, Does::pass, kSeen},
    {"another command", kSysCommand, 0xF020, 0, kSeen, Does::pass, kSeen},
    {"key release", 0x0101, 0x41, 0, kSeen, Does::notMine, kSeen},
    {"left button release", 0x0202, 0, At(5, 5), kSeen, Does::notMine, kSeen},
    {"double click", 0x0203, 0, At(5, 5), kSeen, Does::notMine, kSeen},
    {"wheel", 0x020A, 0x00780000, At(5, 5), kSeen, Does::notMine, kSeen},
    {"close itself", 0x0010, 0, 0, kSeen, Does::notMine, kSeen},
    {"a paint", 0x000F, 0, 0, kSeen, Does::notMine, kSeen},
};

TEST(DecideInput, TheSessionsInputTable) {
  for (const InputCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const InputDecision d = DecideInput(c.message, c.wParam, c.lParam, c.first);
    // Checked for every row, since only a first pointer report may change the stored position;
    // keys, buttons and foreign messages must hand it back untouched.
    EXPECT_EQ(d.firstMouse, c.firstAfter);
    switch (c.does) {
      case Does::close:
        EXPECT_TRUE(d.handled && d.close && d.callDefault && !d.hideCursor);
        break;
      case Does::pass:
        EXPECT_TRUE(d.handled && !d.close && d.callDefault && !d.hideCursor);
        break;
      case Does::refuse:
        EXPECT_TRUE(d.handled && !d.close && !d.callDefault && !d.hideCursor);
        EXPECT_EQ(d.result, 0);
        break;
      case Does::hideCursor:
        EXPECT_TRUE(d.handled && !d.close && !d.callDefault && d.hideCursor);
        // A result of 1 tells Windows that the cursor request has been dealt with, which matters
        // because default handling is skipped.
        EXPECT_EQ(d.result, 1);
        break;
      case Does::swallow:
        EXPECT_TRUE(d.handled && !d.close && !d.callDefault && !d.hideCursor);
        break;
      case Does::notMine:
        EXPECT_FALSE(d.handled || d.close || d.callDefault || d.hideCursor);
        break;
    }
  }
}

// The fourth step goes back to (50, 60) right after a report at (51, 60). Measured against the
// previous report it would close; measured against the first it does not.
TEST(DecideInput, EveryLaterMoveIsComparedWithTheFirstReport) {
  MousePoint first = kNoMouseYet;
  struct Step {
    int x, y;
    bool closes;
  };
  const Step steps[] = {{50, 60, false}, {50, 60, false}, {51, 60, true}, {50, 60, false}, {50, 61, true}};
  for (const Step& s : steps) {
    const InputDecision d = DecideInput(kMouseMove, 0, At(s.x, s.y), first);
    EXPECT_EQ(d.close, s.closes) << s.x << "," << s.y;
    first = d.firstMouse;
    EXPECT_EQ(first, (MousePoint{50, 60}));
  }
}

}  // namespace
