#pragma once
// The canvas on an X window: text through Pango on Cairo (the faces the
// session names, with the metric-compatible Liberation Serif and Liberation
// Sans standing in where they are missing; fontconfig's fallback per
// character for what those faces lack, HarfBuzz's shaping and bidirectional
// order), Windows bitmaps read by pack/bitmap_file and put with
// XPutImage. A canvas is
// made for one drawing operation on surfaces and fonts that the window owns.
//
// Text is drawn as the session's canvas contract asks: from the top-left
// corner of a rectangle, cut at its edges, lines broken only at CR, LF and
// CR LF. Each line is as high as the named face (ascent plus descent), or as
// what is drawn on it where that is taller (a fallback face's runs, any
// glyph's ink), with its baseline lowered as far as its tallest glyph needs;
// a text is as wide as its widest line's advances, or its ink where that
// reaches further, and a line whose first glyph reaches left of the
// rectangle starts as much further right. So nothing drawn is cut. A text whose first strong
// character is right-to-left reads right to left on every line. 8-bit pack
// text is Windows-1252, wide text UTF-16.
#include <X11/Xlib.h>
#include <pango/pangocairo.h>

#include <array>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display/canvas.h"
#include "pack/image_name.h"

// What is drawn on: a window (or pixmap) with its visual.
struct X11Surface {
  Display* display = nullptr;
  int screen = 0;
  Drawable drawable = 0;
  Visual* visual = nullptr;
  Colormap colormap = 0;
  int depth = 0;
};

// The screen's resolution in pixels per inch: the Xft.dpi resource when it
// is set, else the screen's size in pixels over its size in millimetres.
int ScreenPixelsPerInch(Display* display, int screen);

// Loads fontconfig's configuration on a thread of its own from the start of
// the program: reading it takes longer than connecting to the display and
// reading the pack, which go on meanwhile. The fonts wait for it. It is
// released when the loader goes, which must be after the display has closed.
class FontconfigLoader {
 public:
  FontconfigLoader();
  ~FontconfigLoader();
  FontconfigLoader(const FontconfigLoader&) = delete;
  FontconfigLoader& operator=(const FontconfigLoader&) = delete;
  void Wait();

 private:
  std::thread m_thread;
};

// The size in points of the font with this id.
int FontPoints(FontId font);

// The session's fonts by FontId: the string sizes and the label in "Times
// New Roman", the title lines (bold) and the logo lines in "Arial", sized in
// points at the given resolution. Each is opened when first used, so that
// the title does not wait for the fonts of the pairs. One set of fonts at a
// time, destroyed before its display closes: it owns the process's Cairo.
class X11Fonts {
 public:
  // loader: the configuration being loaded, or null when it is not.
  X11Fonts(Display* display, int screen, int pixelsPerInch, FontconfigLoader* loader = nullptr);
  ~X11Fonts();
  X11Fonts(const X11Fonts&) = delete;
  X11Fonts& operator=(const X11Fonts&) = delete;

  // False for an id out of range (or when fontconfig finds no font at all).
  bool Has(FontId font) const;
  // The named face's ascent plus descent: the height of a line that holds
  // nothing taller.
  int LineHeight(FontId font) const;
  int Ascent(FontId font) const;

  // One line of text laid out in the font (no line breaks in it), in the
  // given reading direction; the caller unrefs it. Null for an unknown font.
  PangoLayout* LayOut(FontId font, const std::string& utf8, PangoDirection direction) const;

 private:
  struct Face {
    bool bTried = false;
    PangoFontDescription* description = nullptr;
    int ascent = 0;
    int descent = 0;
  };
  const Face* Open(FontId font) const;

  int m_nPixelsPerInch;
  FontconfigLoader* m_pLoader;
  mutable PangoFontMap* m_fontMap = nullptr;
  mutable PangoContext* m_context = nullptr;
  mutable std::array<Face, kFontIdCount> m_faces{};
};

// The reading direction of a text: right to left when its first strong
// character is right-to-left (Hebrew, Arabic...), else left to right.
PangoDirection TextDirection(const std::vector<std::u32string>& lines);

// A line in UTF-8, as Pango takes it.
std::string Utf8(const std::u32string& line);

// Text as the lines DrawText draws, in Unicode code points: 8-bit text read as
// Windows-1252, UTF-16 with unpaired surrogates as U+FFFD.
std::vector<std::u32string> TextLines(const PackText& text);

// A bitmap file decoded to 8-bit RGB rows, top row first.
struct DecodedBitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};
std::optional<DecodedBitmap> LoadBitmapFile(const PlatformPath& path);

// Measures pair images by decoding them.
class BitmapFileMeasurer final : public ImageMeasurer {
 public:
  bool Measure(const PlatformPath& path, int& width, int& height) override;
};

// A decoded bitmap kept on the server, for the logo drawn again and again.
class X11Pixmap {
 public:
  X11Pixmap() = default;
  X11Pixmap(const X11Surface& surface, GC gc, const DecodedBitmap& bitmap);
  ~X11Pixmap();
  X11Pixmap(const X11Pixmap&) = delete;
  X11Pixmap& operator=(const X11Pixmap&) = delete;

  Pixmap handle() const { return m_pixmap; }
  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  Display* m_display = nullptr;
  Pixmap m_pixmap = 0;
  int m_width = 0;
  int m_height = 0;
};

// Puts the bitmap's pixels at (x, y) of the surface, unscaled. Nothing is
// drawn on visuals other than TrueColor.
void PutBitmap(const X11Surface& surface, GC gc, const DecodedBitmap& bitmap, Drawable target, int x, int y);

class PangoCanvas : public Canvas {
 public:
  // client: the window's client rectangle as the window knows it now.
  PangoCanvas(const X11Surface& surface, GC gc, const X11Fonts& fonts, const CanvasRect& client,
              const X11Pixmap* logo);
  PangoCanvas(const PangoCanvas&) = delete;
  PangoCanvas& operator=(const PangoCanvas&) = delete;

  CanvasRect ClientRect() override { return m_client; }
  void FillBlack(const CanvasRect& rect) override;
  void SelectFont(FontId font) override;
  void SetTextColor(Rgb color) override;
  void DrawText(const PackText& text, const CanvasRect& rect) override;
  int MeasureText(FontId font, const PackText& text, const CanvasRect& rect) override;
  int MeasureTextHeight(FontId font, const PackText& text, const CanvasRect& rect) override;
  TextExtent MeasureTextExtent(FontId font, const PackText& text, const CanvasRect& rect) override;
  void DrawImageFile(const PlatformPath& path, int x, int y) override;
  void DrawLogo(int x, int y) override;

 private:
  // One line of text as drawn: how far it reaches above and below its
  // baseline and how wide it is, the named face's line or the layout's
  // runs and ink, whichever is more; how far right of the rectangle's left
  // edge it starts, so that no ink falls left of it.
  struct LineBox {
    int above = 0;
    int below = 0;
    int width = 0;
    int indent = 0;
  };
  LineBox BoxOf(FontId font, PangoLayout* layout) const;

  const X11Surface& m_surface;
  GC m_gc;
  const X11Fonts& m_fonts;
  CanvasRect m_client;
  const X11Pixmap* m_logo;
  FontId m_font = 0;
  Rgb m_color{};
};
