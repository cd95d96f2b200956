/*
 * Works out the sizes for small windows and high resolutions in integer arithmetic. PreviewScale
 * turns the window's size into a factor in thousandths, which the font resolution and the picture
 * sizes are multiplied by. LogoSize instead takes the resolution already scaled and limits the
 * result to the window. The roundings of sizes all go through Scaled.
 */
#include "display/preview_scale.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kWhole = 1000;
constexpr int kBundledLogoWidth = 360;
constexpr int kBundledLogoInset = 12;

// Adding half the denominator rounds to nearest: a logo 50 wide gets an inset of (50 * 12 + 180) /
// 360 = 2. Zero or less gives 0, but a positive value never vanishes. The denominator must be
// positive.
int Scaled(int value, std::int64_t numerator, std::int64_t denominator) {
  if (value <= 0) return 0;
  const std::int64_t scaled = (static_cast<std::int64_t>(value) * numerator + denominator / 2) / denominator;
  return static_cast<int>(std::clamp<std::int64_t>(scaled, 1, INT32_MAX));
}

}  // namespace

int PreviewScale(int clientWidth, int clientHeight) {
  if (clientWidth >= kPreviewWidthBelow && clientHeight >= kPreviewHeightBelow) return kWhole;
  // Rounded down: 152 x 112 gives 237 by width and 233 by height, so the scale is 233.
  const int byWidth = static_cast<int>(std::int64_t{std::max(clientWidth, 0)} * kWhole / kPreviewWidthBelow);
  const int byHeight = static_cast<int>(std::int64_t{std::max(clientHeight, 0)} * kWhole / kPreviewHeightBelow);
  return std::clamp(std::min(byWidth, byHeight), 1, kWhole);
}

int ScaledPixelsPerInch(int pixelsPerInch, int scale) { return std::max(1, Scaled(pixelsPerInch, scale, kWhole)); }

ScaledSize ScaleSize(int width, int height, int scale) {
  return {Scaled(width, scale, kWhole), Scaled(height, scale, kWhole)};
}

ScaledSize LogoSize(int bitmapWidth, int bitmapHeight, int fontPixelsPerInch, int clientWidth, int clientHeight) {
  if (bitmapWidth <= 0 || bitmapHeight <= 0) return {};
  // The ratio is kept as a fraction and compared by cross-multiplying, so nothing is rounded
  // before the end. The height test sees the ratio the width test left and can only lower it. A
  // 360 x 240 bitmap at 192 per inch in a 640 x 480 window would be 720 wide, so the ratio becomes
  // 640/360 and the size 640 x 427.
  std::int64_t numerator = fontPixelsPerInch;
  std::int64_t denominator = kLogoPixelsPerInch;
  // No wider and no taller than the window.
  if (clientWidth > 0 && bitmapWidth * numerator > std::int64_t{clientWidth} * denominator) {
    numerator = clientWidth;
    denominator = bitmapWidth;
  }
  if (clientHeight > 0 && bitmapHeight * numerator > std::int64_t{clientHeight} * denominator) {
    numerator = clientHeight;
    denominator = bitmapHeight;
  }
  ScaledSize size{Scaled(bitmapWidth, numerator, denominator), Scaled(bitmapHeight, numerator, denominator)};
  if (clientWidth > 0) size.width = std::min(size.width, clientWidth);
  if (clientHeight > 0) size.height = std::min(size.height, clientHeight);
  return size;
}

int LogoLinesInset(int logoWidth) { return Scaled(logoWidth, kBundledLogoInset, kBundledLogoWidth); }

bool ScaledImageMeasurer::Measure(const PlatformPath& path, int& width, int& height) {
  // On failure width and height stay as the inner measurer left them, unscaled.
  if (!m_inner.Measure(path, width, height)) return false;
  const ScaledSize size = ScaleSize(width, height, m_nScale);
  width = size.width;
  height = size.height;
  return true;
}
