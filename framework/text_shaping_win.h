#pragma once
// Text in every script on GDI: Uniscribe itemises a line into runs of one
// script and one direction, shapes each run (Arabic joining, Indic conjuncts,
// Thai marks) and orders the runs for display; characters the selected face
// lacks are drawn in a fallback face at the same height, chosen as Windows
// itself would (the system's face for the script where it is installed, any
// installed face that covers them otherwise). A line is shaped once and then
// measured and drawn from the same glyphs.
#include <windows.h>
#include <usp10.h>

#include <string>
#include <string_view>
#include <vector>

// True when the text's first strong character is right-to-left (Hebrew,
// Arabic...): the text is then laid out right to left, every line of it.
bool FirstStrongIsRightToLeft(std::u16string_view text);

// True when the font selected into dc cannot draw the text as GDI's plain
// text calls do: a complex script, a right-to-left text, a character outside
// the Basic Multilingual Plane, or one the face has no glyph for. Text that
// needs none of this keeps GDI's plain drawing and measuring.
bool NeedsShaping(HDC dc, std::u16string_view text);

// One run of a shaped line: characters of one script and direction drawn in
// one face.
struct ShapedRun {
  HFONT font = nullptr;  // the line's face or a fallback face
  SCRIPT_ANALYSIS analysis{};
  int firstChar = 0;  // in the line's UTF-16 units
  int charCount = 0;
  std::vector<WORD> glyphs;
  std::vector<int> advances;
  std::vector<GOFFSET> offsets;
  int width = 0;
  int ascent = 0;      // of the run's face
  int descent = 0;
  WORD missingGlyph = 0;  // the face's glyph for characters it lacks
};

// One line (no line breaks), shaped in the font selected into dc and its
// fallback faces. The runs are in display order, left to right.
//
// The line's box holds all it draws: as tall as the selected face's line
// (ascent plus descent) or as its runs' faces and its glyphs' ink where
// they reach further above or below the baseline (a fallback face taller
// than the selected one, marks stacked over a letter); as wide as its
// advances or its ink where that reaches further right; and indented where
// a glyph reaches left of the line's start.
class ShapedLine {
 public:
  ShapedLine(HDC dc, std::u16string_view line, bool rightToLeft);
  ShapedLine(const ShapedLine&) = delete;
  ShapedLine& operator=(const ShapedLine&) = delete;

  // The sum of the runs' advances.
  int Width() const { return m_nWidth; }
  int BoxWidth() const { return m_nBoxWidth; }
  int Height() const { return m_nAbove + m_nBelow; }
  const std::vector<ShapedRun>& Runs() const { return m_runs; }
  // Draws the line in its box, whose top-left corner is at (x, top): the
  // runs on one baseline, cut at clip; colour and background mode are the
  // device context's.
  void Draw(HDC dc, int x, int top, const RECT& clip) const;

 private:
  void ShapeItem(HDC dc, std::u16string_view line, const SCRIPT_ITEM& item, int itemEnd);
  void AddRun(HDC dc, HFONT font, std::u16string_view line, int first, int count, SCRIPT_ANALYSIS analysis);
  void MeasureBox(HDC dc);

  HFONT m_hFont;  // the face selected into the device context
  int m_nAbove = 0;  // from the box's top to the baseline
  int m_nBelow = 0;  // from the baseline to the box's bottom
  int m_nIndent = 0;
  int m_nWidth = 0;
  int m_nBoxWidth = 0;
  std::vector<ShapedRun> m_runs;
};

// The installed face that draws the text when the face of font lacks some
// of its characters, as a font of the same height and weight (owned by the
// process, kept until it ends); null when font has them all.
HFONT FallbackFontFor(HDC dc, HFONT font, std::u16string_view text);

// The names of the installed faces that cover every character of the text
// (surrogate pairs aside), looked up among the given names first, then among
// every installed face; the first is the one fallback takes.
std::vector<std::wstring> FacesCovering(HDC dc, std::u16string_view text, const std::vector<std::wstring>& preferred);
