#pragma once
// The logo the module shows when the logo file does not load: the bundled
// logo's design (two flash cards and the name on a dark blue panel, room at
// the top-left for the lines written over it), drawn in code so that it is
// there whatever happened to the files. A logo only decorates the title;
// its file's loss never stops the pairs.
#include "x11/x11_canvas.h"

DecodedBitmap BuiltInLogo();
