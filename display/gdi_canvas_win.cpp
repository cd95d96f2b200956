#include "display/gdi_canvas_win.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/text_shaping_win.h"
#include "pack/bitmap_file.h"

#include "platform/ansi_text_win.h"
#include "platform/wide_path_win.h"
#include "res/resource.h"

namespace {

// Top-left, no prefix processing, lines broken only at line breaks.
constexpr UINT kTextFormat = DT_LEFT | DT_TOP | DT_NOPREFIX;

RECT ToRect(const CanvasRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The length is passed explicitly, so the text needs no terminator. With DT_CALCRECT in format,
// rect is written to instead of anything being drawn.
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

namespace {

// A bitmap file's bytes, from a plain file on a disk only (a pipe or a device
// is never read), and only when it is no larger than a bitmap the session
// shows can be.
bool ReadBitmapBytes(const std::wstring& path, std::vector<unsigned char>& bytes) {
  constexpr std::uint64_t kMostBytes = static_cast<std::uint64_t>(kMostBitmapPixels) * 4 + (1 << 20);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool read = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
              static_cast<std::uint64_t>(size.QuadPart) <= kMostBytes;
  if (read) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (read && done < bytes.size()) {
      DWORD got = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
      read = ReadFile(file, bytes.data() + done, chunk, &got, nullptr) && got != 0;
      done += got;
    }
  }
  CloseHandle(file);
  return read;
}

std::wstring WidePath(const PlatformPath& path) {
  if (path.wide) return std::wstring(path.units.begin(), path.units.end());
  return AnsiToWide(path.bytes);
}

// A 24-bit section, rows from the top, of pixels the bitmap reader checked.
HBITMAP SectionOf(const RgbPixels& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pixels.width;
  info.bmiHeader.biHeight = -pixels.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) {
    if (section) DeleteObject(section);
    return nullptr;
  }
  const std::size_t stride = (static_cast<std::size_t>(pixels.width) * 3 + 3) & ~std::size_t{3};
  for (int y = 0; y < pixels.height; ++y) {
    const unsigned char* from = pixels.rgb.data() + static_cast<std::size_t>(y) * pixels.width * 3;
    unsigned char* to = static_cast<unsigned char*>(bits) + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < pixels.width; ++x, from += 3, to += 3) to[0] = from[2], to[1] = from[1], to[2] = from[0];
  }
  GdiFlush();
  return section;
}

// The bitmap file at path when the bitmap reader finds it sound (headers,
// size, where its pixels are, the file's length), or none.
HBITMAP CheckedBitmap(const std::wstring& path, std::uint32_t* paletteColours = nullptr) {
  std::vector<unsigned char> bytes;
  if (!ReadBitmapBytes(path, bytes)) return nullptr;
  BitmapFacts facts;
  RgbPixels pixels;
  std::string problem;
  if (!CheckBitmapFile(bytes, kMostBitmapPixels, facts, problem) ||
      !DecodeBitmapFile(bytes, kMostBitmapPixels, pixels, problem))
    return nullptr;
  std::vector<unsigned char>().swap(bytes);  // the file's bytes go before the section comes
  if (paletteColours) *paletteColours = facts.paletteColours;
  return SectionOf(pixels);
}

}  // namespace

HBITMAP LoadBitmapFile(const PlatformPath& path) { return CheckedBitmap(WidePath(path)); }

HBITMAP LoadLogoBitmap(const std::string& path, std::uint64_t& colours) {
  std::uint32_t paletteColours = 0;
  if (PlainFileAtUtf8(path))
    if (HBITMAP logo = CheckedBitmap(Utf8ToWide(path), &paletteColours)) {
      colours = paletteColours ? paletteColours : std::uint64_t{1} << 24;
      return logo;
    }
  HBITMAP logo = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_LOGO), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  DIBSECTION section{};
  colours = 0;
  if (logo && GetObjectA(logo, sizeof section, &section) == sizeof section)
    colours = section.dsBmih.biClrUsed ? section.dsBmih.biClrUsed : std::uint64_t{1} << section.dsBmih.biBitCount;
  return logo;
}

bool BitmapFileMeasurer::Measure(const PlatformPath& path, int& width, int& height) {
  std::vector<unsigned char> bytes;
  BitmapFacts facts;
  std::string problem;
  if (!ReadBitmapBytes(WidePath(path), bytes) || !CheckBitmapFile(bytes, kMostBitmapPixels, facts, problem))
    return false;
  width = facts.width;
  height = facts.height;
  return true;
}

GdiCanvas::GdiCanvas(CDC& dc, HWND window, const WindowFonts& fonts, HPALETTE palette, HBITMAP logo,
                     const CanvasRect* area)
    : m_dc(dc), m_hWnd(window), m_fonts(fonts), m_bPalette(palette != nullptr), m_hLogo(logo), m_pArea(area),
      m_nSavedState(::SaveDC(dc)) {
  // The origin moves first because the clip rectangle is given in logical coordinates. An area of
  // (100, 50, 300, 200) puts the canvas's (0, 0) at client (100, 50) and clips to 200 by 150.
  if (area) {
    ::SetViewportOrgEx(m_dc, area->left, area->top, nullptr);
    ::IntersectClipRect(m_dc, 0, 0, area->right - area->left, area->bottom - area->top);
  }
  if (palette) m_dc.SelectAndRealizePalette(palette);
  m_dc.SetBkMode(TRANSPARENT);
}

GdiCanvas::~GdiCanvas() {
  // SaveDC returns 0 when it fails, and then there is no state to restore.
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
  // An index out of range or a font that could not be made leaves the current font selected.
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
  // BitBlt takes the source's size in the memory context's own units, so both contexts must use
  // one mapping mode for the copy to stay unscaled.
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
