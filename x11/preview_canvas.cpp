/*
 * Below scale 1000 a picture file is loaded, shrunk and put straight on the surface's drawable,
 * bypassing the inner canvas.
 */
#include "x11/preview_canvas.h"

#include "display/preview_scale.h"
#include "x11/bitmap_scale.h"

void PreviewCanvas::DrawImageFile(const PlatformPath& path, int x, int y) {
  if (m_nScale >= 1000) {
    m_inner.DrawImageFile(path, x, y);
    return;
  }
  std::optional<DecodedBitmap> bitmap = LoadBitmapFile(path);
  // A picture that fails to load is skipped silently, leaving what was drawn there.
  if (!bitmap) return;
  const ScaledSize size = ScaleSize(bitmap->width, bitmap->height, m_nScale);
  PutBitmap(m_surface, m_gc, ScaleBitmap(*bitmap, size.width, size.height), m_surface.drawable, x, y);
}
