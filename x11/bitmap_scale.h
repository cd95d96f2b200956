#pragma once
// Scaling a decoded bitmap to another size with pixman (the X server's own
// pixel library): filtered so that a logo or a picture made smaller for a
// preview, or larger for a high-resolution screen, stays smooth.
#include "x11/x11_canvas.h"

// The bitmap at width x height (each at least 1); the bitmap itself when it
// has that size already.
DecodedBitmap ScaleBitmap(const DecodedBitmap& bitmap, int width, int height);
