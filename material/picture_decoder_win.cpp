// Windows picture decoding: the system's Imaging Component (WIC). The
// picture is decoded from memory by the decoder of its own format only (so a
// TIFF named .jpg is not read), converted to premultiplied BGRA (which is
// the picture laid on black) and scaled by WIC's Fant scaler. WIC's work
// cannot be stopped midway: a JPEG's scans times its pixels, the work its
// header announces, is refused before it gets here (picture.cpp), as in the
// native build, and the pixel caps bound the rest.
#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <vector>

#include "material/picture_decoder.h"

namespace {

// Releases a COM pointer when it goes.
template <class T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_) p_->Release();
  }
  T** operator&() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM for this thread, for as long as a decode lasts.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }

 private:
  HRESULT hr_;
};

const GUID& ContainerOf(PictureFormat format) {
  switch (format) {
    case PictureFormat::jpeg: return GUID_ContainerFormatJpeg;
    case PictureFormat::png: return GUID_ContainerFormatPng;
    case PictureFormat::gif: return GUID_ContainerFormatGif;
    case PictureFormat::bmp: return GUID_ContainerFormatBmp;
    case PictureFormat::webp: return GUID_ContainerFormatWebp;
  }
  return GUID_ContainerFormatBmp;
}

std::string Failed(const char* step, HRESULT hr) {
  char code[16];
  wsprintfA(code, "0x%08lX", static_cast<unsigned long>(hr));
  return std::string("it cannot be decoded (") + step + ": error " + code + ")";
}

// False when an indexed picture's pixels name colours its palette lacks
// (WIC would show them black; the file is broken).
bool IndicesInPalette(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, int width, int height,
                      UINT& colours) {
  WICPixelFormatGUID format{};
  if (FAILED(frame->GetPixelFormat(&format))) return true;
  const int bits = format == GUID_WICPixelFormat8bppIndexed   ? 8
                   : format == GUID_WICPixelFormat4bppIndexed ? 4
                   : format == GUID_WICPixelFormat2bppIndexed ? 2
                   : format == GUID_WICPixelFormat1bppIndexed ? 1
                                                              : 0;
  if (bits == 0) return true;
  Com<IWICPalette> palette;
  if (FAILED(factory->CreatePalette(&palette)) || FAILED(frame->CopyPalette(palette.get())) ||
      FAILED(palette->GetColorCount(&colours)))
    return true;
  if (colours >= (1u << bits)) return true;
  const UINT stride = (static_cast<UINT>(width) * static_cast<UINT>(bits) + 7) / 8;
  std::vector<unsigned char> rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  if (FAILED(frame->CopyPixels(nullptr, stride, static_cast<UINT>(rows.size()), rows.data()))) return true;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned byte = rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * bits / 8];
      const int shift = 8 - bits - (x * bits) % 8;
      if (((byte >> shift) & ((1u << bits) - 1)) >= colours) return false;
    }
  return true;
}

}  // namespace

std::uint64_t DecodingBytes(const PictureLayout& picture) {
  // WIC decodes a picture whole before it is scaled: 4 bytes a pixel, with
  // a PNG's palette indices (read to check them), a bitmap's own copy, a
  // progressive JPEG's coefficients; and the scaled pixels as BGRA.
  int perPixel = 4;
  if (picture.format == PictureFormat::png) perPixel = 5;
  if (picture.format == PictureFormat::bmp) perPixel = 7;
  if (picture.format == PictureFormat::jpeg && picture.scans > 1) perPixel = 10;
  return static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height) * perPixel +
         static_cast<std::uint64_t>(picture.fitWidth) * static_cast<std::uint64_t>(picture.fitHeight) * 4;
}

bool DecodePicture(PictureFormat format, const Bytes& bytes, int width, int height, int fitWidth, int fitHeight,
                   RgbPixels& out, std::string& problem) {
  ComScope com;
  Com<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) {
    problem = "Windows' Imaging Component is not available to decode it";
    return false;
  }
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(hr = factory->CreateStream(&stream)) ||
      FAILED(hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())))) {
    problem = Failed("reading", hr);
    return false;
  }
  hr = factory->CreateDecoder(ContainerOf(format), nullptr, &decoder);
  if (FAILED(hr)) {
    problem = format == PictureFormat::webp
                  ? "it is a WebP picture, and this Windows has no WebP decoder (Microsoft Store's \"WebP Image "
                    "Extensions\" adds one); save it as PNG or JPEG"
                  : Failed("finding its decoder", hr);
    return false;
  }
  if (FAILED(hr = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)) ||
      FAILED(hr = decoder->GetFrame(0, &frame))) {
    problem = Failed("reading its header", hr);
    return false;
  }
  UINT w = 0, h = 0;
  if (FAILED(hr = frame->GetSize(&w, &h))) {
    problem = Failed("reading its size", hr);
    return false;
  }
  if (static_cast<int>(w) != width || static_cast<int>(h) != height) {
    problem = "its size is not the one its header gives";
    return false;
  }
  if (UINT colours = 0; format == PictureFormat::png && !IndicesInPalette(factory.get(), frame.get(), width, height, colours)) {
    problem = "it is broken: its pixels name colours past the " + std::to_string(colours) + " of its palette";
    return false;
  }
  // Premultiplied: each colour weighted by its opacity, which is the
  // picture laid on black.
  Com<IWICBitmapSource> converted;
  if (FAILED(hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.get(), &converted))) {
    problem = Failed("converting its colours", hr);
    return false;
  }
  Com<IWICBitmapScaler> scaler;
  IWICBitmapSource* source = converted.get();
  if (fitWidth != width || fitHeight != height) {
    if (FAILED(hr = factory->CreateBitmapScaler(&scaler)) ||
        FAILED(hr = scaler->Initialize(converted.get(), static_cast<UINT>(fitWidth), static_cast<UINT>(fitHeight),
                                       WICBitmapInterpolationModeFant))) {
      problem = Failed("scaling", hr);
      return false;
    }
    source = scaler.get();
  }
  // Copied a band of rows at a time, so that the conversion before the
  // scaler holds only the rows a band needs, never the whole picture again.
  std::vector<unsigned char> bgra(static_cast<std::size_t>(fitWidth) * static_cast<std::size_t>(fitHeight) * 4);
  const UINT stride = static_cast<UINT>(fitWidth) * 4;
  constexpr int kBandRows = 64;
  for (int top = 0; top < fitHeight; top += kBandRows) {
    const WICRect band{0, top, fitWidth, std::min(kBandRows, fitHeight - top)};
    unsigned char* to = bgra.data() + static_cast<std::size_t>(top) * stride;
    if (FAILED(hr = source->CopyPixels(&band, stride, stride * static_cast<UINT>(band.Height), to))) {
      problem = Failed("decoding its pixels", hr);
      return false;
    }
  }
  out.width = fitWidth;
  out.height = fitHeight;
  out.rgb.resize(static_cast<std::size_t>(fitWidth) * static_cast<std::size_t>(fitHeight) * 3);
  for (std::size_t i = 0, n = out.rgb.size() / 3; i < n; ++i) {
    out.rgb[3 * i] = bgra[4 * i + 2];
    out.rgb[3 * i + 1] = bgra[4 * i + 1];
    out.rgb[3 * i + 2] = bgra[4 * i];
  }
  return true;
}
