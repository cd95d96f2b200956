#pragma once
// The colours of the session's texts, all entries of g_paletteEntries: warm
// colours for String #1, cool ones for String #2 (some entries fill two slots
// and so come up twice as often), grey for the labels, yellow for the title
// lines and the logo lines. Each drawing of a string picks a fresh colour.
#include <array>

#include "display/palette.h"

inline constexpr int kString1ColorCount = 26;
inline constexpr int kString2ColorCount = 41;
extern const std::array<int, kString1ColorCount> g_string1Colors;  // palette entries
extern const std::array<int, kString2ColorCount> g_string2Colors;

inline constexpr int kLabelColorEntry = 247;  // (160, 160, 164)
inline constexpr int kTitleColorEntry = 210;  // (255, 255, 85)

// The colour of the string about to be drawn.
extern Rgb g_stringColor;

// Set g_stringColor from one draw of RandomFraction on *pSeed: slot
// trunc(r * 26) of g_string1Colors, or trunc(r * 41) of g_string2Colors.
void PickTextColor1(int* pSeed);
void PickTextColor2(int* pSeed);
