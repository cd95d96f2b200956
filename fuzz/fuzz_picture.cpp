// Fuzz target for picture conversion, the code that meets every stranger's
// picture: any bytes either become a 24-bit bitmap file that fits the box,
// or fail with a problem in words; nothing is read out of bounds, nothing
// crashes, and no picture takes longer than its work limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "material/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes picture(data, data + size);
  const PictureBox box{64, 48};
  Bytes bitmap;
  std::string problem;
  if (!ConvertPicture(picture, box, bitmap, problem)) {
    if (problem.empty()) std::abort();
    return 0;
  }
  if (bitmap.size() < 54 || bitmap[0] != 'B' || bitmap[1] != 'M') std::abort();
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bitmap[at] | bitmap[at + 1] << 8 | bitmap[at + 2] << 16 | bitmap[at + 3] << 24);
  };
  const std::uint32_t width = u32(18), height = u32(22);
  if (width < 1 || height < 1 || width > 64 || height > 48) std::abort();
  if (bitmap.size() != 54 + ((width * 3 + 3) & ~3u) * height) std::abort();
  return 0;
}
