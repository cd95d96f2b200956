#include "display/layout.h"

#include <algorithm>
#include <optional>

#include "platform/random_source.h"
#include "display/text_colors.h"
#include "display/text_wrap.h"

namespace {

constexpr int kImageGap = 12;        // between a top image and String #1
constexpr int kStringToLabel = 4;    // below a string, before its label
constexpr int kLabelToNext = 16;     // below a label
constexpr int kBlockSpacing = 40;    // the gaps of a block, for its height

// Widths are compared as 16-bit values; one past their range counts as the
// widest they can hold rather than wrapping round.
short Saturate16(int width) { return static_cast<short>(std::clamp(width, -32768, 32767)); }

bool ShowsImages(const PackHeader& header) { return header.imageDisplay.Equals("true"); }

// The image goes on top of String #nWhich in the run that shows it first.
bool ImageOnTop(int nWhich, const StringContext& c) {
  if (!ShowsImages(c.header)) return false;
  const PackText& placement = c.header.imagePlacement;
  if (nWhich == 1) return c.bRunA && (placement.Equals("inRunA") || placement.Equals("always"));
  return c.bRunB && (placement.Equals("inRunB") || placement.Equals("always"));
}

// The image goes below String #nWhich when it joins the other string last.
bool ImageAtBottom(int nWhich, const StringContext& c) {
  if (!ShowsImages(c.header)) return false;
  if (nWhich == 1) return c.bRunB && c.header.imagePlacement.Equals("inRunA");
  return c.bRunA && c.header.imagePlacement.Equals("inRunB");
}

// The pair's image at the block's current corner. A name that reaches no
// file in the pack's folder draws nothing.
void DrawImage(const PairLayout& layout, const PairView& pair, const StringContext& c, Canvas& canvas) {
  std::optional<PlatformPath> path = ImageFilePath(c.packDir, pair.image);
  if (path) canvas.DrawImageFile(*path, layout.m_rcText.left, layout.m_rcText.top);
}

}  // namespace

short FontPixelHeight(int points, int pixelsPerInch) { return static_cast<short>(points * pixelsPerInch / 72); }

void SetUpLayout(PairLayout& layout, const CanvasRect& client, int pixelsPerInch, const PackText& label1,
                 const PackText& label2, Canvas& canvas) {
  layout.m_rcClient = client;
  layout.m_nClientWidth = client.right - client.left;
  layout.m_nClientHeight = client.bottom - client.top;
  layout.m_nLabelHeight = FontPixelHeight(kLabelPoints, pixelsPerInch);
  const int width1 = canvas.MeasureText(kLabelFont, label1, client);
  const int width2 = canvas.MeasureText(kLabelFont, label2, client);
  layout.m_nLabelWidth = Saturate16(std::max(width1, width2));
  layout.m_nFontCount = kStringFontCount;
  for (int i = 0; i < kStringFontCount; ++i)
    layout.m_nFontHeight[i] = FontPixelHeight(StringFontPoints(i), pixelsPerInch);
}

void LayoutPair(PairLayout& layout, const PairView& pair, Canvas& canvas, RandomSource& random) {
  const int clientWidth = layout.m_nClientWidth;
  int x = static_cast<int>(random.Fraction() * clientWidth);
  bool cut1 = false, cut2 = false;
  layout.m_strShown1 = CutForDisplay(pair.string1, &cut1);
  layout.m_strShown2 = CutForDisplay(pair.string2, &cut2);
  // A string cut for being far too long fits no size: it is not measured
  // size by size. Each string's room beyond one line of its font (further
  // lines, glyphs taller than the font's) comes with its width.
  bool fits = false;
  for (int i = 0; i < layout.m_nFontCount && !cut1 && !cut2; ++i) {
    const Canvas::TextExtent e1 = canvas.MeasureTextExtent(i, layout.m_strShown1, layout.m_rcClient);
    const Canvas::TextExtent e2 = canvas.MeasureTextExtent(i, layout.m_strShown2, layout.m_rcClient);
    const short w = std::max({Saturate16(e1.width), Saturate16(e2.width), layout.m_nLabelWidth});
    if (clientWidth < x + w) x = clientWidth - w;
    if (x >= 0) {
      layout.m_nFontIndex = static_cast<short>(i);
      layout.m_nExtraHeight1 = e1.extraHeight;
      layout.m_nExtraHeight2 = e2.extraHeight;
      fits = true;
      break;
    }
    x = 0;  // too wide at this size: try the next from the left edge
  }
  if (!fits) {
    // The smallest size from the left edge, each string too wide for the
    // window broken into lines that fit it.
    x = 0;
    const int smallest = layout.m_nFontCount - 1;
    layout.m_nFontIndex = static_cast<short>(smallest);
    const int maxLines = layout.m_nClientHeight / std::max<int>(1, layout.m_nFontHeight[smallest]) + 1;
    const auto measure = [&](const PackText& line) { return canvas.MeasureText(smallest, line, layout.m_rcClient); };
    for (auto [shown, cut] : {std::pair{&layout.m_strShown1, cut1}, std::pair{&layout.m_strShown2, cut2}}) {
      if (cut || measure(*shown) > clientWidth) *shown = WrapToWidth(*shown, clientWidth, maxLines, measure);
    }
    layout.m_nExtraHeight1 = canvas.MeasureTextExtent(smallest, layout.m_strShown1, layout.m_rcClient).extraHeight;
    layout.m_nExtraHeight2 = canvas.MeasureTextExtent(smallest, layout.m_strShown2, layout.m_rcClient).extraHeight;
  }
  if (clientWidth < x + pair.imageWidth) x = clientWidth - pair.imageWidth;
  if (x < 0) x = 0;
  layout.m_nBlockX = x;

  layout.m_rcClient = canvas.ClientRect();
  canvas.FillBlack(layout.m_rcClient);

  const int clientHeight = layout.m_nClientHeight;
  int y = static_cast<int>(random.Fraction() * clientHeight);
  const int height = pair.imageHeight + 2 * (layout.m_nFontHeight[layout.m_nFontIndex] + layout.m_nLabelHeight) +
                     kBlockSpacing + layout.m_nExtraHeight1 + layout.m_nExtraHeight2;
  if (clientHeight < y + height) y = clientHeight - height;
  if (y < 0) y = 0;
  layout.m_nBlockY = y;

  layout.m_rcText = layout.m_rcClient;
  layout.m_rcText.left = x;
  layout.m_rcText.top = y;
}

void DrawString(int nWhich, PairLayout& layout, const PairView& pair, const StringContext& context,
                Canvas& canvas, RandomSource& random) {
  if (nWhich != 1 && nWhich != 2) return;
  if (ImageOnTop(nWhich, context)) {
    DrawImage(layout, pair, context, canvas);
    // In Run A the image stands apart from String #1; in Run B it touches String #2.
    MoveDown(layout.m_rcText, pair.imageHeight + (nWhich == 1 ? kImageGap : 0));
  }

  canvas.SelectFont(layout.m_nFontIndex);
  canvas.SetTextColor(nWhich == 1 ? PickTextColor1(random) : PickTextColor2(random));
  canvas.DrawText(nWhich == 1 ? layout.m_strShown1 : layout.m_strShown2, layout.m_rcText);
  MoveDown(layout.m_rcText, layout.m_nFontHeight[layout.m_nFontIndex] + kStringToLabel +
                                (nWhich == 1 ? layout.m_nExtraHeight1 : layout.m_nExtraHeight2));

  canvas.SelectFont(kLabelFont);
  canvas.SetTextColor(g_paletteEntries[kLabelColorEntry]);
  canvas.DrawText(nWhich == 1 ? context.header.label1 : context.header.label2, layout.m_rcText);
  MoveDown(layout.m_rcText, layout.m_nLabelHeight + kLabelToNext);

  if (ImageAtBottom(nWhich, context)) {
    DrawImage(layout, pair, context, canvas);
    MoveDown(layout.m_rcText, pair.imageHeight);
  }
}
