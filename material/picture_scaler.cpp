#include "material/picture_scaler.h"

#include <algorithm>
#include <cstddef>

PictureScaler::PictureScaler(int fromWidth, int fromHeight, int toWidth, int toHeight, RgbPixels& out)
    : fromWidth_(fromWidth), fromHeight_(fromHeight), toWidth_(toWidth), toHeight_(toHeight), out_(out),
      across_(static_cast<std::size_t>(toWidth) * 3), current_(across_.size()), next_(across_.size()) {
  out_.width = toWidth;
  out_.height = toHeight;
  out_.rgb.assign(static_cast<std::size_t>(toWidth) * static_cast<std::size_t>(toHeight) * 3, 0);
}

void PictureScaler::AddRow(const unsigned char* rgb) {
  if (done()) return;
  // Across: source pixel x covers units [x * toWidth, (x + 1) * toWidth) and
  // the result's pixel c covers [c * fromWidth, (c + 1) * fromWidth); since
  // the result is no wider, a source pixel falls in one or two of them.
  std::fill(across_.begin(), across_.end(), 0);
  const std::uint32_t unitsFrom = static_cast<std::uint32_t>(toWidth_), unitsTo = static_cast<std::uint32_t>(fromWidth_);
  std::uint64_t start = 0, edge = unitsTo;
  std::size_t column = 0;
  for (int x = 0; x < fromWidth_; ++x, rgb += 3, start += unitsFrom) {
    std::uint32_t* sum = &across_[3 * column];
    const std::uint64_t end = start + unitsFrom;
    if (end <= edge) {
      sum[0] += rgb[0] * unitsFrom, sum[1] += rgb[1] * unitsFrom, sum[2] += rgb[2] * unitsFrom;
      if (end == edge && column + 1 < static_cast<std::size_t>(toWidth_)) ++column, edge += unitsTo;
      continue;
    }
    const auto left = static_cast<std::uint32_t>(edge - start), right = unitsFrom - left;
    sum[0] += rgb[0] * left, sum[1] += rgb[1] * left, sum[2] += rgb[2] * left;
    ++column, edge += unitsTo;
    sum += 3;
    sum[0] += rgb[0] * right, sum[1] += rgb[1] * right, sum[2] += rgb[2] * right;
  }
  // Down: the same between this row and the result's rows.
  const std::uint64_t rowFrom = static_cast<std::uint64_t>(toHeight_), rowTo = static_cast<std::uint64_t>(fromHeight_);
  const std::uint64_t top = static_cast<std::uint64_t>(rowsIn_) * rowFrom, bottom = top + rowFrom;
  const std::uint64_t rowEdge = static_cast<std::uint64_t>(rowsOut_ + 1) * rowTo;
  const std::uint64_t upper = std::min(bottom, rowEdge) - top, lower = rowFrom - upper;
  for (std::size_t i = 0; i < across_.size(); ++i) current_[i] += across_[i] * upper;
  if (lower)
    for (std::size_t i = 0; i < across_.size(); ++i) next_[i] += across_[i] * lower;
  ++rowsIn_;
  if (bottom >= rowEdge) {
    PutRow();
    current_.swap(next_);
    std::fill(next_.begin(), next_.end(), 0);
  }
}

void PictureScaler::PutRow() {
  if (rowsOut_ >= toHeight_) return;
  // Each pixel of the result sums fromWidth x fromHeight units.
  const std::uint64_t units = static_cast<std::uint64_t>(fromWidth_) * static_cast<std::uint64_t>(fromHeight_);
  unsigned char* to = out_.rgb.data() + static_cast<std::size_t>(rowsOut_) * static_cast<std::size_t>(toWidth_) * 3;
  for (std::size_t i = 0; i < current_.size(); ++i) to[i] = static_cast<unsigned char>((current_[i] + units / 2) / units);
  ++rowsOut_;
}
