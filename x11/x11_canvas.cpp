/*
 * Draws and measures text and bitmaps on an X drawable. TextLines decodes and splits a text,
 * TextDirection picks one reading direction for it, and each line then passes through Utf8, LayOut
 * and BoxOf; drawing and measuring share this path, so their line heights agree. X11Fonts opens
 * faces on demand and keeps them with their metrics, waiting first for the thread that loads
 * fontconfig. Bitmaps are decoded to RGB rows and turned into pixels of the visual's format, put
 * either straight on the drawable or into a server pixmap for later copying.
 */
#include "x11/x11_canvas.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <cairo-xlib.h>
#include <fontconfig/fontconfig.h>

#include "display/layout.h"
#include "display/title_logo.h"
#include "pack/bitmap_file.h"
#include "pack/code_page.h"
#include "platform/plain_file.h"

namespace {

// Each face first, then its metric-compatible stand-in, so that the layout
// comes out as it does with the named faces; fontconfig's fallback fills in
// the characters both lack.
constexpr const char* kStringFamilies = "Times New Roman,Liberation Serif";
constexpr const char* kTitleFamilies = "Arial,Liberation Sans";

// Rounds to the nearest pixel, at 1024 units a pixel: 1535 gives 1 and 1536 gives 2.
int Pixels(int pangoUnits) { return PANGO_PIXELS(pangoUnits); }

// One channel of a TrueColor pixel: its mask's shift and width.
struct Channel {
  int shift = 0;
  int bits = 0;
  explicit Channel(unsigned long mask) {
    // A zero mask has no set bit to stop at, so the first loop below would never end.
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
    // Fits the 8-bit value to the channel's width, keeping its high bits: the mask 0xF800 has
    // shift 11 and width 5, so 255 becomes 31 and lands as 0xF800. Channels wider than eight bits
    // get zeros at the low end.
    unsigned long v = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
    return v << shift;
  }
};

}  // namespace

int ScreenPixelsPerInch(Display* display, int screen) {
  if (const char* dpi = XGetDefault(display, "Xft", "dpi")) {
    const double value = std::atof(dpi);
    // Text that is not a number reads as 0, falls outside the range and so leads on to the
    // screen's own measurements.
    if (value >= 1 && value <= 10000) return static_cast<int>(std::lround(value));
  }
  const int millimetres = DisplayHeightMM(display, screen);
  // A screen may report no physical size; returning here also keeps the division below from
  // meeting zero.
  if (millimetres <= 0) return 96;
  // An inch is 25.4 mm: 1080 pixels over 286 mm come to 95.9, rounded to 96.
  return static_cast<int>(std::lround(DisplayHeight(display, screen) * 25.4 / millimetres));
}

int FontPoints(FontId font) {
  if (font >= 0 && font < kStringFontCount) return StringFontPoints(font);
  if (font == kLabelFont) return kLabelPoints;
  // Whatever id is left gets the credits size; Open checks the range before it asks.
  return font == kTitleFont ? kTitlePoints : kCreditsPoints;
}

FontconfigLoader::FontconfigLoader() : m_thread([] { FcInit(); }) {}

FontconfigLoader::~FontconfigLoader() {
  // FcFini must not run while the thread is still inside FcInit, and destroying a thread that was
  // not joined would end the process.
  Wait();
  FcFini();
}

void FontconfigLoader::Wait() {
  // A thread can be joined once; later calls, the destructor's among them, find nothing to join
  // and return at once.
  if (m_thread.joinable()) m_thread.join();
}

X11Fonts::X11Fonts(Display*, int, int pixelsPerInch, FontconfigLoader* loader)
    : m_nPixelsPerInch(pixelsPerInch), m_pLoader(loader) {}

X11Fonts::~X11Fonts() {
  for (Face& face : m_faces)
    if (face.description) pango_font_description_free(face.description);
  if (m_context) g_object_unref(m_context);
  if (m_fontMap) g_object_unref(m_fontMap);
  // The fonts are the process's one user of Cairo: what Cairo still keeps
  // (the fonts it holds over for reuse, each tied to the display) goes with
  // them, before the display closes, so that the display's data goes too.
  if (m_fontMap) cairo_debug_reset_static_data();
}

// Loads a face at its first request and remembers the outcome either way: bTried is set before the
// attempt, so a face that failed stays null without another search. The first call also makes the
// font map and context that all the faces share. The cache is mutable, which lets the const
// queries fill it.
const X11Fonts::Face* X11Fonts::Open(FontId font) const {
  if (font < 0 || font >= kFontIdCount) return nullptr;
  Face& face = m_faces[font];
  if (!face.bTried) {
    face.bTried = true;
    if (!m_context) {
      // The font map draws on fontconfig's configuration, so the loading thread has to finish
      // first.
      if (m_pLoader) m_pLoader->Wait();
      m_fontMap = pango_cairo_font_map_new();
      m_context = pango_font_map_create_context(m_fontMap);
      // Whole-pixel advances, as the layout's widths are counted in pixels:
      // what is measured adds up to what is drawn.
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
      pango_cairo_context_set_font_options(m_context, options);
      cairo_font_options_destroy(options);
    }
    const bool string = font < kStringFontCount || font == kLabelFont;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, string ? kStringFamilies : kTitleFamilies);
    // An absolute size is in device units times PANGO_SCALE, so a height of 20 pixels is passed as
    // 20480 and Pango does no conversion from points of its own.
    pango_font_description_set_absolute_size(
        description, FontPixelHeight(FontPoints(font), m_nPixelsPerInch) * static_cast<double>(PANGO_SCALE));
    pango_font_description_set_weight(description, font == kTitleFont ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, PANGO_STYLE_NORMAL);
    // The named face (or its stand-in) sets the line height, as it would alone.
    if (PangoFont* primary = pango_font_map_load_font(m_fontMap, m_context, description)) {
      PangoFontMetrics* metrics = pango_font_get_metrics(primary, nullptr);
      face.ascent = Pixels(pango_font_metrics_get_ascent(metrics));
      face.descent = Pixels(pango_font_metrics_get_descent(metrics));
      pango_font_metrics_unref(metrics);
      g_object_unref(primary);
      // Kept just when the font loaded: a non-null description marks the face as usable, and the
      // destructor frees it.
      face.description = description;
    } else {
      pango_font_description_free(description);
    }
  }
  return face.description ? &face : nullptr;
}

bool X11Fonts::Has(FontId font) const { return Open(font) != nullptr; }

int X11Fonts::LineHeight(FontId font) const {
  const Face* face = Open(font);
  return face ? face->ascent + face->descent : 0;
}

int X11Fonts::Ascent(FontId font) const {
  const Face* face = Open(font);
  return face ? face->ascent : 0;
}

PangoLayout* X11Fonts::LayOut(FontId font, const std::string& utf8, PangoDirection direction) const {
  const Face* face = Open(font);
  if (!face) return nullptr;
  // The context is shared by all layouts, so the direction left by the previous text has to be
  // replaced before this layout is made.
  pango_context_set_base_dir(m_context, direction);
  PangoLayout* layout = pango_layout_new(m_context);
  pango_layout_set_auto_dir(layout, FALSE);  // the whole text's direction, on each of its lines
  pango_layout_set_single_paragraph_mode(layout, TRUE);  // lines break at CR and LF only, split before
  pango_layout_set_font_description(layout, face->description);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

PangoDirection TextDirection(const std::vector<std::u32string>& lines) {
  for (const std::u32string& line : lines) {
    const std::string utf8 = Utf8(line);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const PangoDirection direction = pango_find_base_dir(utf8.data(), static_cast<int>(utf8.size()));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (direction == PANGO_DIRECTION_RTL) return PANGO_DIRECTION_RTL;
    // Any other result means the line has no strong character, as with digits or punctuation
    // alone; the next line then decides.
    if (direction == PANGO_DIRECTION_LTR) return PANGO_DIRECTION_LTR;
  }
  return PANGO_DIRECTION_LTR;
}

std::string Utf8(const std::u32string& line) {
  std::string out;
  out.reserve(line.size());
  for (char32_t c : line) {
    // Surrogates and values past the last code point have no UTF-8 form; replacing them keeps the
    // output valid for Pango.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // The top four bits go in the lead byte and two groups of six follow: U+20AC becomes E2 82
      // AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::vector<std::u32string> TextLines(const PackText& text) {
  std::u32string points;
  if (text.wide) {
    const std::u16string& u = text.units;
    for (std::size_t i = 0; i < u.size(); ++i) {
      char32_t c = u[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      points += c;
    }
  } else {
    // Plain char may be signed; without the cast, bytes from 0x80 up would turn negative before
    // the lookup.
    for (char byte : text.bytes) points += Windows1252ToUnicode(static_cast<unsigned char>(byte));
  }
  // Starting with one line means that an empty text yields one empty line, and a text that ends in
  // a break yields an empty last one.
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i] == U'\r' || points[i] == U'\n') {
      // CR LF counts as one break, so its LF is skipped here; LF CR still makes two.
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
  // The limit allows the largest accepted picture at four bytes a pixel, 256 MiB, plus 1 MiB for
  // the rest of the file.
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
  // The whole file is decoded just for its size, by the same function that DrawImageFile uses, so
  // a file that measures is one that also decodes for drawing. On failure width and height keep
  // their old values.
  std::optional<DecodedBitmap> bitmap = LoadBitmapFile(path);
  if (!bitmap) return false;
  width = bitmap->width;
  height = bitmap->height;
  return true;
}

void PutBitmap(const X11Surface& surface, GC gc, const DecodedBitmap& bitmap, Drawable target, int x, int y) {
  if (!surface.visual || surface.visual->c_class != TrueColor) return;
  // Created without data and with a line length of 0, so that Xlib works out bytes_per_line for
  // 32-bit padding; the buffer below is sized from that.
  XImage* image = XCreateImage(surface.display, surface.visual, static_cast<unsigned>(surface.depth), ZPixmap, 0,
                               nullptr, static_cast<unsigned>(bitmap.width), static_cast<unsigned>(bitmap.height),
                               32, 0);
  if (!image) return;
  // XDestroyImage releases this buffer along with the image, so it has to come from malloc rather
  // than new.
  image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * bitmap.height));
  if (!image->data) {
    XDestroyImage(image);
    return;
  }
  const Channel red(surface.visual->red_mask), green(surface.visual->green_mask), blue(surface.visual->blue_mask);
  // The pointer runs on from row to row, so rgb must hold width * height * 3 bytes with no padding
  // between rows.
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
  // The pixmap takes the surface's depth because XCopyArea, which DrawLogo uses, requires source
  // and target to have the same one.
  m_pixmap = XCreatePixmap(surface.display, surface.drawable, static_cast<unsigned>(bitmap.width),
                           static_cast<unsigned>(bitmap.height), static_cast<unsigned>(surface.depth));
  PutBitmap(surface, gc, bitmap, m_pixmap, 0, 0);
}

X11Pixmap::~X11Pixmap() {
  if (m_pixmap) XFreePixmap(m_display, m_pixmap);
}

PangoCanvas::PangoCanvas(const X11Surface& surface, GC gc, const X11Fonts& fonts, const CanvasRect& client,
                         const X11Pixmap* logo)
    : m_surface(surface), m_gc(gc), m_fonts(fonts), m_client(client), m_logo(logo) {}

void PangoCanvas::FillBlack(const CanvasRect& rect) {
  // A negative width or height would become a huge number in the unsigned casts below.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  // DrawText leaves its text colour in this same GC, so black is set again on each call.
  XSetForeground(m_surface.display, m_gc, BlackPixel(m_surface.display, m_surface.screen));
  XFillRectangle(m_surface.display, m_surface.drawable, m_gc, rect.left, rect.top,
                 static_cast<unsigned>(rect.right - rect.left), static_cast<unsigned>(rect.bottom - rect.top));
}

void PangoCanvas::SelectFont(FontId font) {
  // A font that cannot be opened leaves the earlier choice in force.
  if (m_fonts.Has(font)) m_font = font;
}

void PangoCanvas::SetTextColor(Rgb color) { m_color = color; }

void PangoCanvas::DrawText(const PackText& text, const CanvasRect& rect) {
  if (!m_fonts.Has(m_font) || rect.right <= rect.left || rect.bottom <= rect.top) return;
  // The surface spans the drawable as far as the client reaches; Cairo's
  // requests go out on the window's own connection, after what went before.
  cairo_surface_t* target = cairo_xlib_surface_create(m_surface.display, m_surface.drawable, m_surface.visual,
                                                      std::max(1, m_client.right), std::max(1, m_client.bottom));
  cairo_t* cr = cairo_create(target);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_clip(cr);
  // The colour as one pixel of the drawable's own format, repeated: Cairo
  // keeps every solid colour it is given for a display, and would hold on to
  // the display's data past its closing.
  Pixmap colourPixel = 0;
  cairo_surface_t* colour = nullptr;
  cairo_pattern_t* source = nullptr;
  if (m_surface.visual && m_surface.visual->c_class == TrueColor) {
    const Channel red(m_surface.visual->red_mask), green(m_surface.visual->green_mask),
        blue(m_surface.visual->blue_mask);
    colourPixel = XCreatePixmap(m_surface.display, m_surface.drawable, 1, 1, static_cast<unsigned>(m_surface.depth));
    XSetForeground(m_surface.display, m_gc, red.Place(m_color.r) | green.Place(m_color.g) | blue.Place(m_color.b));
    XFillRectangle(m_surface.display, colourPixel, m_gc, 0, 0, 1, 1);
    colour = cairo_xlib_surface_create(m_surface.display, colourPixel, m_surface.visual, 1, 1);
    source = cairo_pattern_create_for_surface(colour);
    cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, source);
  } else {
    // Without TrueColor masks no pixel value can be composed here, so Cairo converts the colour
    // itself.
    cairo_set_source_rgb(cr, m_color.r / 255.0, m_color.g / 255.0, m_color.b / 255.0);
  }
  const std::vector<std::u32string> lines = TextLines(text);
  const PangoDirection direction = TextDirection(lines);
  int top = rect.top;
  for (const std::u32string& line : lines) {
    // A line that starts at the bottom edge or below would be clipped whole, so the remaining
    // lines need no layout.
    if (top >= rect.bottom) break;
    // An empty line has nothing to shape and takes the face's plain height, as it does in
    // MeasureTextExtent.
    if (line.empty()) {
      top += m_fonts.LineHeight(m_font);
      continue;
    }
    PangoLayout* layout = m_fonts.LayOut(m_font, Utf8(line), direction);
    const LineBox box = BoxOf(m_font, layout);
    // Pango places a layout by its top, so its own baseline offset is taken off to bring the
    // baseline to top + above: with above 18 and a layout baseline of 15, the layout starts 3
    // pixels below top.
    cairo_move_to(cr, rect.left + box.indent, top + box.above - Pixels(pango_layout_get_baseline(layout)));
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    top += box.above + box.below;
  }
  // The context and the pattern hold references to the surfaces they use, so they are released
  // before the pixmap that backs the colour is freed.
  cairo_destroy(cr);
  if (source) cairo_pattern_destroy(source);
  if (colour) cairo_surface_destroy(colour);
  if (colourPixel) XFreePixmap(m_surface.display, colourPixel);
  // Pushes out whatever Cairo still holds back, so that X requests made after this call are drawn
  // after the text.
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
}

PangoCanvas::LineBox PangoCanvas::BoxOf(FontId font, PangoLayout* layout) const {
  PangoRectangle ink{}, logical{};
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  const int baseline = Pixels(pango_layout_get_baseline(layout));
  const int ascent = m_fonts.Ascent(font);
  // Starting from the face's own ascent and descent means the steps below can raise a line above
  // LineHeight but never shrink it. Pango's extents count y downwards from the layout's top, so
  // subtracting from the baseline turns them into distances from it.
  LineBox box{ascent, m_fonts.LineHeight(font) - ascent, logical.width};
  box.above = std::max(box.above, baseline - logical.y);
  box.below = std::max(box.below, logical.y + logical.height - baseline);
  // A line of spaces has no ink, and its empty rectangle must not affect the box.
  if (ink.width > 0 && ink.height > 0) {
    box.above = std::max(box.above, baseline - ink.y);
    box.below = std::max(box.below, ink.y + ink.height - baseline);
    box.width = std::max(box.width, ink.x + ink.width);
    // A glyph that reaches left of the line's start (a j's tail) moves the
    // line right by as much.
    box.indent = std::max(0, -ink.x);
    // With ink from -2, 30 wide, and a logical width of 27, the width is first max(27, 28) = 28;
    // the indent of 2 then makes it 30, the full span of the ink.
    box.width += box.indent;
  }
  return box;
}

Canvas::TextExtent PangoCanvas::MeasureTextExtent(FontId font, const PackText& text, const CanvasRect&) {
  if (!m_fonts.Has(font)) return {};
  const std::vector<std::u32string> lines = TextLines(text);
  const PangoDirection direction = TextDirection(lines);
  // Pango's units hold widths far beyond the 16 bits of a glyph advance.
  TextExtent extent;
  int height = 0;
  for (const std::u32string& line : lines) {
    if (line.empty()) {
      height += m_fonts.LineHeight(font);
      continue;
    }
    PangoLayout* layout = m_fonts.LayOut(font, Utf8(line), direction);
    const LineBox box = BoxOf(font, layout);
    g_object_unref(layout);
    extent.width = std::max(extent.width, box.width);
    // The same step by which DrawText moves down, so a rectangle of the measured height holds
    // every line.
    height += box.above + box.below;
  }
  // Counts just what goes beyond one plain line: three lines of 20 pixels give 60 - 20 = 40, and a
  // single one gives 0. MeasureTextHeight adds that one line back.
  extent.extraHeight = height - m_fonts.LineHeight(font);
  return extent;
}

int PangoCanvas::MeasureText(FontId font, const PackText& text, const CanvasRect& rect) {
  return MeasureTextExtent(font, text, rect).width;
}

int PangoCanvas::MeasureTextHeight(FontId font, const PackText& text, const CanvasRect& rect) {
  if (!m_fonts.Has(font)) return 0;
  return MeasureTextExtent(font, text, rect).extraHeight + m_fonts.LineHeight(font);
}

void PangoCanvas::DrawImageFile(const PlatformPath& path, int x, int y) {
  // The file is read and decoded anew on each call; one that does not load leaves the drawable as
  // it was.
  if (std::optional<DecodedBitmap> bitmap = LoadBitmapFile(path))
    PutBitmap(m_surface, m_gc, *bitmap, m_surface.drawable, x, y);
}

void PangoCanvas::DrawLogo(int x, int y) {
  // Both a missing logo and a default-made X11Pixmap, whose handle is 0, draw nothing.
  if (!m_logo || !m_logo->handle()) return;
  // The copy takes place within the X server, so redrawing the logo sends no pixels over the
  // connection.
  XCopyArea(m_surface.display, m_logo->handle(), m_surface.drawable, m_gc, 0, 0,
            static_cast<unsigned>(m_logo->width()), static_cast<unsigned>(m_logo->height()), x, y);
}
