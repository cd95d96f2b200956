/*
 * Translates the primary monitor's rectangle into the window's client coordinates by subtracting
 * the window's top-left corner.
 */
#include "display/screen_area.h"

SessionArea SessionAreaFor(const CanvasRect& virtualScreen, int primaryWidth, int primaryHeight) {
  const CanvasRect primary{0, 0, primaryWidth, primaryHeight};
  const bool known = virtualScreen.right > virtualScreen.left && virtualScreen.bottom > virtualScreen.top;
  const CanvasRect window = known ? virtualScreen : primary;
  // A window starting at x -1920 with a primary 1920 wide gives a presentation from x 1920 to
  // 3840.
  return {window, {primary.left - window.left, primary.top - window.top, primary.right - window.left,
                   primary.bottom - window.top}};
}
