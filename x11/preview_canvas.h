#pragma once
// The canvas of a session in a preview-sized window: the window's canvas,
// with each pair picture drawn at its size in the preview (the size the
// ScaledImageMeasurer gave the layout) instead of its own. Everything else
// goes to the window's canvas as it is.
#include "display/canvas.h"
#include "x11/x11_canvas.h"

class PreviewCanvas final : public Canvas {
 public:
  // scale: the window's preview scale (display/preview_scale.h).
  PreviewCanvas(Canvas& inner, const X11Surface& surface, GC gc, int scale)
      : m_inner(inner), m_surface(surface), m_gc(gc), m_nScale(scale) {}

  CanvasRect ClientRect() override { return m_inner.ClientRect(); }
  void FillBlack(const CanvasRect& rect) override { m_inner.FillBlack(rect); }
  void SelectFont(FontId font) override { m_inner.SelectFont(font); }
  void SetTextColor(Rgb color) override { m_inner.SetTextColor(color); }
  void DrawText(const PackText& text, const CanvasRect& rect) override { m_inner.DrawText(text, rect); }
  int MeasureText(FontId font, const PackText& text, const CanvasRect& rect) override {
    return m_inner.MeasureText(font, text, rect);
  }
  int MeasureTextHeight(FontId font, const PackText& text, const CanvasRect& rect) override {
    return m_inner.MeasureTextHeight(font, text, rect);
  }
  TextExtent MeasureTextExtent(FontId font, const PackText& text, const CanvasRect& rect) override {
    return m_inner.MeasureTextExtent(font, text, rect);
  }
  void DrawImageFile(const PlatformPath& path, int x, int y) override;
  void DrawLogo(int x, int y) override { m_inner.DrawLogo(x, y); }

 private:
  Canvas& m_inner;
  const X11Surface& m_surface;
  GC m_gc;
  int m_nScale;
};
