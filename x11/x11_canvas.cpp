#include "x11/x11_canvas.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "display/layout.h"
#include "display/title_logo.h"
#include "pack/bitmap_file.h"
#include "pack/code_page.h"
#include "platform/plain_file.h"

namespace {

// Each face first, then its metric-compatible stand-in, so that the layout
// comes out as it does with the named faces.
constexpr const char* kStringFace = "Times New Roman";
constexpr const char* kStringStandIn = "Liberation Serif";
constexpr const char* kTitleFace = "Arial";
constexpr const char* kTitleStandIn = "Liberation Sans";

XftFont* OpenFont(Display* display, int screen, const char* face, const char* standIn, int pixels, bool bold) {
  return XftFontOpen(display, screen, XFT_FAMILY, XftTypeString, face, XFT_FAMILY, XftTypeString, standIn,
                     XFT_PIXEL_SIZE, XftTypeDouble, static_cast<double>(pixels), XFT_WEIGHT, XftTypeInteger,
                     bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, XFT_SLANT, XftTypeInteger, XFT_SLANT_ROMAN,
                     nullptr);
}

// One channel of a TrueColor pixel: its mask's shift and width.
struct Channel {
  int shift = 0;
  int bits = 0;
  explicit Channel(unsigned long mask) {
    if (!mask) return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  unsigned long Place(unsigned char value) const {
    unsigned long v = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
    return v << shift;
  }
};

}  // namespace

int ScreenPixelsPerInch(Display* display, int screen) {
  if (const char* dpi = XGetDefault(display, "Xft", "dpi")) {
    const double value = std::atof(dpi);
    if (value >= 1 && value <= 10000) return static_cast<int>(std::lround(value));
  }
  const int millimetres = DisplayHeightMM(display, screen);
  if (millimetres <= 0) return 96;
  return static_cast<int>(std::lround(DisplayHeight(display, screen) * 25.4 / millimetres));
}

int FontPoints(FontId font) {
  if (font >= 0 && font < kStringFontCount) return StringFontPoints(font);
  if (font == kLabelFont) return kLabelPoints;
  return font == kTitleFont ? kTitlePoints : kCreditsPoints;
}

FontconfigLoader::FontconfigLoader() : m_thread([] { FcInit(); }) {}

FontconfigLoader::~FontconfigLoader() {
  Wait();
  FcFini();
}

void FontconfigLoader::Wait() {
  if (m_thread.joinable()) m_thread.join();
}

X11Fonts::X11Fonts(Display* display, int screen, int pixelsPerInch, FontconfigLoader* loader)
    : m_display(display), m_nScreen(screen), m_nPixelsPerInch(pixelsPerInch), m_pLoader(loader) {}

XftFont* X11Fonts::Get(FontId font) const {
  if (font < 0 || font >= kFontIdCount) return nullptr;
  if (!m_bTried[font]) {
    m_bTried[font] = true;
    if (m_pLoader) m_pLoader->Wait();
    const bool string = font < kStringFontCount || font == kLabelFont;
    m_fonts[font] = OpenFont(m_display, m_nScreen, string ? kStringFace : kTitleFace,
                             string ? kStringStandIn : kTitleStandIn,
                             FontPixelHeight(FontPoints(font), m_nPixelsPerInch), font == kTitleFont);
  }
  return m_fonts[font];
}

X11Fonts::~X11Fonts() {
  for (XftFont* font : m_fonts)
    if (font) XftFontClose(m_display, font);
}

int X11Fonts::LineHeight(FontId font) const {
  XftFont* f = Get(font);
  return f ? f->ascent + f->descent : 0;
}

std::vector<std::u32string> TextLines(const PackText& text) {
  std::u32string points;
  if (text.wide) {
    const std::u16string& u = text.units;
    for (std::size_t i = 0; i < u.size(); ++i) {
      char32_t c = u[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      points += c;
    }
  } else {
    for (char byte : text.bytes) points += Windows1252ToUnicode(static_cast<unsigned char>(byte));
  }
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i] == U'\r' || points[i] == U'\n') {
      if (points[i] == U'\r' && i + 1 < points.size() && points[i + 1] == U'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += points[i];
    }
  }
  return lines;
}

// Windows bitmaps only, from plain files only (a FIFO or a device named
// .bmp is never waited on), of at most 64 million pixels.
std::optional<DecodedBitmap> LoadBitmapFile(const PlatformPath& path) {
  constexpr std::int64_t kMostPixels = 64ll * 1024 * 1024;
  if (path.wide) return std::nullopt;  // native paths are bytes
  Bytes file;
  if (ReadPlainFile(path.bytes, file, static_cast<std::uint64_t>(kMostPixels) * 4 + (1 << 20)) != FileCause::none)
    return std::nullopt;
  RgbPixels pixels;
  std::string problem;
  if (!DecodeBitmapFile(file, kMostPixels, pixels, problem)) return std::nullopt;
  DecodedBitmap bitmap;
  bitmap.width = pixels.width;
  bitmap.height = pixels.height;
  bitmap.rgb = std::move(pixels.rgb);
  return bitmap;
}

bool BitmapFileMeasurer::Measure(const PlatformPath& path, int& width, int& height) {
  std::optional<DecodedBitmap> bitmap = LoadBitmapFile(path);
  if (!bitmap) return false;
  width = bitmap->width;
  height = bitmap->height;
  return true;
}

void PutBitmap(const X11Surface& surface, GC gc, const DecodedBitmap& bitmap, Drawable target, int x, int y) {
  if (!surface.visual || surface.visual->c_class != TrueColor) return;
  XImage* image = XCreateImage(surface.display, surface.visual, static_cast<unsigned>(surface.depth), ZPixmap, 0,
                               nullptr, static_cast<unsigned>(bitmap.width), static_cast<unsigned>(bitmap.height),
                               32, 0);
  if (!image) return;
  image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * bitmap.height));
  if (!image->data) {
    XDestroyImage(image);
    return;
  }
  const Channel red(surface.visual->red_mask), green(surface.visual->green_mask), blue(surface.visual->blue_mask);
  const unsigned char* p = bitmap.rgb.data();
  for (int row = 0; row < bitmap.height; ++row)
    for (int column = 0; column < bitmap.width; ++column, p += 3)
      XPutPixel(image, column, row, red.Place(p[0]) | green.Place(p[1]) | blue.Place(p[2]));
  XPutImage(surface.display, target, gc, image, 0, 0, x, y, static_cast<unsigned>(bitmap.width),
            static_cast<unsigned>(bitmap.height));
  XDestroyImage(image);  // frees the pixels too
}

X11Pixmap::X11Pixmap(const X11Surface& surface, GC gc, const DecodedBitmap& bitmap)
    : m_display(surface.display), m_width(bitmap.width), m_height(bitmap.height) {
  m_pixmap = XCreatePixmap(surface.display, surface.drawable, static_cast<unsigned>(bitmap.width),
                           static_cast<unsigned>(bitmap.height), static_cast<unsigned>(surface.depth));
  PutBitmap(surface, gc, bitmap, m_pixmap, 0, 0);
}

X11Pixmap::~X11Pixmap() {
  if (m_pixmap) XFreePixmap(m_display, m_pixmap);
}

XftCanvas::XftCanvas(const X11Surface& surface, GC gc, XftDraw* draw, const X11Fonts& fonts,
                     const CanvasRect& client, const X11Pixmap* logo)
    : m_surface(surface), m_gc(gc), m_draw(draw), m_fonts(fonts), m_client(client), m_logo(logo) {}

XftCanvas::~XftCanvas() {
  if (m_bColor) XftColorFree(m_surface.display, m_surface.visual, m_surface.colormap, &m_color);
}

void XftCanvas::FillBlack(const CanvasRect& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  XSetForeground(m_surface.display, m_gc, BlackPixel(m_surface.display, m_surface.screen));
  XFillRectangle(m_surface.display, m_surface.drawable, m_gc, rect.left, rect.top,
                 static_cast<unsigned>(rect.right - rect.left), static_cast<unsigned>(rect.bottom - rect.top));
}

void XftCanvas::SelectFont(FontId font) {
  if (m_fonts.Get(font)) m_font = font;
}

void XftCanvas::SetTextColor(Rgb color) {
  if (m_bColor) XftColorFree(m_surface.display, m_surface.visual, m_surface.colormap, &m_color);
  const XRenderColor wanted{static_cast<unsigned short>(color.r * 257), static_cast<unsigned short>(color.g * 257),
                            static_cast<unsigned short>(color.b * 257), 0xFFFF};
  m_bColor = XftColorAllocValue(m_surface.display, m_surface.visual, m_surface.colormap, &wanted, &m_color);
}

void XftCanvas::DrawText(const PackText& text, const CanvasRect& rect) {
  XftFont* font = m_fonts.Get(m_font);
  if (!font || !m_bColor || rect.right <= rect.left || rect.bottom <= rect.top) return;
  XRectangle clip{static_cast<short>(rect.left), static_cast<short>(rect.top),
                  static_cast<unsigned short>(std::min(rect.right - rect.left, 0xFFFF)),
                  static_cast<unsigned short>(std::min(rect.bottom - rect.top, 0xFFFF))};
  XftDrawSetClipRectangles(m_draw, 0, 0, &clip, 1);
  const int lineHeight = m_fonts.LineHeight(m_font);
  int top = rect.top;
  for (const std::u32string& line : TextLines(text)) {
    if (top >= rect.bottom) break;
    if (!line.empty())
      XftDrawString32(m_draw, &m_color, font, rect.left, top + font->ascent,
                      reinterpret_cast<const FcChar32*>(line.data()), static_cast<int>(line.size()));
    top += lineHeight;
  }
  XftDrawSetClip(m_draw, nullptr);
}

int XftCanvas::MeasureText(FontId font, const PackText& text, const CanvasRect&) {
  XftFont* f = m_fonts.Get(font);
  if (!f) return 0;
  // Xft reports an advance in 16 bits; a long line is measured in pieces,
  // whose advances add up (Xft does not kern).
  constexpr std::size_t kPiece = 256;
  long widest = 0;
  for (const std::u32string& line : TextLines(text)) {
    long width = 0;
    for (std::size_t at = 0; at < line.size(); at += kPiece) {
      XGlyphInfo extents{};
      XftTextExtents32(m_surface.display, f, reinterpret_cast<const FcChar32*>(line.data() + at),
                       static_cast<int>(std::min(kPiece, line.size() - at)), &extents);
      width += extents.xOff;
    }
    widest = std::max(widest, width);
  }
  return static_cast<int>(std::min<long>(widest, INT_MAX));
}

// Every line, empty ones too, takes one line height, as DrawText lays them out.
int XftCanvas::MeasureTextHeight(FontId font, const PackText& text, const CanvasRect&) {
  return static_cast<int>(TextLines(text).size()) * m_fonts.LineHeight(font);
}

void XftCanvas::DrawImageFile(const PlatformPath& path, int x, int y) {
  if (std::optional<DecodedBitmap> bitmap = LoadBitmapFile(path))
    PutBitmap(m_surface, m_gc, *bitmap, m_surface.drawable, x, y);
}

void XftCanvas::DrawLogo(int x, int y) {
  if (!m_logo || !m_logo->handle()) return;
  XCopyArea(m_surface.display, m_logo->handle(), m_surface.drawable, m_gc, 0, 0,
            static_cast<unsigned>(m_logo->width()), static_cast<unsigned>(m_logo->height()), x, y);
}
