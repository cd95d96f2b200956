#pragma once
// Picture files made in tests and the benchmark with the same libraries the
// tool reads them with: PNG (RGBA, or indexed with a palette) through libpng,
// JPEG (baseline or progressive) through libjpeg.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/files.h"

namespace picture_files {

inline void PngAppend(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// A PNG of width x height RGBA pixels, rows from the top; its rows in
// Adam7's passes when asked.
inline Bytes Png(int width, int height, const std::vector<unsigned char>& rgba, bool interlaced = false) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, PngAppend, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(rgba.data()) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
  png_write_image(png, rows.data());  // every pass of an interlaced one
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG of width x height RGB pixels (CMYK ones, four bytes each, when
// asked); progressive when asked.
inline Bytes Jpeg(int width, int height, const std::vector<unsigned char>& rgb, int quality = 90,
                  bool progressive = false, bool cmyk = false) {
  const int components = cmyk ? 4 : 3;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(rgb.data()) +
                   static_cast<std::size_t>(cinfo.next_scanline) * static_cast<std::size_t>(width) * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// A camera's photo: a 4000 x 3000 JPEG of a sky-like gradient with noise,
// the same bytes on every run.
inline Bytes CameraPhoto() {
  const int w = 4000, h = 3000;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3);
  std::mt19937 random(3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = static_cast<unsigned char>(40 + y * 180 / h + random() % 16);
      p[1] = static_cast<unsigned char>(120 + x * 100 / w + random() % 16);
      p[2] = static_cast<unsigned char>(230 - random() % 24);
    }
  return Jpeg(w, h, pixels, 90);
}

}  // namespace picture_files
