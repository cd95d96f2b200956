#pragma once
// Where a session draws. Its window covers every monitor (the virtual
// screen), black, so that nothing of the desktop shows on any of them; the
// presentation (title, logo, pairs and their random places) keeps to the
// primary monitor, so that on one monitor it is exactly what it always was.
#include "display/canvas.h"

struct SessionArea {
  CanvasRect window;        // in screen coordinates: the virtual screen
  CanvasRect presentation;  // in the window's client coordinates: the primary monitor
};

// The primary monitor's top-left corner is the screen's origin; the virtual
// screen may reach left of it and above it. An empty virtual screen (the
// metric not known) counts as the primary monitor alone.
SessionArea SessionAreaFor(const CanvasRect& virtualScreen, int primaryWidth, int primaryHeight);
