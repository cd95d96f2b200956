#pragma once
// The canvas on a window's client area through GDI, and the platform's
// bitmaps of pair images, the logo and the image measurer. A canvas
// draws on a device context that its caller took for one drawing operation;
// it selects and realises the window's palette when there is one and puts
// everything back when it goes.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "display/canvas.h"
#include "framework/dc_win.h"
#include "pack/image_name.h"

// A bitmap file read through the checked bitmap reader (pack/bitmap_file.h)
// and made a device-independent section at its own size, or none when it
// does not load or the reader refuses it. The caller owns it.
HBITMAP LoadBitmapFile(const PlatformPath& path);
// The session's logo: the file at a UTF-8 path when one is there and the
// reader takes it, the program's built-in logo otherwise; colours: those its
// palette has, or 2 to the power of its bits per pixel.
HBITMAP LoadLogoBitmap(const std::string& path, std::uint64_t& colours);

// Measures pair images by loading them; each is released at once.
class BitmapFileMeasurer final : public ImageMeasurer {
 public:
  bool Measure(const PlatformPath& path, int& width, int& height) override;
};

// The window's fonts by FontId (none where a font could not be made).
using WindowFonts = std::array<HFONT, kFontIdCount>;

class GdiCanvas final : public Canvas {
 public:
  // area: the part of the client area to draw on, in client coordinates;
  // the canvas's (0, 0) is then its top-left corner, its client rectangle is
  // the area's size, and nothing is drawn outside it. None: the whole client
  // area.
  GdiCanvas(CDC& dc, HWND window, const WindowFonts& fonts, HPALETTE palette, HBITMAP logo,
            const CanvasRect* area = nullptr);
  ~GdiCanvas() override;
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  CanvasRect ClientRect() override;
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
  // The text's width and height as drawn, and one line height of the font.
  struct TextBox {
    int width = 0;
    int height = 0;
    int lineHeight = 0;
  };
  TextBox Measure(FontId font, const PackText& text, const CanvasRect& rect);
  void Blit(HBITMAP bitmap, int x, int y);

  CDC& m_dc;
  HWND m_hWnd;
  const WindowFonts& m_fonts;
  bool m_bPalette;
  HBITMAP m_hLogo;
  const CanvasRect* m_pArea;
  int m_nSavedState;  // of the device context, put back when the canvas goes
};
