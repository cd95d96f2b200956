#pragma once
// Build-time settings of the session display, copied into the window at
// set-up: a logo interlude of kLogoSeconds after every kLogoInterval pairs,
// and which credits the title sequence shows (the standard ones, or a line
// naming whoever customised this build).
inline constexpr int kLogoInterval = 10;  // completed pairs between interludes, at least 1
inline constexpr int kLogoSeconds = 5;    // length of an interlude, at least 1
inline constexpr bool kStandardCredits = true;
inline constexpr const char* kCustomiserName = "Harbour Street Language Club";

static_assert(kLogoInterval >= 1 && kLogoSeconds >= 1, "an interlude needs pairs and time");
