#pragma once
// A picture scaled down as its rows come, from the top, so that a decoder
// never holds it whole: each pixel of the result is the mean of the area of
// the picture it covers (a box filter, in exact integer arithmetic), and
// what is held is two rows of the result's sums.
#include <cstdint>
#include <vector>

#include "pack/bitmap_file.h"

class PictureScaler {
 public:
  // A picture of fromWidth x fromHeight into out, toWidth x toHeight, each
  // side no larger than the picture's and at least 1.
  PictureScaler(int fromWidth, int fromHeight, int toWidth, int toHeight, RgbPixels& out);
  PictureScaler(const PictureScaler&) = delete;
  PictureScaler& operator=(const PictureScaler&) = delete;

  // The picture's next row: fromWidth pixels, 3 bytes (R, G, B) each.
  void AddRow(const unsigned char* rgb);
  // True once every row of the picture has come (out is whole).
  bool done() const { return rowsIn_ == fromHeight_; }

 private:
  // The result's row `rowsOut_` from the sums in current_.
  void PutRow();

  const int fromWidth_, fromHeight_, toWidth_, toHeight_;
  RgbPixels& out_;
  // A source pixel is toWidth_ units wide and a result's pixel fromWidth_,
  // so each covers whole units (and likewise down the picture).
  std::vector<std::uint32_t> across_;  // this row's sums for each pixel of the result's row
  std::vector<std::uint64_t> current_, next_;  // the sums of the result's row being made and of the next
  int rowsIn_ = 0, rowsOut_ = 0;
};
