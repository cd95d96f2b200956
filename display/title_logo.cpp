/*
 * Paints the title text and the logo screens through the canvas. The corner functions only compute
 * positions; ShowLogo chains them, placing the logo first and then the lines relative to it.
 * TitleScreen carries the sizes between calls, and a centred ShowLogo stores there the credits
 * width that later random ones read.
 */
#include "display/title_logo.h"

#include <array>

#include "build_info.h"
#include "display/builtin_texts.h"
#include "display/text_colors.h"

namespace {

constexpr int kTitleLineGap = 2;
constexpr int kLogoLineGap = 2;
constexpr int kShadowOffset = 2;
constexpr int kLogoLinesSlack = 8;  // below the five lines, for the fit test
constexpr Rgb kShadow = {0, 0, 0};

PackText Ansi(const std::string& text) { return PackText(std::string_view(text)); }

// rect comes by value, so moving it down here leaves the caller's rectangle at the first line,
// ready for a second pass.
void DrawLogoLines(CanvasRect rect, short creditsHeight, Canvas& canvas) {
  const std::array<const std::string*, kLogoLineCount> lines = {&g_strLogoLine1, &g_strLogoLine2, &g_strLogoLine3,
                                                               &g_strLogoLine4, &g_strLogoLine5};
  for (int i = 0; i < kLogoLineCount; ++i) {
    canvas.DrawText(Ansi(*lines[i]), rect);
    if (i + 1 < kLogoLineCount) MoveDown(rect, creditsHeight + kLogoLineGap);
  }
}

}  // namespace

// The name is used only without standard credits; an empty one leaves the bare prefix.
std::string CreditLineFor(bool bStandardCredits, const std::string& customiser) {
  return bStandardCredits ? g_strCreditLine : "Customization by " + customiser;
}

void ShowTitleText(const TitleScreen& screen, const PackText& titleLine, CanvasRect& rcClient, Canvas& canvas) {
  rcClient = canvas.ClientRect();
  // Only this copy moves from line to line; rcClient keeps the full client rectangle for the
  // caller.
  CanvasRect rect = rcClient;
  rect.left = 0;
  rect.top = 0;
  canvas.SelectFont(kTitleFont);
  canvas.SetTextColor(g_paletteEntries[kTitleColorEntry]);
  canvas.DrawText(titleLine, rect);
  MoveDown(rect, screen.m_nTitleHeight + kTitleLineGap);
  canvas.DrawText(PackText(TOVIK_COPYRIGHT), rect);
  MoveDown(rect, screen.m_nTitleHeight + kTitleLineGap);
  canvas.DrawText(Ansi(CreditLineFor(screen.m_bStandardCredits, screen.m_strCustomiser)), rect);
}

CanvasPoint CentredLogoCorner(int clientWidth, int clientHeight, int logoWidth, int logoHeight) {
  return {(clientWidth - logoWidth) / 2, (clientHeight - logoHeight) / 2};
}

// Draws x before y; swapping them would change the places a given seed produces. A client 800 wide
// and a logo of 300 give x = 250 for a draw of 0.5. A logo larger than the client makes the span
// negative, so the corner falls at or before 0.
CanvasPoint RandomLogoCorner(int clientWidth, int clientHeight, int logoWidth, int logoHeight, RandomSource& random) {
  CanvasPoint corner;
  corner.x = static_cast<int>(random.Fraction() * (clientWidth - logoWidth));
  corner.y = static_cast<int>(random.Fraction() * (clientHeight - logoHeight));
  return corner;
}

CanvasPoint LogoLinesCorner(CanvasPoint logo, int clientWidth, int clientHeight, int creditsWidth,
                            short creditsHeight) {
  CanvasPoint corner = logo;
  if (clientWidth < corner.x + creditsWidth) corner.x = 0;
  // The slack of 8 equals the four gaps of 2 between five lines. With height 16 the block takes
  // 88, so in a client 600 high a corner at y = 513 goes to 0 while 512 stays.
  if (clientHeight < corner.y + kLogoLineCount * creditsHeight + kLogoLinesSlack) corner.y = 0;
  return corner;
}

void ShowLogo(bool bCentred, TitleScreen& screen, int clientWidth, int clientHeight, CanvasRect& rcClient,
              Canvas& canvas, RandomSource& random) {
  // Must come before LogoLinesCorner, which reads this width. Until a centred call has set it, it
  // holds whatever the caller put there, 0 by default.
  if (bCentred) screen.m_nCreditsWidth = canvas.MeasureText(kTitleFont, Ansi(g_strLogoLine2), canvas.ClientRect());

  rcClient = canvas.ClientRect();
  canvas.FillBlack(rcClient);
  const CanvasPoint logo =
      bCentred ? CentredLogoCorner(clientWidth, clientHeight, screen.m_nLogoWidth, screen.m_nLogoHeight)
               : RandomLogoCorner(clientWidth, clientHeight, screen.m_nLogoWidth, screen.m_nLogoHeight, random);
  canvas.DrawLogo(logo.x, logo.y);
  if (!screen.m_bStandardCredits) return;

  canvas.SelectFont(kCreditsFont);
  const CanvasPoint inside = {logo.x + screen.m_nLogoLinesInset, logo.y + screen.m_nLogoLinesInset};
  const CanvasPoint lines =
      LogoLinesCorner(inside, clientWidth, clientHeight, screen.m_nCreditsWidth, screen.m_nCreditsHeight);
  // Shadow first, so that the yellow text lands on top of it. Both passes start from the same
  // corner, chosen before the offset is added, so they cannot wrap to different edges.
  CanvasRect rect = rcClient;
  rect.left = lines.x + kShadowOffset;
  rect.top = lines.y + kShadowOffset;
  canvas.SetTextColor(kShadow);
  DrawLogoLines(rect, screen.m_nCreditsHeight, canvas);
  rect.left = lines.x;
  rect.top = lines.y;
  canvas.SetTextColor(g_paletteEntries[kTitleColorEntry]);
  DrawLogoLines(rect, screen.m_nCreditsHeight, canvas);
}
