/*
 * Checks that SessionAreaFor gives a window over the whole virtual screen and a presentation
 * rectangle of the primary monitor's size, measured from the window's own corner. An all-zero
 * virtual screen falls back to the primary's size for both.
 */
#include "display/screen_area.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionAreaFor, TheWindowCoversEveryMonitorAndThePresentationThePrimary) {
  struct Case {
    const char* name;
    CanvasRect virtualScreen;
    CanvasRect window;
    CanvasRect presentation;
  };
  // A 1024 x 768 primary monitor.
  const Case cases[] = {
      {"one monitor", {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
      {"a second monitor to the right", {0, 0, 1824, 768}, {0, 0, 1824, 768}, {0, 0, 1024, 768}},
      {"a second monitor to the left and higher", {-800, -100, 1024, 768}, {-800, -100, 1024, 768},
       {800, 100, 1824, 868}},
      {"monitors above and to the left", {-1280, -1024, 1024, 768}, {-1280, -1024, 1024, 768},
       {1280, 1024, 2304, 1792}},
      {"no virtual screen known", {0, 0, 0, 0}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
  };
  for (const Case& c : cases) {
    // The primary starts at 0, 0 on the virtual screen, so a virtual left of -800 puts it at 800
    // inside the window.
    const SessionArea area = SessionAreaFor(c.virtualScreen, 1024, 768);
    EXPECT_EQ(area.window, c.window) << c.name;
    EXPECT_EQ(area.presentation, c.presentation) << c.name;
    EXPECT_EQ(area.presentation.right - area.presentation.left, 1024) << c.name;
    EXPECT_EQ(area.presentation.bottom - area.presentation.top, 768) << c.name;
  }
}

}  // namespace
