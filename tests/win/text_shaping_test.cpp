// Text in every script on GDI, as the session draws it: glyphs from a face
// that has them (no missing-glyph boxes), right-to-left order, shaping, and
// Latin text drawn and measured by DrawText exactly as before.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/gdi_canvas_win.h"
#include "display/layout.h"
#include "display/title_logo.h"
#include "framework/text_shaping_win.h"
#include "tests/support/script_samples.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 200;
constexpr int kDpi = 96;

// A font as the session window makes its fonts.
HFONT SessionFont(int points, const char* face, int weight = FW_NORMAL) {
  return CreateFontA(-FontPixelHeight(points, kDpi), 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                     CLIP_TT_ALWAYS, DEFAULT_QUALITY, 4, face);
}

class TextShapingTest : public testing::Test {
 protected:
  void SetUp() override {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_.Attach(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    pixels_ = static_cast<const std::uint32_t*>(bits);
    dc_.SelectBitmap(bitmap_.GetSafeHandle());
    for (int i = 0; i < kStringFontCount; ++i) fonts_[i] = SessionFont(StringFontPoints(i), "Times New Roman");
    fonts_[kLabelFont] = SessionFont(kLabelPoints, "Times New Roman");
    fonts_[kTitleFont] = SessionFont(kTitlePoints, "Arial", FW_BOLD);
    fonts_[kCreditsFont] = SessionFont(kCreditsPoints, "Arial");
    dc_.SelectFont(fonts_[0]);
  }

  void Clear() { std::fill_n(const_cast<std::uint32_t*>(pixels_), kWidth * kHeight, 0u); }
  void Draw(FontId font, const PackText& text, int x, int y) {
    GdiFlush();
    const CanvasRect area{0, 0, kWidth, kHeight};
    GdiCanvas canvas(dc_, nullptr, fonts_, nullptr, nullptr, &area);
    canvas.SelectFont(font);
    canvas.SetTextColor({255, 255, 255});
    canvas.DrawText(text, {x, y, kWidth, kHeight});
    GdiFlush();
  }
  int Measure(FontId font, const PackText& text) {
    const CanvasRect area{0, 0, kWidth, kHeight};
    GdiCanvas canvas(dc_, nullptr, fonts_, nullptr, nullptr, &area);
    return canvas.MeasureText(font, text, area);
  }
  // The lit pixels, as (x, y) pairs, and their bounds.
  std::vector<std::pair<int, int>> Ink() const {
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (pixels_[y * kWidth + x] & 0xFFFFFF) ink.emplace_back(x, y);
    return ink;
  }

  // The fonts and the bitmap outlive the device context they are selected into.
  struct OwnedFonts : WindowFonts {
    ~OwnedFonts() {
      for (HFONT font : *this)
        if (font) DeleteObject(font);
    }
  };
  OwnedFonts fonts_{};
  CBitmap bitmap_;
  CMemoryDC dc_{nullptr};
  const std::uint32_t* pixels_ = nullptr;
};

// Every run of every script is drawn in a face that has its glyphs: none is
// the face's missing glyph, in the string sizes and the title's face.
TEST_F(TextShapingTest, EveryRunHasRealGlyphs) {
  for (const ScriptCase& c : kScripts)
    for (const FontId font : {0, kStringFontCount - 1, kTitleFont}) {
      dc_.SelectFont(fonts_[font]);
      EXPECT_TRUE(NeedsShaping(dc_, c.text)) << c.script;
      const ShapedLine line(dc_, c.text, FirstStrongIsRightToLeft(c.text));
      ASSERT_FALSE(line.Runs().empty()) << c.script;
      int chars = 0;
      for (const ShapedRun& run : line.Runs()) {
        chars += run.charCount;
        EXPECT_FALSE(run.glyphs.empty()) << c.script << " run at " << run.firstChar;
        for (WORD glyph : run.glyphs) {
          EXPECT_NE(glyph, run.missingGlyph) << c.script << " run at " << run.firstChar;
          EXPECT_NE(glyph, 0xFFFF) << c.script;
        }
      }
      EXPECT_EQ(chars, static_cast<int>(c.text.size())) << c.script;
      EXPECT_GT(line.Width(), 0) << c.script;
    }
}

// The run that holds the first character stands at the right end of a
// right-to-left line and at the left end of a left-to-right one.
TEST_F(TextShapingTest, RightToLeftTextStartsAtTheRight) {
  for (const ScriptCase& c : kScripts) {
    EXPECT_EQ(FirstStrongIsRightToLeft(c.text), c.rightToLeft) << c.script;
    const ShapedLine line(dc_, c.text, c.rightToLeft);
    int x = 0;
    for (const ShapedRun& run : line.Runs()) {
      if (run.firstChar == 0) {
        if (c.rightToLeft)
          EXPECT_EQ(x + run.width, line.Width()) << c.script;
        else
          EXPECT_EQ(x, 0) << c.script;
      }
      x += run.width;
    }
  }
  EXPECT_FALSE(FirstStrongIsRightToLeft(u"123 - the sun"));
  EXPECT_TRUE(FirstStrongIsRightToLeft(u"123 - שלום"));
}

// Drawn as measured, on the canvas: the ink starts at the rectangle's left
// and ends within the measured width; and it is not the missing-glyph box
// that the face draws for a character nobody has.
TEST_F(TextShapingTest, EveryScriptIsDrawnAsMeasuredAndNotAsBoxes) {
  Clear();
  Draw(0, PackText::Wide(u"\uFFFF\uFFFF\uFFFF"), 10, 10);
  const std::vector<std::pair<int, int>> boxes = Ink();
  for (const ScriptCase& c : kScripts) {
    Clear();
    const int width = Measure(0, PackText::Wide(c.text));
    Draw(0, PackText::Wide(c.text), 10, 10);
    const std::vector<std::pair<int, int>> ink = Ink();
    ASSERT_FALSE(ink.empty()) << c.script;
    int left = kWidth, right = 0;
    for (auto [x, y] : ink) left = std::min(left, x), right = std::max(right, x);
    EXPECT_GE(left, 6) << c.script;
    EXPECT_LE(left, 10 + width / 4) << c.script;
    EXPECT_LE(right, 10 + width + 4) << c.script;
    EXPECT_GE(right, 10 + width - width / 4) << c.script;
    EXPECT_NE(ink, boxes) << c.script;
  }
}

// Latin, Greek and Cyrillic text keeps GDI's plain drawing: it is measured
// exactly as DrawText measures it, in every font.
TEST_F(TextShapingTest, LatinGreekAndCyrillicKeepDrawText) {
  const std::u16string_view texts[] = {u"the sun rises", u"ο ήλιος ανατέλλει", u"солнце встаёт", u"A && B"};
  for (std::u16string_view text : texts)
    for (int font = 0; font < kFontIdCount; ++font) {
      dc_.SelectFont(fonts_[font]);
      EXPECT_FALSE(NeedsShaping(dc_, text));
      RECT r{0, 0, kWidth, kHeight};
      DrawTextW(dc_, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &r,
                DT_LEFT | DT_TOP | DT_NOPREFIX | DT_CALCRECT);
      EXPECT_EQ(Measure(font, PackText::Wide(text)), r.right - r.left);
    }
}

// Lines of shaped text stand one after the other, each as tall as what is
// drawn on it (the fallback face's line, here taller than the selected
// face's), each right to left when the text's first strong character is.
TEST_F(TextShapingTest, ShapedLinesAreAsTallAsWhatIsDrawnOnThem) {
  const FontId font = kStringFontCount - 1;
  dc_.SelectFont(fonts_[font]);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc_, &metrics);
  const ShapedLine sun(dc_, u"太阳", false);
  EXPECT_GE(sun.Height(), metrics.tmHeight);
  Clear();
  Draw(font, PackText::Wide(u"太阳\n太阳"), 0, 0);
  std::vector<int> rows;
  for (auto [x, y] : Ink()) rows.push_back(y);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  ASSERT_FALSE(rows.empty());
  // Two bands of ink, one line height apart.
  int gapAt = 0;
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i] > rows[i - 1] + 1) gapAt = rows[i];
  EXPECT_EQ(gapAt - rows.front(), sun.Height());

  // Lines of several scripts stand each where a text of that one line alone
  // would, so they never overlap; the text is as tall as they are together.
  const CanvasRect area{0, 0, kWidth, kHeight};
  for (const ScriptCase& c : kScripts) {
    if (c.rightToLeft) continue;  // a line alone would read left to right
    SCOPED_TRACE(c.script);
    const std::u16string lines[] = {std::u16string(c.text), u"Hxg", std::u16string(c.text)};
    Clear();
    int sum = 0;
    for (const std::u16string& line : lines) {
      Draw(font, PackText::Wide(line), 10, 10 + sum);
      GdiCanvas canvas(dc_, nullptr, fonts_, nullptr, nullptr, &area);
      sum += canvas.MeasureTextHeight(font, PackText::Wide(line), area);
    }
    const std::vector<std::pair<int, int>> apart = Ink();
    const PackText text = PackText::Wide(lines[0] + u"\n" + lines[1] + u"\r\n" + lines[2]);
    {
      GdiCanvas canvas(dc_, nullptr, fonts_, nullptr, nullptr, &area);
      EXPECT_EQ(canvas.MeasureTextHeight(font, text, area), sum);
    }
    Clear();
    Draw(font, text, 10, 10);
    EXPECT_EQ(Ink(), apart);
  }
}

// Nothing of any glyph is cut: each script drawn in exactly the rectangle
// its measures give (from its top-left corner, as wide and as tall as
// measured) has the ink of the same line drawn with nothing to cut it.
// Under Wine the fallback faces of most scripts stand taller than the
// selected face (Liberation Serif for "Times New Roman").
TEST_F(TextShapingTest, EveryScriptIsDrawnWholeInItsMeasuredRectangle) {
  const CanvasRect area{0, 0, kWidth, kHeight};
  int taller = 0;
  for (const ScriptCase& c : kScripts)
    for (const FontId font : {0, kStringFontCount - 1, kLabelFont}) {
      SCOPED_TRACE(std::string(c.script) + " in font " + std::to_string(font));
      const PackText text = PackText::Wide(c.text);
      int width = 0, height = 0;
      {
        GdiCanvas canvas(dc_, nullptr, fonts_, nullptr, nullptr, &area);
        width = canvas.MeasureText(font, text, area);
        height = canvas.MeasureTextHeight(font, text, area);
        EXPECT_EQ(canvas.MeasureTextExtent(font, text, area).width, width);
      }
      dc_.SelectFont(fonts_[font]);
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc_, &metrics);
      EXPECT_GE(height, metrics.tmHeight);
      if (height > metrics.tmHeight) ++taller;

      Clear();
      const ShapedLine line(dc_, c.text, c.rightToLeft);
      const RECT everywhere{0, 0, kWidth, kHeight};
      const int mode = SetBkMode(dc_, TRANSPARENT);
      const COLORREF colour = ::SetTextColor(dc_, RGB(255, 255, 255));
      line.Draw(dc_, 10, 40, everywhere);
      ::SetTextColor(dc_, colour);
      SetBkMode(dc_, mode);
      GdiFlush();
      const std::vector<std::pair<int, int>> unclipped = Ink();
      ASSERT_FALSE(unclipped.empty());
      Clear();
      GdiFlush();
      {
        GdiCanvas canvas(dc_, nullptr, fonts_, nullptr, nullptr, &area);
        canvas.SelectFont(font);
        canvas.SetTextColor({255, 255, 255});
        canvas.DrawText(text, {10, 40, 10 + width, 40 + height});
      }
      GdiFlush();
      EXPECT_EQ(Ink(), unclipped) << "cut at the measured rectangle";
    }
  EXPECT_GE(taller, 5);
}

// When none of the system's faces for a script is installed, any installed
// face that covers the characters is found.
TEST_F(TextShapingTest, AnyInstalledFaceThatCoversTheScriptIsFound) {
  for (const ScriptCase& c : kScripts) {
    if (c.text.find(u' ') != std::u16string_view::npos) continue;  // whole words only
    EXPECT_FALSE(FacesCovering(dc_, c.text, {}).empty()) << c.script;
  }
  EXPECT_FALSE(FacesCovering(dc_, u"ดวงอาทิตย์", {}).empty());
  HFONT label = fonts_[kLabelFont];
  EXPECT_EQ(FallbackFontFor(dc_, label, u"the sun"), nullptr);
  EXPECT_NE(FallbackFontFor(dc_, label, u"太陽"), nullptr);
}

// An empty text measures nothing wide and one line high, as an empty line
// of any text does.
TEST_F(TextShapingTest, AnEmptyTextIsOneEmptyLine) {
  const CanvasRect area{0, 0, kWidth, kHeight};
  GdiCanvas canvas(dc_, nullptr, fonts_, nullptr, nullptr, &area);
  for (const PackText& empty : {PackText(""), PackText::Wide(u"")}) {
    EXPECT_EQ(canvas.MeasureText(kLabelFont, empty, area), 0);
    EXPECT_EQ(canvas.MeasureTextHeight(0, empty, area), canvas.MeasureTextHeight(0, PackText("x"), area));
    EXPECT_EQ(canvas.MeasureTextExtent(0, empty, area).extraHeight, 0);
  }
}

// A block pushed against the right edge keeps all its ink on screen, as
// the left edge does: each script (twice, in an area 50 pixels wider, so
// that the random x of 0.298 of the width pushes it left) draws in the area
// as it does with room to its right.
TEST_F(TextShapingTest, ABlockAtTheRightEdgeKeepsItsInkOnScreen) {
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.script);
    const PackText string = PackText::Wide(std::u16string(c.text) + u" " + std::u16string(c.text));
    const PackText partner("x"), none;
    const int width = Measure(0, string) + 50;
    ASSERT_LT(width, kWidth);
    const CanvasRect area{0, 0, width, kHeight};
    Clear();
    GdiFlush();
    int x = 0, top = 0;
    {
      GdiCanvas canvas(dc_, nullptr, fonts_, nullptr, nullptr, &area);
      PairLayout layout;
      SetUpLayout(layout, area, kDpi, none, none, canvas);
      layout.m_nClientHeight = 60;  // the block at the top of the bitmap
      RandomSource random(-1);
      LayoutPair(layout, {string, partner, none, 0, 0}, canvas, random);
      ASSERT_EQ(layout.m_nFontIndex, 0);
      ASSERT_EQ(layout.m_nBlockX + canvas.MeasureText(0, string, area), width) << "pushed left to the edge";
      canvas.SelectFont(0);
      canvas.SetTextColor({255, 255, 255});
      canvas.DrawText(string, layout.m_rcText);
      x = layout.m_rcText.left;
      top = layout.m_rcText.top;
    }
    GdiFlush();
    const std::vector<std::pair<int, int>> inArea = Ink();
    Clear();
    Draw(0, string, x, top);
    EXPECT_EQ(Ink(), inArea) << "cut at the right edge";
  }
}

// The settings dialog's fields draw a text in one face: the dialog's, or
// where it lacks characters the fallback face, which must then have them
// all. Every script the session draws, and the Devanagari of a learner's
// pack, get a face that draws every character with a real glyph.
TEST_F(TextShapingTest, TheDialogsFieldsGetAFaceForEveryScript) {
  HFONT dialog = CreateFontA(-MulDiv(8, kDpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
  std::vector<std::u16string_view> texts;
  for (const ScriptCase& c : kScripts) texts.push_back(c.text);
  texts.push_back(u"क्षत्रिय");
  for (std::u16string_view text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    HFONT face = FallbackFontFor(dc_, dialog, text);
    if (!face) face = dialog;
    dc_.SelectFont(face);
    // Shaped in that one face, nothing falls back further or is missing.
    const ShapedLine line(dc_, text, FirstStrongIsRightToLeft(text));
    for (const ShapedRun& run : line.Runs()) {
      EXPECT_EQ(run.font, face) << "run at " << run.firstChar;
      for (WORD glyph : run.glyphs) EXPECT_NE(glyph, run.missingGlyph) << "run at " << run.firstChar;
    }
  }
  dc_.SelectFont(fonts_[0]);
  DeleteObject(dialog);
}

}  // namespace
