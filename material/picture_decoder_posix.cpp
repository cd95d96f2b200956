// Native picture decoding: each format through its Debian library, from
// memory, with errors turned into words instead of an exit and work checked
// as it goes (libjpeg's progress monitor, libpng's row callback, giflib's
// lines). Rows are laid on black and scaled into the size asked as they come
// (picture_scaler.h), so that no decoder holds a picture's whole pixels but
// where its format needs them: a progressive JPEG's coefficients, an
// interlaced PNG's or GIF's passes, a lossless WebP's pixels, a bitmap's.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <memory>
#include <optional>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include "material/picture_decoder.h"
#include "material/picture_scaler.h"

namespace {

// The CPU time of the thread that decodes, in seconds: pictures decoded
// side by side on fewer cores than threads each get their whole 2 seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A colour of opacity a laid on black.
inline unsigned char OnBlack(unsigned c, unsigned a) { return static_cast<unsigned char>((c * a + 127) / 255); }

bool TooLong(double start) { return ThreadSeconds() - start > kMostSeconds; }

const std::string kTooLong = "it takes more than 2 seconds to decode";

// --- JPEG ---

struct JpegRead {
  jpeg_decompress_struct cinfo{};  // first, so that libjpeg's pointer is ours
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  std::string problem;
  double start = ThreadSeconds();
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

bool DecodeJpeg(const Bytes& bytes, int width, int height, int fitWidth, int fitHeight, RgbPixels& out,
                std::string& problem) {
  auto read = std::make_unique<JpegRead>();
  jpeg_decompress_struct& cinfo = read->cinfo;
  cinfo.err = jpeg_std_error(&read->errors);
  read->errors.error_exit = JpegFailed;
  read->errors.emit_message = JpegQuiet;
  read->progress.progress_monitor = JpegProgress;
  std::vector<unsigned char> row;
  std::optional<PictureScaler> scaler;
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
  scaler.emplace(w, h, fitWidth, fitHeight, out);
  row.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(channels));
  const bool inverted = cmyk && cinfo.saw_Adobe_marker;  // Adobe's CMYK is stored inverted
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    // CMYK becomes RGB in place: each pixel's 3 bytes go no further than its 4 were.
    for (int x = 0; cmyk && x < w; ++x) {
      const unsigned char* p = row.data() + 4 * static_cast<std::size_t>(x);
      const unsigned c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
      const unsigned yy = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
      unsigned char* to = row.data() + 3 * static_cast<std::size_t>(x);
      to[0] = OnBlack(c, k), to[1] = OnBlack(m, k), to[2] = OnBlack(yy, k);
    }
    scaler->AddRow(row.data());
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
  double start = ThreadSeconds();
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

bool DecodePng(const Bytes& bytes, int width, int height, int fitWidth, int fitHeight, RgbPixels& out,
              std::string& problem) {
  PngRead read;
  read.bytes = &bytes;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, PngFailed, PngQuiet);
  if (!png) {
    problem = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Everything libpng's errors jump past is made before the jump's target.
  std::vector<unsigned char> pixels, rgb;
  std::vector<png_bytep> rows;
  std::optional<PictureScaler> scaler;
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
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t channels = indexed ? 1 : 4;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "an unexpected row size");
  // A picture's rows go to the scaler as they are read, one at a time. An
  // interlaced one's passes each give a part of every row, so it is read
  // whole first (its palette indices, or RGBA), within the pictures' budget.
  const bool whole = passes > 1;
  pixels.resize(rowBytes * (whole ? static_cast<std::size_t>(height) : 1));
  if (whole) {
    rows.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = pixels.data() + static_cast<std::size_t>(y) * rowBytes;
    png_read_image(png, rows.data());
  }
  rgb.resize(static_cast<std::size_t>(width) * 3);
  scaler.emplace(width, height, fitWidth, fitHeight, out);
  for (int y = 0; y < height; ++y) {
    unsigned char* row = pixels.data() + (whole ? static_cast<std::size_t>(y) * rowBytes : 0);
    if (!whole) png_read_row(png, row, nullptr);
    for (int x = 0; x < width; ++x) {
      unsigned char* to = rgb.data() + 3 * static_cast<std::size_t>(x);
      if (!indexed) {
        const unsigned char* p = row + 4 * static_cast<std::size_t>(x);
        to[0] = OnBlack(p[0], p[3]), to[1] = OnBlack(p[1], p[3]), to[2] = OnBlack(p[2], p[3]);
        continue;
      }
      const int index = row[x];
      if (index >= colours) {
        png_destroy_read_struct(&png, &info, nullptr);  // the palette is the info's
        problem = "it is broken: its pixels name colours past the " + std::to_string(colours) + " of its palette";
        return false;
      }
      const unsigned a = opacity && index < opaqueCount ? opacity[index] : 255;
      to[0] = OnBlack(palette[index].red, a), to[1] = OnBlack(palette[index].green, a),
      to[2] = OnBlack(palette[index].blue, a);
    }
    scaler->AddRow(rgb.data());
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

bool DecodeGif(const Bytes& bytes, int width, int height, int fitWidth, int fitHeight, RgbPixels& out,
              std::string& problem) {
  GifRead read;
  read.bytes = &bytes;
  int error = 0;
  GifFileType* gif = DGifOpen(&read, GifBytes, &error);
  if (!gif) {
    problem = std::string("it cannot be decoded (") + GifErrorString(error) + ")";
    return false;
  }
  const double start = ThreadSeconds();
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> closing(gif, [](GifFileType* g) { DGifCloseFile(g, nullptr); });
  const auto failed = [&](const std::string& what) {
    problem = what.empty() ? std::string("it cannot be decoded (") + (GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "broken") + ")" : what;
    return false;
  };
  if (gif->SWidth != width || gif->SHeight != height) return failed("its size is not the one its header gives");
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
    // The frame's rows in order go to the scaler as they come; an
    // interlaced frame's come in four passes, so its indices are read whole
    // first (a byte a pixel).
    const std::size_t frameWidth = static_cast<std::size_t>(frame.Width);
    std::vector<GifPixelType> lines(frameWidth * (frame.Interlace ? static_cast<std::size_t>(frame.Height) : 1));
    if (frame.Interlace) {
      static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
          if (DGifGetLine(gif, lines.data() + static_cast<std::size_t>(y) * frameWidth, frame.Width) == GIF_ERROR)
            return failed("");
          if (TooLong(start)) return failed(kTooLong);
        }
    }
    // The picture's screen, black but where the frame lies on it.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * 3);
    PictureScaler scaler(width, height, fitWidth, fitHeight, out);
    for (int top = 0; top < height; ++top) {
      std::fill(rgb.begin(), rgb.end(), 0);
      const int y = top - frame.Top;
      if (y >= 0 && y < frame.Height) {
        GifPixelType* line = lines.data() + (frame.Interlace ? static_cast<std::size_t>(y) * frameWidth : 0);
        if (!frame.Interlace && DGifGetLine(gif, line, frame.Width) == GIF_ERROR) return failed("");
        if (TooLong(start)) return failed(kTooLong);
        for (int x = 0; x < frame.Width; ++x) {
          const int left = frame.Left + x;
          const int index = line[static_cast<std::size_t>(x)];
          if (left < 0 || left >= width || index == transparent || index >= colours->ColorCount) continue;  // black
          const GifColorType& c = colours->Colors[index];
          unsigned char* to = rgb.data() + 3 * static_cast<std::size_t>(left);
          to[0] = c.Red, to[1] = c.Green, to[2] = c.Blue;
        }
      }
      scaler.AddRow(rgb.data());
    }
    return true;
  }
}

// --- WebP: scaled by libwebp as it decodes ---

bool DecodeWebp(const Bytes& bytes, int width, int height, int fitWidth, int fitHeight, RgbPixels& out,
                std::string& problem) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    problem = "it cannot be decoded (this libwebp is not the one tovik-pack was built with)";
    return false;
  }
  if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK) {
    problem = "it cannot be decoded (a broken WebP header)";
    return false;
  }
  if (config.input.has_animation) {
    problem = "it is an animated WebP picture, which tovik-pack does not read; save its first frame as PNG";
    return false;
  }
  if (config.input.width != width || config.input.height != height) {
    problem = "its size is not the one its header gives";
    return false;
  }
  // Premultiplied RGBA is the picture laid on black; libwebp scales it
  // weighted by opacity, into the box's size without the whole picture.
  config.output.colorspace = MODE_rgbA;
  if (fitWidth != width || fitHeight != height) {
    config.options.use_scaling = 1;
    config.options.scaled_width = fitWidth;
    config.options.scaled_height = fitHeight;
  }
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  if (status != VP8_STATUS_OK) {
    WebPFreeDecBuffer(&config.output);
    problem = status == VP8_STATUS_OUT_OF_MEMORY ? "it cannot be decoded (out of memory)"
                                                 : "it cannot be decoded (broken WebP data)";
    return false;
  }
  const WebPRGBABuffer& rgba = config.output.u.RGBA;
  out.width = fitWidth;
  out.height = fitHeight;
  out.rgb.resize(static_cast<std::size_t>(fitWidth) * static_cast<std::size_t>(fitHeight) * 3);
  for (int y = 0; y < fitHeight; ++y) {
    const std::uint8_t* from = rgba.rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba.stride);
    unsigned char* to = out.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(fitWidth) * 3;
    for (int x = 0; x < fitWidth; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
  }
  WebPFreeDecBuffer(&config.output);
  return true;
}

bool DecodeBmp(const Bytes& bytes, int width, int height, int fitWidth, int fitHeight, RgbPixels& out,
               std::string& problem) {
  RgbPixels rgb;
  if (!DecodeBitmapFile(bytes, static_cast<std::int64_t>(width) * height, rgb, problem)) return false;
  if (rgb.width != width || rgb.height != height) {
    problem = "its size is not the one its header gives";
    return false;
  }
  PictureScaler scaler(rgb.width, rgb.height, fitWidth, fitHeight, out);
  for (int y = 0; y < rgb.height; ++y)
    scaler.AddRow(rgb.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgb.width) * 3);
  return true;
}

}  // namespace

std::uint64_t DecodingBytes(const PictureLayout& picture) {
  const auto side = [](int n) { return static_cast<std::uint64_t>(n); };
  const std::uint64_t pixels = side(picture.width) * side(picture.height);
  // The scaler's sums: a row of 32-bit ones and two of 64-bit, 3 a pixel.
  const std::uint64_t scaling = side(picture.fitWidth) * 3 * (4 + 8 + 8);
  switch (picture.format) {
    case PictureFormat::jpeg: {
      // A progressive JPEG's coefficients, 2 bytes for each of up to 3
      // components of every pixel; then the rows of an iMCU (up to 16 lines
      // of 3 components, twice for the upsampling's context) at the scale
      // decoded (n/8, the smallest no smaller than the fitted size), and
      // libjpeg's tables.
      int eighths = 1;
      while (eighths < 8 && (side(picture.width) * eighths < side(picture.fitWidth) * 8 ||
                             side(picture.height) * eighths < side(picture.fitHeight) * 8))
        ++eighths;
      const std::uint64_t scaledWidth = (side(picture.width) * eighths + 7) / 8;
      const std::uint64_t coefficients = picture.scans > 1 ? pixels * 6 : 0;
      return coefficients + scaledWidth * 3 * 16 * 3 + 65536 + scaling;
    }
    case PictureFormat::png:
      // libpng's row and the previous one (up to 8 bytes a pixel), the row
      // as RGBA and as RGB, inflate's window; an interlaced picture whole.
      return side(picture.width) * (8 + 8 + 4 + 3) + 65536 + scaling +
             (picture.interlaced ? pixels * (picture.indexed ? 1 : 4) : 0);
    case PictureFormat::gif:
      // giflib's tables, a row of the screen; an interlaced frame's indices whole.
      return side(picture.width) * (1 + 3) + 32768 + scaling + (picture.interlaced ? pixels : 0);
    case PictureFormat::webp:
      // libwebp holds a lossless picture's pixels, and a lossy one's opacity
      // (a byte a pixel) where it has one; its rows and their rescaling, and
      // the fitted pixels as RGBA.
      return (picture.lossless ? pixels * 4 : picture.mayBeTranslucent ? pixels : 0) + side(picture.width) * 64 +
             65536 + side(picture.fitWidth) * side(picture.fitHeight) * 4;
    case PictureFormat::bmp:
      return pixels * 3 + scaling;  // the bitmap's pixels as RGB
  }
  return pixels * 4;
}

bool DecodePicture(PictureFormat format, const Bytes& bytes, int width, int height, int fitWidth, int fitHeight,
                   RgbPixels& out, std::string& problem) {
  switch (format) {
    case PictureFormat::jpeg: return DecodeJpeg(bytes, width, height, fitWidth, fitHeight, out, problem);
    case PictureFormat::png: return DecodePng(bytes, width, height, fitWidth, fitHeight, out, problem);
    case PictureFormat::gif: return DecodeGif(bytes, width, height, fitWidth, fitHeight, out, problem);
    case PictureFormat::webp: return DecodeWebp(bytes, width, height, fitWidth, fitHeight, out, problem);
    case PictureFormat::bmp: return DecodeBmp(bytes, width, height, fitWidth, fitHeight, out, problem);
  }
  return false;
}
