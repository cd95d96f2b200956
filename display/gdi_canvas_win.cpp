#include "display/gdi_canvas_win.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/text_shaping_win.h"

#include "platform/wide_path_win.h"
#include "res/resource.h"

namespace {

// Top-left, no prefix processing, lines broken only at line breaks.
constexpr UINT kTextFormat = DT_LEFT | DT_TOP | DT_NOPREFIX;

RECT ToRect(const CanvasRect& r) { return {r.left, r.top, r.right, r.bottom}; }

int DrawPackText(CDC& dc, const PackText& text, RECT* rect, UINT format) {
  if (text.wide)
    return dc.DrawTextW(reinterpret_cast<const wchar_t*>(text.units.data()), static_cast<int>(text.units.size()),
                        rect, format);
  return dc.DrawTextA(text.bytes.data(), static_cast<int>(text.bytes.size()), rect, format);
}

// The lines of wide text, broken at CR, LF and CR LF as DrawText breaks them.
std::vector<std::u16string_view> WideLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  return lines;
}

// Wide text that GDI's plain calls would draw with boxes, unshaped or in
// the wrong order goes through Uniscribe and the fallback faces; the rest,
// and all 8-bit text, is drawn and measured by DrawText as ever.
bool Shaped(HDC dc, const PackText& text) { return text.wide && NeedsShaping(dc, text.units); }

}  // namespace

HBITMAP LoadBitmapFile(const PlatformPath& path) {
  constexpr UINT kFlags = LR_LOADFROMFILE | LR_CREATEDIBSECTION;
  if (path.wide) {
    std::wstring name(path.units.begin(), path.units.end());
    return static_cast<HBITMAP>(LoadImageW(nullptr, name.c_str(), IMAGE_BITMAP, 0, 0, kFlags));
  }
  return static_cast<HBITMAP>(LoadImageA(nullptr, path.bytes.c_str(), IMAGE_BITMAP, 0, 0, kFlags));
}

HBITMAP LoadLogoBitmap(const std::string& path) {
  constexpr UINT kFlags = LR_CREATEDIBSECTION;
  if (PlainFileAtUtf8(path))
    return static_cast<HBITMAP>(
        LoadImageW(nullptr, Utf8ToWide(path).c_str(), IMAGE_BITMAP, 0, 0, kFlags | LR_LOADFROMFILE));
  return static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_LOGO), IMAGE_BITMAP, 0, 0, kFlags));
}

bool BitmapFileMeasurer::Measure(const PlatformPath& path, int& width, int& height) {
  CBitmap bitmap(LoadBitmapFile(path));
  BITMAP info{};
  if (!bitmap || !GetObjectA(bitmap.GetSafeHandle(), sizeof info, &info)) return false;
  width = info.bmWidth;
  height = info.bmHeight;
  return true;
}

GdiCanvas::GdiCanvas(CDC& dc, HWND window, const WindowFonts& fonts, HPALETTE palette, HBITMAP logo,
                     const CanvasRect* area)
    : m_dc(dc), m_hWnd(window), m_fonts(fonts), m_bPalette(palette != nullptr), m_hLogo(logo), m_pArea(area),
      m_nSavedState(::SaveDC(dc)) {
  if (area) {
    ::SetViewportOrgEx(m_dc, area->left, area->top, nullptr);
    ::IntersectClipRect(m_dc, 0, 0, area->right - area->left, area->bottom - area->top);
  }
  if (palette) m_dc.SelectAndRealizePalette(palette);
  m_dc.SetBkMode(TRANSPARENT);
}

GdiCanvas::~GdiCanvas() {
  if (m_nSavedState) ::RestoreDC(m_dc, m_nSavedState);
}

CanvasRect GdiCanvas::ClientRect() {
  if (m_pArea) return {0, 0, m_pArea->right - m_pArea->left, m_pArea->bottom - m_pArea->top};
  RECT r{};
  ::GetClientRect(m_hWnd, &r);
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return {r.left, r.top, r.right, r.bottom};
}

void GdiCanvas::FillBlack(const CanvasRect& rect) {
  CBrush black(CreateSolidBrush(RGB(0, 0, 0)));
  m_dc.FillRect(ToRect(rect), black.GetSafeHandle());
}

void GdiCanvas::SelectFont(FontId font) {
  if (font >= 0 && font < kFontIdCount && m_fonts[font]) m_dc.SelectFont(m_fonts[font]);
}

void GdiCanvas::SetTextColor(Rgb color) {
  // With a palette, match the window's palette rather than the static colours.
  m_dc.SetTextColor(m_bPalette ? PALETTERGB(color.r, color.g, color.b) : RGB(color.r, color.g, color.b));
}

void GdiCanvas::DrawText(const PackText& text, const CanvasRect& rect) {
  RECT r = ToRect(rect);
  if (!Shaped(m_dc, text)) {
    DrawPackText(m_dc, text, &r, kTextFormat);
    return;
  }
  if (r.right <= r.left || r.bottom <= r.top) return;
  const bool rightToLeft = FirstStrongIsRightToLeft(text.units);
  int top = r.top;
  for (std::u16string_view line : WideLines(text.units)) {
    if (top >= r.bottom) break;
    const ShapedLine shaped(m_dc, line, rightToLeft);
    shaped.Draw(m_dc, r.left, top, r);
    top += shaped.Height();
  }
}

GdiCanvas::TextBox GdiCanvas::Measure(FontId font, const PackText& text, const CanvasRect& rect) {
  HFONT wanted = font >= 0 && font < kFontIdCount ? m_fonts[font] : nullptr;
  HGDIOBJ previous = wanted ? ::SelectObject(m_dc, wanted) : nullptr;
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(m_dc, &metrics);
  // An empty text is one empty line: no width (DrawText would leave the
  // rectangle as it was), one line's height.
  TextBox box{0, metrics.tmHeight, metrics.tmHeight};
  if (Shaped(m_dc, text)) {
    // Each line as tall and as wide as its box: what it draws, fallback
    // faces and ink included.
    const bool rightToLeft = FirstStrongIsRightToLeft(text.units);
    box.height = 0;
    for (std::u16string_view line : WideLines(text.units)) {
      const ShapedLine shaped(m_dc, line, rightToLeft);
      box.width = std::max(box.width, shaped.BoxWidth());
      box.height += shaped.Height();
    }
  } else if (!text.empty()) {
    RECT r = ToRect(rect);
    DrawPackText(m_dc, text, &r, kTextFormat | DT_CALCRECT);
    box.width = r.right - r.left;
    box.height = r.bottom - r.top;
  }
  if (previous) ::SelectObject(m_dc, previous);
  return box;
}

int GdiCanvas::MeasureText(FontId font, const PackText& text, const CanvasRect& rect) {
  return Measure(font, text, rect).width;
}

int GdiCanvas::MeasureTextHeight(FontId font, const PackText& text, const CanvasRect& rect) {
  return Measure(font, text, rect).height;
}

Canvas::TextExtent GdiCanvas::MeasureTextExtent(FontId font, const PackText& text, const CanvasRect& rect) {
  const TextBox box = Measure(font, text, rect);
  return {box.width, std::max(0, box.height - box.lineHeight)};
}

void GdiCanvas::Blit(HBITMAP bitmap, int x, int y) {
  BITMAP info{};
  if (!GetObjectA(bitmap, sizeof info, &info)) return;
  CMemoryDC memory(m_dc);
  memory.SelectBitmap(bitmap);
  memory.SetMapMode(m_dc.GetMapMode());
  m_dc.BitBlt(x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
}

void GdiCanvas::DrawImageFile(const PlatformPath& path, int x, int y) {
  CBitmap image(LoadBitmapFile(path));  // released once the memory context has gone
  if (image) Blit(image.GetSafeHandle(), x, y);
}

void GdiCanvas::DrawLogo(int x, int y) {
  if (m_hLogo) Blit(m_hLogo, x, y);
}
