#include "display/layout.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/random_source.h"
#include "display/text_colors.h"
#include "display/text_wrap.h"
#include "support/fake_canvas.h"
#include "support/temp_dir.h"

namespace {

// The seed of every layout here. Its draws are 0.298227348, 0.715119168,
// 0.033021107, 0.874393600, ...: the first puts the block at x 305 of 1024,
// the second at y trunc(0.715119168 * client height).
constexpr int kSeed = -1;

struct Window {
  FakeCanvas canvas;
  PairLayout layout;
  PackHeader header;

  // The labels must be set before SetUpLayout, which measures them. The log is cleared afterwards
  // so that a test sees only the calls of its own LayoutPair and DrawString.
  explicit Window(CanvasRect client = {0, 0, 1024, 768}) : canvas(client) {
    header.label1 = "English";
    header.label2 = "French";
    SetUpLayout(layout, client, 96, header.label1, header.label2, canvas);
    canvas.order.clear();
  }
};

std::string Repeat(int n, char c = 'x') { return std::string(static_cast<std::size_t>(n), c); }

// The height is points * dpi / 72 with the fraction dropped: 26 points at 96 dpi are 34.67 and
// become 34. Index 0 is the largest font, 27 points, and each step is one point smaller down to 14
// at index 13.
TEST(FontPixelHeight, StringAndLabelFontsAtTheDisplaysResolution) {
  const std::vector<short> at96 = {36, 34, 33, 32, 30, 29, 28, 26, 25, 24, 22, 21, 20, 18};
  const std::vector<short> at120 = {45, 43, 41, 40, 38, 36, 35, 33, 31, 30, 28, 26, 25, 23};
  for (int i = 0; i < kStringFontCount; ++i) {
    EXPECT_EQ(FontPixelHeight(StringFontPoints(i), 96), at96[i]) << i;
    EXPECT_EQ(FontPixelHeight(StringFontPoints(i), 120), at120[i]) << i;
  }
  EXPECT_EQ(FontPixelHeight(kLabelPoints, 96), 18);
  EXPECT_EQ(FontPixelHeight(kLabelPoints, 144), 28);
}

// The fake label font is 9 pixels a character, so "English" gives 7 * 9 = 63 and beats "French"
// with 54.
TEST(SetUpLayout, TakesClientSizeFontHeightsAndTheWiderLabel) {
  struct Case {
    const char* label1;
    const char* label2;
    short width;
  };
  const Case cases[] = {{"English", "French", 63}, {"", "Dutch", 45}, {"", "", 0}, {"Esperanto", "A", 81}};
  for (const Case& c : cases) {
    FakeCanvas canvas({0, 0, 800, 600});
    PairLayout layout;
    SetUpLayout(layout, {0, 0, 800, 600}, 96, c.label1, c.label2, canvas);
    EXPECT_EQ(layout.m_nLabelWidth, c.width) << c.label1 << "/" << c.label2;
    EXPECT_EQ(layout.m_nClientWidth, 800);
    EXPECT_EQ(layout.m_nClientHeight, 600);
    EXPECT_EQ(layout.m_nLabelHeight, 18);
    EXPECT_EQ(layout.m_nFontHeight[0], 36);
    EXPECT_EQ(layout.m_nFontHeight[13], 18);
    EXPECT_TRUE(canvas.texts.empty()) << "set-up draws nothing";
  }
}

// Where the block's x comes out, against the random x of the first draw.
enum class XRule { random, pushedLeft, zero };

struct PlacementCase {
  const char* name;
  std::string string1;
  std::string string2;
  int imageWidth;
  int imageHeight;
  short fontIndex;
  XRule xRule;
  int width;  // pushedLeft: x = 1024 - width
};

TEST(LayoutPair, PicksTheLargestFittingFontAndKeepsTheBlockOnScreen) {
  // Character widths at 96 dpi: 18 px in the 27-point font, 13 px at 20
  // points, 9 px at 14 points; 9 px in the label font ("English" is 63).
  const PlacementCase cases[] = {
      {"short strings use 27 points at the random x", "cat", "chat", 0, 0, 0, XRule::random, 0},
      {"a block past the right edge is pushed left just enough", Repeat(45), "chat", 0, 0, 0, XRule::pushedLeft,
       810},
      {"strings that fit only at 20 points start at x 0", Repeat(74), "chat", 0, 0, 7, XRule::zero, 0},
      {"the longer string decides", "cat", Repeat(74), 0, 0, 7, XRule::zero, 0},
      {"an image wider than the strings moves the block left", "cat", "chat", 900, 10, 0, XRule::pushedLeft, 900},
      {"but not past the left edge", "cat", "chat", 1100, 10, 0, XRule::zero, 0},
      {"empty strings: the block is as wide as the wider label", "", "", 0, 0, 0, XRule::random, 0},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    const PackText s1(c.string1), s2(c.string2), image;
    RandomSource random(kSeed);
    const int randomX = 305;  // a block of up to 719 pixels keeps it
    LayoutPair(w.layout, {s1, s2, image, c.imageWidth, c.imageHeight}, w.canvas, random);

    EXPECT_EQ(w.layout.m_nFontIndex, c.fontIndex);
    const int x = c.xRule == XRule::random ? randomX : c.xRule == XRule::zero ? 0 : 1024 - c.width;
    EXPECT_EQ(w.layout.m_nBlockX, x);
    EXPECT_EQ(w.layout.m_rcText.left, x);
  }
}

TEST(LayoutPair, ALabelWiderThanTheStringsCounts) {
  Window w;
  w.layout.m_nLabelWidth = 1008;
  const PackText empty;
  RandomSource random(kSeed);
  LayoutPair(w.layout, {empty, empty, empty, 0, 0}, w.canvas, random);
  EXPECT_EQ(w.layout.m_nFontIndex, 0);
  EXPECT_EQ(w.layout.m_nBlockX, 16);
}

TEST(LayoutPair, AStringTooWideEvenAt14PointsIsWrappedInTheSmallestFont) {
  // 200 characters of 9 pixels at 14 points: 1800 pixels on a 1024-pixel window.
  const PackText wide(Repeat(200)), shortText("cat"), mid(Repeat(74)), empty;
  for (bool afterAPair : {false, true}) {
    SCOPED_TRACE(afterAPair ? "after a pair in the 20-point font" : "the first pair");
    Window w;
    RandomSource random(kSeed);
    if (afterAPair) {
      LayoutPair(w.layout, {mid, shortText, empty, 0, 0}, w.canvas, random);
      ASSERT_EQ(w.layout.m_nFontIndex, 7);
    }
    w.canvas.order.clear();
    LayoutPair(w.layout, {wide, shortText, empty, 0, 0}, w.canvas, random);
    EXPECT_EQ(w.layout.m_nFontIndex, 13);
    EXPECT_EQ(w.layout.m_nBlockX, 0);
    // Every size was tried, largest first, before the string was broken.
    EXPECT_GE(std::count(w.canvas.order.begin(), w.canvas.order.end(), "measure"), 14 * 2);
    EXPECT_EQ(w.layout.m_strShown1.bytes, Repeat(113) + "\n" + Repeat(87)) << "one word: broken where it fills the width";
    EXPECT_EQ(w.layout.m_strShown2.bytes, "cat");
  }
}

// The blanks at a new break are replaced by a single "\n", while breaks already in the text keep
// their own form, "\r\n" included. What remains of a broken word shares its line with the next
// one: "uvwxyz end" is ten characters and just fits.
TEST(WrapToWidth, BreaksAtSpacesAndInsideAWordOnlyWhenItAloneIsTooWide) {
  // Every character 10 pixels wide, lines of at most 100.
  const auto measure = [](const PackText& line) { return static_cast<int>(line.size()) * 10; };
  struct Case {
    const char* name;
    std::string text;
    std::string wrapped;
  };
  const Case cases[] = {
      {"a line that fits stays", "short one", "short one"},
      {"words fill each line", "the quick brown fox jumps over", "the quick\nbrown fox\njumps over"},
      {"several spaces at a break go", "aaaaa bbbb   cccc", "aaaaa bbbb\ncccc"},
      {"a word alone too wide is broken", "abcdefghijklmnopqrstuvwxyz end", "abcdefghij\nklmnopqrst\nuvwxyz end"},
      {"line breaks in the text stay", "one two\r\nthree four five six", "one two\r\nthree four\nfive six"},
      {"a lone CR stays", "a\rb", "a\rb"},
      {"exactly the width fits", "0123456789", "0123456789"},
  };
  for (const Case& c : cases) {
    const PackText wrapped = WrapToWidth(PackText(c.text), 100, 100, measure);
    EXPECT_EQ(wrapped.bytes, c.wrapped) << c.name;
    std::size_t start = 0;
    // Runs one past the end so that the last line, which has no break after it, is checked too. A
    // "\r\n" yields an empty line between its two characters, which passes.
    for (std::size_t i = 0; i <= wrapped.bytes.size(); ++i) {
      if (i == wrapped.bytes.size() || wrapped.bytes[i] == '\n' || wrapped.bytes[i] == '\r') {
        EXPECT_LE((i - start) * 10, 100u) << c.name << ": a line wider than the width";
        start = i + 1;
      }
    }
  }
}

// Keeping a surrogate pair whole goes before the width: the first line holds four units, 40
// pixels, although only 30 are allowed.
TEST(WrapToWidth, WideTextKeepsSurrogatePairsAndStopsAtTheLinesThatCanBeSeen) {
  const auto measure = [](const PackText& line) { return static_cast<int>(line.size()) * 10; };
  // Three units fit; a surrogate pair that would straddle the break goes whole to the line.
  const std::u16string text = u"ab\U0001F600cd";
  const PackText wrapped = WrapToWidth(PackText::Wide(text), 30, 10, measure);
  EXPECT_TRUE(wrapped.wide);
  EXPECT_EQ(wrapped.units, u"ab\U0001F600\ncd");

  // The third argument limits the lines: the other 970 characters are dropped, and no break
  // follows the last line kept.
  const PackText many = WrapToWidth(PackText(Repeat(1000)), 100, 3, measure);
  EXPECT_EQ(many.bytes, Repeat(10) + "\n" + Repeat(10) + "\n" + Repeat(10));
}

// A word too wide for the line breaks between character clusters only: a
// letter keeps its marks, a conjunct, a Hangul syllable of jamo, an emoji
// sequence and a flag stay whole. The lines stay in the text's order, also
// for right-to-left text.
TEST(WrapToWidth, BreaksOnlyBetweenCharacterClusters) {
  const auto measure = [](const PackText& line) { return static_cast<int>(line.size()) * 10; };
  struct Case {
    const char* name;
    std::vector<std::u16string> clusters;
  };
  const Case cases[] = {
      {"accents", {u"e\u0301", u"a", u"o\u0308\u0304", u"n\u0303", u"e\u0301"}},
      {"Hebrew with points",
       {u"\u05D1\u05BC\u05B0", u"\u05E8\u05B5", u"\u05D0", u"\u05E9\u05C1\u05B4", u"\u05D9", u"\u05EA"}},
      {"Arabic with vowels", {u"\u0643\u064E", u"\u062A\u064E", u"\u0628\u064E", u"\u0643\u064E"}},
      {"Devanagari conjuncts", {u"\u0915\u094D\u0937", u"\u0938\u0942", u"\u0930\u094D\u092F", u"\u0915\u094D\u0937"}},
      {"Thai marks", {u"\u0E17\u0E35\u0E48", u"\u0E19\u0E49\u0E33", u"\u0E01"}},
      {"Hangul jamo", {u"\u1100\u1161\u11A8", u"\u1102\u1165", u"\u1100\u1161\u11A8"}},
      {"emoji sequences", {u"\U0001F468\u200D\U0001F469\u200D\U0001F467", u"\U0001F44D\U0001F3FD", u"\u2764\uFE0F"}},
      {"flags", {u"\U0001F1EB\U0001F1F7", u"\U0001F1E9\U0001F1EA", u"\U0001F1EF\U0001F1F5"}},
  };
  for (const Case& c : cases) {
    std::u16string text;
    std::set<std::size_t> starts;
    for (const std::u16string& cluster : c.clusters) {
      starts.insert(text.size());
      text += cluster;
    }
    const PackText wrapped = WrapToWidth(PackText::Wide(text), 20, 100, measure);
    std::u16string joined;
    std::size_t lines = 0;
    for (std::size_t from = 0; from <= wrapped.units.size(); ++lines) {
      std::size_t end = wrapped.units.find(u'\n', from);
      if (end == std::u16string::npos) end = wrapped.units.size();
      EXPECT_TRUE(starts.count(joined.size())) << c.name << ": a line starts inside a cluster at " << joined.size();
      joined += wrapped.units.substr(from, end - from);
      from = end + 1;
    }
    EXPECT_EQ(joined, text) << c.name << ": the lines keep the text's order";
    EXPECT_GT(lines, 1u) << c.name;
  }
}

TEST(CutForDisplay, StringsPastTheLimitAreCutAndOthersKept) {
  // Starts as true so that the first call has to clear it, not just leave it alone.
  bool cut = true;
  EXPECT_EQ(CutForDisplay(PackText(Repeat(100)), &cut).bytes, Repeat(100));
  EXPECT_FALSE(cut);
  EXPECT_EQ(CutForDisplay(PackText(Repeat(kDisplayLimit)), &cut).size(), kDisplayLimit);
  EXPECT_FALSE(cut);
  EXPECT_EQ(CutForDisplay(PackText(Repeat(kDisplayLimit + 1)), &cut).size(), kDisplayLimit);
  EXPECT_TRUE(cut);
  // One unit short of the limit plus a surrogate pair makes one unit too many. Cutting exactly at
  // the limit would leave half a pair, so both halves go and the result is one unit shorter than
  // the limit.
  std::u16string wide(kDisplayLimit - 1, u'a');
  wide += u"\U0001F600";
  EXPECT_EQ(CutForDisplay(PackText::Wide(wide), &cut).units, std::u16string(kDisplayLimit - 1, u'a'));
  EXPECT_TRUE(cut);
}

TEST(LayoutPair, AHugeStringIsMeasuredOnlyForTheLinesTheScreenCanShow) {
  // 16 MB in one string: cut, never measured size by size, and broken only
  // into as many lines as the window could show.
  Window w;
  const PackText huge(std::string(16 << 20, 'x')), shortText("cat"), empty;
  RandomSource random(kSeed);
  LayoutPair(w.layout, {huge, shortText, empty, 0, 0}, w.canvas, random);
  EXPECT_EQ(w.layout.m_nFontIndex, 13);
  EXPECT_EQ(w.layout.m_nBlockX, 0);
  EXPECT_LT(std::count(w.canvas.order.begin(), w.canvas.order.end(), "measure"), 2000);
  const std::string& shown = w.layout.m_strShown1.bytes;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n') + 1, 768 / 18 + 1);
  EXPECT_EQ(w.layout.m_nBlockY, 0) << "taller than the window: at the top";
}

TEST(LayoutPair, WidthsPastThe16BitRangeDoNotWrapRound) {
  // 1200 "W" of 29 pixels at 27 points measure 34800: as a wrapped 16-bit
  // value that is negative and would seem to fit.
  Window w;
  for (int i = 0; i < kStringFontCount; ++i) w.canvas.charWidth[i] = 29 - i;
  const PackText wide(Repeat(1200, 'W')), shortText("cat"), empty;
  RandomSource random(kSeed);
  LayoutPair(w.layout, {wide, shortText, empty, 0, 0}, w.canvas, random);
  EXPECT_EQ(w.layout.m_nFontIndex, 13);
  EXPECT_EQ(w.layout.m_nBlockX, 0);
  EXPECT_NE(w.layout.m_strShown1.bytes.find('\n'), std::string::npos) << "wrapped";

  FakeCanvas canvas;
  canvas.charWidth[kLabelFont] = 40;
  PairLayout layout;
  SetUpLayout(layout, {0, 0, 1024, 768}, 96, PackText(Repeat(1000)), PackText("b"), canvas);
  EXPECT_EQ(layout.m_nLabelWidth, 32767) << "a label of 40000 pixels";
}

TEST(LayoutPair, LowersTheBlockByItsHeightButNotAboveTheTop) {
  struct Case {
    const char* name;
    CanvasRect client;
    int imageHeight;
    int expectedY;  // -1: the random y, 549 on 768 lines (143 on 200)
  };
  const Case cases[] = {
      {"a 248-pixel block fits below the random y only when lowered", {0, 0, 1024, 768}, 100, 768 - 248},
      {"a 148-pixel block fits at the random y", {0, 0, 1024, 768}, 0, -1},
      {"a block taller than room below goes to the top", {0, 0, 1024, 200}, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w(c.client);
    const PackText s1("cat"), s2("chat"), image("cat.bmp");
    RandomSource random(kSeed);
    LayoutPair(w.layout, {s1, s2, image, 10, c.imageHeight}, w.canvas, random);
    const int y = c.expectedY < 0 ? 549 : c.expectedY;
    EXPECT_EQ(w.layout.m_nBlockY, y);
    EXPECT_EQ(w.layout.m_rcText, (CanvasRect{w.layout.m_nBlockX, y, c.client.right, c.client.bottom}));
  }
}

TEST(LayoutPair, ClearsTheWindowAfterMeasuringAndTakesTwoDraws) {
  Window w;
  const PackText s1("cat"), s2("chat"), empty;
  RandomSource random(kSeed);
  LayoutPair(w.layout, {s1, s2, empty, 0, 0}, w.canvas, random);
  EXPECT_EQ(w.canvas.fills, std::vector<CanvasRect>{(CanvasRect{0, 0, 1024, 768})});
  EXPECT_EQ(w.canvas.order, (std::vector<std::string>{"measure", "measure", "fill"}));
  EXPECT_TRUE(w.canvas.texts.empty());
  EXPECT_DOUBLE_EQ(random.Fraction(), 0.033021107) << "the next draw is the third of the seed";
}

// ---- DrawString -----------------------------------------------------------

enum class Item { image, string1, label1, string2, label2 };

// Holds the expected picture as offsets from the block's top, so the rows do not depend on the
// random y.
struct BlockCase {
  const char* imageDisplay;
  const char* imagePlacement;
  bool runA;
  std::vector<std::pair<Item, int>> items;  // top to bottom: what, and its top below the block's
};

// A 100-pixel image, 36-pixel strings and 18-pixel labels: a string's label
// is 40 below it, the next string 34 below the label.
const BlockCase kBlocks[] = {
    {"true", "inRunA", true,
     {{Item::image, 0}, {Item::string1, 112}, {Item::label1, 152}, {Item::string2, 186}, {Item::label2, 226}}},
    {"true", "inRunA", false,
     {{Item::string2, 0}, {Item::label2, 40}, {Item::string1, 74}, {Item::label1, 114}, {Item::image, 148}}},
    {"true", "inRunB", true,
     {{Item::string1, 0}, {Item::label1, 40}, {Item::string2, 74}, {Item::label2, 114}, {Item::image, 148}}},
    {"true", "inRunB", false,
     {{Item::image, 0}, {Item::string2, 100}, {Item::label2, 140}, {Item::string1, 174}, {Item::label1, 214}}},
    {"true", "always", true,
     {{Item::image, 0}, {Item::string1, 112}, {Item::label1, 152}, {Item::string2, 186}, {Item::label2, 226}}},
    {"true", "always", false,
     {{Item::image, 0}, {Item::string2, 100}, {Item::label2, 140}, {Item::string1, 174}, {Item::label1, 214}}},
    {"True", "inRunA", true,
     {{Item::string1, 0}, {Item::label1, 40}, {Item::string2, 74}, {Item::label2, 114}}},
    {"true", "InRunA", true,
     {{Item::string1, 0}, {Item::label1, 40}, {Item::string2, 74}, {Item::label2, 114}}},
    {"true", "InRunB", false,
     {{Item::string2, 0}, {Item::label2, 40}, {Item::string1, 74}, {Item::label1, 114}}},
    {"false", "always", false,
     {{Item::string2, 0}, {Item::label2, 40}, {Item::string1, 74}, {Item::label1, 114}}},
};

TEST(DrawString, BuildsTheBlockAsThePlacementAndTheRunAsk) {
  TempDir dir;
  TempDir::Write(dir.File("cat.bmp"), "BM");
  const std::string packDir = dir.path().string() + "/";
  for (const BlockCase& c : kBlocks) {
    SCOPED_TRACE(std::string(c.imageDisplay) + " " + c.imagePlacement + (c.runA ? " Run A" : " Run B"));
    Window w;
    w.header.imageDisplay = c.imageDisplay;
    w.header.imagePlacement = c.imagePlacement;
    const PackText s1("cat"), s2("chat"), image("cat.bmp");
    const PairView pair{s1, s2, image, 120, 100};
    RandomSource random(kSeed);
    LayoutPair(w.layout, pair, w.canvas, random);
    const int x = w.layout.m_nBlockX, y = w.layout.m_nBlockY;
    const StringContext context{w.header, c.runA, !c.runA, packDir};
    DrawString(c.runA ? 1 : 2, w.layout, pair, context, w.canvas, random);
    DrawString(c.runA ? 2 : 1, w.layout, pair, context, w.canvas, random);

    std::vector<std::pair<Item, int>> got;
    std::size_t text = 0, image_ = 0;
    for (const std::string& step : w.canvas.order) {
      if (step == "image") {
        const DrawnImage& d = w.canvas.images[image_++];
        EXPECT_EQ(d, (DrawnImage{packDir + "cat.bmp", x, d.y}));
        got.push_back({Item::image, d.y - y});
      } else if (step == "text") {
        const DrawnText& d = w.canvas.texts[text++];
        EXPECT_EQ(d.rect.left, x);
        const Item item = d.text == "cat" ? Item::string1 : d.text == "chat" ? Item::string2
                          : d.text == "English"                              ? Item::label1
                                                                             : Item::label2;
        got.push_back({item, d.rect.top - y});
      }
    }
    EXPECT_EQ(got, c.items);
  }
}

#ifndef _WIN32  // a missing picture is found missing natively; on Windows the canvas finds it
TEST(DrawString, WithoutAnImageTheMovesStillApply) {
  // Run A with images on top: String #1 starts 12 pixels down even when the
  // pair names no image, and nothing is drawn for it.
  Window w;
  w.header.imageDisplay = "true";
  w.header.imagePlacement = "always";
  const PackText s1("cat"), s2("chat"), none("none");
  const PairView pair{s1, s2, none, 0, 0};
  RandomSource random(kSeed);
  LayoutPair(w.layout, pair, w.canvas, random);
  const StringContext context{w.header, true, false, "/no/such/folder/"};
  DrawString(1, w.layout, pair, context, w.canvas, random);
  EXPECT_TRUE(w.canvas.images.empty());
  ASSERT_FALSE(w.canvas.texts.empty());
  EXPECT_EQ(w.canvas.texts[0].rect.top, w.layout.m_nBlockY + 12);
}
#endif

TEST(DrawString, FontsColoursAndTextsAsGiven) {
  Window w;
  const PackText s1("Fish & chips"), s2("poisson\nfrites"), empty;
  const PairView pair{s1, s2, empty, 0, 0};
  RandomSource random(kSeed);
  LayoutPair(w.layout, pair, w.canvas, random);
  const StringContext context{w.header, true, false, ""};
  DrawString(1, w.layout, pair, context, w.canvas, random);
  DrawString(2, w.layout, pair, context, w.canvas, random);
  DrawString(3, w.layout, pair, context, w.canvas, random);  // draws nothing

  // The third and fourth draws: slot 0 of String #1's colours, slot 35 of
  // String #2's.
  const Rgb colour1{212, 31, 0}, colour2{0, 159, 255};
  const Rgb grey{160, 160, 164};
  ASSERT_EQ(w.canvas.texts.size(), 4u);
  const int y = w.layout.m_nBlockY;
  struct Expected {
    std::string text;
    FontId font;
    Rgb color;
    int top;
  };
  // The string with a line break takes the room of both lines (41 pixels a
  // line in the fake): its label stands below the second.
  const Expected expected[] = {{"Fish & chips", 0, colour1, y},
                               {"English", kLabelFont, grey, y + 40},
                               {"poisson\nfrites", 0, colour2, y + 74},
                               {"French", kLabelFont, grey, y + 114 + 41}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(w.canvas.texts[i].text, expected[i].text);
    EXPECT_EQ(w.canvas.texts[i].font, expected[i].font) << i;
    EXPECT_EQ(w.canvas.texts[i].color, expected[i].color) << i;
    EXPECT_EQ(w.canvas.texts[i].rect.top, expected[i].top) << i;
    EXPECT_EQ(w.canvas.texts[i].rect.right, 1024) << i;
    EXPECT_EQ(w.canvas.texts[i].rect.bottom - w.canvas.texts[i].rect.top, 768 - y) << i;
  }
}

TEST(DrawString, WideStringsReachTheCanvasWide) {
  struct WideCheck final : public Canvas {
    std::vector<bool> wide;
    CanvasRect ClientRect() override { return {0, 0, 1024, 768}; }
    void FillBlack(const CanvasRect&) override {}
    void SelectFont(FontId) override {}
    void SetTextColor(Rgb) override {}
    void DrawText(const PackText& text, const CanvasRect&) override { wide.push_back(text.wide); }
    int MeasureText(FontId, const PackText& text, const CanvasRect&) override { return text.wide ? 10 : 0; }
    int MeasureTextHeight(FontId, const PackText&, const CanvasRect&) override { return 20; }
    void DrawImageFile(const PlatformPath&, int, int) override {}
    void DrawLogo(int, int) override {}
  } canvas;
  PairLayout layout;
  PackHeader header;
  header.label1 = "Deutsch";
  header.label2 = PackText::Wide(u"\u65e5\u672c\u8a9e");
  SetUpLayout(layout, {0, 0, 1024, 768}, 96, header.label1, header.label2, canvas);
  EXPECT_EQ(layout.m_nLabelWidth, 10);
  const PackText s1("Katze"), s2 = PackText::Wide(u"\u732b"), empty;
  const PairView pair{s1, s2, empty, 0, 0};
  RandomSource random(kSeed);
  LayoutPair(layout, pair, canvas, random);
  DrawString(1, layout, pair, {header, true, false, ""}, canvas, random);
  DrawString(2, layout, pair, {header, true, false, ""}, canvas, random);
  EXPECT_EQ(canvas.wide, (std::vector<bool>{false, false, true, true}));
}


TEST(DrawString, AStringOfSeveralLinesTakesTheRoomOfAllOfThem) {
  // String #1 in two lines (41 pixels a line in the fake canvas): whatever
  // the run and the placement, everything below it moves down by one line,
  // and its label stands below its last line.
  TempDir dir;
  TempDir::Write(dir.File("cat.bmp"), "BM");
  const std::string packDir = dir.path().string() + "/";
  for (const std::string& twoLines : {std::string("cat\nkitten"), std::string("cat\r\nkitten")}) {
    for (const BlockCase& c : kBlocks) {
      SCOPED_TRACE(std::string(c.imageDisplay) + " " + c.imagePlacement + (c.runA ? " Run A" : " Run B"));
      Window w;
      w.header.imageDisplay = c.imageDisplay;
      w.header.imagePlacement = c.imagePlacement;
      const PackText s1(twoLines), s2("chat"), image("cat.bmp");
      const PairView pair{s1, s2, image, 120, 100};
      RandomSource random(kSeed);
      LayoutPair(w.layout, pair, w.canvas, random);
      const int y = w.layout.m_nBlockY;
      const StringContext context{w.header, c.runA, !c.runA, packDir};
      DrawString(c.runA ? 1 : 2, w.layout, pair, context, w.canvas, random);
      DrawString(c.runA ? 2 : 1, w.layout, pair, context, w.canvas, random);

      std::vector<std::pair<Item, int>> expected = c.items;
      bool below = false;
      for (auto& [item, top] : expected) {
        if (below) top += 41;
        below = below || item == Item::string1;
      }
      std::vector<std::pair<Item, int>> got;
      std::size_t text = 0, image_ = 0;
      for (const std::string& step : w.canvas.order) {
        if (step == "image") got.push_back({Item::image, w.canvas.images[image_++].y - y});
        if (step != "text") continue;
        const DrawnText& d = w.canvas.texts[text++];
        const Item item = d.text == twoLines ? Item::string1 : d.text == "chat" ? Item::string2
                          : d.text == "English"                                  ? Item::label1
                                                                                 : Item::label2;
        got.push_back({item, d.rect.top - y});
      }
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(LayoutPair, TheBlockHeightCountsEveryLine) {
  // Strings of 1, 2 and 3 lines over a 100-pixel image: the block is 248
  // pixels for single lines and 41 more for each further line; y (the random
  // y is 549 on 768 lines, 400 on 560, 214 on 300) is lowered so that the
  // block ends on screen, but not above the top.
  const std::pair<const char*, const char*> strings[] = {{"cat", "chat"}, {"cat\nkitten", "chat"}, {"a\nb\nc", "x\ny"}};
  struct Case {
    int clientHeight;
    int y[3];  // for each of the strings
  };
  const Case cases[] = {{768, {520, 479, 397}}, {560, {312, 271, 189}}, {300, {52, 11, 0}}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      const auto& [string1, string2] = strings[i];
      SCOPED_TRACE(std::string(string1) + " / " + string2 + " on " + std::to_string(c.clientHeight));
      Window w({0, 0, 1024, c.clientHeight});
      const PackText s1(string1), s2(string2), image("cat.bmp");
      RandomSource random(kSeed);
      LayoutPair(w.layout, {s1, s2, image, 10, 100}, w.canvas, random);
      EXPECT_EQ(w.layout.m_nBlockY, c.y[i]);
    }
  }
}

TEST(DrawString, GapsFollowTheDisplaysResolution) {
  // A string's label one string height and 4 pixels below it; the next
  // string one label height and 16 below that.
  struct Case {
    int dpi;
    int label1, string2, label2;
  };
  const Case cases[] = {{96, 40, 74, 114}, {120, 49, 88, 137}, {144, 58, 102, 160}, {192, 76, 129, 205}};
  for (const Case& c : cases) {
    FakeCanvas canvas;
    PairLayout layout;
    PackHeader header;
    header.label1 = "English";
    header.label2 = "French";
    SetUpLayout(layout, {0, 0, 1024, 768}, c.dpi, header.label1, header.label2, canvas);
    const PackText s1("cat"), s2("chat"), empty;
    const PairView pair{s1, s2, empty, 0, 0};
    RandomSource random(kSeed);
    LayoutPair(layout, pair, canvas, random);
    DrawString(1, layout, pair, {header, true, false, ""}, canvas, random);
    DrawString(2, layout, pair, {header, true, false, ""}, canvas, random);
    ASSERT_EQ(canvas.texts.size(), 4u);
    const int y = canvas.texts[0].rect.top;
    EXPECT_EQ(canvas.texts[1].rect.top - y, c.label1) << c.dpi;
    EXPECT_EQ(canvas.texts[2].rect.top - y, c.string2) << c.dpi;
    EXPECT_EQ(canvas.texts[3].rect.top - y, c.label2) << c.dpi;
  }
}

// A line whose glyphs stand taller than its font's line (a fallback face's,
// 9 pixels more in the fake canvas) takes their room: what follows it moves
// down by as much, and the block is raised for it as far as the top allows;
// in one line or several, in a size that fits or wrapped in the smallest.
// Latin lines keep their place.
TEST(DrawString, TallGlyphsTakeTheirRoom) {
  const std::u16string sun = u"\u592A\u9633";
  struct Case {
    const char* name;
    PackText string1;
    int below;  // how much further down everything after String #1 stands
  };
  const Case cases[] = {
      {"Latin", PackText("cat"), 0},
      {"Latin, wide", PackText::Wide(u"cat"), 0},
      {"one tall line", PackText::Wide(sun), 9},
      {"a tall line and a Latin one", PackText::Wide(sun + u"\ncat"), 9},
      {"two tall lines", PackText::Wide(sun + u"\r\n" + sun), 18},
      {"wrapped in three lines of the smallest size", PackText::Wide(std::u16string(250, u'\u592A')), 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 200 lines: every block here is raised from the random y (143) to fit.
    Window plain({0, 0, 1024, 200}), tall({0, 0, 1024, 200});
    tall.canvas.tallGlyphs = 9;
    const PackText s2("chat"), empty;
    const PairView pair{c.string1, s2, empty, 0, 0};
    int tops[2][4] = {}, blockY[2] = {};
    for (Window* w : {&plain, &tall}) {
      const int k = w == &tall ? 1 : 0;
      RandomSource random(kSeed);
      LayoutPair(w->layout, pair, w->canvas, random);
      blockY[k] = w->layout.m_nBlockY;
      DrawString(1, w->layout, pair, {w->header, true, false, ""}, w->canvas, random);
      DrawString(2, w->layout, pair, {w->header, true, false, ""}, w->canvas, random);
      ASSERT_EQ(w->canvas.texts.size(), 4u);
      for (int i = 0; i < 4; ++i) tops[k][i] = w->canvas.texts[i].rect.top - blockY[k];
    }
    ASSERT_GT(blockY[0], 0);
    EXPECT_EQ(blockY[1], std::max(0, blockY[0] - c.below));
    EXPECT_EQ(tops[1][0], 0);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(tops[1][i], tops[0][i] + c.below) << "item " << i;
  }
}

}  // namespace
