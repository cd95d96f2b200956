// Native picture decoding: each format through its Debian library, from
// memory, with errors turned into words instead of an exit and work checked
// as it goes (libjpeg's progress monitor, libpng's row callback, giflib's
// lines); then pixman scales the pixels, laid on black, to the size asked.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <chrono>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <pixman.h>
#include <png.h>
#include <webp/decode.h>

#include "material/picture_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pixels as pixman takes them: 0x00RRGGBB, already laid on black.
struct Canvas {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  void Make(int w, int h) {
    width = w, height = h;
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  }
};

inline std::uint32_t OnBlack(unsigned r, unsigned g, unsigned b, unsigned a) {
  const auto mix = [a](unsigned c) { return (c * a + 127) / 255; };
  return mix(r) << 16 | mix(g) << 8 | mix(b);
}

bool TooLong(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count() > kMostSeconds;
}

const std::string kTooLong = "it takes more than 2 seconds to decode";

// --- JPEG ---

struct JpegRead {
  jpeg_decompress_struct cinfo{};  // first, so that libjpeg's pointer is ours
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  std::string problem;
  Clock::time_point start = Clock::now();
};

[[noreturn]] void JpegFailed(j_common_ptr cinfo) {
  auto* read = reinterpret_cast<JpegRead*>(cinfo);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  read->problem = std::string("it cannot be decoded (") + text + ")";
  std::longjmp(read->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// Called as libjpeg works through the file: a scan bomb or a slow file stops.
void JpegProgress(j_common_ptr cinfo) {
  auto* read = reinterpret_cast<JpegRead*>(cinfo);
  if (read->cinfo.input_scan_number > kMostScans) {
    read->problem = "it has more than " + std::to_string(kMostScans) + " scans";
    std::longjmp(read->jump, 1);
  }
  if (TooLong(read->start)) {
    read->problem = kTooLong;
    std::longjmp(read->jump, 1);
  }
}

bool DecodeJpeg(const Bytes& bytes, int width, int height, int fitWidth, int fitHeight, Canvas& out,
                std::string& problem) {
  auto read = std::make_unique<JpegRead>();
  jpeg_decompress_struct& cinfo = read->cinfo;
  cinfo.err = jpeg_std_error(&read->errors);
  read->errors.error_exit = JpegFailed;
  read->errors.emit_message = JpegQuiet;
  read->progress.progress_monitor = JpegProgress;
  std::vector<unsigned char> row;
  if (setjmp(read->jump)) {
    jpeg_destroy_decompress(&cinfo);
    problem = read->problem;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &read->progress;
  cinfo.mem->max_memory_to_use = static_cast<long>(kMostDecodeBytes);  // a progressive JPEG's coefficients
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (static_cast<int>(cinfo.image_width) != width || static_cast<int>(cinfo.image_height) != height) {
    jpeg_destroy_decompress(&cinfo);
    problem = "its size is not the one its header gives";
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // Decode at the smallest of libjpeg's scales (n/8) that is still no
  // smaller than the box: a photo comes out near the box's size at once.
  cinfo.scale_denom = 8;
  for (unsigned num = 1; num <= 8; ++num) {
    cinfo.scale_num = num;
    jpeg_calc_output_dimensions(&cinfo);
    if (static_cast<int>(cinfo.output_width) >= fitWidth && static_cast<int>(cinfo.output_height) >= fitHeight) break;
  }
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  const int channels = cinfo.output_components;
  out.Make(w, h);
  row.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(channels));
  const bool inverted = cmyk && cinfo.saw_Adobe_marker;  // Adobe's CMYK is stored inverted
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    const int y = static_cast<int>(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, rows, 1);
    std::uint32_t* to = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = row.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      if (!cmyk) {
        to[x] = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
        continue;
      }
      const unsigned c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
      const unsigned yy = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
      to[x] = OnBlack(c, m, yy, k);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// --- PNG ---

struct PngRead {
  const Bytes* bytes = nullptr;
  std::size_t at = 0;
  std::string problem;
  Clock::time_point start = Clock::now();
};

void PngFailed(png_structp png, png_const_charp text) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  if (read->problem.empty()) read->problem = std::string("it cannot be decoded (") + text + ")";
  png_longjmp(png, 1);
}
void PngQuiet(png_structp, png_const_charp) {}

void PngBytes(png_structp png, png_bytep to, png_size_t count) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  if (read->bytes->size() - read->at < count) png_error(png, "the file ends early");
  std::memcpy(to, read->bytes->data() + read->at, count);
  read->at += count;
}

void PngRow(png_structp png, png_uint_32, int) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  if (TooLong(read->start)) {
    read->problem = kTooLong;
    png_error(png, "slow");
  }
}

bool DecodePng(const Bytes& bytes, int width, int height, Canvas& out, std::string& problem) {
  PngRead read;
  read.bytes = &bytes;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, PngFailed, PngQuiet);
  if (!png) {
    problem = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  std::vector<unsigned char> indices;
  std::vector<png_bytep> rows;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    problem = read.problem.empty() ? "out of memory" : read.problem;
    return false;
  }
  png_set_read_fn(png, &read, PngBytes);
  png_set_read_status_fn(png, PngRow);
  png_set_user_limits(png, 32768, 32768);
  // Nothing but the pixels is kept: text and unknown chunks are skipped
  // unread (a chunk header claiming 2 GB of text allocates nothing), and no
  // other chunk (a colour profile, a palette of suggestions) may take more
  // than kMostChunkBytes however its header is crafted.
  png_set_chunk_malloc_max(png, kMostChunkBytes);
  png_set_chunk_cache_max(png, 64);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0sPLT\0eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 5);
  png_read_info(png, info);
  if (static_cast<int>(png_get_image_width(png, info)) != width ||
      static_cast<int>(png_get_image_height(png, info)) != height)
    png_error(png, "its size is not the one its header gives");
  // A palette's indices are mapped here, so that one past its colours is
  // seen (libpng would give it black without a word).
  const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  png_colorp palette = nullptr;
  int colours = 0;
  png_bytep opacity = nullptr;
  int opaqueCount = 0;
  if (indexed) {
    if (png_get_PLTE(png, info, &palette, &colours) != PNG_INFO_PLTE) png_error(png, "it has no palette");
    png_get_tRNS(png, info, &opacity, &opaqueCount, nullptr);
    png_set_packing(png);
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t channels = indexed ? 1 : 4;
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * channels) png_error(png, "an unexpected row size");
  // RGBA rows go straight into the canvas and are laid on black in place,
  // so a picture is held once, at 4 bytes a pixel.
  out.Make(width, height);
  unsigned char* pixels = reinterpret_cast<unsigned char*>(out.pixels.data());
  if (indexed) indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  rows.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = (indexed ? indices.data() : pixels) +
                                        static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * channels;
  png_read_image(png, rows.data());
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    if (!indexed) {
      const unsigned char* p = pixels + 4 * i;
      out.pixels[i] = OnBlack(p[0], p[1], p[2], p[3]);
      continue;
    }
    const int index = indices[i];
    if (index >= colours) {
      png_destroy_read_struct(&png, &info, nullptr);  // the palette is the info's
      problem = "it is broken: its pixels name colours past the " + std::to_string(colours) + " of its palette";
      return false;
    }
    out.pixels[i] = OnBlack(palette[index].red, palette[index].green, palette[index].blue,
                            opacity && index < opaqueCount ? opacity[index] : 255);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// --- GIF: the first frame, on the picture's screen ---

struct GifRead {
  const Bytes* bytes = nullptr;
  std::size_t at = 0;
};

int GifBytes(GifFileType* gif, GifByteType* to, int count) {
  auto* read = static_cast<GifRead*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(count < 0 ? 0 : count), read->bytes->size() - read->at);
  std::memcpy(to, read->bytes->data() + read->at, n);
  read->at += n;
  return static_cast<int>(n);
}

bool DecodeGif(const Bytes& bytes, int width, int height, Canvas& out, std::string& problem) {
  GifRead read;
  read.bytes = &bytes;
  int error = 0;
  GifFileType* gif = DGifOpen(&read, GifBytes, &error);
  if (!gif) {
    problem = std::string("it cannot be decoded (") + GifErrorString(error) + ")";
    return false;
  }
  const Clock::time_point start = Clock::now();
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> closing(gif, [](GifFileType* g) { DGifCloseFile(g, nullptr); });
  const auto failed = [&](const std::string& what) {
    problem = what.empty() ? std::string("it cannot be decoded (") + (GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "broken") + ")" : what;
    return false;
  };
  if (gif->SWidth != width || gif->SHeight != height) return failed("its size is not the one its header gives");
  out.Make(width, height);
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return failed("");
    if (type == TERMINATE_RECORD_TYPE) return failed("it holds no picture, only its header");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return failed("");
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
      while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return failed("");
        if (TooLong(start)) return failed(kTooLong);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return failed("");
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours) return failed("it has no colour table");
    if (frame.Width <= 0 || frame.Height <= 0 || static_cast<std::int64_t>(frame.Width) * frame.Height >
                                                     static_cast<std::int64_t>(width) * height + 1)
      return failed("its first frame is " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) +
                    " pixels, larger than the picture");
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Rows of an interlaced frame come in four passes.
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = frame.Interlace ? kStart[pass] : 0; y < frame.Height; y += frame.Interlace ? kStep[pass] : 1) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return failed("");
        if (TooLong(start)) return failed(kTooLong);
        const int top = frame.Top + y;
        if (top < 0 || top >= height) continue;
        for (int x = 0; x < frame.Width; ++x) {
          const int left = frame.Left + x;
          if (left < 0 || left >= width || line[static_cast<std::size_t>(x)] == transparent ||
              line[static_cast<std::size_t>(x)] >= colours->ColorCount)
            continue;  // black
          const GifColorType& c = colours->Colors[line[static_cast<std::size_t>(x)]];
          out.pixels[static_cast<std::size_t>(top) * static_cast<std::size_t>(width) + static_cast<std::size_t>(left)] =
              static_cast<std::uint32_t>(c.Red) << 16 | c.Green << 8 | c.Blue;
        }
      }
    }
    return true;
  }
}

// --- WebP ---

bool DecodeWebp(const Bytes& bytes, int width, int height, Canvas& out, std::string& problem) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    problem = "it cannot be decoded (a broken WebP header)";
    return false;
  }
  if (features.has_animation) {
    problem = "it is an animated WebP picture, which tovik-pack does not read; save its first frame as PNG";
    return false;
  }
  if (features.width != width || features.height != height) {
    problem = "its size is not the one its header gives";
    return false;
  }
  // Decoded into the canvas and laid on black in place: held once.
  out.Make(width, height);
  unsigned char* rgba = reinterpret_cast<unsigned char*>(out.pixels.data());
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), rgba, out.pixels.size() * 4, width * 4)) {
    problem = "it cannot be decoded (broken WebP data)";
    return false;
  }
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const unsigned char* p = rgba + 4 * i;
    out.pixels[i] = OnBlack(p[0], p[1], p[2], p[3]);
  }
  return true;
}

bool DecodeBmp(const Bytes& bytes, int width, int height, Canvas& out, std::string& problem) {
  RgbPixels rgb;
  if (!DecodeBitmapFile(bytes, static_cast<std::int64_t>(width) * height, rgb, problem)) return false;
  out.Make(rgb.width, rgb.height);
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = static_cast<std::uint32_t>(rgb.rgb[3 * i]) << 16 | rgb.rgb[3 * i + 1] << 8 | rgb.rgb[3 * i + 2];
  return true;
}

// --- Scaling: pixman's box filter (each new pixel the mean of the area it covers) ---

bool Scale(Canvas& from, int width, int height, RgbPixels& out) {
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::vector<std::uint32_t> scaled;
  const std::uint32_t* pixels = from.pixels.data();
  if (width != from.width || height != from.height) {
    scaled.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, from.width, from.height, from.pixels.data(),
                                                      from.width * 4);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, scaled.data(), width * 4);
    if (!source || !target) {
      if (source) pixman_image_unref(source);
      if (target) pixman_image_unref(target);
      return false;
    }
    const double sx = static_cast<double>(from.width) / width, sy = static_cast<double>(from.height) / height;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    pixman_image_set_transform(source, &transform);
    int count = 0;
    pixman_fixed_t* filter = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
    pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, filter, count);
    std::free(filter);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(source);
    pixman_image_unref(target);
    pixels = scaled.data();
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++i) {
    out.rgb[3 * i] = static_cast<unsigned char>(pixels[i] >> 16);
    out.rgb[3 * i + 1] = static_cast<unsigned char>(pixels[i] >> 8);
    out.rgb[3 * i + 2] = static_cast<unsigned char>(pixels[i]);
  }
  return true;
}

}  // namespace

bool DecodesJpegScaled() { return true; }

bool DecodePicture(PictureFormat format, const Bytes& bytes, int width, int height, int fitWidth, int fitHeight,
                   RgbPixels& out, std::string& problem) {
  Canvas canvas;
  bool decoded = false;
  switch (format) {
    case PictureFormat::jpeg: decoded = DecodeJpeg(bytes, width, height, fitWidth, fitHeight, canvas, problem); break;
    case PictureFormat::png: decoded = DecodePng(bytes, width, height, canvas, problem); break;
    case PictureFormat::gif: decoded = DecodeGif(bytes, width, height, canvas, problem); break;
    case PictureFormat::webp: decoded = DecodeWebp(bytes, width, height, canvas, problem); break;
    case PictureFormat::bmp: decoded = DecodeBmp(bytes, width, height, canvas, problem); break;
  }
  if (!decoded) return false;
  if (!Scale(canvas, fitWidth, fitHeight, out)) {
    problem = "it could not be scaled (out of memory)";
    return false;
  }
  return true;
}
