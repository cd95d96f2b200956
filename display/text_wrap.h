#pragma once
// Making a pair's strings fit the screen: a string far longer than any
// screen could show is cut before it is measured, and a string too wide for
// the screen even in the smallest size is broken into lines that fit.
#include <cstddef>
#include <functional>

#include "pack/pack_text.h"

// Longer than this (in bytes or UTF-16 units) no string can be shown whole:
// the screen shows a few thousand characters at most.
inline constexpr std::size_t kDisplayLimit = 64 * 1024;

// The first kDisplayLimit units of text (a surrogate pair is never split);
// *pCut tells whether anything was left out.
PackText CutForDisplay(const PackText& text, bool* pCut);

// The text with line breaks added so that every line measures at most width:
// lines break at spaces (the space at a break is dropped), and inside a word
// only where the word alone is too wide. Line breaks already in the text
// stay. At most maxLines lines are kept; the rest could not be seen anyway.
// measure gives the width of one line of text.
PackText WrapToWidth(const PackText& text, int width, int maxLines, const std::function<int(const PackText&)>& measure);
