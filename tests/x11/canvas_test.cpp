// The X11 canvas on a virtual display (run through with-xvfb.sh, 96 dpi):
// measuring as the layout and the fake canvas count on it, text placement,
// line heights and colours, and bitmaps copied pixel for pixel.
// GoogleTest comes before Xlib, whose None and Bool macros it would trip on.
#include <gtest/gtest.h>

#include "x11/x11_canvas.h"

#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "display/layout.h"
#include "display/title_logo.h"
#include "pack/pack_doc.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "tests/support/script_samples.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The fonts, the layout and FontPixelHeight all get this one value. The expected sizes hold only
// while they agree.
constexpr int kDpi = 96;

// Where something was drawn on the black surface.
struct Ink {
  // The box starts inside out, so the first lit pixel sets all four sides through min and max.
  // With no lit pixel, right stays -1, which is what empty() tests.
  int left = kWidth, top = kHeight, right = -1, bottom = -1;  // right and bottom inclusive
  bool empty() const { return right < 0; }
};

class PangoCanvasTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = XOpenDisplay(nullptr);
    // A failed assertion returns from this function at once, so fonts_ stays null and is never
    // built on a null display.
    ASSERT_NE(display_, nullptr) << "no X display: run through tests/x11/with-xvfb.sh";
    fonts_ = new X11Fonts(display_, DefaultScreen(display_), kDpi);
  }
  static void TearDownTestSuite() {
    // The fonts go before the connection they were made with, and fontconfig is shut down last.
    // Deleting a null fonts_ does nothing, but the display has to be tested before it is closed.
    delete fonts_;
    if (display_) XCloseDisplay(display_);
    FcFini();
  }

  void SetUp() override {
    const int screen = DefaultScreen(display_);
    surface_ = {display_, screen, 0, DefaultVisual(display_, screen), DefaultColormap(display_, screen),
                DefaultDepth(display_, screen)};
    surface_.drawable = XCreatePixmap(display_, RootWindow(display_, screen), kWidth, kHeight,
                                      static_cast<unsigned>(surface_.depth));
    gc_ = XCreateGC(display_, surface_.drawable, 0, nullptr);
    Canvas().FillBlack({0, 0, kWidth, kHeight});
  }
  void TearDown() override {
    XFreeGC(display_, gc_);
    XFreePixmap(display_, surface_.drawable);
  }

  PangoCanvas Canvas(const X11Pixmap* logo = nullptr) {
    return PangoCanvas(surface_, gc_, *fonts_, {0, 0, kWidth, kHeight}, logo);
  }
  int Measure(FontId font, const PackText& text) { return Canvas().MeasureText(font, text, {0, 0, kWidth, kHeight}); }

  void Draw(FontId font, const PackText& text, const CanvasRect& rect, Rgb color = {255, 255, 255}) {
    PangoCanvas canvas = Canvas();
    canvas.SelectFont(font);
    canvas.SetTextColor(color);
    canvas.DrawText(text, rect);
  }

  // The surface's pixels as colours, row after row.
  std::vector<Rgb> Pixels() {
    // Waits until the server has carried out the queued drawing before the picture is fetched.
    XSync(display_, False);
    XImage* image = XGetImage(display_, surface_.drawable, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    std::vector<Rgb> pixels;
    pixels.reserve(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // The shifts expect a visual with eight bits a channel and red on top: 0xFFFF55 becomes
        // 255, 255, 85. A display of another depth would give wrong colours here.
        const unsigned long p = XGetPixel(image, x, y);
        pixels.push_back({static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                          static_cast<std::uint8_t>(p)});
      }
    XDestroyImage(image);
    return pixels;
  }
  // Row after row, so (2, 1) is element 1 * 1024 + 2 = 1026. The range is not checked; callers
  // keep to the surface.
  static Rgb At(const std::vector<Rgb>& pixels, int x, int y) { return pixels[y * kWidth + x]; }

  // The lit rows (inclusive ranges of consecutive rows with ink).
  static std::vector<std::pair<int, int>> InkRows(const std::vector<Rgb>& pixels) {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < kHeight; ++y) {
      bool lit = false;
      for (int x = 0; x < kWidth && !lit; ++x) lit = At(pixels, x, y) != Rgb{};
      if (!lit) continue;
      if (!runs.empty() && runs.back().second == y - 1)
        runs.back().second = y;
      else
        runs.emplace_back(y, y);
    }
    return runs;
  }
  static int Lit(const std::vector<Rgb>& pixels) {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](const Rgb& p) { return p != Rgb{}; }));
  }
  static Ink InkOf(const std::vector<Rgb>& pixels) {
    Ink ink;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (At(pixels, x, y) != Rgb{}) {
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y);
          ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
  }

  static Display* display_;
  static X11Fonts* fonts_;
  X11Surface surface_;
  GC gc_ = nullptr;
};

Display* PangoCanvasTest::display_ = nullptr;
X11Fonts* PangoCanvasTest::fonts_ = nullptr;

PackText Wide(std::u16string_view text) { return PackText::Wide(text); }

// --- Measuring ---

TEST_F(PangoCanvasTest, TextMeasuresAsItsWidestLine) {
  const int widest = Measure(0, "abcdef");
  ASSERT_GT(widest, 0);
  for (const char* text : {"ab\r\nabcdef", "abcdef\nab", "ab\rabcdef", "\n\nabcdef\n", "abc\r\rabcdef"})
    EXPECT_EQ(Measure(0, text), widest) << text;
  EXPECT_EQ(Measure(0, Wide(u"ab\r\nabcdef")), widest);
  EXPECT_EQ(Measure(0, ""), 0);
  // Far wider than the 16 bits of a glyph advance (each W after the first
  // as far on as the second is, kerning and all).
  EXPECT_EQ(Measure(0, PackText(std::string(3000, 'W'))), Measure(0, "W") + 2999 * (Measure(0, "WW") - Measure(0, "W")));
  EXPECT_EQ(Measure(0, "\r\n\n"), 0);
  // No prefix processing: an ampersand is a character like any other.
  EXPECT_GT(Measure(0, "a&&b"), Measure(0, "a&b"));
  EXPECT_GT(Measure(0, "a&b"), Measure(0, "ab"));
}

// 8-bit pack text is Windows-1252: it measures as the same text in UTF-16.
TEST_F(PangoCanvasTest, EightBitTextIsWindows1252) {
  struct Case {
    const char* bytes;
    std::u16string_view wide;
  };
  const Case cases[] = {{"caf\xE9", u"caf\u00E9"},
                        {"\x80 5", u"\u20AC 5"},
                        {"\x93quoted\x94", u"\u201Cquoted\u201D"},
                        {"na\xEFve \xC6sop", u"na\u00EFve \u00C6sop"},
                        {"\x8A\x9E\x9F", u"\u0160\u017E\u0178"}};
  for (const Case& c : cases) {
    EXPECT_GT(Measure(0, c.bytes), 0) << c.bytes;
    EXPECT_EQ(Measure(0, c.bytes), Measure(0, Wide(c.wide))) << c.bytes;
  }
  // Greek, which Windows-1252 cannot hold, comes wide.
  EXPECT_GT(Measure(0, Wide(u"\u03BF \u03AE\u03BB\u03B9\u03BF\u03C2")), Measure(0, Wide(u"\u03BF")));
}

TEST_F(PangoCanvasTest, SurrogatesPairUpAndStrayOnesStandForOneCharacter) {
  EXPECT_EQ(TextLines(Wide(u"a\U0001D400b")), (std::vector<std::u32string>{U"a\U0001D400b"}));
  const char16_t stray[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  EXPECT_EQ(TextLines(Wide(stray)), (std::vector<std::u32string>{U"a\uFFFDb\uFFFD"}));
  EXPECT_EQ(TextLines("x\r\ny\rz\n"), (std::vector<std::u32string>{U"x", U"y", U"z", U""}));
  EXPECT_EQ(Measure(0, Wide(stray)), Measure(0, Wide(u"a\uFFFDb\uFFFD")));
}

// The 14 string fonts go down in size: the same text is never wider in a
// smaller one, and a longer text narrows step by step.
TEST(FontPoints, SessionSizes) {
  // Index 0 is the largest string font and kStringFontCount - 1 the smallest. From 27 down to 14
  // points over 14 fonts is one point a step.
  EXPECT_EQ(FontPoints(0), 27);
  EXPECT_EQ(FontPoints(kStringFontCount - 1), 14);
  EXPECT_EQ(FontPoints(kLabelFont), 14);
  EXPECT_EQ(FontPoints(kTitleFont), 10);
  EXPECT_EQ(FontPoints(kCreditsFont), 14);
}

TEST_F(PangoCanvasTest, SmallerStringFontsMeasureNarrower) {
  const PackText text = "the quick brown fox jumps over the lazy dog";
  for (int i = 0; i + 1 < kStringFontCount; ++i) EXPECT_GT(Measure(i, text), Measure(i + 1, text)) << i;
  EXPECT_GT(Measure(kTitleFont, "Copyright"), 0);
  EXPECT_GT(Measure(kCreditsFont, "Copyright"), Measure(kTitleFont, "Copyright") * 11 / 10);
}

// The layout takes the largest size in which the wider string (or label)
// fits the window's width, as it does with the fake canvas's metrics.
TEST_F(PangoCanvasTest, LayoutTakesTheLargestSizeThatFits) {
  const PackText label1 = "English", label2 = "French";
  const PackText strings[] = {"the sun", "a rather longer sentence that needs a smaller size to fit",
                              Wide(u"\u03C4\u03BF \u03C6\u03B5\u03B3\u03B3\u03AC\u03C1\u03B9 and more words here")};
  for (const int width : {1024, 640, 420, 300}) {
    for (const PackText& string : strings) {
      const CanvasRect client{0, 0, width, kHeight};
      PangoCanvas canvas(surface_, gc_, *fonts_, client, nullptr);
      PairLayout layout;
      SetUpLayout(layout, client, kDpi, label1, label2, canvas);
      const PackText partner = "le soleil";
      const PackText none = "";
      const PairView pair{string, partner, none, 0, 0};
      RandomSource random(-7);
      LayoutPair(layout, pair, canvas, random);

      auto blockWidth = [&](int i) {
        return std::max({canvas.MeasureText(i, string, client), canvas.MeasureText(i, partner, client),
                         static_cast<int>(layout.m_nLabelWidth)});
      };
      int expected = kStringFontCount - 1;  // a first pair that fits no size takes the smallest
      for (int i = 0; i < kStringFontCount; ++i)
        if (blockWidth(i) <= width) {
          expected = i;
          break;
        }
      EXPECT_EQ(layout.m_nFontIndex, expected) << width;
      if (blockWidth(expected) <= width) {
        EXPECT_LE(layout.m_nBlockX + blockWidth(expected), width) << width;
      }
    }
  }
}

// A block pushed against the right edge keeps all its ink on screen, as
// the left edge does: each script (twice, in a window 50 pixels wider, so
// that the random x of 0.298 of the width pushes it left) draws in the
// window as it does with room to its right.
TEST_F(PangoCanvasTest, ABlockAtTheRightEdgeKeepsItsInkOnScreen) {
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.script);
    const PackText string = Wide(std::u16string(c.text) + u" " + std::u16string(c.text)), partner = "x", none = "";
    Canvas().FillBlack({0, 0, kWidth, kHeight});
    const int clientWidth = Measure(0, string) + 50;
    const CanvasRect client{0, 0, clientWidth, kHeight};
    PangoCanvas canvas(surface_, gc_, *fonts_, client, nullptr);
    PairLayout layout;
    SetUpLayout(layout, client, kDpi, none, none, canvas);
    RandomSource random(-1);
    LayoutPair(layout, {string, partner, none, 0, 0}, canvas, random);
    ASSERT_EQ(layout.m_nFontIndex, 0);
    ASSERT_EQ(layout.m_nBlockX + canvas.MeasureText(0, string, client), clientWidth);
    canvas.SelectFont(0);
    canvas.SetTextColor({255, 255, 255});
    canvas.DrawText(string, layout.m_rcText);
    const std::vector<Rgb> inWindow = Pixels();
    Canvas().FillBlack({0, 0, kWidth, kHeight});
    Draw(0, string, {layout.m_rcText.left, layout.m_rcText.top, kWidth, kHeight});
    EXPECT_TRUE(Pixels() == inWindow) << "cut at the right edge";
  }
}

// --- Every script ---

// The x of the first logical character's leading edge in one line laid out
// as the canvas lays it out, and the line's width.
std::pair<int, int> FirstCharacterAndWidth(const X11Fonts& fonts, FontId font, const PackText& text) {
  const std::vector<std::u32string> lines = TextLines(text);
  PangoLayout* layout = fonts.LayOut(font, Utf8(lines[0]), TextDirection(lines));
  PangoRectangle first{}, logical{};
  pango_layout_index_to_pos(layout, 0, &first);
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return {PANGO_PIXELS(first.x), logical.width};
}

// Every character is drawn with a glyph of some installed face (Pango counts
// the boxes it would draw for the rest), in every size.
TEST_F(PangoCanvasTest, EveryScriptHasItsGlyphs) {
  for (const ScriptCase& c : kScripts)
    for (const FontId font : {0, kStringFontCount - 1, kLabelFont, kTitleFont}) {
      const std::vector<std::u32string> lines = TextLines(Wide(c.text));
      PangoLayout* layout = fonts_->LayOut(font, Utf8(lines[0]), TextDirection(lines));
      ASSERT_NE(layout, nullptr);
      EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0) << c.script << " in font " << font;
      g_object_unref(layout);
    }
}

// The bundled sample packs hold Japanese among French and Greek (日本(にほん)
// in the Anki deck's): every string and label has its glyphs.
TEST_F(PangoCanvasTest, TheSamplePacksHaveTheirGlyphs) {
  int checked = 0;
  for (const char* name : {"anki-french.pac", "english-french.pac", "greek-english.pac"}) {
    CPackDoc doc;
    ASSERT_EQ(ReadPackFile(RealFileSystem(), std::string(TOVIK_SHARE_DIR "/") + name, doc), PackReadOutcome::read)
        << name;
    std::vector<PackText> texts{doc.FindHeader()->label1, doc.FindHeader()->label2, doc.FindHeader()->titleLine};
    for (std::int16_t key = 1; key <= doc.FindHeader()->pairCount; ++key)
      if (const PackPair* pair = doc.FindPair(key)) texts.insert(texts.end(), {pair->string1, pair->string2});
    for (const PackText& text : texts)
      for (const std::u32string& line : TextLines(text)) {
        PangoLayout* layout = fonts_->LayOut(0, Utf8(line), TextDirection(TextLines(text)));
        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0) << name << ": " << Utf8(line);
        g_object_unref(layout);
        ++checked;
      }
  }
  EXPECT_GT(checked, 30);
}

// Right-to-left text starts at the right: its first character stands at the
// right end of the line; left-to-right text starts at the left.
TEST_F(PangoCanvasTest, RightToLeftTextStartsAtTheRight) {
  for (const ScriptCase& c : kScripts) {
    const auto [first, width] = FirstCharacterAndWidth(*fonts_, 0, Wide(c.text));
    ASSERT_GT(width, 0) << c.script;
    if (c.rightToLeft)
      EXPECT_GE(first, width - width / 8) << c.script;
    else
      EXPECT_LE(first, width / 8) << c.script;
  }
  // The direction is the whole text's: a later line that starts with
  // neutral characters reads right to left too.
  const std::vector<std::u32string> lines = TextLines(Wide(u"שלום\n123 עולם"));
  EXPECT_EQ(TextDirection(lines), PANGO_DIRECTION_RTL);
  EXPECT_EQ(TextDirection(TextLines(Wide(u"123 - the sun"))), PANGO_DIRECTION_LTR);
}

// What is drawn is what was measured: the ink of each script starts at the
// rectangle's left and stays within the measured width, on the named face's
// line.
TEST_F(PangoCanvasTest, EveryScriptIsDrawnAsMeasured) {
  for (const ScriptCase& c : kScripts) {
    Canvas().FillBlack({0, 0, kWidth, kHeight});
    const int width = Measure(0, Wide(c.text));
    Draw(0, Wide(c.text), {100, 200, kWidth, kHeight});
    const Ink ink = InkOf(Pixels());
    ASSERT_FALSE(ink.empty()) << c.script;
    EXPECT_GE(ink.left, 96) << c.script;
    EXPECT_LE(ink.left, 100 + width / 4) << c.script;
    EXPECT_LE(ink.right, 100 + width + 4) << c.script;
    EXPECT_GE(ink.right, 100 + width - width / 4) << c.script;
    EXPECT_GE(ink.top, 200) << c.script;
    EXPECT_LT(ink.bottom, 200 + Canvas().MeasureTextHeight(0, Wide(c.text), {0, 0, kWidth, kHeight})) << c.script;
  }
}

// With a stock Debian's fonts (TOVIK_STOCK_FONTS, set by the run that
// takes them), "Times New Roman" is Nimbus Roman, and the scripts' fallback
// faces stand taller than its line: the cases below are the ones that cut
// glyphs when lines were the named face's height.
TEST_F(PangoCanvasTest, StockFontsHaveFallbackFacesTallerThanTheNamedFace) {
  if (!std::getenv("TOVIK_STOCK_FONTS")) GTEST_SKIP() << "the fonts as installed";
  PangoLayout* latin = fonts_->LayOut(0, "H", PANGO_DIRECTION_LTR);
  PangoFont* font =
      pango_context_load_font(pango_layout_get_context(latin), pango_layout_get_font_description(latin));
  PangoFontDescription* face = pango_font_describe(font);
  EXPECT_STREQ(pango_font_description_get_family(face), "Nimbus Roman");
  pango_font_description_free(face);
  g_object_unref(font);
  g_object_unref(latin);
  int taller = 0;
  for (const ScriptCase& c : kScripts)
    if (Canvas().MeasureTextHeight(0, Wide(c.text), {0, 0, kWidth, kHeight}) > fonts_->LineHeight(0)) ++taller;
  EXPECT_GE(taller, 5);
}

// Nothing of any glyph is cut: each script drawn in exactly the rectangle
// its measures give (from its top-left corner, as wide and as tall as
// measured) comes out as it does with the whole surface to draw on. The
// fallback faces of these scripts stand taller than the named face's line
// (by far so with Nimbus Roman, the stock Debian's "Times New Roman"), and
// the measures count them.
TEST_F(PangoCanvasTest, EveryScriptIsDrawnWholeInItsMeasuredRectangle) {
  const CanvasRect surface{0, 0, kWidth, kHeight};
  for (const ScriptCase& c : kScripts)
    for (const FontId font : {0, kStringFontCount - 1, kLabelFont}) {
      SCOPED_TRACE(std::string(c.script) + " in font " + std::to_string(font));
      const PackText text = Wide(c.text);
      const int width = Canvas().MeasureText(font, text, surface);
      const int height = Canvas().MeasureTextHeight(font, text, surface);
      EXPECT_GE(height, fonts_->LineHeight(font));
      EXPECT_EQ(Canvas().MeasureTextExtent(font, text, surface).extraHeight, height - fonts_->LineHeight(font));
      Canvas().FillBlack(surface);
      Draw(font, text, {100, 200, kWidth, kHeight});
      const std::vector<Rgb> whole = Pixels();
      Canvas().FillBlack(surface);
      Draw(font, text, {100, 200, 100 + width, 200 + height});
      EXPECT_TRUE(Pixels() == whole) << "cut at the measured rectangle";
      // And every pixel of the glyphs is there: the line drawn by Pango
      // itself, with nothing to cut it, has the same ink.
      const std::vector<std::u32string> lines = TextLines(text);
      PangoLayout* layout = fonts_->LayOut(font, Utf8(lines[0]), TextDirection(lines));
      Canvas().FillBlack(surface);
      cairo_surface_t* target =
          cairo_xlib_surface_create(display_, surface_.drawable, surface_.visual, kWidth, kHeight);
      cairo_t* cr = cairo_create(target);
      // White as a one-pixel pixmap, as the canvas gives its colours: Cairo
      // keeps a solid colour it is given for the display past its closing.
      const Pixmap whitePixel = XCreatePixmap(display_, surface_.drawable, 1, 1, static_cast<unsigned>(surface_.depth));
      GC gc = XCreateGC(display_, whitePixel, 0, nullptr);
      XSetForeground(display_, gc, WhitePixel(display_, DefaultScreen(display_)));
      XFillRectangle(display_, whitePixel, gc, 0, 0, 1, 1);
      XFreeGC(display_, gc);
      cairo_surface_t* white = cairo_xlib_surface_create(display_, whitePixel, surface_.visual, 1, 1);
      cairo_pattern_t* source = cairo_pattern_create_for_surface(white);
      cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
      cairo_set_source(cr, source);
      cairo_move_to(cr, 100, 400);
      pango_cairo_show_layout(cr, layout);
      cairo_destroy(cr);
      cairo_pattern_destroy(source);
      cairo_surface_destroy(white);
      XFreePixmap(display_, whitePixel);
      cairo_surface_flush(target);
      cairo_surface_destroy(target);
      g_object_unref(layout);
      const Ink drawn = InkOf(whole), unclipped = InkOf(Pixels());
      EXPECT_EQ(drawn.bottom - drawn.top, unclipped.bottom - unclipped.top);
      EXPECT_EQ(drawn.right - drawn.left, unclipped.right - unclipped.left);
      EXPECT_EQ(Lit(whole), Lit(Pixels()));
    }
}

// A line is as tall as what is drawn on it, and no taller than the named
// face's line when that holds it all: lines of several scripts follow one
// another each where a text of that one line alone would stand, so they
// never overlap; a Latin line is the named face's height.
TEST_F(PangoCanvasTest, LinesAreAsTallAsWhatIsDrawnOnThem) {
  const CanvasRect surface{0, 0, kWidth, kHeight};
  for (const PackText& latin : {PackText("Hxg"), Wide(u"Hxg")})
    EXPECT_EQ(Canvas().MeasureTextHeight(0, latin, surface), fonts_->LineHeight(0));
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.script);
    const std::u16string lines[] = {std::u16string(c.text), u"Hxg", std::u16string(c.text)};
    const PackText text = Wide(lines[0] + u"\n" + lines[1] + u"\r\n" + lines[2]);
    int sum = 0;
    Canvas().FillBlack(surface);
    for (const std::u16string& line : lines) {
      // One line at a time, each where the text's line stands; the text's
      // own direction is its first line's.
      Draw(0, Wide(line), {100, 100 + sum, kWidth, kHeight});
      sum += Canvas().MeasureTextHeight(0, Wide(line), surface);
    }
    EXPECT_EQ(Canvas().MeasureTextHeight(0, text, surface), sum);
    const std::vector<Rgb> apart = Pixels();
    Canvas().FillBlack(surface);
    Draw(0, text, {100, 100, kWidth, kHeight});
    if (!c.rightToLeft) {
      EXPECT_TRUE(Pixels() == apart) << "the lines stand where each alone would";
    }
  }
}

// --- Drawing ---

// Lines follow one another a font's height apart (ascent plus descent), a
// little more than the character height the layout spaces its items by.
TEST_F(PangoCanvasTest, LinesAreAFontsHeightApart) {
  for (const FontId font : {0, 7, kStringFontCount - 1, kLabelFont, kTitleFont, kCreditsFont}) {
    Canvas().FillBlack({0, 0, kWidth, kHeight});
    const int pixels = FontPixelHeight(FontPoints(font), kDpi);
    const int line = fonts_->LineHeight(font);
    EXPECT_GE(line, pixels) << font;
    EXPECT_LE(line, pixels * 5 / 4 + 1) << font;

    Draw(font, "H\r\nH\nH", {40, 30, kWidth, kHeight});
    const std::vector<std::pair<int, int>> rows = InkRows(Pixels());
    ASSERT_EQ(rows.size(), 3u) << font;
    EXPECT_EQ(rows[1].first - rows[0].first, line) << font;
    EXPECT_EQ(rows[2].first - rows[1].first, line) << font;
    // The first line hangs from the rectangle's top: its capitals start
    // within the font's internal leading.
    EXPECT_GE(rows[0].first, 30) << font;
    EXPECT_LT(rows[0].first, 30 + line - pixels + pixels / 3 + 2) << font;
  }
}

TEST_F(PangoCanvasTest, TextStartsAtTheTopLeftAndIsCutAtTheEdges) {
  Draw(0, "Hello, world", {100, 200, kWidth, kHeight});
  Ink ink = InkOf(Pixels());
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.left, 100);
  EXPECT_LE(ink.left, 104);
  EXPECT_GE(ink.top, 200);
  EXPECT_LE(ink.right - 100 + 1, Measure(0, "Hello, world") + 2);

  Canvas().FillBlack({0, 0, kWidth, kHeight});
  Draw(0, "Hello, world\nsecond line", {100, 200, 150, 220});
  ink = InkOf(Pixels());
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.left, 100);
  EXPECT_LT(ink.right, 150);
  EXPECT_GE(ink.top, 200);
  EXPECT_LT(ink.bottom, 220);
}

// Glyphs take the colour asked for (their solid parts exactly), text is
// drawn on a transparent background, and what was there stays.
TEST_F(PangoCanvasTest, TextTakesTheColourOnATransparentBackground) {
  const Rgb yellow{255, 255, 85}, grey{160, 160, 164};
  XSetForeground(display_, gc_, 0x0000AA);
  XFillRectangle(display_, surface_.drawable, gc_, 0, 0, 300, 100);
  Draw(0, "IIII", {10, 10, kWidth, kHeight}, yellow);
  Draw(0, "IIII", {10, 300, kWidth, kHeight}, grey);
  const std::vector<Rgb> pixels = Pixels();
  std::map<std::uint32_t, int> upper, lower;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb p = At(pixels, x, y);
      (y < 200 ? upper : lower)[(p.r << 16) | (p.g << 8) | p.b]++;
    }
  EXPECT_GT(upper[0xFFFF55], 100);
  EXPECT_GT(lower[0xA0A0A4], 20);
  EXPECT_GT(upper[0x0000AA], 300 * 100 - 2000);  // the blue around the glyphs is untouched
  EXPECT_EQ(At(pixels, 299, 99), (Rgb{0, 0, 0xAA}));
}

// A 24-bit bottom-up bitmap file of the given rows (top row first).
std::string BitmapFile(const std::vector<std::vector<Rgb>>& rows) {
  // The rows must not be empty and must all be as long as the first.
  const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows[0].size());
  // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and become (9 + 3) / 4 * 4
  // = 12.
  const int stride = (width * 3 + 3) / 4 * 4;
  std::string pixels;
  for (int y = height - 1; y >= 0; --y) {
    std::string line;
    for (const Rgb& p : rows[y]) line += {static_cast<char>(p.b), static_cast<char>(p.g), static_cast<char>(p.r)};
    line.resize(stride, '\0');
    pixels += line;
  }
  // The numbers of the format are little-endian; writing them byte by byte keeps the result the
  // same on any host.
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  std::string info = u32(40) + u32(width) + u32(height) + u16(1) + u16(24) + u32(0) +
                     u32(static_cast<std::uint32_t>(pixels.size())) + u32(2835) + u32(2835) + u32(0) + u32(0);
  // The pixels start after the 14-byte file header and the 40-byte info header, at 54. For
  // kPicture, two rows of 12 bytes make a file of 78.
  const std::uint32_t offset = 14 + static_cast<std::uint32_t>(info.size());
  return "BM" + u32(offset + static_cast<std::uint32_t>(pixels.size())) + u32(0) + u32(offset) + info + pixels;
}

// No pixel is black, so InkOf finds the whole picture, and colours with three different channels
// would show up a swap of red and blue or of the rows.
const std::vector<std::vector<Rgb>> kPicture = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                                {{42, 63, 170}, {255, 255, 255}, {1, 2, 3}}};

TEST_F(PangoCanvasTest, BitmapFilesAreCopiedPixelForPixel) {
  TempDir dir;
  const std::string path = dir.File("picture.bmp");
  TempDir::Write(path, BitmapFile(kPicture));

  int width = 0, height = 0;
  BitmapFileMeasurer measurer;
  ASSERT_TRUE(measurer.Measure(PackText(std::string_view(path)), width, height));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);

  Canvas().DrawImageFile(PackText(std::string_view(path)), 500, 400);
  const std::vector<Rgb> pixels = Pixels();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(pixels, 500 + x, 400 + y), kPicture[y][x]) << x << "," << y;
  Ink ink = InkOf(pixels);
  EXPECT_EQ(ink.left, 500);
  EXPECT_EQ(ink.top, 400);
  EXPECT_EQ(ink.right, 502);
  EXPECT_EQ(ink.bottom, 401);
}

TEST_F(PangoCanvasTest, FilesThatAreNoBitmapsDrawAndMeasureNothing) {
  TempDir dir;
  TempDir::Write(dir.File("text.bmp"), "this is not a picture");
  std::string cut = BitmapFile(kPicture);
  cut.resize(40);
  TempDir::Write(dir.File("cut.bmp"), cut);
  for (const std::string& path : {dir.File("missing.bmp"), dir.File("text.bmp"), dir.File("cut.bmp"),
                                  dir.path().string()}) {
    int width = -1, height = -1;
    BitmapFileMeasurer measurer;
    EXPECT_FALSE(measurer.Measure(PackText(std::string_view(path)), width, height)) << path;
    Canvas().DrawImageFile(PackText(std::string_view(path)), 10, 10);
  }
  EXPECT_TRUE(InkOf(Pixels()).empty());
}

TEST_F(PangoCanvasTest, TheLogoIsCopiedFromTheServerAtEachPlace) {
  TempDir dir;
  TempDir::Write(dir.File("logo.bmp"), BitmapFile(kPicture));
  std::optional<DecodedBitmap> bitmap = LoadBitmapFile(PackText(std::string_view(dir.File("logo.bmp"))));
  ASSERT_TRUE(bitmap);
  X11Pixmap logo(surface_, gc_, *bitmap);
  EXPECT_EQ(logo.width(), 3);
  EXPECT_EQ(logo.height(), 2);
  {
    PangoCanvas canvas = Canvas(&logo);
    canvas.DrawLogo(0, 0);
    canvas.DrawLogo(kWidth - 3, kHeight - 2);
  }
  const std::vector<Rgb> pixels = Pixels();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(At(pixels, x, y), kPicture[y][x]);
      EXPECT_EQ(At(pixels, kWidth - 3 + x, kHeight - 2 + y), kPicture[y][x]);
    }
}

}  // namespace
