#pragma once
// The colours of the session's texts, all entries of g_paletteEntries: warm
// colours for String #1, cool ones for String #2 (some entries fill two slots
// and so come up twice as often), grey for the labels, yellow for the title
// lines and the logo lines. Each drawing of a string picks a fresh colour.
#include <array>

#include "display/palette.h"
#include "platform/random_source.h"

inline constexpr int kString1ColorCount = 26;
inline constexpr int kString2ColorCount = 41;
extern const std::array<int, kString1ColorCount> g_string1Colors;  // palette entries
extern const std::array<int, kString2ColorCount> g_string2Colors;

inline constexpr int kLabelColorEntry = 247;  // (160, 160, 164)
inline constexpr int kTitleColorEntry = 210;  // (255, 255, 85)

// The colour of a string about to be drawn, from one draw of the random
// source: slot trunc(r * 26) of g_string1Colors, or trunc(r * 41) of
// g_string2Colors.
Rgb PickTextColor1(RandomSource& random);
Rgb PickTextColor2(RandomSource& random);
