#pragma once
// The two screens of a session that are not pairs. The title: three lines in
// the top-left corner (the pack's title line, the copyright notice, the
// credit line), and a while later the logo centred on a black window. The
// logo interlude: the logo alone at a random place. In the standard credits
// five built-in lines are written over the logo from its top-left corner,
// yellow with a black shadow 2 pixels down and right.
//
// The presenter calls these with a canvas taken for the one drawing; when the
// title's phases come is the scheduler's business.
#include <string>

#include "display/canvas.h"
#include "pack/pack_text.h"
#include "platform/random_source.h"

inline constexpr int kTitlePoints = 10;    // Arial, bold: the title lines
inline constexpr int kCreditsPoints = 14;  // Arial: the logo lines
inline constexpr int kLogoLineCount = 5;

// What the title and the logo read of the window.
struct TitleScreen {
  short m_nTitleHeight = 0;    // pixel height of the title font
  short m_nCreditsHeight = 0;  // pixel height of the logo lines' font
  int m_nCreditsWidth = 0;     // width that keeps the logo lines on screen
  int m_nLogoWidth = 0;
  int m_nLogoHeight = 0;
  int m_nLogoLinesInset = 0;   // how far the logo lines stand in from its corner (0: at it)
  bool m_bStandardCredits = true;
  std::string m_strCustomiser;
};

// The third title line: the built-in credit line, or "Customization by "
// and the customiser's name.
std::string CreditLineFor(bool bStandardCredits, const std::string& customiser);

// The three title lines, over whatever the window shows, from the client's
// top-left corner, each m_nTitleHeight + 2 below the one before. rcClient
// receives the client rectangle.
void ShowTitleText(const TitleScreen& screen, const PackText& titleLine, CanvasRect& rcClient, Canvas& canvas);

// The logo's top-left corner: centred (halves truncated toward zero), or at
// trunc(r * (clientWidth - logoWidth)), trunc(r * (clientHeight -
// logoHeight)) for two successive draws r.
CanvasPoint CentredLogoCorner(int clientWidth, int clientHeight, int logoWidth, int logoHeight);
CanvasPoint RandomLogoCorner(int clientWidth, int clientHeight, int logoWidth, int logoHeight, RandomSource& random);

// Where the logo lines start for a logo at `logo`: at its corner, with x
// moved to 0 when the lines would pass the right edge and y to 0 when they
// would pass the bottom edge.
CanvasPoint LogoLinesCorner(CanvasPoint logo, int clientWidth, int clientHeight, int creditsWidth,
                            short creditsHeight);

// Clears the window and draws the logo, centred or at a random place, and in
// the standard credits the logo lines over it. The centred logo comes with a
// title: it first measures the logo lines' width (the second logo line in the
// title font), which every later logo uses. rcClient receives the client
// rectangle.
void ShowLogo(bool bCentred, TitleScreen& screen, int clientWidth, int clientHeight, CanvasRect& rcClient,
              Canvas& canvas, RandomSource& random);
