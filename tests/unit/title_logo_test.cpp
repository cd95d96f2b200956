/*
 * Checks where and in what colour the title lines, the logo and the lines over the logo are drawn,
 * using a fake canvas that records each call instead of painting. ScreenAt96 builds the state that
 * the drawing functions share, with font heights for 96 dpi. The corner functions are tested alone
 * first, then through ShowLogo, which picks a corner, places the lines from it and draws them
 * twice for a shadow. Random corners can be checked exactly because a seed fixes the sequence of
 * draws.
 */
#include "display/title_logo.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_info.h"
#include "display/builtin_texts.h"
#include "display/layout.h"
#include "platform/random_source.h"
#include "support/fake_canvas.h"

namespace {

// The same colour that the text colour tests expect for kTitleColorEntry.
const Rgb kYellow{255, 255, 85};
const Rgb kBlack{0, 0, 0};

// At 96 dpi the 10-point title font is 13 pixels high and the 14-point credits font 18, since
// points times dpi over 72 is rounded down. The customiser's name is always filled in but shows
// only when standard is false.
TitleScreen ScreenAt96(int logoWidth, int logoHeight, bool standard = true) {
  TitleScreen screen;
  screen.m_nTitleHeight = FontPixelHeight(kTitlePoints, 96);
  screen.m_nCreditsHeight = FontPixelHeight(kCreditsPoints, 96);
  screen.m_nLogoWidth = logoWidth;
  screen.m_nLogoHeight = logoHeight;
  screen.m_bStandardCredits = standard;
  screen.m_strCustomiser = "Lakeside Evening Classes";
  return screen;
}

TEST(ShowTitleText, ThreeLinesFromTheTopLeftCorner15PixelsApart) {
  struct Case {
    bool standard;
    std::string credit;
  };
  const Case cases[] = {{true, g_strCreditLine}, {false, "Customization by Lakeside Evening Classes"}};
  for (const Case& c : cases) {
    FakeCanvas canvas({0, 0, 1024, 768});
    CanvasRect client{};
    const TitleScreen screen = ScreenAt96(200, 100, c.standard);
    ASSERT_EQ(screen.m_nTitleHeight, 13);
    ShowTitleText(screen, PackText("English & French, 500 words"), client, canvas);
    EXPECT_EQ(client, (CanvasRect{0, 0, 1024, 768}));
    EXPECT_TRUE(canvas.fills.empty()) << "the lines go over what is there";
    ASSERT_EQ(canvas.texts.size(), 3u);
    const std::string texts[] = {"English & French, 500 words", TOVIK_COPYRIGHT, c.credit};
    const int tops[] = {0, 15, 30};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(canvas.texts[i].text, texts[i]);
      // The whole rectangle moves down with each line, so its bottom passes the window's edge by
      // the same 15 or 30 pixels, while left and right stay put.
      EXPECT_EQ(canvas.texts[i].rect, (CanvasRect{0, tops[i], 1024, 768 + tops[i]}));
      EXPECT_EQ(canvas.texts[i].font, kTitleFont);
      EXPECT_EQ(canvas.texts[i].color, kYellow);
    }
  }
}

// Only the rectangle's origin is forced to zero. Its right and bottom keep the client's 500 and
// 400 and are not shifted by the 10 and 20 that were dropped.
TEST(ShowTitleText, StartsAtZeroEvenWhenTheClientRectangleDoesNot) {
  FakeCanvas canvas({10, 20, 500, 400});
  CanvasRect client{};
  ShowTitleText(ScreenAt96(10, 10), PackText("t"), client, canvas);
  EXPECT_EQ(canvas.texts[0].rect, (CanvasRect{0, 0, 500, 400}));
}

struct CornerCase {
  const char* name;
  int clientWidth, clientHeight, logoWidth, logoHeight;
  CanvasPoint centred;
  CanvasPoint random[2];  // the first two random corners of seed -1
};

// Centring halves the room left: (1024 - 200) / 2 is 412 and (768 - 100) / 2 is 334. A logo wider
// than the window gives negative room, and -61 / 2 truncates to -30, not -31. The first random
// corner is 0.298227348 * 824, or 245, and 0.715119168 * 668, or 477.
TEST(LogoCorner, CentredAndRandom) {
  // Seed -1 draws 0.298227348, 0.715119168, 0.033021107, 0.874393600: x and
  // y are those times the room left, truncated toward zero.
  const CornerCase cases[] = {
      {"200 x 100 on 1024 x 768", 1024, 768, 200, 100, {412, 334}, {{245, 477}, {27, 584}}},
      {"wider than the window", 640, 480, 700, 100, {-30, 190}, {{-17, 271}, {-1, 332}}},
      {"odd differences truncate toward zero", 640, 480, 701, 99, {-30, 190}, {{-18, 272}, {-2, 333}}},
      {"as large as the window", 800, 600, 800, 600, {0, 0}, {{0, 0}, {0, 0}}},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CentredLogoCorner(c.clientWidth, c.clientHeight, c.logoWidth, c.logoHeight), c.centred);
    // One source serves both expected corners, so each call must take two draws, x before y, for
    // the second corner to match.
    RandomSource random(-1);
    for (const CanvasPoint& expected : c.random)
      EXPECT_EQ(RandomLogoCorner(c.clientWidth, c.clientHeight, c.logoWidth, c.logoHeight, random), expected);
    for (int seed0 : {-1, -33}) {
      random = RandomSource(seed0);
      for (int i = 0; i < 50; ++i) {
        const CanvasPoint p = RandomLogoCorner(c.clientWidth, c.clientHeight, c.logoWidth, c.logoHeight, random);
        // The room is negative when the logo is larger than the window. Draws stay below 1, so a
        // corner never reaches the full room: with 824 pixels, x is at most 823. No room at all
        // would make that limit -1, hence the separate 0.
        const int dx = c.clientWidth - c.logoWidth, dy = c.clientHeight - c.logoHeight;
        // Inside the room the window leaves, on either side of 0.
        EXPECT_LE(std::abs(p.x), std::abs(dx) == 0 ? 0 : std::abs(dx) - 1);
        EXPECT_TRUE(dx >= 0 ? p.x >= 0 : p.x <= 0);
        EXPECT_LE(std::abs(p.y), std::abs(dy) == 0 ? 0 : std::abs(dy) - 1);
        EXPECT_TRUE(dy >= 0 ? p.y >= 0 : p.y <= 0);
      }
    }
  }
}

// Each axis is judged on its own. A block 150 wide at x 874 ends exactly at 1024 and stays, while
// at 875 it goes to 0. Likewise y 670 plus 98 is 768 and fits, but 671 does not. Only the right
// and bottom edges are tested, so a negative x is kept.
TEST(LogoLinesCorner, LinesThatWouldPassAnEdgeStartAtZeroThere) {
  struct Case {
    const char* name;
    CanvasPoint logo;
    CanvasPoint lines;
  };
  // 1024 x 768, lines 150 wide, five lines of 18 and 8 more: 98 high.
  const Case cases[] = {
      {"room on both sides", {412, 334}, {412, 334}},
      {"exactly at the right edge", {874, 334}, {874, 334}},
      {"past the right edge: x 0, the logo's y", {875, 334}, {0, 334}},
      {"exactly at the bottom", {10, 670}, {10, 670}},
      {"past the bottom: y 0", {10, 671}, {10, 0}},
      {"past both", {900, 700}, {0, 0}},
      {"a logo off the left edge keeps its x", {-30, 100}, {-30, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(LogoLinesCorner(c.logo, 1024, 768, 150, 18), c.lines) << c.name;
}

TEST(ShowLogo, ClearsDrawsTheLogoAndTheLinesWithTheirShadow) {
  FakeCanvas canvas({0, 0, 1024, 768});
  CanvasRect client{};
  TitleScreen screen = ScreenAt96(200, 100);
  RandomSource random(-1);
  ShowLogo(true, screen, 1024, 768, client, canvas, random);

  const int line2Chars = static_cast<int>(g_strLogoLine2.size());
  EXPECT_EQ(screen.m_nCreditsWidth, line2Chars * canvas.charWidth[kTitleFont]) << "line 2 in the title font";
  // Measuring comes first because the width it stores decides whether the lines fit beside the
  // logo's corner.
  EXPECT_EQ(canvas.order.front(), "measure");
  EXPECT_EQ(canvas.fills, std::vector<CanvasRect>{(CanvasRect{0, 0, 1024, 768})});
  EXPECT_EQ(canvas.logos, std::vector<CanvasPoint>{(CanvasPoint{412, 334})});
  const std::string lines[] = {g_strLogoLine1, g_strLogoLine2, g_strLogoLine3, g_strLogoLine4, g_strLogoLine5};
  ASSERT_EQ(canvas.texts.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const DrawnText& t = canvas.texts[i];
    // The five black lines are drawn before the five yellow ones, so the text covers its shadow.
    // In the other order the shadow would lie on top.
    const bool shadow = i < 5;
    const int n = i % 5;
    EXPECT_EQ(t.text, lines[n]);
    EXPECT_EQ(t.font, kCreditsFont);
    EXPECT_EQ(t.color, shadow ? kBlack : kYellow);
    const int x = 412 + (shadow ? 2 : 0), y = 334 + (shadow ? 2 : 0) + 20 * n;
    EXPECT_EQ(t.rect, (CanvasRect{x, y, 1024, 768 + 20 * n})) << i;
  }
}

// The Linux module keeps the lines off the logo's border.
TEST(ShowLogo, TheLinesStandInByTheInset) {
  FakeCanvas canvas({0, 0, 1024, 768});
  CanvasRect client{};
  TitleScreen screen = ScreenAt96(200, 100);
  screen.m_nLogoLinesInset = 12;
  RandomSource random(-1);
  ShowLogo(true, screen, 1024, 768, client, canvas, random);
  EXPECT_EQ(canvas.logos, std::vector<CanvasPoint>{(CanvasPoint{412, 334})});
  ASSERT_EQ(canvas.texts.size(), 10u);
  // The inset of 12 moves the lines from (412, 334) to (424, 346) on both axes, and the shadow
  // adds its 2 on top of that. The logo itself does not move.
  EXPECT_EQ(canvas.texts[0].rect.left, 424 + 2);
  EXPECT_EQ(canvas.texts[0].rect.top, 346 + 2);
  EXPECT_EQ(canvas.texts[5].rect.left, 424);
  EXPECT_EQ(canvas.texts[5].rect.top, 346);
}

TEST(ShowLogo, AnInterludePlacesItAtRandomAndKeepsTheMeasuredWidth) {
  FakeCanvas canvas({0, 0, 1024, 768});
  CanvasRect client{};
  TitleScreen screen = ScreenAt96(200, 100);
  // A width that no measurement here would give, so finding it unchanged shows that an interlude
  // reuses what the opening logo stored.
  screen.m_nCreditsWidth = 999;
  RandomSource random(-5);
  ShowLogo(false, screen, 1024, 768, client, canvas, random);
  const CanvasPoint logo{292, 189};  // seed -5 draws 0.355441340 and 0.283560628, times 824 and 668
  EXPECT_EQ(canvas.logos, std::vector<CanvasPoint>{logo});
  EXPECT_EQ(screen.m_nCreditsWidth, 999);
  EXPECT_EQ(std::count(canvas.order.begin(), canvas.order.end(), "measure"), 0);
  ASSERT_EQ(canvas.texts.size(), 10u);
  // From x 292, 999 pixels would end at 1291, past 1024, so x becomes 0. The height still fits,
  // 189 plus 98 being 287, so y stays with the logo.
  const CanvasPoint lines = LogoLinesCorner(logo, 1024, 768, 999, 18);
  EXPECT_EQ(lines.x, 0) << "999 pixels of lines never fit beside a random logo here";
  EXPECT_EQ(canvas.texts[5].rect.left, 0);
  EXPECT_EQ(canvas.texts[5].rect.top, lines.y);
}

TEST(ShowLogo, TheCustomisedCreditsWriteNothingOverTheLogo) {
  FakeCanvas canvas({0, 0, 640, 480});
  CanvasRect client{};
  TitleScreen screen = ScreenAt96(700, 100, false);
  RandomSource random(-1);
  ShowLogo(true, screen, 640, 480, client, canvas, random);
  EXPECT_EQ(canvas.logos, std::vector<CanvasPoint>{(CanvasPoint{-30, 190})});
  EXPECT_TRUE(canvas.texts.empty());
}

// Each text must come back as printable ASCII, which a wrong unscrambling would be likely to
// break. The sample is scrambled during compilation, and its stored bytes must differ from the
// plain text yet read back the same.
TEST(BuiltInTexts, AreStoredScrambledAndReadBack) {
  const std::string texts[] = {g_strCreditLine, g_strLogoLine1, g_strLogoLine2,
                               g_strLogoLine3,  g_strLogoLine4, g_strLogoLine5};
  for (const std::string& text : texts) {
    ASSERT_FALSE(text.empty());
    for (char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << text;
  }
  constexpr ScrambledText stored("Look, recall, repeat");
  EXPECT_NE(std::string(stored.bytes.begin(), stored.bytes.end()), "Look, recall, repeat");
  EXPECT_EQ(Unscramble(stored.bytes.data(), stored.bytes.size()), "Look, recall, repeat");
}


TEST(ShowTitleText, LinesFollowTheDisplaysResolution) {
  // 10-point title lines, 2 pixels apart; 14-point logo lines, 2 apart.
  struct Case {
    int dpi;
    int tops[3];
    int logoLineGap;
  };
  // Font heights round down before the 2-pixel gap is added. At 120 dpi the title font is 16
  // pixels high, giving steps of 18, and the logo font is 23, giving 25.
  const Case cases[] = {{96, {0, 15, 30}, 20}, {120, {0, 18, 36}, 25}, {144, {0, 22, 44}, 30}, {192, {0, 28, 56}, 39}};
  for (const Case& c : cases) {
    TitleScreen screen = ScreenAt96(200, 100);
    screen.m_nTitleHeight = FontPixelHeight(kTitlePoints, c.dpi);
    screen.m_nCreditsHeight = FontPixelHeight(kCreditsPoints, c.dpi);
    FakeCanvas canvas({0, 0, 1024, 768});
    CanvasRect client{};
    ShowTitleText(screen, PackText("t"), client, canvas);
    ASSERT_EQ(canvas.texts.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(canvas.texts[i].rect.top, c.tops[i]) << c.dpi << " dpi, line " << i;
    // The canvas is reused, so the title lines are dropped to leave only the ten logo texts to
    // count.
    canvas.texts.clear();
    RandomSource random(-1);
    ShowLogo(true, screen, 1024, 768, client, canvas, random);
    ASSERT_EQ(canvas.texts.size(), 10u);
    // Texts 0 and 1 both belong to the shadow, so its offset cancels out and the difference is the
    // plain line step.
    EXPECT_EQ(canvas.texts[1].rect.top - canvas.texts[0].rect.top, c.logoLineGap) << c.dpi << " dpi";
  }
}

}  // namespace
