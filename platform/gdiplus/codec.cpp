// Reading image bytes from streams and files, and choosing the decoder by the file's signature.
#include "image_internal.h"

#include <lwstr.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include <GdiplusDecoders.h>

namespace Gdiplus::lwimg {

namespace {
// Largest image file the layer reads.
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 30;
}  // namespace

Status ReadStream(IStream* stream, std::vector<BYTE>& out) {
  out.clear();
  if (!stream) return InvalidParameter;
  // Reserve what the stream says is left; read until it ends in any case.
  STATSTG st{};
  ULARGE_INTEGER pos{};
  LARGE_INTEGER zero{};
  if (SUCCEEDED(stream->Stat(&st, STATFLAG_NONAME)) && SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &pos)) &&
      st.cbSize.QuadPart >= pos.QuadPart) {
    const uint64_t left = st.cbSize.QuadPart - pos.QuadPart;
    if (left > kMaxFileBytes) return OutOfMemory;
    try {
      out.reserve(static_cast<size_t>(left));
    } catch (const std::bad_alloc&) {
      return OutOfMemory;
    }
  }
  BYTE chunk[65536];
  for (;;) {
    ULONG got = 0;
    const HRESULT hr = stream->Read(chunk, sizeof(chunk), &got);
    if (FAILED(hr)) return Win32Error;
    if (got == 0) break;
    if (got > sizeof(chunk) || out.size() + got > kMaxFileBytes) return OutOfMemory;
    try {
      out.insert(out.end(), chunk, chunk + got);
    } catch (const std::bad_alloc&) {
      return OutOfMemory;
    }
  }
  return Ok;
}

Status ReadFile(const WCHAR* filename, std::vector<BYTE>& out) {
  out.clear();
  if (!filename) return InvalidParameter;
  FILE* f = std::fopen(lw::WideToUtf8(filename).c_str(), "rb");
  if (!f) return FileNotFound;
  Status s = Ok;
  BYTE chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
    if (out.size() + got > kMaxFileBytes) {
      s = OutOfMemory;
      break;
    }
    try {
      out.insert(out.end(), chunk, chunk + got);
    } catch (const std::bad_alloc&) {
      s = OutOfMemory;
      break;
    }
  }
  if (s == Ok && std::ferror(f)) s = Win32Error;
  std::fclose(f);
  return s;
}

namespace {

std::mutex g_decodersLock;
std::vector<LwImageDecoder>& Decoders() {
  static std::vector<LwImageDecoder> decoders;
  return decoders;
}

// A registered decoder's picture, checked against the layer's limits, into the pixel store.
Status DecodeRegistered(const LwImageDecoder& decoder, const BYTE* data, size_t size, Image::LwPixels& px) {
  INT width = 0, height = 0;
  std::vector<ARGB> pixels;
  if (!decoder.pfnDecode(data, size, &width, &height, &pixels)) return GenericError;
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return GenericError;
  if (!WithinDecodeBudget(uint64_t(width), uint64_t(height))) return OutOfMemory;
  if (!Allocate(px, width, height, PixelFormat32bppARGB)) return OutOfMemory;
  for (INT y = 0; y < height; ++y)
    std::memcpy(px.Row(y), pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                static_cast<size_t>(width) * sizeof(ARGB));
  px.rawFormat = ImageFormatOther;
  return Ok;
}

std::vector<LwImageDecoder> RegisteredDecoders() {
  std::lock_guard<std::mutex> lock(g_decodersLock);
  return Decoders();
}

enum class Kind { None, Png, Jpeg, Bmp, Gif, Tiff, Psd, Wmf, Emf };

Kind KindOf(const BYTE* data, size_t size) {
  static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return Kind::Png;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Kind::Jpeg;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return Kind::Bmp;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return Kind::Gif;
  if (size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0 ||
                    std::memcmp(data, "II+\0", 4) == 0 || std::memcmp(data, "MM\0+", 4) == 0))
    return Kind::Tiff;
  if (IsPsd(data, size)) return Kind::Psd;
  if (IsWmf(data, size)) return Kind::Wmf;
  if (IsEmf(data, size)) return Kind::Emf;
  return Kind::None;
}

uint32_t Be16(const BYTE* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Le16(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

bool PeekPngSize(const BYTE* data, size_t size, UINT* width, UINT* height) {
  if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  *width = Be16(data + 16) << 16 | Be16(data + 18);
  *height = Be16(data + 20) << 16 | Be16(data + 22);
  return true;
}

bool PeekBmpSize(const BYTE* data, size_t size, UINT* width, UINT* height) {
  if (size < 26) return false;
  const uint32_t header = Le16(data + 14) | Le16(data + 16) << 16;
  if (header == 12) {
    *width = Le16(data + 18);
    *height = Le16(data + 20);
    return true;
  }
  if (header < 40) return false;
  const auto w = static_cast<int32_t>(Le16(data + 18) | Le16(data + 20) << 16);
  const auto h = static_cast<int32_t>(Le16(data + 22) | Le16(data + 24) << 16);
  if (w <= 0 || h == 0 || h == INT32_MIN) return false;
  *width = static_cast<UINT>(w);
  *height = static_cast<UINT>(h < 0 ? -h : h);
  return true;
}

// The markers up to the first frame header (SOF0-SOF15 but DHT, JPG and DAC).
bool PeekJpegSize(const BYTE* data, size_t size, UINT* width, UINT* height) {
  size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return false;
    const BYTE marker = data[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const size_t segment = Be16(data + at + 2);
    if (segment < 2) return false;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (at + 9 > size) return false;
      *height = Be16(data + at + 5);
      *width = Be16(data + at + 7);
      return true;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;
    at += 2 + segment;
  }
  return false;
}

bool PeekSizeOf(Kind kind, const BYTE* data, size_t size, UINT* width, UINT* height) {
  switch (kind) {
    case Kind::Png: return PeekPngSize(data, size, width, height);
    case Kind::Jpeg: return PeekJpegSize(data, size, width, height);
    case Kind::Bmp: return PeekBmpSize(data, size, width, height);
    case Kind::Gif: return PeekGifSize(data, size, width, height);
    case Kind::Tiff: return PeekTiffSize(data, size, width, height);
    case Kind::Psd: return PeekPsdSize(data, size, width, height);
    case Kind::Wmf: return PeekWmfSize(data, size, width, height);
    case Kind::Emf: return PeekEmfSize(data, size, width, height);
    case Kind::None: break;
  }
  return false;
}

// The decoder of one of the layer's own formats; a picture over the budget is refused before any
// of it is decoded.
Status DecodeKind(Kind kind, const BYTE* data, size_t size, Image::LwPixels& px) {
  UINT width = 0, height = 0;
  if (PeekSizeOf(kind, data, size, &width, &height) && width > 0 && height > 0 && !WithinDecodeBudget(width, height))
    return OutOfMemory;
  switch (kind) {
    case Kind::Png: return DecodePng(data, size, px);
    case Kind::Jpeg: return DecodeJpeg(data, size, px);
    case Kind::Bmp: return DecodeBmp(data, size, px);
    case Kind::Gif: return DecodeGif(data, size, px);
    case Kind::Tiff: return DecodeTiff(data, size, px);
    case Kind::Psd: return DecodePsd(data, size, px);
    case Kind::Wmf: return DecodeWmf(data, size, px);
    case Kind::Emf: return DecodeEmf(data, size, px);
    case Kind::None: break;
  }
  return UnknownImageFormat;
}

// The layer's own format a declared format names; None for formats decoded elsewhere or unknown.
Kind KindOfFormat(const GUID& format) {
  if (format == ImageFormatPNG) return Kind::Png;
  if (format == ImageFormatJPEG) return Kind::Jpeg;
  if (format == ImageFormatBMP) return Kind::Bmp;
  if (format == ImageFormatGIF) return Kind::Gif;
  if (format == ImageFormatTIFF) return Kind::Tiff;
  if (format == ImageFormatWMF) return Kind::Wmf;
  if (format == ImageFormatEMF) return Kind::Emf;
  return Kind::None;
}

}  // namespace

bool PeekSize(const BYTE* data, size_t size, UINT* width, UINT* height) {
  if (const Kind kind = KindOf(data, size); kind != Kind::None) return PeekSizeOf(kind, data, size, width, height);
  for (const LwImageDecoder& d : RegisteredDecoders())
    if (d.pfnRecognise(data, size)) return d.pfnSize && d.pfnSize(data, size, width, height);
  return false;
}

bool IsDeclarableFormat(const GUID& format) { return KindOfFormat(format) != Kind::None; }

Status DecodeImageAs(const BYTE* data, size_t size, const GUID& format, Image::LwPixels& px) {
  const Kind kind = KindOfFormat(format);
  if (kind == Kind::None) return InvalidParameter;
  // Bytes of another format (or of none) never reach a decoder, not even the declared one.
  if (KindOf(data, size) != kind) return UnknownImageFormat;
  return DecodeKind(kind, data, size, px);
}

bool PeekSizeAs(const BYTE* data, size_t size, const GUID& format, UINT* width, UINT* height) {
  const Kind kind = KindOfFormat(format);
  return kind != Kind::None && KindOf(data, size) == kind && PeekSizeOf(kind, data, size, width, height);
}

Status DecodeImage(const BYTE* data, size_t size, Image::LwPixels& px) {
  if (const Kind kind = KindOf(data, size); kind != Kind::None) return DecodeKind(kind, data, size, px);
  // A lent decoder's picture over the budget is refused before any of it is decoded.
  UINT width = 0, height = 0;
  if (PeekSize(data, size, &width, &height) && width > 0 && height > 0 && !WithinDecodeBudget(width, height))
    return OutOfMemory;
  for (const LwImageDecoder& d : RegisteredDecoders())
    if (d.pfnRecognise(data, size)) return DecodeRegistered(d, data, size, px);
  return UnknownImageFormat;
}

}  // namespace Gdiplus::lwimg

namespace Gdiplus {

bool LwPeekImageSize(const BYTE* data, size_t size, UINT* width, UINT* height) {
  if (!data || !width || !height) return false;
  UINT w = 0, h = 0;
  if (!lwimg::PeekSize(data, size, &w, &h)) return false;
  *width = w;
  *height = h;
  return true;
}

void LwRegisterImageDecoder(const LwImageDecoder& decoder) {
  if (!decoder.pfnRecognise || !decoder.pfnDecode) return;
  std::lock_guard<std::mutex> lock(lwimg::g_decodersLock);
  for (const LwImageDecoder& d : lwimg::Decoders())
    if (d.pfnRecognise == decoder.pfnRecognise && d.pfnDecode == decoder.pfnDecode) return;
  lwimg::Decoders().push_back(decoder);
}

}  // namespace Gdiplus
