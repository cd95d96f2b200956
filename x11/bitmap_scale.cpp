/*
 * Resamples an RGB bitmap by widening its pixels to 32-bit words, letting pixman composite them
 * through a scaling transform and narrowing the result to three bytes a pixel again. An empty
 * source or a failed pixman image gives a black bitmap of the requested size, not an error.
 */
#include "x11/bitmap_scale.h"

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct ImageDeleter {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, ImageDeleter>;

}  // namespace

DecodedBitmap ScaleBitmap(const DecodedBitmap& bitmap, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (bitmap.width == width && bitmap.height == height) return bitmap;
  DecodedBitmap scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  if (bitmap.width <= 0 || bitmap.height <= 0) return scaled;

  // pixman works in the caller's memory without copying it, so source and target are declared
  // before the images and outlive them.
  std::vector<std::uint32_t> source(static_cast<std::size_t>(bitmap.width) * bitmap.height);
  for (std::size_t i = 0; i < source.size(); ++i) {
    const unsigned char* p = &bitmap.rgb[i * 3];
    // Bytes 10, 20, 30 in hex become 0xFF102030.
    source[i] = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * height);
  Image from(pixman_image_create_bits(PIXMAN_x8r8g8b8, bitmap.width, bitmap.height, source.data(),
                                      bitmap.width * 4));
  Image to(pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, target.data(), width * 4));
  if (!from || !to) return scaled;

  // The transform maps the target's pixels to the source's.
  const double scaleX = static_cast<double>(bitmap.width) / width;
  const double scaleY = static_cast<double>(bitmap.height) / height;
  pixman_transform_t transform;
  // Going from 360 to 180 pixels gives a scale of 2, so one step in the target moves two pixels in
  // the source.
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY));
  pixman_image_set_transform(from.get(), &transform);
  // Samples past the border take the nearest edge pixel; otherwise they would count as transparent
  // and darken the rim.
  pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);
  if (scaleX > 1 || scaleY > 1) {
    // Smaller: every source pixel counts (a box over the ones a target pixel covers).
    int count = 0;
    // An axis that grows while the other shrinks is held at 1. pixman allocates the table with
    // malloc and copies it into the image, so it is freed here.
    std::unique_ptr<pixman_fixed_t, void (*)(void*)> params(
        pixman_filter_create_separable_convolution(
            &count, pixman_double_to_fixed(std::max(scaleX, 1.0)), pixman_double_to_fixed(std::max(scaleY, 1.0)),
            PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4),
        free);
    if (params) pixman_image_set_filter(from.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.get(), count);
  } else {
    pixman_image_set_filter(from.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), 0, 0, 0, 0, 0, 0, width, height);

  for (std::size_t i = 0; i < target.size(); ++i) {
    unsigned char* p = &scaled.rgb[i * 3];
    p[0] = static_cast<unsigned char>(target[i] >> 16);
    p[1] = static_cast<unsigned char>(target[i] >> 8);
    p[2] = static_cast<unsigned char>(target[i]);
  }
  return scaled;
}
